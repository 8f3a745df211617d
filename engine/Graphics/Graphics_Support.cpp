/*
 * Keeps the view, projection and world transforms together with the viewport, and passes each
 * accepted change on to the device and the shaders. Graphics_SetupView2D turns a room rectangle
 * into a view and a projection and sends both through Graphics_SetMatrix, which also renews the
 * combined matrices. The projection takes its half-pixel shift from the stored viewport, so the
 * viewport must be set first. A new matrix or view rectangle only marks the cull bounds as stale;
 * Graphics_UpdateViewBounds works them out when asked. The matrix builders share no state and
 * write 16 floats into the caller's array.
 */
#include "Graphics/Graphics_Support.h"

#include "Value/ValueConversion.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Shader_Main.h"
#include "Graphics_API/TexturesM.h"
#include "host/gpu/Gpu.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cmath>
#include <cstring>

namespace gpu = host::gpu;

ViewBounds g_ViewBounds;
ViewBounds g_WorldCullBounds;
uint8_t g_HalfPixelOffset = 1;
float ProjectionNear = 1.0f, ProjectionFar = 32000.0f;
bool ProjectionIsOrtho = true;

namespace {

// Indexed by MatrixSlot, as is kDeviceSlots, so the three orders must agree. The matrices hold
// zeros, not identities, until Graphics_SetMatrix fills them.
float g_Matrices[3][16];
float g_WorldView[16];
float g_WorldViewProjection[16];
int32_t g_Viewport[4];
int32_t g_RenderWidth = 0, g_RenderHeight = 0;
bool g_CullBoundsDirty = true;
constexpr uint32_t kDeviceSlots[3] = {gpu::TS_VIEW, gpu::TS_PROJECTION, gpu::TS_WORLD};

// Writes out while still reading a and b, so out must be a different array.
void Cross(float* out, const float* a, const float* b) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

void Matrix_Identity(float* out) {
    memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// With points as row vectors the product applies a first, then b. It is built aside and copied at
// the end, so out may be a or b.
void Matrix_Multiply(float* out, const float* a, const float* b) {
    float result[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * row + k] * b[4 * k + column];
            result[4 * row + column] = sum;
        }
    memcpy(out, result, sizeof result);
}

// Reads the whole input before writing, so in and out may be the same array, as Vec3_Normalize
// passes them.
void Vec3_NormalizeTo(const float* in, float* out) {
    const auto squared =
        static_cast<float>(double(in[0]) * in[0] + double(in[1]) * in[1] + double(in[2]) * in[2]);
    // A zero vector has no direction: it stays as it is rather than becoming NaN.
    const float scale = squared > 0.0f ? 1.0f / std::sqrt(squared) : 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] * scale;
}

void Vec3_Normalize(float* vector) {
    Vec3_NormalizeTo(vector, vector);
}

