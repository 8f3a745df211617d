// The typed requests with which the debugger looks at the running game: status, instances, script
// objects, variables or the paused interpreter, arrays, data structures, buffers and images, the picked
// instance, and the one request that changes game data.

#include <algorithm>
#include <map>
#include <unordered_set>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Opcodes.h"
#include "Debug/DebugLink.h"
#include "Debug/DebugWire.h"
#include "Base/Profiler.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Only the number of rows is limited. A row that is sent goes out with all its columns.
constexpr int32_t ARRAY_ROW_WINDOW = 10;
constexpr int32_t BUFFER_PAGE = 1024;
// Takes the place of a buffer's size in the reply. Real sizes come from a signed 32-bit number
// clamped at zero, so none of them can equal it.
constexpr uint32_t NO_BUFFER = 0xFFFFFFFFu;

// ---- references ------------------------------------------------------------------------------------

// Numbers handed out, by the address they stand for, and back.
std::map<const void*, uint64_t> ReferenceNumbers;
// Both maps must change together, because each entry in one has its mirror in the other.
std::map<uint64_t, const void*> ReferenceTargets;
// Starts at 1 so that 0 can mean "no reference". Clearing the maps does not reset it, so a number
// the debugger kept from before cannot come to name a new target.
uint64_t NextReference = 1;
constexpr size_t REFERENCE_LIMIT = 65536;

// Whether an array or object of that address can still be reached from the game's values: only then
// is it alive, so a number whose target has gone names nothing.
class Reachability {
  public:
    // The target may already have been freed, so the search only compares this address with
    // pointers it meets in live values.
    explicit Reachability(const void* target) : target(target) {}

    // Walks the roots in turn: the global object, the active and deactivated instances of the
    // running room, the interpreter contexts and the data structures. Arrays and objects met on
    // the way are followed in depth, and once found is set the remaining steps do next to nothing.
    bool Search() {
        if (GlobalObject) Object(GlobalObject);
        for (CRoom* room : {Run_Room})
            if (room) {
                for (CInstance* at = room->activeInstances.head; at && !found; at = at->depthNext)
                    Object(at);
                for (CInstance* at = room->deactivatedInstances.head; at && !found; at = at->depthNext)
                    Object(at);
            }
        // Contexts are chained through previous, so the locals and stacks of outer interpreter
        // runs keep their values reachable too.
        for (VMExecContext* context = VM_CurrentContext; context && !found; context = context->previous) {
            Object(context->locals);
            for (const VMFrame& frame : context->frames)
                Object(frame.locals);
            // Stack entries of other types are passed over, since only those tagged VMT_VARIABLE
            // are read as script values here.
            for (VMItem& item : context->stack)
                if (item.type == VMT_VARIABLE) Value(&item.value);
        }
        Structures();
        return found;
    }

