#pragma once
// The graphics family of built-ins: fonts and alignment of drawn text, text measuring and drawing.

#include <cstdint>

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Graphics_Init();
// The family's runs kept in files of their own, each added at its place by Function_Graphics_Init.
void Function_Graphics_AddShapes();
void Function_Graphics_AddTextures();
void Function_Graphics_AddTextureGlobals();
void Function_Graphics_AddDrawSelf();
void Function_Graphics_AddTiles();

// What the compiled game calls directly.
void DrawSetFont(int32_t font);
void DrawSetHAlign(int32_t value);
void DrawSetVAlign(int32_t value);

struct ScriptValue;
class CInstance;
// make_color's code: r + g x 256 + b x 65536, unclamped.
void MakeColourRGB(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// The result becomes the eight UV values of the page entry the handle names (the whole texture for none).
void PageEntryUvsResult(ScriptValue* result, int32_t handle);
// The instance's sprite as its default drawing does.
void DrawSelf(CInstance* instance);
