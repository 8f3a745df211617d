/*
 * Manages the life of script objects: their allocation, their properties, the registry that gives
 * each an index, and the marking that finds which are still reachable. A plain object comes from a
 * pool or from new, is registered, and goes back to the pool when freed; a script reference is
 * deleted instead. Properties live in cells of a map keyed by slot number or in a slot array, and
 * both are released with the object. Marking queues what it reaches in GCMarkState and drains the
 * queues in a loop, each object at most once per GC_Generation.
 */
#include "Object/QQObjectBase.h"

#include <cstdlib>
#include <cstring>
#include "Code/Code_Variable.h"
#include "Code/VM_GC.h"
#include "Platform/MemoryBucket.h"
#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"

QQObjectBase* GlobalObject = nullptr;
// A reference, not a copy: writing it changes the package header's field, and reading it sees what
// the package load put there.
bool& ObjectStyleMode = PackageHeader.objectStyle;
bool ObjectCreationTracking = false;
ObjectRegistryRecord ObjectRegistry;

namespace {

constexpr int32_t GlobalRegistryInitialCapacity = 1024;
// Objects whose age is above this are passed over by marking: age 4 is still walked, age 5 is not,
// except as the first object of a walk.
constexpr uint32_t MarkAgeLimit = 4;

// --- value-cell pool: pages of 1 MiB of 16-byte cells, no lock (main thread only) ----------------------

#ifdef VEL_MEMORY_MALLOC
// Sanitizer builds: every cell is its own malloc block so that overruns and leaks are seen.
int32_t cellsUsed = 0;
int32_t CellPool_Used() {
    return cellsUsed;
}
ScriptValue* CellPool_Take() {
    // The block comes from malloc with whatever it held, so the taker must set value, flags and
    // kind.
    ++cellsUsed;
    return static_cast<ScriptValue*>(malloc(sizeof(ScriptValue)));
}
void CellPool_Give(ScriptValue* cell) {
    --cellsUsed;
    free(cell);
}
#else
constinit CBucket<sizeof(ScriptValue), 1048576, 0> cellPool;

ScriptValue* CellPool_Take() {
    return static_cast<ScriptValue*>(cellPool.Alloc(false));
}

void CellPool_Give(ScriptValue* cell) {
    // A cell that is not from this pool is left alone instead of being released into it.
    if (cellPool.Owns(cell)) cellPool.ReleaseBlock(cell);
}

int32_t CellPool_Used() {
    return cellPool.Used();
}
#endif

// --- the pool of plain objects ------------------------------------------------------------------------

QQObjectBase* objectPool = nullptr;

} // namespace

void QQObject_Register(QQObjectBase* object) {
    // The registry is made on first use. This must come before the insertion, which only grows a
    // registry that already has some capacity.
    if (ObjectRegistry.capacity < 1) {
        ObjectRegistry.items = static_cast<QQObjectBase**>(
            VEL_ALLOC(GlobalRegistryInitialCapacity * sizeof(QQObjectBase*), true));
        ObjectRegistry.capacity = GlobalRegistryInitialCapacity;
    }
    object->registryIndex = ObjectRegistry_Insert(&ObjectRegistry, object);
}

namespace {

// For VALUE_UNDEFINED the slots stay as they were allocated; any other kind is written into each
// slot.
void SetSlotKinds(ScriptValue* slots, int32_t count, uint32_t kind) {
    if (kind == VALUE_UNDEFINED) return;
    for (int32_t i = 0; i < count; ++i)
        slots[i].kind = kind;
}

// An object held only by an array element must survive too, so the walk enters arrays as well.
void MarkValue(const ScriptValue* value, GCMarkState* state) {
    const uint32_t kind = ValueKind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->obj) GC_MarkObject(value->obj, state);
    // insert answers true only the first time an array is seen, so an array that contains itself
    // is queued once and the walk ends.
    if (kind == VALUE_ARRAY && value->arr && state->arraysReached.insert(value->arr).second)
        state->pendingArrays.push_back(value->arr);
}

void MarkArrayElements(const ArrayRecord* record, GCMarkState* state) {
    for (int32_t r = 0; r < record->rowCount; ++r) {
        const ArrayRow& row = record->rows[r];
        for (int32_t i = 0; row.values && i < row.length; ++i)
            MarkValue(&row.values[i], state);
    }
}

