#pragma once
// Shape tests that instances share: oriented boxes, ellipses and the test of two instances.

#include <cstdint>
#include "Sprite/Sprite_Class.h"

class CInstance;

// Box values become integers by truncation when the spatial index is on without box compatibility,
// else to nearest, ties to even; NaN and values out of range become the lowest integer.
int32_t Box_Convert(double value);
// Whether two oriented boxes (four corners as x, y pairs) overlap; boxes that only touch are apart.
bool OBB_Overlap(const double a[8], const double b[8]);
bool OBB_OverlapSegment(const double box[8], const double segment[4]);
// Unit normals of the edges P0-P1 and P1-P2, as x, y pairs.
void OBB_EdgeNormals(const double corners[8], float normals[4]);
// Whether the point lies in the ellipse inscribed in the rectangle.
bool EllipseContainsPoint(const CollisionBox& rect, double x, double y);
bool Collision_Instance(CInstance* self, CInstance* other, bool precise);
// The test when self shows a skeleton sprite: its bounding polygons against the other's skeleton or mask.
bool Collision_InstanceSkeleton(CInstance* self, CInstance* other, bool precise);
