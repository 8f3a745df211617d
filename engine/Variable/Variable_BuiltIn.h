#pragma once
// The built-in variable table: x, image_index, room_speed and the rest, each with a getter and,
// when it can be written, a setter. A built-in variable's id is its index here.

#include <cstdint>
#include "Platform/Hash.h"

struct ScriptValue;
class CInstance;

using BuiltinVariableGetter = bool (*)(CInstance* instance, int32_t arrayIndex, ScriptValue* result);
using BuiltinVariableSetter = bool (*)(CInstance* instance, int32_t arrayIndex, ScriptValue* value);

constexpr int32_t MAX_BUILTIN_VARIABLES = 500;

struct BuiltinVariableEntry {
    char* name; // owned copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter; // null when the variable cannot be written
    bool canSet;
};

extern BuiltinVariableEntry BuiltinVariables[MAX_BUILTIN_VARIABLES];
extern int32_t BuiltinVariableCount;
// Entries below this index are instance variables, from it on global ones.
extern int32_t BuiltinVariableFirstGlobal;
extern CHashMapString BuiltinVariableNames;

// The registrars of the instance and global variables; each family adds its entries in table order.
// They start as the runner's own (Variable_RegisterInstanceVariables, Variable_RegisterGlobalVariables);
// tests may put others in their place and must put these back.
using BuiltinVariableRegistrar = void (*)();
extern BuiltinVariableRegistrar BuiltinVariable_InstanceRegistrar;
extern BuiltinVariableRegistrar BuiltinVariable_GlobalRegistrar;

void Variable_BuiltIn_Init();
// The name must live for the whole run (the name map keys on it).
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// Index of the name, -1 when unknown.
int32_t Variable_BuiltIn_Find(const char* name);
// The entry's name, "<unknown built-in variable>" outside the table.
const char* Variable_BuiltInName(int32_t index);
void Variable_BuiltIn_Free();