void MarkObjectContents(QQObjectBase* object, GCMarkState* state) {
    // The kind must be tested before the cast: only a CScriptRef has these two values, and what
    // they hold is reachable through nothing else the code below looks at.
    if (object->objectKind == OBJECT_KIND_SCRIPT_REF) {
        auto* reference = static_cast<CScriptRef*>(object);
        MarkValue(&reference->enclosingScope, state);
        MarkValue(&reference->boundThis, state);
    }
    if (object->prototype) GC_MarkObject(object->prototype, state);
    if (object->outerScope) GC_MarkObject(object->outerScope, state);
    int32_t cursor = 0;
    // Both stores are walked, as an object may have cells in its map and values in its slot array.
    if (object->propertyMap)
        while (void** entry = CHashMap_NextLive(object->propertyMap, &cursor, nullptr))
            MarkValue(static_cast<const ScriptValue*>(*entry), state);
    if (object->slots)
        for (int32_t i = 0; i < object->slotCount; ++i)
            MarkValue(&object->slots[i], state);
}

// Walks what was reached until nothing is left; lists, not the call stack, hold the way.
void MarkPending(GCMarkState* state) {
    // Each entry is popped before its contents are marked, since marking pushes onto the same
    // lists. A long chain of objects thus costs list space and not stack depth.
    while (!state->pending.empty() || !state->pendingArrays.empty()) {
        if (!state->pendingArrays.empty()) {
            const ArrayRecord* record = state->pendingArrays.back();
            state->pendingArrays.pop_back();
            MarkArrayElements(record, state);
            continue;
        }
        QQObjectBase* object = state->pending.back();
        state->pending.pop_back();
        MarkObjectContents(object, state);
    }
}

// The trace comes in a block released with free, while ReleaseContents gives creationTrace to the
// memory manager; the copy moves it from one allocator to the other.
char* CaptureCreationTrace() {
    char* trace = DumpStackTrace();
    char* copy = StringDuplicate(trace);
    free(trace);
    return copy;
}

} // namespace

// --- registry -----------------------------------------------------------------------------------------

int32_t ObjectRegistry_Insert(ObjectRegistryRecord* registry, QQObjectBase* object) {
    // Growing by half whenever the registry is full (1024 to 1536, then 2304) guarantees a free
    // entry, without which the search below would not end. The new part must be zeroed because
    // null is what marks an entry as free.
    if (registry->liveCount >= registry->capacity && registry->capacity > 0) {
        const int32_t grown = registry->capacity * 3 / 2;
        registry->items = static_cast<QQObjectBase**>(
            VEL_REALLOC(registry->items, static_cast<uint32_t>(grown * sizeof(QQObjectBase*))));
        memset(static_cast<void*>(registry->items + registry->capacity), 0,
               (grown - registry->capacity) * sizeof(QQObjectBase*));
        registry->capacity = grown;
    }
    registry->liveCount++;
    if (registry->capacity < 1) return -1;
    // No entry below searchStart is free. With 0 to 2 taken and searchStart 2, removing 1 lowers
    // it to 1; the next insertion takes 1 and the one after that passes 1 and 2 and takes 3.
    int32_t index = registry->searchStart < registry->capacity ? registry->searchStart : 0;
    while (registry->items[index])
        index = (index + 1) % registry->capacity;
    registry->items[index] = object;
    registry->searchStart = index;
    return index;
}

void ObjectRegistry_Remove(ObjectRegistryRecord* registry, QQObjectBase* object) {
    const int32_t index = object->registryIndex;
    object->registryIndex = -1;
    // Clears the entry only if it still holds this object. The index was set to -1 above, so a
    // second removal, as when QQObject_Free is followed by the destructor, changes nothing.
    if (index < 0 || index >= registry->capacity || registry->items[index] != object) return;
    registry->items[index] = nullptr;
    registry->liveCount--;
    if (index < registry->searchStart) registry->searchStart = index;
}

void ObjectRegistry_Free() {
    // Frees the table but not the objects in it. With capacity back at 0, the destructor of an
    // object that outlives it finds its index out of range and leaves the registry alone.
    MemoryManager_Free(ObjectRegistry.items);
    ObjectRegistry = ObjectRegistryRecord{};
}

// --- value cells --------------------------------------------------------------------------------------

ScriptValue* ValueCell_Alloc() {
    return CellPool_Take();
}

void ValueCell_Free(ScriptValue* cell) {
    if (cell) CellPool_Give(cell);
}

int32_t ValueCell_UsedCount() {
    return CellPool_Used();
}

// --- QQObjectBase -------------------------------------------------------------------------------------

