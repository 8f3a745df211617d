/*
 * Writes the state of the running script into a buffer for a debugging client, and puts values
 * edited there back into data structures. Debug_WriteVMState is the outermost writer: the current
 * context comes first, then the call stack, then globals, counts, instances and graphics. Fields
 * carry no names or tags, so the order and width of the writes are the format, and the reader has
 * to change along with them. Values go through Debug_WriteValue as a kind and a payload, and lists
 * whose length is not known beforehand through CountedList. The table of global names already sent
 * lives on between calls, so it must be reset when a client without those names is served.
 */
#include "Code/VM_Debug.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Buffer/IBuffer.h"
#include "Code/Code_Variable.h"
#include "Code/VMBuffer.h"
#include "Debug/DebugLink.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_PropertyIterator.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Opcodes.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Room/CRoom.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_BuiltIn.h"

namespace {

// Numbers travel to the buffer as reals. A double holds any 32-bit integer exactly, but not any
// 64-bit one, which is why WriteU64 builds its own value.
void WriteNumber(IBuffer* buffer, int32_t type, double number) {
    ScriptValue value;
    ValueSetReal(&value, number);
    buffer->Write(type, &value);
}
void WriteU32(IBuffer* buffer, uint32_t number) {
    WriteNumber(buffer, BUFFER_U32, double(number));
}
void WriteS32(IBuffer* buffer, int32_t number) {
    WriteNumber(buffer, BUFFER_S32, double(number));
}
void WriteF64(IBuffer* buffer, double number) {
    WriteNumber(buffer, BUFFER_F64, number);
}
// The value goes as its 64 bits; the buffer's u64 write reads an int64 value whole.
void WriteU64(IBuffer* buffer, uint64_t number) {
    ScriptValue value;
    value.i64 = int64_t(number);
    value.flags = 0;
    value.kind = VALUE_INT64;
    buffer->Write(BUFFER_U64, &value);
}

void WriteF32(IBuffer* buffer, double number) {
    WriteNumber(buffer, BUFFER_F32, number);
}

// The physics variables of the instance record, in its order, with the width each is written in.
struct PhysicsField {
    const char* name;
    bool asU32;
};
// A row added, removed or moved here changes the record for the reader. Both forms are 32 bits
// wide, so a changed flag leaves later fields in place but alters how this one must be read.
constexpr PhysicsField PhysicsFields[] = {
    {"phy_active", true},
    {"phy_fixed_rotation", true},
    {"phy_angular_velocity", false},
    {"phy_linear_velocity_x", false},
    {"phy_linear_velocity_y", false},
    {"phy_speed_x", false},
    {"phy_speed_y", false},
    {"phy_position_x", false},
    {"phy_position_y", false},
    {"phy_rotation", false},
    {"phy_bullet", true},
    {"phy_com_x", false},
    {"phy_com_y", false},
    {"phy_dynamic", true},
    {"phy_kinematic", true},
    {"phy_inertia", false},
    {"phy_mass", false},
    {"phy_sleeping", true},
};

// A built-in variable of the instance through its getter; 0 when the getter gives no number.
double BuiltinNumber(CInstance* instance, const char* name) {
    int32_t index = Variable_BuiltIn_Find(name);
    if (index < 0 || !BuiltinVariables[index].getter) return 0;
    ScriptValue value;
    // Gives the value a defined kind before the getter runs, so that ValueFree below has something
    // valid to work on even if the getter fails without storing a result.
    ValueSetUndefined(&value);
    double number = 0;
    if (BuiltinVariables[index].getter(instance, ARRAY_INDEX_NONE, &value)) {
        switch (ValueKind(&value)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            number = value.real;
            break;
        case VALUE_INT32:
            number = value.i32;
            break;
        case VALUE_INT64:
            number = double(value.i64);
            break;
        default:
            break;
        }
    }
    // Reached for the kinds that give no number too, so a string handed back by a getter is
    // released although the result stays 0.
    ValueFree(&value);
    return number;
}

// Stands where the count of a page would be, and nothing follows it. The reader has to test for it
// before it reads a page length.
constexpr uint32_t UNKNOWN_STRUCTURE = 0xFFFFFFFFu;

// The page header: the count, then the page length (negative when the start lies beyond the count).
int32_t WritePageHeader(IBuffer* buffer, int32_t count, int32_t* start) {
    int32_t length;
    // With a count of 10, a start of 4 gives a length of 6, or the page limit if that is smaller.
    // A start of 12 gives -2, and the loops of the callers then write no entries.
    if (*start >= 0) {
        length = count - *start;
        if (length > DEBUG_PAGE_LIMIT) length = DEBUG_PAGE_LIMIT;
    } else {
        *start = 0;
        // A negative start asks for the whole structure. It is sent if it fits in one page;
        // otherwise the length is 0 and the client learns just the count, to ask for pages by
        // start.
        length = count <= DEBUG_PAGE_LIMIT ? count : 0;
    }
    WriteU32(buffer, uint32_t(count));
    WriteU32(buffer, uint32_t(length));
    return length;
}

// A counted list: the count goes where a placeholder was written once the entries are known.
class CountedList {
  public:
    // The position is taken before the placeholder is written, so it marks the place that the
    // destructor fills in.
    explicit CountedList(IBuffer* buffer) : buffer(buffer), at(buffer->position) { WriteU32(buffer, 0); }
    void Add() { ++count; }
    // Runs on early returns too, which leaves a count of 0. Going back to the end matters: later
    // writes would otherwise overwrite the entries. Lists may nest, since an inner one has
    // restored the position before the outer one goes on.
    ~CountedList() {
        int32_t end = buffer->position;
        buffer->Seek(0, at);
        WriteU32(buffer, count);
        buffer->Seek(0, end);
    }
    // A copy would fill in the same place a second time with its own count.
    CountedList(const CountedList&) = delete;
    CountedList& operator=(const CountedList&) = delete;

