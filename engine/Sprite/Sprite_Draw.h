#pragma once
// Putting sprite frames on the screen: the frame is chosen (wrapped), culled against the view and drawn
// through the textured quads.

#include <cstdint>

class CSprite;

// Angle in degrees, colour 0xBBGGRR (-1 white), alpha 0..1. Culled by the radius scaled.
void SpriteDraw(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha);
// The frame at the position, white at the current draw alpha; culled by the radius, also in 3D mode.
void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y);
// value - floor(value / modulus) * modulus for a positive modulus; the value itself otherwise.
float WrapFloat(float value, float modulus);
