#pragma once
// The game family of built-ins: instances, motion, rooms and the point and rectangle containment tests.

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Game_Init();

// Whether the point lies in the triangle: vertex 1 and the edges leaving it count as inside, vertices
// 2 and 3 and the edge between them as outside; a triangle of no area holds no point.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
