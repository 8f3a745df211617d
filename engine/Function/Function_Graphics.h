#pragma once
// The graphics family of built-ins: fonts and alignment of drawn text, text measuring and drawing.

#include <cstdint>

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Graphics_Init();
// The family's runs kept in files of their own, each added at its place by Function_Graphics_Init.
void Function_Graphics_AddDisplay();
void Function_Graphics_AddSurfaces();
void Function_Graphics_AddSkeletons();
void Function_Graphics_AddVectorSpriteSettings();
void Function_Graphics_AddShapes();
void Function_Graphics_AddTextures();
void Function_Graphics_AddTextureGlobals();
void Function_Graphics_AddDrawSelf();
void Function_Graphics_AddTiles();

// What the drawing built-ins share: the current drawing alpha, the four corner colours from argument
// `index` on, and the size of the current room (0 without one).
constexpr uint32_t WHITE = 0xFFFFFF;
float CurrentAlpha();
struct ScriptValue;
void CornerColours(ScriptValue* args, int32_t argc, int32_t index, uint32_t colours[4]);
float RoomWidth();
float RoomHeight();

// display_set_timing_method's choice (0 or 1).
extern int32_t DisplayTimingMethod;
// Anti-aliasing of vector sprites: on or off, and its level (0 to 1).
extern bool VectorSpriteAntiAlias;
extern float VectorSpriteAALevel;
// Exchanges the first and third byte of each 4-byte pixel; sets the fourth to 255.
void Pixels_SwapRB(uint8_t* pixels, int32_t width, int32_t height);
void Pixels_SetOpaque(uint8_t* pixels, int32_t width, int32_t height);
// The window's game area read back and written as an opaque PNG file (screen_save).
void Screen_Save(const char* file);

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
