#pragma once
// Variable-name tables: the names behind the slot numbers of declared variables (globals, instance
// variables, locals of each piece of code), and the name of any variable id for messages.

#include <cstdint>
#include "Platform/Hash.h"
#include "Platform/cARRAY_CLASS.h"

class QQObjectBase;

// Variable ids: 0 to 9999 built-in variables, 100000 + slot declared variables.
constexpr int32_t VARIABLE_ID_DECLARED_BASE = 100000;

// Scope kinds of the package's variable references.
constexpr int32_t VARIABLE_SCOPE_SELF = -1;
constexpr int32_t VARIABLE_SCOPE_GLOBAL = -5;
constexpr int32_t VARIABLE_SCOPE_ANY = -6;
constexpr int32_t VARIABLE_SCOPE_LOCAL = -7;

struct CodeLocals {
    char* name; // the code entry's name
    int32_t count;
    char** names; // indexed by local slot; an entry may be null
};

extern cARRAY_CLASS<char> VariableGlobalNames;
extern cARRAY_CLASS<char> VariableInstanceNames;
extern CHashMapString VariableInstanceNameMap;
extern CodeLocals* VariableCodeLocals;
extern int32_t VariableCodeLocalsCount;
extern char** VariableBytecodeNames;
extern int32_t VariableBytecodeNameCount;

void Variable_InitTables(int32_t globalCount, int32_t instanceCount);
int32_t Variable_SetName(const char* name, int32_t kind, int32_t slot);
int32_t Variable_FindGlobalName(const char* name);
int32_t Variable_FindInstanceName(const char* name);
int32_t Variable_GetSlotOfName(QQObjectBase* object, const char* name);
int32_t Variable_GetOrAddSlotOfName(QQObjectBase* object, const char* name);
int32_t Variable_FindOrAddInstanceName(const char* name);
// The name behind an object's slot number (the table Variable_GetSlotOfName reads); null when none.
const char* Variable_NameOfSlot(QQObjectBase* object, int32_t slot);
// Debugger scopes: 0 global, 1 instance, 2 local, 3 any.
int32_t Variable_Resolve(const char* name, int32_t scope);
const char* VariableName(const char* codeName, int32_t kind, int32_t id);
const char* VariableNameByScope(const char* codeName, int32_t kind, int32_t id);
int32_t Variable_FindId(const char* name);
int32_t Variable_FindOrAddName(const char* name);
// Empties the bytecode name list: an older-layout package numbers its names afresh.
void Variable_ResetBytecodeNames();
// Reads the code-locals part that starts at partOffset in the package; every count and name offset
// is checked against the package. A bad part leaves the table empty and answers false.
bool Variable_LoadCodeLocals(const uint8_t* package, uint32_t packageSize, uint32_t partOffset);
void Variable_Shutdown();
