/*
 * Keeps the names behind declared-variable slots and turns names into ids and ids back into names.
 * Package loading fills the global, instance and code-local tables, while the older code format
 * numbers its names through a separate bytecode list. Lookups by name go through a scan or the
 * instance-name map and give a slot, to which 100000 is added to form an id. The tables are shared
 * file-level state, so Variable_InitTables has to run before names are stored by slot, and running
 * it again discards the global and instance names.
 */
#include "Code/Code_Variable.h"
#include <cstring>
#include "Value/ScriptValue.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"
#include "Variable/Variable_BuiltIn.h"

cARRAY_CLASS<char> VariableGlobalNames;
cARRAY_CLASS<char> VariableInstanceNames;
// Maps an instance variable's name to its slot. Its keys are copies of its own, separate from the
// strings in VariableInstanceNames.
CHashMapString VariableInstanceNameMap;
CodeLocals* VariableCodeLocals = nullptr;
int32_t VariableCodeLocalsCount = 0;
char** VariableBytecodeNames = nullptr;
int32_t VariableBytecodeNameCount = 0;

namespace {
constexpr int32_t InstanceNameMapCapacity = 128;
const char* const UnknownVariable = "<unknown variable>";

int32_t DeclaredId(int32_t slot) {
    return VARIABLE_ID_DECLARED_BASE + slot;
}

// With ObjectStyleMode on, even the global object takes its slot numbers from the instance names.
bool UsesGlobalTable(QQObjectBase* object) {
    return object == GlobalObject && !ObjectStyleMode;
}

void StoreName(cARRAY_CLASS<char>& table, int32_t slot, const char* name) {
    // A slot beyond the length set by Variable_InitTables is ignored; the table does not grow
    // here.
    if (slot < 0 || slot >= table.length) return;
    MemoryManager_Free(table.items[slot]);
    table.Set(slot, StringDuplicate(name));
}

// Adds the name to the instance-name map unless it is there already (then only the slot changes).
void MapInstanceName(const char* name, int32_t slot) {
    int32_t at = CHashMap_FindString(&VariableInstanceNameMap, name);
    // An existing entry keeps its key, so no second copy is made. When one name is given slot 3
    // and later slot 7, the map answers 7.
    if (at >= 0)
        VariableInstanceNameMap.entries[at].value = slot;
    else
        CHashMap_InsertString(&VariableInstanceNameMap, StringDuplicate(name), slot);
}

const char* NameOrUnknown(const char* name) {
    return name ? name : UnknownVariable;
}

const CodeLocals* FindCodeLocals(const char* codeName) {
    if (!codeName) return nullptr;
    for (int32_t i = 0; i < VariableCodeLocalsCount; ++i)
        if (VariableCodeLocals[i].name && strcmp(VariableCodeLocals[i].name, codeName) == 0)
            return &VariableCodeLocals[i];
    return nullptr;
}

const char* InstanceSlotName(int32_t slot) {
    if (slot < VariableInstanceNames.used && VariableInstanceNames.Get(slot))
        return VariableInstanceNames.Get(slot);
    // Variable_SetName maps a name even when its slot lies outside the table, so such a name can
    // be found only by searching the map for the slot value.
    const CHashMapString& map = VariableInstanceNameMap;
    for (int32_t i = map.capacity - 1; i >= 0; --i) {
        const CHashMapStringEntry& entry = map.entries[i];
        if (CHashMap_IsLiveHash(entry.hash) && entry.value == slot) return entry.key;
    }
    return UnknownVariable;
}

// The tables own their names: a reload (restart) frees them with the tables.
void FreeNames(cARRAY_CLASS<char>& table) {
    // Runs over the whole length, not just the used part, and before SetLength drops the pointers.
    for (int32_t i = 0; i < table.length; ++i)
        MemoryManager_Free(table.items[i]);
    table.SetLength(0);
}

void FreeMapKeys(CHashMapString& map) {
    for (int32_t i = 0; i < map.capacity && map.entries; ++i)
        if (map.entries[i].hash != 0) MemoryManager_Free(const_cast<char*>(map.entries[i].key));
}

void FreeCodeLocals() {
    // Works from the inside out, because each record holds the only pointers to its strings. The
    // count covers a half-filled last record too, which lets the loader call this after a failure.
    for (int32_t i = 0; i < VariableCodeLocalsCount; ++i) {
        CodeLocals& record = VariableCodeLocals[i];
        for (int32_t j = 0; j < record.count; ++j)
            MemoryManager_Free(record.names[j]);
        MemoryManager_Free(record.names);
        MemoryManager_Free(record.name);
    }
    MemoryManager_Free(VariableCodeLocals);
    VariableCodeLocals = nullptr;
    VariableCodeLocalsCount = 0;
}

// Reads little-endian words and texts of the package, refusing anything outside it.
struct PackageReader {
    const uint8_t* package;
    uint32_t size;
    uint32_t position;
    bool ok = true;