  private:
    // An array is compared first and then entered only if it was not seen before. Without that
    // set, an array that contains itself would recurse for ever.
    void Value(const ScriptValue* value) {
        if (found || !value) return;
        const uint32_t kind = ValueKind(value);
        if (kind == VALUE_ARRAY && value->arr) {
            if (value->arr == target) found = true;
            if (found || !seen.insert(value->arr).second) return;
            // The tests for rows and values sit in the loop conditions, so an array or row with a
            // count but no storage is passed over instead of read.
            for (int32_t r = 0; r < value->arr->rowCount && value->arr->rows; ++r)
                for (int32_t c = 0; c < value->arr->rows[r].length && value->arr->rows[r].values; ++c)
                    Value(&value->arr->rows[r].values[c]);
        } else if (kind == VALUE_OBJECT && value->obj) {
            // Once found is set here, the Object call below returns at once. Otherwise it goes on
            // into the object's own variables.
            if (value->obj == target) found = true;
            Object(value->obj);
        }
    }
    // The null test lets Search pass in contexts and frames without locals. An object reached by
    // several paths is visited once.
    void Object(QQObjectBase* object) {
        if (found || !object || !seen.insert(object).second) return;
        Debug_ForEachVariable(object, [&](int32_t, ScriptValue* value) { Value(value); });
    }
    // Ids run from 0 to count - 1, and those for which Get gives null are skipped. The found test
    // ends the walk between structures; inside one, Value returns early by itself.
    template <typename T, typename Visit> void Table(DSTable<T>& table, Visit visit) {
        for (int32_t id = 0; id < table.count && !found; ++id)
            if (T* item = table.Get(id)) visit(item);
    }
    void Structures() {
        Table(DS_Lists, [&](CDS_List* list) {
            for (int32_t i = 0; i < list->Size(); ++i)
                Value(list->GetValue(i));
        });
        Table(DS_Stacks, [&](CDS_Stack* stack) {
            for (int32_t i = 0; i < stack->Size(); ++i)
                Value(&stack->Values()[i]);
        });
        // Queue entries begin at the head index, not at 0: with a head of 3 and a size of 2, slots
        // 3 and 4 are read.
        Table(DS_Queues, [&](CDS_Queue* queue) {
            for (int32_t i = 0; i < queue->Size(); ++i)
                Value(&queue->Values()[queue->HeadIndex() + i]);
        });
        // Only the stored values are followed, not the priorities they are ordered by.
        Table(DS_Priorities, [&](CDS_Priority* priority) {
            for (int32_t i = 0; i < priority->Size(); ++i)
                Value(&priority->Values()[i]);
        });
        Table(DS_Grids, [&](CDS_Grid* grid) {
            for (int32_t x = 0; x < grid->width; ++x)
                for (int32_t y = 0; y < grid->height; ++y)
                    Value(grid->Cell(x, y));
        });
        // Held until the method returns. The other tables have been walked by now, so the lock
        // covers the maps alone.
        DsMutex_Lock lock;
        Table(DS_Maps, [&](CDS_Map* map) {
            for (const CDS_MapElement* at = map->FirstElement(); at; at = map->NextElement(at)) {
                // Keys count as well as values: an array or object used only as a map key is still
                // reachable.
                Value(&at->key);
                Value(&at->value);
            }
        });
    }

    const void* target;
    bool found = false;
    std::unordered_set<const void*> seen;
};

// The window of entries a request for a long sequence gets: start and count.
void Window(int32_t total, int32_t limit, int32_t* start, int32_t* count) {
    // With a limit of 10 and 25 entries, start 20 gives 5 entries and start 30 gives none. A
    // negative start asks for everything from 0, which is granted only if it fits: 7 entries give
    // 7, but 25 give 0, and the debugger must then ask for a window.
    if (*start >= 0) {
        *count = std::max(0, std::min(total - *start, limit));
    } else {
        *start = 0;
        *count = total <= limit ? total : 0;
    }
}

int32_t ArrayRows(const ScriptValue& array) {
    return array.arr && array.arr->rows ? array.arr->rowCount : 0;
}

} // namespace

// The same address keeps its number until the maps are cleared, so the debugger can recognise one
// array or object in several replies. A null pointer gives 0.
uint64_t Debug_HandOutReference(const ScriptValue* value) {
    const void* address = value->ptr;
    if (!address) return 0;
    auto known = ReferenceNumbers.find(address);
    if (known != ReferenceNumbers.end()) return known->second;
    // Clearing comes before the insertion, so the new entry survives. If 65536 addresses have been
    // numbered without a clearing, the next one empties both maps and gets number 65537.
    if (ReferenceNumbers.size() >= REFERENCE_LIMIT) Debug_ForgetReferences();
    const uint64_t number = NextReference++;
    ReferenceNumbers[address] = number;
    ReferenceTargets[number] = address;
    return number;
}

// Fills in only the pointer, not the kind, and leaves the value untouched when it returns false.
// Callers therefore initialise the value first. Each successful table hit costs a search through
// the game's values, because the stored address proves nothing about whether its target still
// exists.
bool Debug_LookUpReference(uint64_t reference, ScriptValue* value) {
    auto known = ReferenceTargets.find(reference);
    if (known == ReferenceTargets.end()) return false;
    Reachability search(known->second);
    if (!search.Search()) return false;
    value->ptr = const_cast<void*>(known->second);
    return true;
}

void Debug_ForgetReferences() {
    ReferenceNumbers.clear();
    ReferenceTargets.clear();
}