  private:
    IBuffer* buffer;
    int32_t at;
    uint32_t count = 0;
};

// Variables live in two places, the slot array and the property map, and both are visited, the
// slots first. The visitor gets pointers into the live storage, so it must not add or remove
// variables during the walk.
template <typename Visit> void ForEachSlot(QQObjectBase* object, Visit visit) {
    if (!object) return;
    // Slots without a value are visited as well; a visitor that does not want them has to test for
    // VALUE_UNSET.
    if (object->slots)
        for (int32_t slot = 0; slot < object->slotCapacity; ++slot)
            visit(slot, &object->slots[slot]);
    if (!object->propertyMap) return;
    const CHashMap* map = object->propertyMap;
    // Goes over the capacity, not the number of entries, because live entries lie scattered among
    // free ones. The order is therefore that of the table.
    for (int32_t i = 0; i < map->capacity; ++i)
        if (CHashMap_IsLiveHash(map->entries[i].hash))
            visit(map->entries[i].key, static_cast<ScriptValue*>(map->entries[i].value));
}

uint32_t InstanceId(const CInstance* instance) {
    return instance ? uint32_t(instance->id) : 0;
}

// Which global names went to the client already, by slot.
std::vector<uint8_t> GlobalNameSent;

// The constant result lets a setter return the store together with its checks.
bool StoreCopy(ScriptValue* element, const ScriptValue* value) {
    ValueAssign(element, value);
    return true;
}

} // namespace

void Debug_ForEachVariable(QQObjectBase* object, const std::function<void(int32_t, ScriptValue*)>& visit) {
    ForEachSlot(object, visit);
}

void Debug_WriteString(IBuffer* buffer, const char* text) {
    if (!text) text = "<null>";
    // The length includes the closing NUL: "abc" goes as 4 and then four bytes. Even an empty text
    // has length 1, which leaves 0 free for Debug_WriteGlobals to mark a name that was sent
    // before.
    uint32_t length = uint32_t(strlen(text)) + 1;
    WriteU32(buffer, length);
    buffer->WriteBlock(text, int32_t(length), 1);
}

void Debug_WriteValue(const ScriptValue* value, IBuffer* buffer) {
    // The kind goes out whole, while the switch ignores its top four bits, so the reader has to
    // mask them too before it picks the payload.
    WriteU32(buffer, value->kind);
    switch (value->kind & 0x0FFFFFFF) {
    case VALUE_REAL:
    case VALUE_BOOL:
        WriteF64(buffer, value->real);
        break;
    case VALUE_STRING:
        Debug_WriteString(buffer, value->str ? value->str->text : nullptr);
        break;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
        // Containers go as a 64-bit reference and not by content, so a value that contains itself
        // causes no endless recursion here.
        WriteU64(buffer, Debug_HandOutReference(value));
        break;
    case VALUE_INT32:
        WriteS32(buffer, value->i32);
        break;
    case VALUE_INT64:
        WriteU64(buffer, uint64_t(value->i64));
        break;
    // Other kinds, such as undefined, consist of the kind alone.
    default:
        break;
    }
}