    // A failure sticks: later reads give 0 and leave the position alone, so a caller may read
    // several words and check ok once.
    uint32_t Word() {
        // The position is compared first because the unsigned subtraction would wrap if it lay
        // past the end. With size 10 and position 8, 2 bytes are left and the read fails.
        if (!ok || position > size || size - position < 4) {
            ok = false;
            return 0;
        }
        uint32_t value;
        // Copied bytewise, since the position need not be aligned for a 32-bit read.
        memcpy(&value, package + position, 4);
        position += 4;
        return value;
    }
    uint32_t WordsLeft() const { return position <= size ? (size - position) / 4 : 0; }
    // A duplicate of the text at the offset; null for offset 0. A text that runs past the package fails.
    char* Text(uint32_t offset) {
        if (!ok || offset == 0) return nullptr;
        // The search for the terminator stops at the package's end, so the duplication below
        // cannot run past it. Reading a text does not move the position.
        if (offset >= size || !memchr(package + offset, 0, size - offset)) {
            ok = false;
            return nullptr;
        }
        return StringDuplicate(reinterpret_cast<const char*>(package + offset));
    }
};
} // namespace

void Variable_InitTables(int32_t globalCount, int32_t instanceCount) {
    FreeNames(VariableGlobalNames);
    VariableGlobalNames.SetLength(globalCount);
    FreeNames(VariableInstanceNames);
    VariableInstanceNames.SetLength(instanceCount);
    // The keys are freed while the entries that point to them still exist; the next call releases
    // the map's storage.
    FreeMapKeys(VariableInstanceNameMap);
    CHashMap_FreeString(&VariableInstanceNameMap);
    VariableInstanceNameMap.capacity = InstanceNameMapCapacity;
    CHashMap_Init(&VariableInstanceNameMap);
}

int32_t Variable_SetName(const char* name, int32_t kind, int32_t slot) {
    if (!name) return DeclaredId(slot);
    switch (kind) {
    // Only looks the name up and ignores the slot: globals first, then instance names, then
    // built-ins. A global in slot 4 gives 100004, and the id does not tell which table matched.
    case VARIABLE_SCOPE_ANY: {
        int32_t found = Variable_FindGlobalName(name);
        if (found < 0) found = Variable_FindInstanceName(name);
        return found >= 0 ? DeclaredId(found) : Variable_BuiltIn_Find(name);
    }
    case VARIABLE_SCOPE_GLOBAL:
        StoreName(VariableGlobalNames, slot, name);
        return DeclaredId(slot);
    case VARIABLE_SCOPE_SELF:
        StoreName(VariableInstanceNames, slot, name);
        if (slot >= 0) MapInstanceName(name, slot);
        return DeclaredId(slot);
    default:
        return DeclaredId(slot);
    }
}

int32_t Variable_FindGlobalName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < VariableGlobalNames.used && i < VariableGlobalNames.length; ++i)
        if (VariableGlobalNames.items[i] && strcmp(VariableGlobalNames.items[i], name) == 0) return i;
    return -1;
}

int32_t Variable_FindInstanceName(const char* name) {
    int32_t at = CHashMap_FindString(&VariableInstanceNameMap, name);
    return at < 0 ? -1 : VariableInstanceNameMap.entries[at].value;
}

int32_t Variable_GetSlotOfName(QQObjectBase* object, const char* name) {
    return UsesGlobalTable(object) ? Variable_FindGlobalName(name) : Variable_FindInstanceName(name);
}

int32_t Variable_GetOrAddSlotOfName(QQObjectBase* object, const char* name) {
    if (!name) return -1;
    int32_t slot = Variable_GetSlotOfName(object, name);
    if (slot >= 0) return slot;
    if (UsesGlobalTable(object)) return VariableGlobalNames.Add(StringDuplicate(name));
    return Variable_FindOrAddInstanceName(name);
}

const char* Variable_NameOfSlot(QQObjectBase* object, int32_t slot) {
    return UsesGlobalTable(object) ? VariableGlobalNames.Get(slot) : VariableInstanceNames.Get(slot);
}

int32_t Variable_FindOrAddInstanceName(const char* name) {
    if (int32_t slot = Variable_FindInstanceName(name); slot >= 0) return slot;
    // The table and the map each get their own copy of the name, because FreeNames and FreeMapKeys
    // free them separately.
    const int32_t slot = VariableInstanceNames.Add(StringDuplicate(name));
    MapInstanceName(name, slot);
    return slot;
}

int32_t Variable_Resolve(const char* name, int32_t scope) {
    // A built-in wins in each scope. Scope 3 then tries instance names before globals, the reverse
    // of VARIABLE_SCOPE_ANY in Variable_SetName; scope 2 searches neither table.
    if (int32_t builtin = Variable_BuiltIn_Find(name); builtin >= 0) return builtin;
    if (scope == 1 || scope == 3) {
        if (int32_t slot = Variable_FindInstanceName(name); slot >= 0) return DeclaredId(slot);
    }
    if (scope == 0 || scope == 3) {
        if (int32_t slot = Variable_FindGlobalName(name); slot >= 0) return DeclaredId(slot);
    }
    return -1;
}

