#pragma once
// Conversions of the script-object language for plain values (numbers, strings, bools, integers,
// undefined and null), and the kind tests over script values.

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

// The truth of a value: false for undefined, null, false, 0, NaN and the empty text; objects are true.
bool JS_ToBoolean(const ScriptValue* value);
// result := the value as a new string (numbers in their shortest round-trip form); refused for objects.
int32_t JS_ToString(ScriptValue* result, const ScriptValue* value);
// Writes the number's text (shortest digits that read back as the same double) into text; its length.
constexpr int32_t JS_NUMBER_TEXT_SIZE = 64; // the longest: a sign, 17 digits and 20 zeros
int32_t JS_NumberToText(double number, char (&text)[JS_NUMBER_TEXT_SIZE]);
// The typeof text of a value ("number", "string", "boolean", "undefined", "object", "function").
const char* JS_TypeOf(const ScriptValue* value);
bool JS_IsCallable(const ScriptValue* value);
// The === operator.
bool JS_StrictEquals(const ScriptValue* a, const ScriptValue* b);
