#pragma once
// String objects of the script-object runtime, the String constructor and prototype, and the String methods
// over characters: positions and lengths count UTF-16 code units of the UTF-8 text, except "concat",
// "localeCompare" and "trim", which work on bytes and code points.

#include <cstdint>

struct ScriptValue;
class CInstance;
class CScriptRef;
class QQObjectBase;

// The String prototype (null until String_Setup).
extern QQObjectBase* JS_StringPrototype;

// Installs the String prototype with its methods and the String constructor on the global object.
void String_Setup();

// result := a new String object holding a copy of the text.
QQObjectBase* String_NewObject(ScriptValue* result, const char* text);
// `new String(value)`.
void String_Construct(ScriptValue* result, CScriptRef* function, CInstance* other, int32_t argc,
                      ScriptValue* args);
// `String(value)`: a string value, not an object.
void String_Call(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name);
// "toString" and "valueOf" of String objects.
void String_ToString(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_FromCharCode(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                         ScriptValue* args);
// result := the number ToNumber gives, truncated and reduced modulo 65536 (0 for NaN and infinities).
void JS_ToUint16(ScriptValue* result, const ScriptValue* value);

void String_CharAt(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_CharCodeAt(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                       ScriptValue* args);
void String_IndexOf(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_LastIndexOf(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
void String_Slice(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_Substring(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);
void String_Concat(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_LocaleCompare(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                          ScriptValue* args);
void String_Trim(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