const char* VariableName(const char* codeName, int32_t kind, int32_t id) {
    if (id < VARIABLE_ID_DECLARED_BASE) return Variable_BuiltInName(id);
    return VariableNameByScope(codeName, kind, id);
}

const char* VariableNameByScope(const char* codeName, int32_t kind, int32_t id) {
    const int32_t slot = id - VARIABLE_ID_DECLARED_BASE;
    // With the older code format, declared-variable ids index the bytecode name list.
    if (!PackageHeader.newerCodeLayout) {
        // The bytecode list is shared by all kinds, so kind and codeName play no part here.
        if (slot < 0 || slot >= VariableBytecodeNameCount) return UnknownVariable;
        return NameOrUnknown(VariableBytecodeNames[slot]);
    }
    if (slot < 0) return UnknownVariable;
    if (kind == VARIABLE_SCOPE_GLOBAL) {
        if (slot >= VariableGlobalNames.used) return UnknownVariable;
        return NameOrUnknown(VariableGlobalNames.Get(slot));
    }
    if (kind == VARIABLE_SCOPE_LOCAL || kind == -12) {
        const CodeLocals* locals = FindCodeLocals(codeName);
        // Local slots have meaning only within one code entry, so an unknown code name gives no
        // answer.
        if (!locals || slot >= locals->count) return UnknownVariable;
        return NameOrUnknown(locals->names[slot]);
    }
    if (kind == VARIABLE_SCOPE_SELF || kind == -9 || kind == -11 || kind > VARIABLE_ID_DECLARED_BASE)
        return InstanceSlotName(slot);
    return UnknownVariable;
}

int32_t Variable_FindId(const char* name) {
    int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAddName(name);
}

void Variable_ResetBytecodeNames() {
    for (int32_t i = 0; i < VariableBytecodeNameCount; ++i)
        MemoryManager_Free(VariableBytecodeNames[i]);
    MemoryManager_Free(VariableBytecodeNames);
    VariableBytecodeNames = nullptr;
    VariableBytecodeNameCount = 0;
}

int32_t Variable_FindOrAddName(const char* name) {
    if (!name) return -1;
    // The position in the list is the slot, so ids follow the order of first appearance: the first
    // name gets 100000, the second 100001. Names are only appended, which keeps earlier ids valid
    // until Variable_ResetBytecodeNames.
    for (int32_t i = 0; i < VariableBytecodeNameCount; ++i)
        if (strcmp(VariableBytecodeNames[i], name) == 0) return DeclaredId(i);
    // The pointer array may move as it grows, so a copy of VariableBytecodeNames must not be kept
    // across this call.
    VariableBytecodeNames = static_cast<char**>(VEL_REALLOC(
        VariableBytecodeNames, static_cast<uint32_t>((VariableBytecodeNameCount + 1) * sizeof(char*))));
    VariableBytecodeNames[VariableBytecodeNameCount++] = StringDuplicate(name);
    return DeclaredId(VariableBytecodeNameCount - 1);
}

// The part is a record count, then for each record a local count, a name offset and one pair of
// words per local. The old table is freed first, so it is gone even when the new part is refused.
bool Variable_LoadCodeLocals(const uint8_t* package, uint32_t packageSize, uint32_t partOffset) {
    FreeCodeLocals();
    PackageReader reader{package, packageSize, partOffset};
    uint32_t count = reader.Word();
    // Every entry takes at least two words, so a count beyond the bytes left is refused up front.
    if (!reader.ok || count > reader.WordsLeft() / 2) return false;
    if (count == 0) return true;
    VariableCodeLocals = static_cast<CodeLocals*>(VEL_ALLOC_ITEMS(count, sizeof(CodeLocals)));
    if (!VariableCodeLocals) return false;
    for (uint32_t i = 0; i < count && reader.ok; ++i) {
        CodeLocals& record = VariableCodeLocals[i];
        // Counted before it is filled, so that FreeCodeLocals also reaches this record if reading
        // it fails.
        VariableCodeLocalsCount = static_cast<int32_t>(i + 1);
        uint32_t localCount = reader.Word();
        record.name = reader.Text(reader.Word());
        if (!reader.ok || localCount > reader.WordsLeft() / 2) {
            reader.ok = false;
            break;
        }
        if (localCount == 0) continue;
        record.names = static_cast<char**>(VEL_ALLOC_ITEMS(localCount, sizeof(char*)));
        if (!record.names) {
            reader.ok = false;
            break;
        }
        // Set only once the array exists, so freeing never walks names that were not allocated.
        record.count = static_cast<int32_t>(localCount);
        for (uint32_t j = 0; j < localCount && reader.ok; ++j) {
            reader.Word(); // the local's index: the slot is its position
            // An offset of 0 leaves a null entry, which VariableNameByScope reports as unknown.
            record.names[j] = reader.Text(reader.Word());
        }
    }
    // One bad record discards the whole table, including the records already read.
    if (!reader.ok) FreeCodeLocals();
    return reader.ok;
}

void Variable_Shutdown() {}
