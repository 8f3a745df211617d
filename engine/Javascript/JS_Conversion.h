#pragma once
// Conversions of the script-object language between value kinds, and the kind tests over script values.
// Objects convert through their valueOf and toString, which may run script code.

#include <cstdint>
#include "Value/ScriptValue.h"

// The text a string value holds, or "" when it holds none.
inline const char* JS_TextOf(const ScriptValue* value) {
    return value->str && value->str->text ? value->str->text : "";
}

class CInstance;
class QQObjectBase;

// Statuses of the conversions: 0 done, 1 the value cannot be converted (the caller raises its own error),
// 2 an exception is propagating (the caller returns at once, passing 2 on).
constexpr int32_t JS_CONVERT_DONE = 0;
constexpr int32_t JS_CONVERT_REFUSED = 1;
constexpr int32_t JS_CONVERT_THROWN = 2;

// Hints of the conversion to a primitive: the kind wanted; any other kind means no hint.
constexpr uint32_t JS_HINT_NUMBER = VALUE_REAL;
constexpr uint32_t JS_HINT_STRING = VALUE_STRING;
constexpr uint32_t JS_HINT_NONE = VALUE_UNDEFINED;

// Makers of the wrapper objects of primitive values (the Number, String and Boolean objects), installed by
// the library set-up; a primitive whose maker is missing cannot become an object.
using JSWrapperMaker = void (*)(ScriptValue* result, const ScriptValue* primitive);
struct JSPrimitiveWrappers {
    JSWrapperMaker number = nullptr;
    JSWrapperMaker string = nullptr;
    JSWrapperMaker boolean = nullptr;
};
extern JSPrimitiveWrappers JS_Wrappers;

// result := the value as a number (a string is parsed after trimming white space; empty gives 0, text that
// is not a numeric literal gives NaN). Engine kinds leave the result untouched.
int32_t JS_ToNumber(ScriptValue* result, const ScriptValue* value);
// result := the number ToNumber gives, truncated modulo 2^32 to a signed value (NaN and infinities give 0).
int32_t JS_ToInt32(ScriptValue* result, const ScriptValue* value);
// As JS_ToInt32, as an unsigned value.
int32_t JS_ToUint32(ScriptValue* result, const ScriptValue* value);
// The number truncated towards zero; NaN (and a failed conversion) gives 0, infinities stay.
double JS_ToInteger(const ScriptValue* value);

// result := a primitive copy of the value; an object gives its default value for the hint.
int32_t F_JS_ToPrimitive(ScriptValue* result, const ScriptValue* value, uint32_t hint);
// result := the first primitive that the object's valueOf or toString gives, in the hint's order.
int32_t JS_Object_DefaultValue(QQObjectBase* object, ScriptValue* result, uint32_t hint);
// result := the value as an object: a wrapper for a number, string or bool; refused for undefined and null.
int32_t F_JS_ToObject(ScriptValue* result, const ScriptValue* value);
// The Object constructor's variant: refused (the constructor makes an empty object) for undefined, null
// and the engine kinds.
int32_t JS_ToObjectForConstructor(ScriptValue* result, const ScriptValue* value);
// The variant of the functions that accept only objects: anything else is refused.
int32_t JS_ToObjectNoWrap(ScriptValue* result, const ScriptValue* value);
bool JS_IsPrimitive(const ScriptValue* value);
// False when the kinds are equal or both of the number class (number, int32, int64, bool).
bool JS_KindsDiffer(uint32_t a, uint32_t b);
// The exponent field of the double (mask 0x7FF00000 of its high word), bit 0 set for infinities and NaN.
uint32_t JS_FloatClass(double number);

// The truth of a value: false for undefined, null, false, 0, NaN and the empty text; objects are true.
bool JS_ToBoolean(const ScriptValue* value);
// result := the value as a new string (numbers in their shortest round-trip form); objects through their
// default value. On failure the result is left unset.
int32_t JS_ToString(ScriptValue* result, const ScriptValue* value);
// Writes the number's text (shortest digits that read back as the same double) into text; its length.
constexpr int32_t JS_NUMBER_TEXT_SIZE = 64; // the longest: a sign, 17 digits and 20 zeros
int32_t JS_NumberToText(double number, char (&text)[JS_NUMBER_TEXT_SIZE]);
// The typeof text of a value ("number", "string", "boolean", "undefined", "object", "function").
const char* JS_TypeOf(const ScriptValue* value);
bool JS_IsCallable(const ScriptValue* value);
// "@@typeof@@": the result becomes the typeof text of argument 0.
void F_JS_TypeOf(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// The === operator.
bool JS_StrictEquals(const ScriptValue* a, const ScriptValue* b);
