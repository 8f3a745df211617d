// The six id tables, "DsMutex", the destruction of owned structures, the collector's marks and the
// helpers through which other subsystems build maps.
#include "Support/Support_Data_Structures.h"

#include "Value/ValueConversion.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Base/ErrorReport.h"

#include <cstdarg>
#include <vector>

// Keeps the script-visible structures in tables indexed by id and looks after their lifetime. An
// entry of a map or list can carry a mark saying that it owns another map or list; during a clear
// such structures are taken out of their table and queued, and the outermost clear destroys them
// in a loop instead of by recursion. The cascade's state is shared, so it relies on "DsMutex"
// being held. The remaining functions give other subsystems access to the tables, and let the
// collector reach the stored values.
double DS_Precision = 1e-8;
// Gates the notice about strings mixed with other kinds in the grid's maximum and minimum; the
// result is the same either way.
bool DS_GridChecking = true;

DSTable<CDS_Map> DS_Maps;
DSTable<CDS_List> DS_Lists;
DSTable<CDS_Stack> DS_Stacks;
DSTable<CDS_Queue> DS_Queues;
DSTable<CDS_Priority> DS_Priorities;
DSTable<CDS_Grid> DS_Grids;

// The lowest empty slot comes first, so the id of a destroyed structure is given out again. An
// empty slot is only found here, not reserved, and the caller has to fill it.
template <typename T> int32_t DSTable<T>::NewIndex() {
    for (int32_t id = 0; id < count; ++id)
        if (!items[id]) return id;
    // Without a gap the table grows by 16 slots at a time. This can move the items array, so
    // pointers to it must not be kept across the call.
    if (count >= capacity) {
        MemoryManager_SetLength(reinterpret_cast<void**>(&items), uint32_t(count + 16) * sizeof(T*),
                                "Function_Data_Structures", __LINE__);
        capacity = count + 16;
    }
    return count++;
}

// NewIndex is defined here and not in the header, so these instantiations supply it to the other
// files; a new table type needs a line of its own.
template struct DSTable<CDS_Map>;
template struct DSTable<CDS_List>;
template struct DSTable<CDS_Stack>;
template struct DSTable<CDS_Queue>;
template struct DSTable<CDS_Priority>;
template struct DSTable<CDS_Grid>;

namespace {

// Made by the first holder, before a second thread can race for it, and kept for the whole run.
Mutex* DsMutex() {
    static Mutex* mutex = Mutex_Init("DsMutex");
    return mutex;
}

// --- owned structures ---------------------------------------------------------------------------------

struct OwnedStructure {
    // Only one of the two pointers is set in a queued entry, and deleting the null one does
    // nothing.
    CDS_Map* map;
    CDS_List* list;
};

// All guarded by "DsMutex", which every clear holds.
int32_t cascadeDepth = 0;
// The structure whose clear began the cascade. It is never queued, so a map that owns itself,
// directly or through another, is not destroyed while it is being cleared.
const void* cascadeRoot = nullptr;
bool draining = false;
std::vector<OwnedStructure> pendingDestruction;

// The id a marked entry holds; entries of other kinds name nothing.
bool MarkedId(const ScriptValue* entry, int32_t* id) {
    // The marks share the kind field with the kind itself, so they are stripped from a copy before
    // the conversion and the entry keeps them.
    ScriptValue plain = *entry;
    plain.kind &= VALUE_KIND_MASK;
    switch (plain.kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        *id = ValueToInt32(&plain);
        return true;
    default:
        return false;
    }
}

template <typename T> void MarkSlots(const T* values, int32_t count, GCMarkState* state) {
    for (int32_t i = 0; i < count; ++i)
        Value_GCMarkObject(&values[i], state);
}

template <typename T, typename Mark> void MarkTable(const DSTable<T>& table, Mark mark, GCMarkState* state) {
    for (int32_t id = 0; id < table.count; ++id)
        if (table.items[id]) mark(table.items[id], state);
}

// Deleting a map may take the maps it owns out of this same table. Their slots are then empty when
// the loop arrives, and deleting null is harmless.
template <typename T> void DeleteAll(DSTable<T>& table) {
    for (int32_t id = 0; id < table.count; ++id)
        delete table.Take(id);
}

} // namespace

DsMutex_Lock::DsMutex_Lock() : guard(DsMutex()) {}

// Only the outermost clear sets the root; clears started while the queue is drained merely deepen
// the count.
DSOwnedRelease::DSOwnedRelease(const void* clearing) {
    if (cascadeDepth++ == 0) cascadeRoot = clearing;
}

// If map A owns B and B owns C, clearing A queues B, and the drain then deletes B. B's own clear
// runs at depth 2, so it queues C and leaves, and this same loop deletes C. The stack stays
// shallow however long the chain is.
DSOwnedRelease::~DSOwnedRelease() {
    if (cascadeDepth == 1 && !draining) {
        draining = true;
        while (!pendingDestruction.empty()) {
            // Copied and popped before the deletes, because these can add to the vector and move
            // its storage.
            const OwnedStructure owned = pendingDestruction.back();
            pendingDestruction.pop_back();
            delete owned.map;
            delete owned.list;
        }
        draining = false;
        cascadeRoot = nullptr;
    }
    --cascadeDepth;
}

// Taking the structure out of its table at once means that a second entry with the same id finds
// nothing, so it is queued only once.
void DSOwnedRelease::Entry(const ScriptValue* entry) {
    const uint32_t marks = entry->kind & DS_MARKS;
    int32_t id = 0;
    if (!marks || !MarkedId(entry, &id)) return;
    if (marks & DS_MARK_MAP) {
        CDS_Map* map = DS_Maps.Get(id);
        if (map && map != cascadeRoot) pendingDestruction.push_back({DS_Maps.Take(id), nullptr});
    } else {
        CDS_List* list = DS_Lists.Get(id);
        if (list && list != cascadeRoot) pendingDestruction.push_back({nullptr, DS_Lists.Take(id)});
    }
}

