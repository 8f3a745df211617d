#pragma once
// The 3D switches that 2D drawing reads: 3D mode, the depth of 2D drawing and the culling bypass of an
// orthographic projection set by a script.

#include <cstdint>

extern uint8_t g_3DMode;
// The z of every vertex of 2D drawing.
extern float g_DrawDepth;
// While set, sprite drawing does not cull against the view rectangle.
extern uint8_t g_Ortho2DProjection;

// Switches 3D mode; the depth test follows it. Always true.
bool Graphics_Set3DMode(bool on);
void Graphics_SetDrawDepth(float depth);