// ---- data-structure pages ----------------------------------------------------------------------------

void Debug_WriteDsList(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_List* list = DS_Lists.Get(id);
    if (!list) return WriteU32(buffer, UNKNOWN_STRUCTURE);
    // The start goes by address because the header turns a negative one into 0, and the indices
    // below rely on that.
    int32_t length = WritePageHeader(buffer, list->Size(), &start);
    for (int32_t i = 0; i < length; ++i)
        Debug_WriteValue(list->GetValue(start + i), buffer);
}

void Debug_WriteDsStack(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_Stack* stack = DS_Stacks.Get(id);
    if (!stack) return WriteU32(buffer, UNKNOWN_STRUCTURE);
    int32_t count = stack->Size();
    // Pages count from the top of the stack. With 5 values and a start of 1, the first one written
    // is Values()[3], the second from the top.
    int32_t length = WritePageHeader(buffer, count, &start);
    for (int32_t k = 0; k < length; ++k)
        Debug_WriteValue(&stack->Values()[count - start - 1 - k], buffer);
}

void Debug_WriteDsQueue(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_Queue* queue = DS_Queues.Get(id);
    if (!queue) return WriteU32(buffer, UNKNOWN_STRUCTURE);
    // Position 0 is the head of the queue, which need not be the first element of the storage:
    // with the head at 3 and a start of 2, the page begins at Values()[5].
    int32_t length = WritePageHeader(buffer, queue->Size(), &start);
    for (int32_t k = 0; k < length; ++k)
        Debug_WriteValue(&queue->Values()[queue->HeadIndex() + start + k], buffer);
}

void Debug_WriteDsPriority(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_Priority* priority = DS_Priorities.Get(id);
    if (!priority) return WriteU32(buffer, UNKNOWN_STRUCTURE);
    int32_t length = WritePageHeader(buffer, priority->Size(), &start);
    // Values and priorities are parallel arrays, so one index serves both. Entries go in storage
    // order, which is also how Debug_SetDsPriorityValue counts.
    for (int32_t k = 0; k < length; ++k) {
        Debug_WriteValue(&priority->Values()[start + k], buffer);
        WriteF64(buffer, priority->Priorities()[start + k].real); // its payload, whatever its kind
    }
}

void Debug_WriteDsMap(IBuffer* buffer, int32_t id, int32_t start) {
    // Held until the function returns, so the lookup, the size in the header and the walk belong
    // to the same state of the map.
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(id);
    if (!map) return WriteU32(buffer, UNKNOWN_STRUCTURE);
    int32_t length = WritePageHeader(buffer, map->Size(), &start);
    // A map has no access by number, so the start of the page is reached by stepping from the
    // first element. Late pages of a large map cost more for that reason.
    const CDS_MapElement* element = map->FirstElement();
    for (int32_t i = 0; i < start && element; ++i)
        element = map->NextElement(element);
    for (int32_t k = 0; k < length; ++k) {
        if (!element) {
            DebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start,
                                 length);
            continue;
        }
        Debug_WriteValue(&element->key, buffer);
        Debug_WriteValue(&element->value, buffer);
        element = map->NextElement(element);
    }
}

void Debug_WriteDsGrid(IBuffer* buffer, int32_t id, int32_t column) {
    CDS_Grid* grid = DS_Grids.Get(id);
    if (!grid) return WriteU32(buffer, UNKNOWN_STRUCTURE);
    WriteU32(buffer, uint32_t(grid->width));
    WriteU32(buffer, uint32_t(grid->height));
    int32_t first = 0, columns = 0;
    // A negative column asks for the whole grid, which is refused with 0 columns when it has too
    // many cells. A column beyond the width also gives 0.
    if (column < 0) {
        // The product is taken in 64 bits: 70000 by 70000 is 4900000000 cells, more than an
        // int32_t can hold.
        columns = int64_t(grid->width) * grid->height > DEBUG_GRID_CELL_LIMIT ? 0 : grid->width;
    } else if (column < grid->width) {
        first = column;
        columns = 1;
    }
    WriteU32(buffer, uint32_t(columns));
    // Cells go column by column: for 2 columns of height 3 the order is (0,0), (0,1), (0,2),
    // (1,0), (1,1), (1,2).
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < grid->height; ++y)
            Debug_WriteValue(grid->Cell(x, y), buffer);
}