QQObjectBase::QQObjectBase(int32_t slotCount, uint32_t defaultKind)
    : slotCount(slotCount), slotCapacity(slotCount), markGeneration(GC_Generation),
      creationGeneration(GC_Generation), defaultKind(defaultKind) {
    // The trace is taken only while tracking is on, since it walks the stack for every object
    // made.
    if (ObjectCreationTracking) {
        creationTrace = CaptureCreationTrace();
        creationName = "";
    }
}

QQObjectBase::~QQObjectBase() {
    // Leaves the registry before the contents go, so that the registry has no entry for a
    // half-released object.
    ObjectRegistry_Remove(&ObjectRegistry, this);
    ReleaseContents();
}

// Only looks: a slot without a cell gives null and nothing is added, unlike GetSlotRefFromMap,
// which makes the map and the cell when they are missing.
ScriptValue* QQObjectBase::FindSlotInMap(int32_t slot) const {
    if (!propertyMap) return nullptr;
    void** cell = CHashMap_Find(propertyMap, slot);
    return cell ? static_cast<ScriptValue*>(*cell) : nullptr;
}

ScriptValue* QQObjectBase::GetSlotRefFromMap(int32_t slot) {
    if (!propertyMap) {
        propertyMap = new CHashMap;
        propertyMap->capacity = PROPERTY_MAP_INITIAL_CAPACITY;
        CHashMap_InitSlots(propertyMap);
    }
    if (ScriptValue* found = FindSlotInMap(slot)) return found;
    ScriptValue* cell = ValueCell_Alloc();
    // A recycled cell's flags are cleared too: a stale owned-pointer flag must never come back to life.
    cell->i64 = 0;
    cell->flags = 0;
    // A new cell starts with the object's default kind. With VALUE_UNSET, HasProperty goes on
    // answering false until something is stored in it.
    cell->kind = defaultKind;
    CHashMap_Insert(propertyMap, slot, cell);
    return cell;
}

bool QQObjectBase::HasProperty(const char* name) {
    const int32_t slot = Variable_GetSlotOfName(this, name);
    if (slot < 0) return false;
    // Uses the lookup that adds nothing, so that asking for a property does not create it. A cell
    // of kind VALUE_UNSET counts as absent.
    const ScriptValue* cell = FindSlotInMap(slot);
    return cell && ValueKind(cell) != VALUE_UNSET;
}

ScriptValue* QQObjectBase::FindProperty(const char* name) {
    const int32_t slot = Variable_GetSlotOfName(this, name);
    return slot < 0 ? nullptr : GetSlotRef(slot);
}

ScriptValue* QQObjectBase::FindOrAddProperty(const char* name) {
    const int32_t slot = Variable_GetOrAddSlotOfName(this, name);
    return slot < 0 ? nullptr : GetSlotRef(slot);
}

// Common first half of the Add methods: frees the old value and sets the flags, but leaves payload
// and kind to the caller, which must write both at once. Null means that nothing may be stored,
// because the object is not extensible or the name got no slot.
ScriptValue* QQObjectBase::PrepareNamedProperty(const char* name, uint32_t propertyFlags) {
    if (!IsExtensible()) return nullptr;
    ScriptValue* value = FindOrAddProperty(name);
    if (!value) return nullptr;
    ValueFree(value);
    value->flags = propertyFlags;
    return value;
}

void QQObjectBase::AddValue(const char* name, QQObjectBase* object, uint32_t propertyFlags) {
    if (ScriptValue* value = PrepareNamedProperty(name, propertyFlags)) {
        value->obj = object;
        value->kind = VALUE_OBJECT;
    }
}

void QQObjectBase::AddBool(const char* name, bool flag, uint32_t propertyFlags) {
    if (ScriptValue* value = PrepareNamedProperty(name, propertyFlags)) {
        // Booleans are kept as a double, 1.0 or 0.0, and only the kind tells them from numbers.
        value->real = flag ? 1.0 : 0.0;
        value->kind = VALUE_BOOL;
    }
}

void QQObjectBase::AddInt(const char* name, int32_t number, uint32_t propertyFlags) {
    // Integers are stored as VALUE_REAL; a double holds every int32_t exactly.
    AddReal(name, number, propertyFlags);
}

void QQObjectBase::AddReal(const char* name, double number, uint32_t propertyFlags) {
    if (ScriptValue* value = PrepareNamedProperty(name, propertyFlags)) {
        value->real = number;
        value->kind = VALUE_REAL;
    }
}

