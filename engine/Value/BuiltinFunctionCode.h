#pragma once
// The routine of a built-in function: the code's table of built-ins holds them, and script objects below
// it (function objects, accessors) carry one as their native routine.

#include <cstdint>

struct ScriptValue;
class CInstance;

using BuiltinFunctionCode = void (*)(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                                     ScriptValue* args);