// ---- setters -----------------------------------------------------------------------------------------

bool Debug_SetDsListValue(int32_t id, int32_t index, const ScriptValue* value) {
    CDS_List* list = DS_Lists.Get(id);
    // An index past the end is refused, so editing never lengthens the list.
    if (!list || index < 0 || index >= list->Size()) return false;
    return StoreCopy(list->GetValue(index), value);
}

// The element storage of a stack, queue and priority queue is the structure's own; the setter writes
// into it in place as the structure's built-ins do.
bool Debug_SetDsStackValue(int32_t id, int32_t index, const ScriptValue* value) {
    CDS_Stack* stack = DS_Stacks.Get(id);
    if (!stack || index < 0 || index >= stack->Size()) return false;
    // Counts from the top as Debug_WriteDsStack does: index 1 of 5 values is Values()[3]. The two
    // must stay in step, or an edit would land on another element than the one shown.
    return StoreCopy(const_cast<ScriptValue*>(&stack->Values()[stack->Size() - 1 - index]), value);
}

bool Debug_SetDsQueueValue(int32_t id, int32_t index, const ScriptValue* value) {
    CDS_Queue* queue = DS_Queues.Get(id);
    if (!queue || index < 0 || index >= queue->Size()) return false;
    // Index 0 is the head, as in the pages of Debug_WriteDsQueue.
    return StoreCopy(const_cast<ScriptValue*>(&queue->Values()[queue->HeadIndex() + index]), value);
}

bool Debug_SetDsPriorityValue(int32_t id, int32_t index, const ScriptValue* value) {
    CDS_Priority* priority = DS_Priorities.Get(id);
    if (!priority || index < 0 || index >= priority->Size()) return false;
    // The priority stored beside the value is left as it was.
    return StoreCopy(const_cast<ScriptValue*>(&priority->Values()[index]), value);
}

bool Debug_SetDsMapValue(int32_t id, int32_t index, const ScriptValue* value) {
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(id);
    if (!map || index < 0 || index >= map->Size()) return false;
    CDS_MapElement* element = map->FirstElement();
    // The index is the place in iteration order, the same order the pages use. It names the same
    // entry only as long as the map has not changed since the page was written. The key stays
    // untouched.
    for (int32_t i = 0; i < index && element; ++i)
        element = map->NextElement(element);
    return element && StoreCopy(&element->value, value);
}

bool Debug_SetDsGridValue(int32_t id, int32_t x, int32_t y, const ScriptValue* value) {
    CDS_Grid* grid = DS_Grids.Get(id);
    // The order of the tests matters: the grid must exist before its bounds can be asked, and the
    // cell is set only inside them.
    return grid && grid->Inside(x, y) && CGrid_SetCell(grid, x, y, value);
}

// ---- variables and the interpreter -------------------------------------------------------------------

void Debug_WriteObjectVariables(IBuffer* buffer, QQObjectBase* object, bool enabled) {
    CountedList list(buffer);
    // The list was begun before this test, so a section that is switched off still writes its
    // count of 0 and the reader stays in step. The other list writers below do the same.
    if (!enabled) return;
    ForEachSlot(object, [&](int32_t slot, const ScriptValue* value) {
        WriteS32(buffer, slot);
        Debug_WriteValue(value, buffer);
        list.Add();
    });
}

void Debug_WriteObjectVariablesSet(IBuffer* buffer, QQObjectBase* object, bool enabled, int32_t idOffset) {
    CountedList list(buffer);
    if (!enabled) return;
    ForEachSlot(object, [&](int32_t slot, const ScriptValue* value) {
        if (ValueKind(value) == VALUE_UNSET) return;
        // The offset moves slots into another range of ids: slot 3 with an offset of 1000 goes out
        // as 1003.
        WriteS32(buffer, slot + idOffset);
        Debug_WriteValue(value, buffer);
        list.Add();
    });
}