// ---- sub-commands ---------------------------------------------------------------------------------------

void Debug_SendStatus(IBuffer* reply, DebugRequest& request) {
    // Both request words are read before the reply is built. The writes below form the layout the
    // debugger reads, so their order must not change.
    const uint32_t echo = request.U32();
    const int32_t switches = request.S32();
    Wire_U32(reply, Run_DebuggerPaused ? 1 : 0);
    Wire_U32(reply, echo);
    const uint32_t memory = Debug_MemoryInUse(reply);
    Debug_WriteFrameHistory(reply);
    Wire_U32(reply, memory);
    Wire_U64(reply, 0);
    if (PackageIsVersion2) Debug_WriteTags(reply);
    Debug_WriteOutputText(reply);
    // Bit 0 turns the profiler on, while bit 1 turns frame pacing off: 0 means no profiler with
    // pacing, 3 means profiler without pacing. Both are set anew by each status request.
    Profiler.SetEnabled((switches & 1) != 0);
    Run_PacingEnabled = (switches & 2) == 0;
    Profiler.WriteToBuffer(reply);
}

void Debug_SendInstances(IBuffer* reply, DebugRequest& request) {
    // The second argument is the byte size of one request entry, here a single 32-bit id, and has
    // to change if the entry does. The count it returns is both sent and used for the loop, so the
    // reply's entries match its header.
    const uint32_t count = request.Count(request.U32(), 4);
    Wire_U32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = request.U32();
        Wire_U32(reply, id);
        CInstance* instance = InstanceById(int32_t(id));
        // The flag tells the reader whether the built-in variables follow; an id without an
        // instance ends here.
        Wire_U32(reply, instance ? 1 : 0);
        if (instance) Debug_WriteInstanceBuiltins(reply, instance);
    }
}

void Debug_SendObjects(IBuffer* reply, DebugRequest& request) {
    const uint32_t count = request.Count(request.U32(), 8);
    Wire_U32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t reference = request.U64();
        Wire_U64(reply, reference);
        ScriptValue object;
        // The lookup sets only the pointer, so the rest of the value needs a defined state first.
        ValueSetUndefined(&object);
        if (!Debug_LookUpReference(reference, &object) || !object.obj) {
            Wire_U32(reply, 0);
            continue;
        }
        Wire_U32(reply, 1);
        Debug_WriteObjectProperties(reply, object.obj, true);
    }
}

void Debug_SendVariables(IBuffer* reply, DebugRequest& request) {
    const uint32_t flags = request.U32();
    // This word also selects the layout of what follows: plain variables while the game runs, or
    // memory use and interpreter state while it is paused.
    Wire_U32(reply, Run_DebuggerPaused ? 1 : 0);
    if (!Run_DebuggerPaused) {
        Debug_WriteVariables(reply, flags);
        return;
    }
    Wire_U32(reply, Debug_MemoryInUse(reply));
    Wire_U64(reply, 0);
    Debug_WriteVMState(reply, flags);
}

void Debug_SendArrays(IBuffer* reply, DebugRequest& request) {
    // An entry takes 12 bytes: a 64-bit reference and a 32-bit start row.
    const uint32_t count = request.Count(request.U32(), 12);
    Wire_U32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t reference = request.U64();
        int32_t start = request.S32();
        ScriptValue array;
        ValueSetUndefined(&array);
        // A failed lookup leaves the value alone, so the pointer is cleared here. An unknown
        // reference then gets the normal header with zero rows and needs no separate error form.
        array.arr = nullptr;
        const bool known = Debug_LookUpReference(reference, &array);
        const int32_t rows = known ? ArrayRows(array) : 0;
        Wire_U64(reply, reference);
        Wire_U32(reply, uint32_t(rows));
        int32_t shown = 0;
        Window(rows, ARRAY_ROW_WINDOW, &start, &shown);
        Wire_U32(reply, uint32_t(start));
        Wire_U32(reply, uint32_t(shown));
        // Window keeps start + shown within the row count whenever shown is above 0, so the row
        // access stays in range.
        for (int32_t r = start; r < start + shown; ++r) {
            const ArrayRow& row = array.arr->rows[r];
            const int32_t length = row.values ? row.length : 0;
            Wire_U32(reply, uint32_t(length));
            for (int32_t c = 0; c < length; ++c)
                Debug_WriteValue(&row.values[c], reply);
        }
    }
}