// --- tables -------------------------------------------------------------------------------------------

int32_t DS_MapNewIndex() {
    DsMutex_Lock lock;
    return DS_Maps.NewIndex();
}

int32_t DS_ListNewIndex() {
    return DS_Lists.NewIndex();
}

int32_t DS_StackCreate() {
    return DS_Stacks.Store(new CDS_Stack());
}

int DS_GridCreate(int width, int height) {
    // The same limits as in SetSize, tested here so that a refused size gives -1 and takes up no
    // id.
    if (width < 0 || height < 0 || int64_t(width) * height > DS_MAX_SLOTS) return -1;
    return DS_Grids.Store(new CDS_Grid(width, height));
}

void DS_GridDestroy(int index) {
    delete DS_Grids.Take(index);
}

// Hands out the live array, which may contain null slots and may move when the table grows. The
// count is optional.
CDS_Stack** DS_StackTable(int* count) {
    if (count) *count = DS_Stacks.count;
    return DS_Stacks.items;
}

CDS_Queue** DS_QueueTable(int* count) {
    if (count) *count = DS_Queues.count;
    return DS_Queues.items;
}

CDS_Priority** DS_PriorityTable(int* count) {
    if (count) *count = DS_Priorities.count;
    return DS_Priorities.items;
}

CDS_Grid** DS_GridTable(int* count) {
    if (count) *count = DS_Grids.count;
    return DS_Grids.items;
}

void DS_ReportBadIndex() {
    ReportScriptError("Data structure with index does not exist.", false);
}

CDS_List* DS_GetList(int32_t id) {
    CDS_List* list = DS_Lists.Get(id);
    if (!list) DS_ReportBadIndex();
    return list;
}

// The lock covers the lookup alone, and a bad id gives null without a report, unlike DS_GetList.
CDS_Map* DS_GetMap(int32_t id) {
    DsMutex_Lock lock;
    return DS_Maps.Get(id);
}

// --- map helpers for other subsystems -----------------------------------------------------------------

int32_t CreateDsMap(int count, ...) {
    auto* map = new CDS_Map();
    va_list triples;
    va_start(triples, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(triples, const char*);
        const double number = va_arg(triples, double);
        const char* text = va_arg(triples, const char*);
        map->AddKeyValue(key, number, text);
    }
    va_end(triples);
    // The map is filled before the lock is taken, as no id leads to it until it is stored.
    DsMutex_Lock lock;
    return DS_Maps.Store(map);
}

// True means that the map was found, even if the key was already there and kept its value.
bool DsMapAddDouble(int32_t id, const char* key, double number) {
    if (!key) return false;
    CDS_Map* map = DS_GetMap(id);
    if (!map) return false;
    map->AddKeyValue(key, number, nullptr);
    return true;
}

// Holds the lock across the insertion too, and answers false for an existing key, unlike
// DsMapAddDouble.
bool DS_MapAddDoubleLocked(int32_t id, const char* key, double number) {
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(id);
    return map && key && map->AddKeyValue(key, number, nullptr);
}

bool DS_MapAddStringLocked(int32_t id, const char* key, const char* text) {
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(id);
    // A null text is replaced by an empty one, because AddKeyValue would otherwise store the
    // number 0.
    return map && key && map->AddKeyValue(key, 0, text ? text : "");
}

// --- collector and shutdown ---------------------------------------------------------------------------

void DS_StackMark(const CDS_Stack* stack, GCMarkState* state) {
    MarkSlots(stack->slots.values, stack->count, state);
}

// Visits the full capacity, not just a count of entries as the stack and the list do.
void DS_QueueMark(const CDS_Queue* queue, GCMarkState* state) {
    MarkSlots(queue->slots.values, queue->slots.capacity, state);
}

void DS_ListMark(const CDS_List* list, GCMarkState* state) {
    MarkSlots(list->slots.values, list->count, state);
}

void DS_PriorityMark(const CDS_Priority* queue, GCMarkState* state) {
    MarkSlots(queue->values.values, queue->values.capacity, state);
    MarkSlots(queue->priorities.values, queue->priorities.capacity, state);
}

void DS_MapMark(const CDS_Map* map, GCMarkState* state) {
    for (const CDS_MapElement* element = map->FirstElement(); element; element = map->NextElement(element)) {
        Value_GCMarkObject(&element->key, state);
        Value_GCMarkObject(&element->value, state);
    }
}

void DS_GridMark(const CDS_Grid* grid, GCMarkState* state) {
    MarkSlots(grid->cells, grid->width * grid->height, state);
}

// One lock spans all six tables, so no holder of "DsMutex" can change them between two marks.
void DS_MarkAll(GCMarkState* state) {
    DsMutex_Lock lock;
    MarkTable(DS_Maps, DS_MapMark, state);
    MarkTable(DS_Lists, DS_ListMark, state);
    MarkTable(DS_Stacks, DS_StackMark, state);
    MarkTable(DS_Queues, DS_QueueMark, state);
    MarkTable(DS_Grids, DS_GridMark, state);
    MarkTable(DS_Priorities, DS_PriorityMark, state);
}

// Maps go first, and their clears may already remove lists they own, which the next pass then
// finds gone.
void DS_DestroyAll() {
    DsMutex_Lock lock;
    DeleteAll(DS_Maps);
    DeleteAll(DS_Lists);
    DeleteAll(DS_Stacks);
    DeleteAll(DS_Queues);
    DeleteAll(DS_Grids);
    DeleteAll(DS_Priorities);
}