void Debug_WriteObjectProperties(IBuffer* buffer, QQObjectBase* object, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !object) return;
    JS_PropertyIterator iterator;
    JS_PropertyIterator_InitEnumerable(&iterator, object);
    ScriptValue name;
    while (JS_PropertyIterator_Next(&iterator, &name)) {
        const char* text = name.str && name.str->text ? name.str->text : "";
        ScriptValue value;
        JS_GetOwnProperty(object, &value, text);
        Debug_WriteString(buffer, text);
        Debug_WriteValue(&value, buffer);
        if (ValueKind(&value) != VALUE_UNSET) ValueFree(&value);
        // The name is released last because text points into its string.
        ValueFree(&name);
        list.Add();
    }
}

void Debug_ForgetGlobalNames() {
    // With no marks left, each global name is sent again the next time its variable is written.
    GlobalNameSent.clear();
}

void Debug_MakeNamesSent(int32_t size) {
    // Old marks are wiped as well, not just the size changed. A negative size counts as 0.
    GlobalNameSent.assign(size_t(std::max(size, 0)), 0);
}

bool Debug_MarkNameSent(int32_t id) {
    // Ids outside the range of globals are never recorded, so they count as unsent on each call.
    // The upper bound also limits how far the table can grow.
    if (id < 0 || id >= VARIABLE_ID_DECLARED_BASE) return true;
    // The spare 64 places save a resize for each new id: id 100 in an empty table makes it 164
    // long.
    if (size_t(id) >= GlobalNameSent.size()) GlobalNameSent.resize(size_t(id) + 64, 0);
    // Test and mark are one step: the first call for an id returns true and later ones false, so a
    // caller that gets true has to send the name.
    if (GlobalNameSent[size_t(id)]) return false;
    GlobalNameSent[size_t(id)] = 1;
    return true;
}

void Debug_WriteGlobals(IBuffer* buffer, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !GlobalObject) return;
    ForEachSlot(GlobalObject, [&](int32_t slot, const ScriptValue* value) {
        // The property map may hold keys that are not ids of globals, so the range is tested here
        // as well as the value.
        if (ValueKind(value) == VALUE_UNSET || slot < 0 || slot >= VARIABLE_ID_DECLARED_BASE) return;
        WriteS32(buffer, slot);
        // The name field exists only for version 2 packages; the reader must know the version to
        // find the value.
        if (PackageIsVersion2) {
            if (Debug_MarkNameSent(slot)) {
                const char* name = slot < VariableGlobalNames.used ? VariableGlobalNames.Get(slot) : nullptr;
                DebugConsole->Output("Sending global name: varind:%d name:%s\n", slot,
                                     name ? name : "<null>");
                Debug_WriteString(buffer, name);
            } else {
                // Length 0 tells the client to use the name it received earlier. The value follows
                // in both cases.
                WriteU32(buffer, 0);
            }
        }
        Debug_WriteValue(value, buffer);
        list.Add();
    });
}

void Debug_WriteRoomInstances(IBuffer* buffer, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !Run_Room) return;
    for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext) {
        WriteU32(buffer, uint32_t(at->id));
        WriteU32(buffer, uint32_t(at->objectIndex));
        list.Add();
    }
}

namespace {

void WriteArguments(IBuffer* buffer, const VMExecContext* context, int32_t base, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Arguments lie downwards on the stack: a base of 10 with 3 arguments reads places 10, 9
        // and 8.
        int32_t at = base - i;
        if (at >= 0 && at < int32_t(context->stack.size()) && context->stack[size_t(at)].type == VMT_VARIABLE)
            Debug_WriteValue(&context->stack[size_t(at)].value, buffer);
        else {
            // A place outside the stack, or one that holds no variable, is written as undefined.
            // The caller has already sent the count, so exactly that many values must follow.
            ScriptValue undefined;
            ValueSetUndefined(&undefined);
            Debug_WriteValue(&undefined, buffer);
        }
    }
}

// Code is known to the client by the address of its bytes.
uint64_t CodeIdentity(const VMBuffer* code) {
    return code ? uint64_t(reinterpret_cast<uintptr_t>(code->code)) : 0;
}

} // namespace