// Builds left-handed axes: z points from the eye to the target, x is up cross z, and y is
// recomputed from those two so that up need not be square to the view direction. An up parallel to
// that direction gives a zero x and y, and the matrix then has no inverse.
void Matrix_BuildLookAt(float* out, const float* eye, const float* at, const float* up) {
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Vec3_Normalize(z);
    float upUnit[3], x[3], y[3];
    Vec3_NormalizeTo(up, upUnit);
    Cross(x, upUnit, z);
    Vec3_Normalize(x);
    Cross(y, z, x);
    Vec3_Normalize(y);
    // The axes stand in columns because points are row vectors; the last row moves the eye to the
    // origin, measured along the new axes.
    const float matrix[16] = {x[0], y[0], z[0], 0, x[1],         y[1],         z[1],         0,
                              x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    memcpy(out, matrix, sizeof matrix);
}

void Matrix_BuildTranslation(float* out, float x, float y, float z) {
    Matrix_Identity(out);
    out[12] = x, out[13] = y, out[14] = z;
}

void Matrix_BuildScaling(float* out, float x, float y, float z) {
    Matrix_Identity(out);
    out[0] = x, out[5] = y, out[10] = z;
}

void Matrix_BuildRotationX(float* out, float degrees) {
    const float r = degrees * DegreesToRadians;
    Matrix_Identity(out);
    out[5] = std::cos(r), out[6] = -std::sin(r), out[9] = std::sin(r), out[10] = std::cos(r);
}

void Matrix_BuildRotationY(float* out, float degrees) {
    const float r = degrees * DegreesToRadians;
    Matrix_Identity(out);
    out[0] = std::cos(r), out[2] = std::sin(r), out[8] = -std::sin(r), out[10] = std::cos(r);
}

// The sines are placed so that 90 degrees takes the point (1, 0) to (0, -1), which is
// counterclockwise where y grows downwards.
void Matrix_BuildRotationZ(float* out, float degrees) {
    const float r = degrees * DegreesToRadians;
    Matrix_Identity(out);
    out[0] = std::cos(r), out[1] = -std::sin(r), out[4] = std::sin(r), out[5] = std::cos(r);
}

// Normalises the caller's axis in place, so the array is changed on return. A zero axis stays zero
// and leaves a plain scaling by the cosine.
void Matrix_BuildRotationAxis(float* out, float* axis, float degrees) {
    Vec3_Normalize(axis);
    const float r = degrees * DegreesToRadians;
    const float c = std::cos(r), s = std::sin(r), t = 1.0f - c;
    const float x = axis[0], y = axis[1], z = axis[2];
    const float matrix[16] = {t * x * x + c,
                              t * x * y + s * z,
                              t * x * z - s * y,
                              0,
                              t * x * y - s * z,
                              t * y * y + c,
                              t * y * z + s * x,
                              0,
                              t * x * z + s * y,
                              t * y * z - s * x,
                              t * z * z + c,
                              0,
                              0,
                              0,
                              0,
                              1};
    memcpy(out, matrix, sizeof matrix);
}

// Here fov is in radians, unlike the angles of the rotation builders. Arguments that would divide
// by zero leave the identity in out.
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (fov == 0.0f || aspect == 0.0f || nearZ == farZ) return;
    const float ys = 1.0f / std::tan(fov / 2.0f);
    memset(out, 0, 16 * sizeof(float));
    // Copying z into w makes the later divide shrink things with distance. Depth runs from 0 at
    // nearZ to 1 at farZ: at farZ the two terms add up to farZ, which is then divided by w = farZ.
    out[0] = ys / aspect, out[5] = ys, out[10] = farZ / (farZ - nearZ), out[11] = 1.0f;
    out[14] = -nearZ * farZ / (farZ - nearZ);
}

// Takes the width and height of the visible rectangle at the near plane instead of an angle; depth
// and the identity fallback are as in Matrix_BuildPerspectiveFov.
void Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || nearZ == farZ) return;
    memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f * nearZ / width, out[5] = 2.0f * nearZ / height, out[10] = farZ / (farZ - nearZ);
    out[11] = 1.0f, out[14] = -nearZ * farZ / (farZ - nearZ);
}

// Depth maps linearly, 0 at nearZ and 1 at farZ, and w stays 1. A negative height is allowed and
// turns the picture upside down, which Graphics_SetupView2D relies on.
void Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || nearZ == farZ) return;
    out[0] = 2.0f / width, out[5] = 2.0f / height, out[10] = 1.0f / (farZ - nearZ);
    out[14] = nearZ / (nearZ - farZ);
}

// Returns false and leaves out untouched when the determinant comes to zero in single precision.
// The input is copied first, so out may be the same array as in.
bool Matrix_Inverse(float* out, const float* in) {
    // The adjugate in double precision, the determinant and its reciprocal in single.
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = in[i];
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row of the input times the first column of the adjugate gives the determinant, so
    // no further cofactors are needed.
    const auto determinant =
        static_cast<float>(m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12]);
    if (determinant == 0.0f) return false;
    const float reciprocal = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<float>(inv[i] * reciprocal);
    return true;
}

// An unknown slot leaves out as it was. The projection comes back as stored, with any half-pixel
// shift already in it.
void Graphics_GetMatrix(int slot, float* out) {
    if (slot >= 0 && slot < 3) memcpy(out, g_Matrices[slot], sizeof g_Matrices[slot]);
}

void Graphics_GetShaderMatrices(float* out) {
    for (int slot = 0; slot < 3; ++slot)
        memcpy(out + 16 * slot, g_Matrices[slot], sizeof g_Matrices[slot]);
    memcpy(out + 48, g_WorldView, sizeof g_WorldView);
    memcpy(out + 64, g_WorldViewProjection, sizeof g_WorldViewProjection);
}