void Debug_SendDataStructures(IBuffer* reply, DebugRequest& request) {
    const uint32_t count = request.Count(request.U32(), 12);
    Wire_U32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = request.U32();
        const int32_t id = request.S32();
        const int32_t index = request.S32();
        Wire_U32(reply, kind);
        Wire_U32(reply, uint32_t(id));
        // A negative index is echoed as 0, but the writers below receive it unchanged and can
        // still tell it apart.
        Wire_U32(reply, uint32_t(std::max(index, 0)));
        switch (kind) {
        case 0:
            Debug_WriteDsList(reply, id, index);
            break;
        case 1:
            Debug_WriteDsMap(reply, id, index);
            break;
        case 2:
            Debug_WriteDsStack(reply, id, index);
            break;
        case 3:
            Debug_WriteDsQueue(reply, id, index);
            break;
        case 4:
            Debug_WriteDsPriority(reply, id, index);
            break;
        case 5:
            Debug_WriteDsGrid(reply, id, index);
            break;
        // An unknown kind gets just the three echoed words, with nothing after them.
        default:
            break;
        }
    }
}

void Debug_WritePickedInstance(IBuffer* reply, DebugRequest&) {
    Wire_U32(reply, uint32_t(DebugState.pickedInstance));
}

// Unlike the request handler above, this builds a whole packet and sends it itself. Everything
// from the start of the reply up to its position goes out, so the buffer must be at its start when
// this is called.
void Debug_SendPickedInstance(DebugLink* link, IBuffer* reply) {
    Wire_U32(reply, DEBUG_MAGIC);
    Wire_U32(reply, 16);
    Wire_U32(reply, 15);
    Wire_U32(reply, uint32_t(DebugState.pickedInstance));
    link->Send(reply->data, reply->position);
}

void Debug_SendBuffers(IBuffer* reply, DebugRequest& request) {
    const uint32_t count = request.Count(request.U32(), 8);
    Wire_U32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = request.S32();
        const uint32_t block = request.U32();
        Wire_U32(reply, uint32_t(id));
        IBuffer* buffer = Buffer_GetById(id);
        // The reply itself is refused, as it would be copied into itself while it is being
        // written.
        if (!buffer || buffer == reply) {
            Wire_U32(reply, NO_BUFFER);
            continue;
        }
        const int64_t size = std::max(buffer->size, 0);
        Wire_U32(reply, uint32_t(size));
        Wire_U32(reply, uint32_t(buffer->type));
        Wire_U32(reply, uint32_t(buffer->alignment));
        Wire_U32(reply, uint32_t(buffer->position));
        // In 64 bits: a block number past the buffer gives its last page.
        int64_t offset = int64_t(block) * BUFFER_PAGE;
        // With 2500 bytes, block 7 starts at 7168, so the offset becomes 2499 / 1024 * 1024 = 2048
        // and 452 bytes follow. Using size - 1 matters for exact multiples: 2048 bytes give the
        // page at 1024, not an empty one at 2048. The offset is sent so the debugger knows which
        // page it got.
        if (offset >= size) offset = size > 0 ? ((size - 1) / BUFFER_PAGE) * BUFFER_PAGE : 0;
        const int64_t bytes = std::clamp<int64_t>(size - offset, 0, BUFFER_PAGE);
        Wire_U32(reply, uint32_t(offset));
        Wire_U32(reply, uint32_t(bytes));
        if (bytes > 0) Wire_Bytes(reply, buffer->data + offset, size_t(bytes));
    }
}

