#pragma once
// The hook built-ins: names that begin and end with "@@" through which compiled code reaches runtime
// services. "@@NewVELArray@@" makes the engine array of every array literal of the compiled game.

#include <cstdint>

struct ScriptValue;
class CInstance;

// Adds the hook built-ins to the built-in table; the last step of the maker-named family's registrar.
void JS_RegisterHookBuiltins();

// "@@NewVELArray@@": the result becomes a new one-row array holding copies of the arguments in order.
void F_NewVELArray(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