void Debug_WriteCallStack(IBuffer* buffer, VMExecContext* context, bool enabled) {
    // Differs from an argument count of 0, so the client can tell a call stack that was not asked
    // for from a call without arguments. No list follows.
    if (!enabled) return WriteU32(buffer, 0xFFFFFFFFu);
    int32_t count = context ? context->argCount : 0;
    WriteU32(buffer, uint32_t(count));
    // The current context gives just its arguments here, because Debug_WriteVMState has already
    // written its code, position and instances. The list below therefore starts with its callers.
    if (context) WriteArguments(buffer, context, context->argBase, count);
    CountedList list(buffer);
    for (VMExecContext* at = context; at; at = at->previous) {
        // Outer contexts are entries of their own, each followed by its saved frames.
        if (at != context) {
            WriteU64(buffer, CodeIdentity(at->code));
            WriteU32(buffer, uint32_t(at->pc));
            WriteU32(buffer, InstanceId(at->self));
            WriteU32(buffer, InstanceId(at->other));
            WriteU32(buffer, uint32_t(at->argCount));
            WriteArguments(buffer, at, at->argBase, at->argCount);
            Debug_WriteObjectVariables(buffer, at->locals, true);
            list.Add();
        }
        // The limit applies to each context separately, so the list as a whole can be longer.
        int32_t written = 0;
        // Newest frames come first, so the limit cuts off the oldest calls.
        for (auto frame = at->frames.rbegin(); frame != at->frames.rend() && written < DEBUG_FRAME_LIMIT;
             ++frame, ++written) {
            WriteU64(buffer, CodeIdentity(frame->code));
            WriteU32(buffer, uint32_t(frame->pc));
            WriteU32(buffer, InstanceId(frame->self));
            WriteU32(buffer, InstanceId(frame->other));
            WriteU32(buffer, uint32_t(frame->argCount));
            // Saved frames have no stack of their own; their arguments lie in that of the context
            // they belong to.
            WriteArguments(buffer, at, frame->argBase, frame->argCount);
            Debug_WriteObjectVariables(buffer, frame->locals, true);
            list.Add();
        }
    }
}

void Debug_WriteVariables(IBuffer* buffer, uint32_t flags) {
    // The low four flag bits choose sections here, while Debug_WriteVMState uses 16, 32 and 64 of
    // the same word. A section that is not chosen is still called, with false.
    Debug_WriteGlobals(buffer, (flags & 8) != 0);
    Debug_WriteOutputText(buffer);
    int counts[6];
    // The order is part of the format; maps come before queues.
    counts[0] = DS_Lists.count;
    counts[1] = DS_Stacks.count;
    counts[2] = DS_Maps.count;
    counts[3] = DS_Queues.count;
    counts[4] = DS_Priorities.count;
    counts[5] = DS_Grids.count;
    for (int count : counts)
        WriteU32(buffer, uint32_t(count));
    Debug_WriteRoomInstances(buffer, (flags & 1) != 0);
    Debug_WriteGraphicsSummary(buffer, (flags & 2) != 0);
    Debug_WriteTextureList(buffer, (flags & 4) != 0);
    Debug_WritePendingError(buffer);
}

