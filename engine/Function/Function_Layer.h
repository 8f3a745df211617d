#pragma once
// The layer, element, tilemap and tile built-ins: 153 names registered for every package.

#include <cstdint>
#include "Function/Function_Builtin.h"

class CRoom;
struct CLayer;
struct CLayerElement;

void Function_Layer_Init();

// What the three files of the family share.
namespace layer_builtins {
// False, with the text reported through ReportError, when the count is not the expected one.
bool CountIs(int32_t argc, int32_t expected, const char* message);
// A string names the layer (any case); any other value is a layer id.
CLayer* FindLayer(CRoom* room, ScriptValue* args, int32_t index);
// The element of the id when it is of the kind (background elements only with their data).
CLayerElement* FindElementOfKind(CRoom* room, ScriptValue* args, int32_t index, int32_t kind);
} // namespace layer_builtins

// The tilemap and tile-cell rows (Function_Layer_Tilemap.cpp), registered between the instance
// activation rows and the tile-element rows.
extern const BuiltinRow LayerTilemapBuiltins[40];
