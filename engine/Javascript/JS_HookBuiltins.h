#pragma once
// The hook built-ins: names that begin and end with "@@" (and the four test-harness outputs) through which
// compiled code reaches the script-object runtime. They are registered in every run; the game itself calls
// only "@@NewVELArray@@", which makes the engine array of every array literal.

#include <cstdint>

struct ScriptValue;
class CInstance;

// Adds the 26 hook built-ins to the built-in table, in their fixed order, each with the flag byte 1; the
// last step of the maker-named family's registrar. "@@NewArray@@" does nothing until the Array library
// puts its routine in place (BuiltinFunction_Replace).
void JS_RegisterHookBuiltins();

// "@@NewVELArray@@": the result becomes a new one-row array holding copies of the arguments in order.
void F_NewVELArray(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// "@@new@@" (constructor, its arguments...): the constructed value.
void JS_New(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// "@@instanceof@@" (constructor, value): a bool.
void JS_InstanceOf(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// "@@NewObject@@" (name, value, name, value...): a new ordinary object with those properties (flags 7).
void F_JS_NewObject(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// "@@NewProperty@@" (setter, getter): a new accessor pair.
void F_JS_NewProperty(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);