// The instance must not be null. The record has no length field, so each value has to be written
// even where it has no meaning for this instance.
void Debug_WriteInstanceBuiltins(IBuffer* buffer, CInstance* instance) {
    WriteU32(buffer, uint32_t(instance->id));
    WriteU32(buffer, uint32_t(instance->objectIndex));
    for (float motion : {instance->x, instance->y, instance->direction, instance->friction, instance->gravity,
                         instance->gravityDirection, instance->hSpeed, instance->vSpeed, instance->speed,
                         instance->xPrevious, instance->yPrevious})
        WriteF32(buffer, motion);
    WriteU32(buffer, uint32_t(instance->spriteIndex));
    WriteF32(buffer, instance->imageAlpha);
    WriteF32(buffer, instance->imageAngle);
    WriteU32(buffer, instance->imageBlend);
    WriteF32(buffer, instance->imageIndex);
    WriteU32(buffer, uint32_t(instance->GetImageNumber()));
    WriteF32(buffer, instance->imageSpeed);
    WriteF32(buffer, instance->imageXScale);
    WriteF32(buffer, instance->imageYScale);
    // No count goes ahead of the alarms, so the reader must know their number. An alarm of -1
    // arrives as 4294967295.
    for (int32_t alarm : instance->alarm)
        WriteU32(buffer, uint32_t(alarm));
    WriteU32(buffer, uint32_t(instance->pathIndex));
    WriteF32(buffer, instance->pathPosition);
    WriteF32(buffer, instance->pathPositionPrevious);
    WriteU32(buffer, uint32_t(instance->pathEndAction));
    WriteF32(buffer, instance->pathScale);
    WriteF32(buffer, instance->pathSpeed);
    WriteF32(buffer, instance->pathOrientation);
    WriteF32(buffer, instance->xStart);
    WriteF32(buffer, instance->yStart);
    WriteU32(buffer, instance->persistent);
    WriteF32(buffer, instance->depth);
    WriteU32(buffer, instance->visible);
    WriteS32(buffer, instance->maskIndex);
    WriteU32(buffer, instance->solid);
    // The edges are recomputed only on demand, so without this step they could belong to an
    // earlier position of the instance.
    if (instance->bboxDirty) instance->Compute_BoundingBox();
    for (int32_t edge : {instance->bboxTop, instance->bboxBottom, instance->bboxLeft, instance->bboxRight})
        WriteS32(buffer, edge);
    CSprite* sprite = Sprite_Data(instance->spriteIndex);
    // Size and origin go scaled: a width of 32 with a scale of 2 gives 64, and a negative scale
    // gives a negative width. Without a sprite four zeros keep the places.
    WriteF32(buffer, sprite ? sprite->width * instance->imageXScale : 0);
    WriteF32(buffer, sprite ? sprite->height * instance->imageYScale : 0);
    WriteF32(buffer, sprite ? sprite->originX * instance->imageXScale : 0);
    WriteF32(buffer, sprite ? sprite->originY * instance->imageYScale : 0);
    // Without a body the record keeps its places, as zeros.
    for (const PhysicsField& field : PhysicsFields) {
        double number = instance->physicsBody ? BuiltinNumber(instance, field.name) : 0;
        // The detour through int64_t is needed because converting a negative double straight to an
        // unsigned type is undefined in C++; this way -1 becomes 4294967295.
        if (field.asU32)
            WriteU32(buffer, uint32_t(int64_t(number)));
        else
            WriteF32(buffer, number);
    }
    WriteU32(buffer, uint32_t(instance->timelineIndex));
    WriteU32(buffer, instance->timelineRunning);
    WriteF32(buffer, instance->timelineSpeed);
    WriteF32(buffer, instance->timelinePosition);
    WriteU32(buffer, instance->timelineLoop);
    if (PackageIsVersion2) WriteF32(buffer, float(instance->layer));
    // The offset keeps the instance's own variables apart from the global ids, which lie below
    // that base.
    Debug_WriteObjectVariablesSet(buffer, instance, true, VARIABLE_ID_DECLARED_BASE);
}

void Debug_WriteVMState(IBuffer* buffer, uint32_t flags) {
    VMExecContext* context = VM_CurrentContext;
    if (!context) {
        // All bits set takes the place of the code identity when no script is running, and the
        // context fields are left out.
        WriteU64(buffer, ~0ull);
    } else {
        WriteU64(buffer, CodeIdentity(context->code));
        WriteU32(buffer, uint32_t(context->pc));
        WriteU32(buffer, InstanceId(context->self));
        WriteU32(buffer, InstanceId(context->other));
        Debug_WriteObjectVariables(buffer, context->locals, (flags & 16) != 0);
        CInstance* self = context->self;
        // The kind is checked because self can be an object that is not a room instance, and the
        // record reads fields only an instance has.
        bool withSelf = (flags & 32) && self && self->objectKind == OBJECT_KIND_INSTANCE;
        // Tells the reader whether an instance record follows.
        WriteU32(buffer, withSelf ? 1 : 0);
        if (withSelf) Debug_WriteInstanceBuiltins(buffer, self);
        Debug_WriteCallStack(buffer, context, (flags & 64) != 0);
    }
    // Stands outside the branch, so globals and the other sections are available even when no
    // script is running.
    Debug_WriteVariables(buffer, flags);
}
