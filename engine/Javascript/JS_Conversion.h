#pragma once
// Conversions of the script-object language for plain values (numbers, strings, bools, integers,
// undefined and null).

#include <cstdint>

struct ScriptValue;

// Statuses of the conversions: 0 done, 1 the value cannot be converted (the caller raises its own error).
constexpr int32_t JS_CONVERT_DONE = 0;
constexpr int32_t JS_CONVERT_REFUSED = 1;

// result := the value as a number (a string is parsed after trimming white space; empty gives 0, text that
// is not a numeric literal gives NaN).
int32_t JS_ToNumber(ScriptValue* result, const ScriptValue* value);
// result := the number ToNumber gives, truncated modulo 2^32 to a signed value (NaN and infinities give 0).
int32_t JS_ToInt32(ScriptValue* result, const ScriptValue* value);
// As JS_ToInt32, as an unsigned value.
int32_t JS_ToUint32(ScriptValue* result, const ScriptValue* value);
