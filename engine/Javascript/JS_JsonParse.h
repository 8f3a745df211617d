#pragma once
// The JSON object of the script-object runtime: JSON.parse reads a text with json-c and turns the parsed
// tree into script values (true and false become 1 and 0, null undefined, objects ordinary objects, arrays
// Arrays); JSON.stringify is the JSON bridge's.

#include <cstdint>

struct json_object;
struct ScriptValue;
class CInstance;

void JSON_Parse(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// result := the script value of one parsed node (a missing node is JSON null).
void JSON_ValueFromTree(json_object* node, ScriptValue* result);
// result := a new Array of the parsed array's elements.
void JSON_ArrayFromTree(json_object* node, ScriptValue* result);

void JSON_Setup();
