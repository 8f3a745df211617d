/*
 * Builds the table of built-in variables, in which an entry's index is the variable's id, and a
 * hash map from name to that index. Initialisation empties both, then runs the instance registrar
 * and the global registrar, each expected to call Variable_BuiltIn_Add.
 */
#include "Variable/Variable_BuiltIn.h"
#include <cstring>
#include "Value/ScriptValue.h"
#include "Platform/MemoryManager.h"
#include "Variable/Variable_Global.h"
#include "Variable/Variable_Instance.h"
#include "host/dialogs/Dialogs.h"

BuiltinVariableEntry BuiltinVariables[MAX_BUILTIN_VARIABLES];
int32_t BuiltinVariableCount = 0;
int32_t BuiltinVariableFirstGlobal = 0;
CHashMapString BuiltinVariableNames;
BuiltinVariableRegistrar BuiltinVariable_InstanceRegistrar = Variable_RegisterInstanceVariables;
BuiltinVariableRegistrar BuiltinVariable_GlobalRegistrar = Variable_RegisterGlobalVariables;

namespace {
constexpr int32_t NameMapCapacity = 128;

void ClearEntries() {
    for (BuiltinVariableEntry& entry : BuiltinVariables)
        entry = BuiltinVariableEntry{};
}
} // namespace

void Variable_BuiltIn_Init() {
    Variable_BuiltIn_Free(); // a restart registers the names again
    BuiltinVariableNames.capacity = NameMapCapacity;
    CHashMap_Init(&BuiltinVariableNames);
    if (BuiltinVariable_InstanceRegistrar) BuiltinVariable_InstanceRegistrar();
    // Must be taken between the two registrars: after 60 instance variables, ids 0 to 59 are
    // theirs and globals start at 60.
    BuiltinVariableFirstGlobal = BuiltinVariableCount;
    if (BuiltinVariable_GlobalRegistrar) BuiltinVariable_GlobalRegistrar();
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    if (BuiltinVariableCount >= MAX_BUILTIN_VARIABLES) {
        host::ShowMessage("", "INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& entry = BuiltinVariables[BuiltinVariableCount];
    // The table owns this copy, which Variable_BuiltIn_Free releases.
    entry.name = StringDuplicate(name);
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
    // The count is still the new entry's index here, so it may grow only after the insertion.
    CHashMap_InsertString(&BuiltinVariableNames, name, BuiltinVariableCount);
    BuiltinVariableCount++;
}

int32_t Variable_BuiltIn_Find(const char* name) {
    int32_t at = CHashMap_FindString(&BuiltinVariableNames, name);
    // The search gives a position in the map, not an id; the id is the value stored there.
    return at < 0 ? -1 : BuiltinVariableNames.entries[at].value;
}

const char* Variable_BuiltInName(int32_t index) {
    if (index < 0 || index >= BuiltinVariableCount) return "<unknown built-in variable>";
    return BuiltinVariables[index].name;
}

void Variable_BuiltIn_Free() {
    for (int32_t i = 0; i < MAX_BUILTIN_VARIABLES; ++i)
        MemoryManager_Free(BuiltinVariables[i].name);
    // Resetting the entries drops the freed name pointers, so a second call does not free them
    // again.
    ClearEntries();
    BuiltinVariableCount = 0;
    // A name found after this must not lead to an emptied entry.
    CHashMap_FreeString(&BuiltinVariableNames);
}
