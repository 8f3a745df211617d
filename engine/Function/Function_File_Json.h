#pragma once
// The conversions between JSON (json-c values) and the data structures: objects become maps, arrays
// lists, nested ones marked in their holder.

#include <cstdint>

struct json_object;
struct ScriptValue;
class CDS_Map;

// A string, number, bool or null alone (objects and arrays are built by the two below).
void JSON_ToValue(json_object* json, ScriptValue* value);
// A new map (or list) filled from the object (or array); its id.
int32_t JSON_ObjectToNewMap(json_object* object);
int32_t JSON_ArrayToNewList(json_object* array, const char* memberName);
// A new JSON value for a script value (the caller puts it); a marked id gives its structure.
json_object* DsMapToJSON(const ScriptValue* value);
json_object* DsMapToJSONObject(CDS_Map* map);
// Replaces the memory-manager text with the map's JSON text when the id names a map.
void JSON_MapToText(int32_t mapId, char** text);
// Parses the text: a negative id makes a new map and answers its id; otherwise the members join the
// map and the answer is -1. -1 when the text does not parse.
int32_t JSON_TextToMap(const char* text, int32_t mapId);
