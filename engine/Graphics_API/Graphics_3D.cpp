/*
 * Holds the 3D mode switch, the cameras and the world transform, all of which end as matrices
 * handed to Graphics_SetMatrix. The camera functions go through SetView and SetProjection, the
 * world functions and the transform stack through SetWorld, and each of these also marks the view
 * bounds dirty so that they are worked out afresh. The stack saves copies of the world matrix,
 * with g_TransformStackTop as the index of the newest one.
 */
#include "Graphics_API/Graphics_3D.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Base/Runner_Package.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint8_t g_3DMode = 0;
float g_DrawDepth = 0.0f;
uint8_t g_Ortho2DProjection = 0;
float g_TransformStack[TRANSFORM_STACK_SIZE][16];
int32_t g_TransformStackTop = -1;

namespace {

constexpr float kFieldOfViewToRadians = 0.0174532924f;

void SetView(const float* eye, const float* target, const float* up) {
    float view[16];
    Matrix_BuildLookAt(view, eye, target, up);
    Graphics_SetMatrix(MATRIX_VIEW, view);
    Graphics_MarkViewBoundsDirty();
}

void SetProjection(const float* projection, bool ortho, float znear, float zfar) {
    ProjectionNear = znear, ProjectionFar = zfar;
    ProjectionIsOrtho = ortho;
    Graphics_SetMatrix(MATRIX_PROJECTION, projection);
    Graphics_MarkViewBoundsDirty();
    g_Ortho2DProjection = ortho ? 1 : 0;
}

// The camera of a 2D rectangle seen from `distance` in front of its centre, turned by the angle.
void SetRectangleView(float x, float y, float width, float height, float angle, float distance) {
    // The angle is negated and turns the up vector: 0 degrees gives (0, 1, 0) and 90 degrees gives
    // (-1, 0, 0).
    const double a = -double(angle) * M_PI / 180.0;
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    const float eye[3] = {cx, cy, -distance}, target[3] = {cx, cy, 0.0f};
    const float up[3] = {float(std::sin(a)), float(std::cos(a)), 0.0f};
    SetView(eye, target, up);
}

void SetWorld(const float* matrix) {
    Graphics_SetMatrix(MATRIX_WORLD, matrix);
    Graphics_MarkViewBoundsDirty();
}

} // namespace

bool Graphics_Set3DMode(bool on) {
    if (uint8_t(on) == g_3DMode) return true;
    // Vertices already batched must be drawn under the mode they were made in.
    GraphicsFlush();
    g_3DMode = on ? 1 : 0;
    GPU_SetPerspective(on);
    GPU_SetHidden(on);
    return true;
}

void Graphics_SetDrawDepth(float depth) {
    g_DrawDepth = PackageIsVersion2 || g_3DMode ? std::clamp(depth, -16000.0f, 16000.0f) : 0.0f;
}

// Only the camera changes here; the projection matrix and its near and far values stay as they
// were.
void Graphics_SetProjection(const float* eye, const float* target, const float* up) {
    SetView(eye, target, up);
    g_Ortho2DProjection = 0;
}

void Graphics_SetProjectionExt(const float* eye, const float* target, const float* up, float angle,
                               float aspect, float znear, float zfar) {
    SetView(eye, target, up);
    float projection[16];
    Matrix_BuildPerspectiveFov(projection, angle * kFieldOfViewToRadians, aspect, znear, zfar);
    SetProjection(projection, false, znear, zfar);
}

void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle) {
    // With the eye at z -16000, the planes at 1 and 32000 take in z from -15999 to 16000, which
    // fits the range Graphics_SetDrawDepth allows.
    SetRectangleView(x, y, width, height, angle, 16000.0f);
    float projection[16];
    Matrix_BuildOrtho(projection, width, -height, 1.0f, 32000.0f);
    SetProjection(projection, true, 1.0f, 32000.0f);
}

void Graphics_SetProjectionPerspective(float x, float y, float width, float height, float angle) {
    // The eye stands one width away. For 640 by 480 the view is 1 by 0.75 at distance 1, so it is
    // 640 by 480 at z 0 and the rectangle fills it.
    SetRectangleView(x, y, width, height, angle, width);
    float projection[16];
    Matrix_BuildPerspective(projection, 1.0f, width != 0.0f ? height / width : 0.0f, 1.0f, 32000.0f);
    SetProjection(projection, false, 1.0f, 32000.0f);
}

void Graphics_SetWorldTransform(const float* matrix) {
    SetWorld(matrix);
}

void Graphics_AddWorldTransform(const float* matrix) {
    float world[16];
    Graphics_GetMatrix(MATRIX_WORLD, world);
    Matrix_Multiply(world, world, matrix);
    SetWorld(world);
}

bool TransformStack_Push() {
    // The top is an index, so the stack is full at 50, after 51 pushes.
    if (g_TransformStackTop >= TRANSFORM_STACK_SIZE - 1) return false;
    ++g_TransformStackTop;
    Graphics_GetMatrix(MATRIX_WORLD, g_TransformStack[g_TransformStackTop]);
    return true;
}

bool TransformStack_Pop() {
    if (!TransformStack_Top()) return false;
    --g_TransformStackTop;
    return true;
}

bool TransformStack_Top() {
    if (g_TransformStackTop < 0) return false;
    SetWorld(g_TransformStack[g_TransformStackTop]);
    return true;
}

bool TransformStack_Discard() {
    if (g_TransformStackTop < 0) return false;
    --g_TransformStackTop;
    return true;
}

void TransformStack_Clear() {
    g_TransformStackTop = -1;
}

// Row-vector order: the translation sits in elements 12 to 14. The sums are made in double and
// rounded once, and no division by w follows.
void Graphics_TransformVertex(float x, float y, float z, float* out) {
    float m[16];
    Graphics_GetMatrix(MATRIX_WORLD, m);
    for (int i = 0; i < 3; ++i)
        out[i] = float(double(x) * m[i] + double(y) * m[4 + i] + double(z) * m[8 + i] + m[12 + i]);
}