void QQObjectBase::AddString(const char* name, const char* text, uint32_t propertyFlags) {
    if (ScriptValue* value = PrepareNamedProperty(name, propertyFlags)) {
        ValueSetString(value, text);
        // Set again after the string is stored, so that the property ends up with these flags
        // whatever ValueSetString does to them.
        value->flags = propertyFlags;
    }
}

void QQObjectBase::AddPtr(const char* name, void* pointer, uint32_t propertyFlags) {
    if (ScriptValue* value = PrepareNamedProperty(name, propertyFlags)) {
        value->ptr = pointer;
        value->kind = VALUE_PTR;
    }
}

void QQObjectBase::SetOwnedValue(const char* name, const ScriptValue* source, uint32_t propertyFlags) {
    if (!IsExtensible()) return;
    const int32_t slot = Variable_GetOrAddSlotOfName(this, name);
    if (slot < 0) return;
    ScriptValue* value = GetSlotRef(slot);
    // The old value goes before the copy is made, so source must not be this property's own cell.
    ValueRelease(value);
    // The copy is made with this object on top of the owner stack. Push and pop must stay paired
    // around it, or later copies would run under the wrong owner.
    OwnerStack_Push(this);
    ValueCopy(value, source);
    OwnerStack_Pop();
    ValueSetAttributes(value, propertyFlags);
}

// Replaces this object's map with copies of the source's cells under the same slot keys; the slot
// array is not copied. A source without a map leaves this object as it is. The source must be
// another object, since the own map is released before the copying starts.
void QQObjectBase::CopyProperties(const QQObjectBase* source) {
    if (!source->propertyMap) return;
    ReleaseMap();
    propertyMap = new CHashMap;
    propertyMap->capacity = PROPERTY_MAP_INITIAL_CAPACITY;
    CHashMap_InitSlots(propertyMap);
    int32_t cursor = 0, key = 0;
    while (void** entry = CHashMap_NextLive(source->propertyMap, &cursor, &key)) {
        ScriptValue* cell = ValueCell_Alloc();
        ValueCopy(cell, static_cast<const ScriptValue*>(*entry));
        CHashMap_Insert(propertyMap, key, cell);
    }
}

void QQObjectBase::ReleaseMap() {
    if (!propertyMap) return;
    int32_t cursor = 0;
    while (void** entry = CHashMap_NextLive(propertyMap, &cursor, nullptr)) {
        auto* cell = static_cast<ScriptValue*>(*entry);
        // The value is freed before its cell, and the cells before the map that leads to them. The
        // pointer ends up null, so a second call does nothing.
        ValueFree(cell);
        ValueCell_Free(cell);
    }
    CHashMap_Free(propertyMap);
    delete propertyMap;
    propertyMap = nullptr;
}

void QQObjectBase::ReleaseSlots() {
    if (!slots) return;
    // Reads slotCount, so callers must set that to 0 only after this has run.
    for (int32_t i = 0; i < slotCount; ++i)
        ValueFree(&slots[i]);
    MemoryManager_Free(slots);
    slots = nullptr;
}

void QQObjectBase::ReleaseContents() {
    ReleaseMap();
    ReleaseSlots();
    // The prototype and outer scope are not owned: the links are dropped and the objects left for
    // the collector.
    prototype = nullptr;
    outerScope = nullptr;
    slotCount = 0;
    MemoryManager_Free(creationTrace);
    creationTrace = nullptr;
}

// Empties the object for reuse but, unlike ReleaseContents, keeps its creation trace. The capacity
// must drop to 0 too, as the slot storage is gone.
void QQObjectBase::ClearForPool() {
    ReleaseSlots();
    ReleaseMap();
    prototype = nullptr;
    outerScope = nullptr;
    slotCount = 0;
    slotCapacity = 0;
}

void QQObjectBase::Mark(GCMarkState* state) {
    GC_MarkObject(this, state);
    MarkPending(state);
}

// Queues the object without walking it; MarkPending must follow for its contents to be reached.
// The first call of a walk uses up GC_FirstMarkWalk, so only that object is exempt from the age
// limit.
void GC_MarkObject(QQObjectBase* object, GCMarkState* state) {
    if (!object) return;
    const bool firstWalk = GC_FirstMarkWalk;
    GC_FirstMarkWalk = false;
    if (object->age > MarkAgeLimit && !firstWalk) return;
    // Already marked in this generation. This ends cycles, and it also passes over objects
    // constructed since GC_Generation last changed, as they start with the current value.
    if (object->markGeneration >= GC_Generation) return;
    object->markGeneration = GC_Generation;
    GC_MarkedCount++;
    object->flags &= ~OBJECT_FLAG_UNMARKED;
    const int32_t index = object->registryIndex;
    // One bit per registry index: index 70 is bit 6 of word 2. The bounds keep unregistered
    // objects (-1), and those beyond the size held in the state, from writing outside the bitmap.
    if (index >= 0 && index < state->registrySize) state->bitmap[index / 32] |= 1u << (index % 32);
    state->pending.push_back(object);
}

