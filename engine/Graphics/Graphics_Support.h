#pragma once
// Transforms (row-major, points as row vectors on the left), the 2D view of a room rectangle and the
// matrix builders.

#include <cstdint>

// Degrees to radians as drawing converts angles: in single precision.
constexpr float DegreesToRadians = 3.1415927f / 180.0f;

enum MatrixSlot : int { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2 };

// The view rectangle's axis-aligned bounds after rotation.
struct ViewBounds {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
extern ViewBounds g_ViewBounds;
// The view bounds mapped back through the world transform.
extern ViewBounds g_WorldCullBounds;
// When set, a projection that is set moves the image half a pixel left and up.
extern uint8_t g_HalfPixelOffset;
extern float ProjectionNear, ProjectionFar;
extern bool ProjectionIsOrtho;

void Graphics_GetMatrix(int slot, float* out);
void Graphics_SetMatrix(int slot, const float* matrix);
// View, projection, world, world x view and world x view x projection: 80 floats.
void Graphics_GetShaderMatrices(float* out);
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void Graphics_GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height);
void Graphics_SetupView2D(float x, float y, float width, float height, float angle);
// The last 2D view set up: x, y, width, height and angle.
void Graphics_GetView2D(float view[5]);
void Graphics_SetViewRect(float x, float y, float width, float height, float angle);
void Graphics_MarkViewBoundsDirty();
void Graphics_UpdateViewBounds();
void Display_GetSize(int32_t& width, int32_t& height);
void Display_SetRenderSize(int32_t width, int32_t height);
// 1 table fog, 2 vertex fog, 0 none.
int Graphics_GetFogKind();
// Forgets the transforms and sizes (device shutdown).
void Graphics_ResetTransforms();

void Matrix_Identity(float* out);
void Matrix_Multiply(float* out, const float* a, const float* b);
void Matrix_BuildLookAt(float* out, const float* eye, const float* at, const float* up);
void Matrix_BuildTranslation(float* out, float x, float y, float z);
void Matrix_BuildScaling(float* out, float x, float y, float z);
void Matrix_BuildRotationX(float* out, float degrees);
void Matrix_BuildRotationY(float* out, float degrees);
void Matrix_BuildRotationZ(float* out, float degrees);
void Matrix_BuildRotationAxis(float* out, float* axis, float degrees);
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float nearZ, float farZ);
void Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ);
void Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ);
void Vec3_NormalizeTo(const float* in, float* out);
void Vec3_Normalize(float* vector);
bool Matrix_Inverse(float* out, const float* in);
