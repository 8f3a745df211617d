#pragma once
// Variable access from compiled code: by variable id on an instance the caller holds (self, other), or
// through a target number (all instances, an object with its descendants, one instance id). Ids below
// 10000 are built-in variables (getter and setter of the built-in table); 100000 and above declared
// variables, the cell of slot id - 100000 in the target's variable map.

#include <cstdint>
#include <vector>

struct ScriptValue;
class CInstance;

bool Variable_GetValue_Direct(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* result);
bool Variable_SetValue_Direct(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* value);

// The first eligible instance of the target is read; false (result untouched) when there is none.
bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* result);
bool Variable_GetValueByInstanceId(int32_t instanceId, int32_t id, int32_t arrayIndex, ScriptValue* result);
bool Variable_GetValueByObject(int32_t objectIndex, int32_t id, int32_t arrayIndex, ScriptValue* result);
// Every matching instance is written; a target that names no instance is a run-time error.
bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* value);

// The same for a declared variable given by slot; writes raise no error.
bool Variable_GetSlotValue(int32_t target, int32_t slot, int32_t arrayIndex, ScriptValue* result);
bool Variable_GetSlotValueByInstanceId(int32_t instanceId, int32_t slot, int32_t arrayIndex,
                                       ScriptValue* result);
bool Variable_GetSlotValueByObject(int32_t objectIndex, int32_t slot, int32_t arrayIndex,
                                   ScriptValue* result);
bool Variable_SetSlotValue(int32_t target, int32_t slot, int32_t arrayIndex, ScriptValue* value);

// A name for messages: the object name of the target, "<unknown_object>" when it has none.
const char* Variable_GetTargetName(int32_t target);

// The cores of variable_global_get and variable_global_set, on the global object.
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, ScriptValue* result);
bool Variable_SetGlobal(int32_t id, int32_t arrayIndex, ScriptValue* value);
// Flags of the globals set by name (saved with the game); made when the game data is loaded.
void Variable_InitGlobalFlags();
bool Variable_GlobalIsSet(int32_t id);
void Variable_SetGlobalFlag(int32_t id, bool set);
// The flag table as a saved game holds it: one 0 or 1 per entry in use (10000 after the game data is
// loaded, none after a saved game that had none).
std::vector<uint8_t> Variable_GetGlobalFlags();
// False (the table unchanged) for more entries than the table has.
bool Variable_SetGlobalFlags(const std::vector<uint8_t>& flags);
// The most entries the table can have.
constexpr int32_t VARIABLE_GLOBAL_FLAG_LIMIT = 10000;