// Without a device, or with a slot outside 0 to 2, nothing is stored either.
void Graphics_SetMatrix(int slot, const float* matrix) {
    gpu::Device* device = GraphicsDevice;
    if (!device || slot < 0 || slot > 2) return;
    // Flushing comes before the store, so whatever it sends out still meets the old transforms.
    GraphicsFlush();
    float* stored = g_Matrices[slot];
    memcpy(stored, matrix, sizeof g_Matrices[slot]);
    // Clip space is 2 wide across the viewport, so 1 / width is half a pixel: 1/640 for a viewport
    // 640 wide. The size test also keeps a viewport that was never set from dividing by zero.
    if (slot == MATRIX_PROJECTION && g_HalfPixelOffset && g_Viewport[2] != 0 && g_Viewport[3] != 0) {
        stored[12] -= 1.0f / static_cast<float>(g_Viewport[2]);
        stored[13] += 1.0f / static_cast<float>(g_Viewport[3]);
    }
    // Both products are renewed for a change in any slot, since world x view feeds the second;
    // they must be ready before the shader upload below.
    Matrix_Multiply(g_WorldView, g_Matrices[MATRIX_WORLD], g_Matrices[MATRIX_VIEW]);
    Matrix_Multiply(g_WorldViewProjection, g_WorldView, g_Matrices[MATRIX_PROJECTION]);
    device->SetTransform(kDeviceSlots[slot], stored);
    if (slot == MATRIX_PROJECTION) GPU_UpdateFogRange();
    Shader_UploadMatrices();
    g_CullBoundsDirty = true;
}

// Doesn't touch the projection: its half-pixel shift stays that of the old size until the
// projection is set again.
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!GraphicsDevice) return;
    GraphicsFlush();
    g_Viewport[0] = x, g_Viewport[1] = y, g_Viewport[2] = width, g_Viewport[3] = height;
    Graphics_SetDeviceViewport(x, y, width, height);
}

void Graphics_GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = g_Viewport[0], y = g_Viewport[1], width = g_Viewport[2], height = g_Viewport[3];
}

// Finds the whole-number box around the rectangle turned about its centre. A 640 x 480 view at the
// origin turned by 90 degrees needs 480 x 640, so the box runs from 80 to 560 across and from -80
// to 560 down.
void Graphics_SetViewRect(float x, float y, float width, float height, float angle) {
    if (std::fabs(angle) >= 0.001f) {
        const float r = angle * DegreesToRadians;
        // Single-precision quarter turns leave a sine or cosine of about 4e-8, which would widen the
        // bounds by a pixel.
        const auto Snap = [](float value) { return value < 1e-6f ? 0.0f : value; };
        const float s = Snap(std::fabs(std::sin(r))), c = Snap(std::fabs(std::cos(r)));
        const float boundsWidth = c * width + s * height, boundsHeight = s * width + c * height;
        g_ViewBounds.left = TruncateToInt32((width - boundsWidth) * 0.5f + x);
        g_ViewBounds.top = TruncateToInt32((height - boundsHeight) * 0.5f + y);
        g_ViewBounds.right = TruncateToInt32((boundsWidth + width) * 0.5f + x);
        g_ViewBounds.bottom = TruncateToInt32((boundsHeight + height) * 0.5f + y);
    } else {
        // The margin of 0.999 makes truncation round outwards for positive edges: 10.5 with a
        // width of 100 becomes 9.501 and 111.499, hence 9 and 111.
        g_ViewBounds.left = TruncateToInt32(x - 0.999f);
        g_ViewBounds.top = TruncateToInt32(y - 0.999f);
        g_ViewBounds.right = TruncateToInt32(x + width + 0.999f);
        g_ViewBounds.bottom = TruncateToInt32(y + height + 0.999f);
    }
    g_CullBoundsDirty = true;
}

namespace {
float g_View2D[5] = {0, 0, 0, 0, 0};
} // namespace

void Graphics_GetView2D(float view[5]) {
    std::copy(std::begin(g_View2D), std::end(g_View2D), view);
}

// Records the rectangle even without a device, when the matrices themselves are refused, so
// Graphics_GetView2D still answers with the last request.
void Graphics_SetupView2D(float x, float y, float width, float height, float angle) {
    g_View2D[0] = x, g_View2D[1] = y, g_View2D[2] = width, g_View2D[3] = height, g_View2D[4] = angle;
    Graphics_SetViewRect(x, y, width, height, angle);
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    const float r = -angle * DegreesToRadians;
    const float up[3] = {std::sin(r), std::cos(r), 0.0f};
    const float at[3] = {cx, cy, 0.0f};
    float view[16], projection[16];
    if (g_3DMode && GPU_GetPerspective()) {
        // The eye stands one view width away and the near plane is 1 wide at distance 1, so the
        // rectangle at z = 0 fills the target exactly: its edge at width / 2 gives 2 * (width / 2)
        // / width = 1.
        const float eye[3] = {cx, cy, -width};
        Matrix_BuildLookAt(view, eye, at, up);
        Matrix_BuildPerspective(projection, 1.0f, height / width, 1.0f, 32000.0f);
        ProjectionIsOrtho = false;
    } else {
        // With the eye at -16000 and a range of 1 to 32000, depths from -15999 to 16000 are
        // visible and z = 0 falls about midway.
        const float eye[3] = {cx, cy, -16000.0f};
        Matrix_BuildLookAt(view, eye, at, up);
        // Room y grows downwards and clip y upwards, so the height is negated outside 3D mode.
        Matrix_BuildOrtho(projection, width, g_3DMode ? height : -height, 1.0f, 32000.0f);
        ProjectionIsOrtho = true;
    }
    // Set ahead of the matrices, because Graphics_SetMatrix calls GPU_UpdateFogRange when the
    // projection goes in.
    ProjectionNear = 1.0f, ProjectionFar = 32000.0f;
    Graphics_SetMatrix(MATRIX_VIEW, view);
    Graphics_SetMatrix(MATRIX_PROJECTION, projection);
}

