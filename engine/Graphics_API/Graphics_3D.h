#pragma once
// 3D mode, the depth of 2D drawing, the 3D projections and the world transform built step by step with a
// stack to save and restore it.

#include <cstdint>

extern uint8_t g_3DMode;
// The z of every vertex of 2D drawing.
extern float g_DrawDepth;
// While set, sprite drawing does not cull against the view rectangle.
extern uint8_t g_Ortho2DProjection;

// Switches 3D mode, perspective and hidden-surface removal together. Always true.
bool Graphics_Set3DMode(bool on);
// Outside 3D mode an older package draws 2D at depth 0; otherwise the depth is kept within +-16000.
void Graphics_SetDrawDepth(float depth);

// The camera from eye, target and up vectors (3 floats each).
void Graphics_SetProjection(const float* eye, const float* target, const float* up);
// The camera as above and a field-of-view projection (angle in degrees).
void Graphics_SetProjectionExt(const float* eye, const float* target, const float* up, float angle,
                               float aspect, float znear, float zfar);
// A 2D camera over the rectangle, orthographic or in perspective.
void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void Graphics_SetProjectionPerspective(float x, float y, float width, float height, float angle);

// The world transform: set to a matrix, or that matrix applied after the current one.
void Graphics_SetWorldTransform(const float* matrix);
void Graphics_AddWorldTransform(const float* matrix);

// The stack of saved world transforms: 51 entries.
constexpr int TRANSFORM_STACK_SIZE = 51;
extern float g_TransformStack[TRANSFORM_STACK_SIZE][16];
extern int32_t g_TransformStackTop; // -1: empty
// False when full; the world transform is saved otherwise.
bool TransformStack_Push();
// False when empty; otherwise the world transform becomes the top entry, which goes.
bool TransformStack_Pop();
// False when empty; otherwise the world transform becomes the top entry, which stays.
bool TransformStack_Top();
// False when empty; otherwise the top entry goes.
bool TransformStack_Discard();
void TransformStack_Clear();
// The point through the world transform.
void Graphics_TransformVertex(float x, float y, float z, float* out);
