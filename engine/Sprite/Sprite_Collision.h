#pragma once
// The pixel test between two instances' sprites once their boxes overlap.

#include <cstdint>
#include "Sprite/Sprite_Class.h"

// Boxes are the instances' room boxes, positions integers, angles in degrees.
bool PreciseCollision(const CSprite* sprite1, int32_t frame1, const CollisionBox& box1, int32_t x1,
                      int32_t y1, float xscale1, float yscale1, float angle1, const CSprite* sprite2,
                      int32_t frame2, const CollisionBox& box2, int32_t x2, int32_t y2, float xscale2,
                      float yscale2, float angle2);