void Value_GCMarkObject(const ScriptValue* value, GCMarkState* state) {
    MarkValue(value, state);
    MarkPending(state);
}

// --- CScriptRef ---------------------------------------------------------------------------------------

CScriptRef::CScriptRef(int32_t slotCount, uint32_t defaultKind) : QQObjectBase(slotCount, defaultKind) {
    enclosingScope = ScriptValue{};
    // Both values must have a valid kind from the start, because marking and the destructor read
    // them even if nothing was ever stored.
    enclosingScope.kind = VALUE_UNSET;
    boundThis = enclosingScope;
    objectKind = OBJECT_KIND_SCRIPT_REF;
    // Registers itself because it is made with new; plain objects are registered by
    // QQObject_Alloc.
    QQObject_Register(this);
}

CScriptRef::~CScriptRef() {
    ValueFree(&enclosingScope);
    ValueFree(&boundThis);
}

// --- plain objects ------------------------------------------------------------------------------------

int32_t QQObject_InstanceSlotCount() {
    return VariableInstanceNames.length;
}

// Takes the head of the pool if there is one. Every field the last user may have changed has to be
// reset here, since no constructor runs for a reused object.
QQObjectBase* QQObject_Alloc(int32_t slotCount, uint32_t defaultKind, bool allocateSlots) {
    QQObjectBase* object = objectPool;
    if (object) {
        objectPool = object->poolNext;
        // A pooled object holds no slot storage (ClearForPool released it), like a new one.
        object->slotCount = slotCount;
        object->slotCapacity = slotCount;
        object->defaultKind = defaultKind;
        object->objectKind = OBJECT_KIND_PLAIN;
        // A pooled object may have been frozen by its last user; a new object is always extensible.
        object->flags = OBJECT_FLAG_EXTENSIBLE;
        object->className = nullptr;
        object->getOwnPropertyHandler = nullptr;
        object->deleteHandler = nullptr;
        object->defineOwnPropertyHandler = nullptr;
    } else {
        object = new QQObjectBase(slotCount, defaultKind);
    }
    // Without allocateSlots the object has a slot count but no storage.
    if (allocateSlots && !object->slots) {
        object->slots = static_cast<ScriptValue*>(
            VEL_ALLOC(static_cast<uint32_t>(slotCount * sizeof(ScriptValue)), true));
        object->slotCapacity = slotCount;
        SetSlotKinds(object->slots, slotCount, defaultKind);
    }
    QQObject_Register(object);
    object->age = 0;
    object->creationGeneration = GC_Generation;
    return object;
}

void QQObject_Free(QQObjectBase* object) {
    if (!object) return;
    // Instances belong to their room and the instance-id map, never to the collector.
    if (object->objectKind == OBJECT_KIND_INSTANCE) {
        ObjectRegistry_Remove(&ObjectRegistry, object);
        return;
    }
    ObjectRegistry_Remove(&ObjectRegistry, object);
    // Deleted, not pooled: QQObject_Alloc hands pool entries out as plain objects, and only the
    // destructor frees the two values a script reference adds.
    if (object->objectKind == OBJECT_KIND_SCRIPT_REF) {
        delete object;
        return;
    }
    object->ClearForPool();
    object->poolNext = objectPool;
    objectPool = object;
}

void QQObject_FreePool() {
    while (QQObjectBase* object = objectPool) {
        // The head moves on before the delete, since poolNext is part of the object being
        // destroyed.
        objectPool = object->poolNext;
        delete object;
    }
}

QQObjectBase* NewLocalsObject(int32_t localCount) {
    QQObjectBase* object = QQObject_Alloc(localCount, VALUE_UNSET, false);
    object->className = "Locals";
    return object;
}

// Overwrites the value without freeing what it held, so the caller must have released that first.
// The same goes for ValueSetNewScriptRef.
void ValueSetNewObject(ScriptValue* value) {
    value->obj = QQObject_Alloc(QQObject_InstanceSlotCount(), VALUE_UNSET, false);
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

void ValueSetNewScriptRef(ScriptValue* value) {
    value->obj = new CScriptRef(QQObject_InstanceSlotCount(), VALUE_UNSET);
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}