void Graphics_MarkViewBoundsDirty() {
    g_CullBoundsDirty = true;
}

// Maps the view bounds into the space things are drawn in before the world transform. With a world
// scale of 2, bounds of 0 to 640 become 0 to 320. Does no work while nothing has been marked
// stale.
void Graphics_UpdateViewBounds() {
    if (!g_CullBoundsDirty) return;
    float inverse[16];
    // A world matrix without an inverse, such as the zeros before one is set, counts as no
    // transform.
    if (!Matrix_Inverse(inverse, g_Matrices[MATRIX_WORLD])) Matrix_Identity(inverse);
    const float corners[4][2] = {{float(g_ViewBounds.left), float(g_ViewBounds.top)},
                                 {float(g_ViewBounds.right), float(g_ViewBounds.top)},
                                 {float(g_ViewBounds.right), float(g_ViewBounds.bottom)},
                                 {float(g_ViewBounds.left), float(g_ViewBounds.bottom)}};
    ViewBounds bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    // A rotation or mirroring can make any corner the outermost, so all four are mapped at z = 0
    // and their extremes kept.
    for (const auto& corner : corners) {
        const int32_t x = TruncateToInt32(corner[0] * inverse[0] + corner[1] * inverse[4] + inverse[12]);
        const int32_t y = TruncateToInt32(corner[0] * inverse[1] + corner[1] * inverse[5] + inverse[13]);
        bounds.left = std::min(bounds.left, x), bounds.top = std::min(bounds.top, y);
        bounds.right = std::max(bounds.right, x), bounds.bottom = std::max(bounds.bottom, y);
    }
    g_WorldCullBounds = bounds;
    g_CullBoundsDirty = false;
}

void Display_GetSize(int32_t& width, int32_t& height) {
    width = g_RenderWidth, height = g_RenderHeight;
}

// Clamps the size to the primary screen; a screen size of 0 or less sets no limit.
void Display_SetRenderSize(int32_t width, int32_t height) {
    int32_t screenWidth = 0, screenHeight = 0;
    Display_GetPrimaryScreenSize(screenWidth, screenHeight);
    if (screenWidth > 0) width = std::min(width, screenWidth);
    if (screenHeight > 0) height = std::min(height, screenHeight);
    if (width == g_RenderWidth && height == g_RenderHeight) return;
    g_RenderWidth = width, g_RenderHeight = height;
    // The viewport goes first, since the projection made by the next call takes its half-pixel
    // shift from it.
    if (GraphicsDevice) Graphics_SetViewport(0, 0, width, height);
    Graphics_SetupView2D(0.0f, 0.0f, float(width), float(height), 0.0f);
}

// Table fog wins when the device offers both kinds; no device or a failed query counts as no fog.
int Graphics_GetFogKind() {
    gpu::Caps caps;
    if (!GraphicsDevice || gpu::Failed(GraphicsDevice->GetDeviceCaps(caps))) return 0;
    if (caps.rasterCaps & gpu::RASTERCAPS_FOGTABLE) return 1;
    if (caps.rasterCaps & gpu::RASTERCAPS_FOGVERTEX) return 2;
    return 0;
}

// The zeroed sizes matter later: the next Display_SetRenderSize sees a change and sets the view up
// again, and no half-pixel shift is applied until a viewport is set.
void Graphics_ResetTransforms() {
    memset(g_Matrices, 0, sizeof g_Matrices);
    memset(g_Viewport, 0, sizeof g_Viewport);
    g_RenderWidth = g_RenderHeight = 0;
    g_HalfPixelOffset = 1;
    g_CullBoundsDirty = true;
}