void Debug_SetDataStructureValue(IBuffer* reply, DebugRequest& request) {
    const uint32_t kind = request.U32();
    const int32_t id = request.S32();
    const int32_t index = request.S32();
    // Present in the request for every kind, though only grids use it as their second coordinate.
    // It has to be read regardless, or the value after it would be read from the wrong place.
    const int32_t second = request.S32();
    const uint32_t valueType = request.U32();
    ScriptValue value;
    if (valueType == 1) {
        ValueSetUndefined(&value);
        ValueMakeString(&value, request.String().c_str());
    } else {
        ValueSetReal(&value, request.F64());
    }
    bool stored = false;
    switch (kind) {
    case 0:
        stored = Debug_SetDsListValue(id, index, &value);
        break;
    case 1:
        stored = Debug_SetDsMapValue(id, index, &value);
        break;
    case 2:
        stored = Debug_SetDsStackValue(id, index, &value);
        break;
    case 3:
        stored = Debug_SetDsQueueValue(id, index, &value);
        break;
    case 4:
        stored = Debug_SetDsPriorityValue(id, index, &value);
        break;
    case 5:
        stored = Debug_SetDsGridValue(id, index, second, &value);
        break;
    default:
        break;
    }
    // The value is released on every path, also when the kind is unknown and no setter ran.
    ValueFree(&value);
    Wire_U32(reply, stored ? 1 : 0);
}

void Debug_SendImages(IBuffer* reply, DebugRequest& request) {
    const uint32_t count = request.Count(request.U32(), 8);
    Wire_U32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = request.S32();
        const uint32_t isTexture = request.U32();
        int32_t texture = id, surface = -1;
        // The id names a surface here, so its texture is looked up. For a texture request the
        // surface stays -1 in the reply.
        if (!isTexture) {
            CSurface* record = Surface_Get(id);
            texture = record ? record->texture : -1;
            surface = record ? id : -1;
            if (!record) texture = -1;
        }
        CNativeTexture* native =
            texture >= 0 && Texture_Exists(texture) ? Texture_GetTexture(texture) : nullptr;
        if (!native || native->width <= 0 || native->height <= 0) {
            // A single -1 replaces the whole entry. It stands where the texture id would, and a
            // texture that gets that far has an id of 0 or more.
            Wire_S32(reply, -1);
            continue;
        }
        // Draws still waiting in the batch must reach the texture before its pixels are read, or
        // the picture would lack them.
        GraphicsFlush();
        uint8_t* pixels = NativeTexture_ReadPixels(native, 0, 0, native->width, native->height);
        if (!pixels) {
            Wire_S32(reply, -1);
            continue;
        }
        // Four bytes for each pixel: 64 by 32 gives 8192.
        const uint32_t bytes = uint32_t(native->width) * uint32_t(native->height) * 4;
        Wire_S32(reply, texture);
        Wire_S32(reply, surface);
        Wire_U32(reply, uint32_t(native->width));
        Wire_U32(reply, uint32_t(native->height));
        Wire_U32(reply, bytes);
        Wire_Bytes(reply, pixels, bytes);
        MemoryManager_Free(pixels);
    }
}

void Debug_WriteGraphicsSummary(IBuffer* reply, bool wanted) {
    if (!wanted) {
        Wire_U32(reply, 0);
        return;
    }
    // The count is sent ahead of the render states, numbered from 1, and three further words.
    // Adding a word below means raising this constant too.
    Wire_U32(reply, DEBUG_GRAPHICS_SUMMARY_WORDS);
    for (uint32_t state = 1; state <= DEBUG_RENDER_STATE_WORDS; ++state)
        Wire_U32(reply, GPUState.GetRenderState(state));
    Wire_U32(reply, NativeTexture_ChangeCount());
    Wire_U32(reply, Graphics_DrawCallCount());
    Wire_U32(reply, g_3DMode ? 1 : 0);
}

void Debug_WriteTextureList(IBuffer* reply, bool wanted) {
    if (!wanted) {
        Wire_U32(reply, 0);
        return;
    }
    const int32_t slots = Texture_Count();
    // Without texture slots the reply ends here, so a reader must not expect the surface fields
    // after a count of 0.
    Wire_S32(reply, slots);
    if (slots <= 0) return;
    Wire_S32(reply, ApplicationSurfaceId);
    const std::vector<int32_t> ids = Surface_Ids();
    Wire_U32(reply, uint32_t(ids.size()));
    for (int32_t id : ids)
        Wire_U32(reply, uint32_t(id));
}
