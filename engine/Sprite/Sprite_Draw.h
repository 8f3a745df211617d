#pragma once
#include <cstdint>
class CSprite;
void SpriteDraw(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);  // angle in degrees; colour as Texture_DrawExt* take it
void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y);
float WrapFloat(float value, float modulus);
