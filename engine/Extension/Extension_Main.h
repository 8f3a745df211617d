#pragma once
// Extension packages: functions that outside libraries add to the script language, bound before the
// game starts and called by id (500000 + the function's id).

#include <cstdint>

struct ScriptValue;

// The id of the first extension function with that name whose id is 0 or more; -1 when none.
int32_t Extension_FindFunction(const char* name);
// Binds every function of every package (but "QuollGames", which is dropped) to its library entry in
// the game's folder; true (a function that does not bind answers 0 when called).
bool Extension_Prepare();
// Calls a bound function by its id; false for an id out of range or unbound.
bool Extension_CallFunction(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result);
// The same by its built-in id (500000 + id).
bool Extension_CallById(int32_t functionId, int32_t argc, ScriptValue* args, ScriptValue* result);
// Each file's initialisation function at game start and restart, its finalisation function at the end;
// false when a named function is neither a script nor a function of its package (reported, abort-level).
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
// Forgets the bindings (the packages stay with the reader).
void Extension_ResetBindings();
