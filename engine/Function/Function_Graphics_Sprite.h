#pragma once
// The sprite and background drawing built-ins and the drawing entries the compiled game calls directly.

#include <cstdint>

class CInstance;

// collision_shape, at its place in the graphics family.
void Function_Graphics_Sprite_AddCollisionShape();
// draw_sprite ... draw_background_tiled_ext, at their place in the graphics family.
void Function_Graphics_Sprite_AddDrawing();

// A sub-image below 0 means the instance's image index rounded down. A missing sprite draws nothing.
void DrawSprite(CInstance* self, int32_t sprite, int32_t subImage, float x, float y);
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subImage, float x, float y, float xscale,
                   float yscale, float angle, uint32_t colour, float alpha);
void DrawSpritePart(CInstance* self, int32_t sprite, int32_t subImage, float left, float top, float width,
                    float height, float x, float y);
