#pragma once
// The bridge between script objects and json-c objects (JSON.stringify, json_encode of a script object,
// JSON.parse), and the global number tests isNaN and isFinite.

#include <cstdint>

struct json_object;
struct ScriptValue;
class CInstance;

// A new json-c object of the value's own enumerable properties in listing order (getters are not run);
// null for a value that is no object, and for an object met again inside itself.
json_object* JS_ObjectToJson(const ScriptValue* value);
// Converts one parsed JSON node into a script value (JSON.parse's converter for nested nodes).
using JSJsonNodeConverter = void (*)(json_object* node, ScriptValue* result);
// result := a new ordinary object with the JSON object's members, each converted by the converter.
void JS_ObjectFromJson(json_object* json, ScriptValue* result, JSJsonNodeConverter convert);

// JSON.stringify: argument 0 as JSON text (no replacer, no indentation).
void JSON_Stringify(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// isNaN and isFinite of argument 0 converted to a number: a bool.
void JS_IsNaN(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void JS_IsFinite(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
