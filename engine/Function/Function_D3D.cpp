// The 3D family's registration: the legacy d3d_ render settings (older packages), the matrix and frustum
// built-ins and the batch flushes (every package), the GPU-state built-ins (version-2 packages).
#include "Function/Function_D3D.h"

#include "Code/RuntimeError.h"
#include "Code/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Runner/Runner_Form.h"
#include "Runner/Vellmark.h"

#include <cmath>
#include <cstring>

namespace {

// ---- legacy render settings ----

VEL_BUILTIN(F_D3DSetShading) {
    (void)result;
    GPU_SetShading(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_D3DSetFog) {
    (void)result;
    // The device takes start and end as 16-bit numbers.
    GPU_SetFog(GivenBool(args, argc, 0), static_cast<int32_t>(std::lround(GivenReal(args, argc, 1))),
               GivenInt32(args, argc, 2), GivenInt32(args, argc, 3));
}

VEL_BUILTIN(F_D3DSetCulling) {
    (void)result;
    GPU_SetCulling(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_D3DSetZWriteEnable) {
    (void)result;
    GPU_SetZWriteEnable(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_DrawEnableAlphaBlend) {
    (void)result;
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, static_cast<uint32_t>(GivenInt32(args, argc, 0)));
}

// ---- matrices ----

constexpr float kDegreesToRadians = 0.0174532924f;

// The first row of an array value, or null.
const ArrayRow* FirstRow(ScriptValue* value) {
    const ArrayRecord* array = value && ValueKind(value) == VALUE_ARRAY ? value->arr : nullptr;
    return array && array->rowCount >= 1 && array->rows && array->rows[0].values ? &array->rows[0] : nullptr;
}

// Argument `index` as 16 floats; false when it is not an array whose first row holds at least 16.
bool MatrixOf(ScriptValue* args, int32_t argc, int32_t index, float* out, bool exactly16 = true) {
    const ArrayRow* row = FirstRow(index < argc ? &args[index] : nullptr);
    if (!row || row->length < 16 || (exactly16 && row->length != 16)) return false;
    for (int32_t i = 0; i < 16; ++i)
        out[i] = static_cast<float>(ValueToReal(&row->values[i]));
    return true;
}

void MatrixResult(ScriptValue* result, const float* matrix) {
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = matrix[i];
    ResultArrayOfReals(result, values, 16);
}

// The matrix type of argument 0; a fatal report and false for a type above 2.
bool MatrixType(ScriptValue* args, int32_t argc, int& slot) {
    const uint32_t type = GivenUInt32(args, argc, 0);
    if (type > 2) {
        ReportScriptError("Illegal matrix type", true);
        return false;
    }
    slot = static_cast<int>(type);
    return true;
}

VEL_BUILTIN(F_MatrixGet) {
    int slot;
    if (!MatrixType(args, argc, slot)) return;
    float matrix[16];
    Graphics_GetMatrix(slot, matrix);
    MatrixResult(result, matrix);
}

VEL_BUILTIN(F_MatrixSet) {
    (void)result;
    int slot;
    if (!MatrixType(args, argc, slot)) return;
    float matrix[16];
    if (!MatrixOf(args, argc, 1, matrix)) {
        ReportScriptError("Illegal matrix", true);
        return;
    }
    Graphics_SetMatrix(slot, matrix);
    if (slot == MATRIX_WORLD) Graphics_MarkViewBoundsDirty();
}

VEL_BUILTIN(F_MatrixBuildIdentity) {
    (void)args, (void)argc;
    float matrix[16];
    Matrix_Identity(matrix);
    MatrixResult(result, matrix);
}

VEL_BUILTIN(F_MatrixBuild) {
    if (argc != 9) {
        ReportScriptError("Illegal argument count or type", true);
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = GivenFloat(args, argc, i);
    const float a = -v[3] * kDegreesToRadians, b = -v[4] * kDegreesToRadians, c = -v[5] * kDegreesToRadians;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    const float xs = v[6], ys = v[7], zs = v[8];
    const float m[16] = {(cb * cc - sa * sb * sc) * xs,
                         (sa * sb * cc + cb * sc) * ys,
                         -sb * ca * zs,
                         0,
                         -sc * ca * xs,
                         cc * ca * ys,
                         sa * zs,
                         0,
                         (sb * cc + sa * cb * sc) * xs,
                         (sb * sc - sa * cb * cc) * ys,
                         cb * ca * zs,
                         0,
                         v[0],
                         v[1],
                         v[2],
                         1};
    MatrixResult(result, m);
}

VEL_BUILTIN(F_MatrixBuildLookAt) {
    float eye[3], at[3], up[3];
    for (int i = 0; i < 3; ++i) {
        eye[i] = GivenFloat(args, argc, i);
        at[i] = GivenFloat(args, argc, 3 + i);
        up[i] = GivenFloat(args, argc, 6 + i);
    }
    float matrix[16];
    Matrix_BuildLookAt(matrix, eye, at, up);
    MatrixResult(result, matrix);
}

template <void (*Builder)(float*, float, float, float, float), const char* ZeroMessage, bool Degrees>
void BuildProjection(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    const float first = GivenFloat(args, argc, 0), second = GivenFloat(args, argc, 1);
    if (ZeroMessage[0] != '\0' && (first == 0.0f || second == 0.0f)) {
        ReportScriptError(ZeroMessage, true);
        return;
    }
    float matrix[16];
    Builder(matrix, Degrees ? first * kDegreesToRadians : first, second, GivenFloat(args, argc, 2),
            GivenFloat(args, argc, 3));
    MatrixResult(result, matrix);
}

constexpr char kNoMessage[] = "";
constexpr char kPerspectiveZero[] =
    "matrix_build_projection_perspective() - can't have width or height of zero";
constexpr char kFovZero[] = "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero";

VEL_BUILTIN(F_MatrixMultiply) {
    if (argc != 2) {
        RuntimeError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    const ArrayRow* rows[2] = {FirstRow(&args[0]), FirstRow(&args[1])};
    float a[16], b[16];
    for (const ArrayRow* row : rows) {
        if (!row) {
            RuntimeError("Illegal argument type expected array");
            return;
        }
        if (row->length != 16) {
            RuntimeError("Illegal matrix expected array with 16 elements");
            return;
        }
    }
    MatrixOf(args, argc, 0, a);
    MatrixOf(args, argc, 1, b);
    float product[16];
    Matrix_Multiply(product, a, b);
    MatrixResult(result, product);
}

VEL_BUILTIN(F_MatrixTransformVertex) {
    float m[16];
    if (!MatrixOf(args, argc, 0, m, false)) {
        ReportScriptError("Illegal argument type", true);
        return;
    }
    const double x = GivenFloat(args, argc, 1), y = GivenFloat(args, argc, 2), z = GivenFloat(args, argc, 3);
    const double out[3] = {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                           x * m[2] + y * m[6] + z * m[10] + m[14]};
    ResultArrayOfReals(result, out, 3);
}

// Left, right, top, bottom, near, far: (a, b, c, d) each.
float g_Frustum[6][4] = {};

VEL_BUILTIN(F_FrustumBuild) {
    (void)args, (void)argc;
    ValueSetReal(result, 0);
    float view[16], projection[16], m[16];
    Graphics_GetMatrix(MATRIX_VIEW, view);
    Graphics_GetMatrix(MATRIX_PROJECTION, projection);
    Matrix_Multiply(m, view, projection);
    const float planes[6][4] = {
        {m[0] + m[3], m[4] + m[7], m[8] + m[11], m[12] + m[15]},
        {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]},
        {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]},
        {m[1] + m[3], m[5] + m[7], m[9] + m[11], m[13] + m[15]},
        {m[2], m[6], m[10], m[14]},
        {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]},
    };
    for (int plane = 0; plane < 6; ++plane) {
        const float* p = planes[plane];
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int i = 0; i < 3; ++i)
            g_Frustum[plane][i] = length != 0.0f ? p[i] / length : p[i];
        g_Frustum[plane][3] = p[3];
    }
}

VEL_BUILTIN(F_FrustumTestSphere) {
    const float x = GivenFloat(args, argc, 0), y = GivenFloat(args, argc, 1), z = GivenFloat(args, argc, 2),
                r = GivenFloat(args, argc, 3);
    ValueSetReal(result, 1);
    for (const float* plane : g_Frustum)
        if ((plane[1] * y + plane[0] * x + plane[2] * z) + plane[3] + r < 0) {
            ValueSetReal(result, 0);
            return;
        }
}

// ---- flushes ----

VEL_BUILTIN(F_DrawTextureFlush) {
    (void)args, (void)argc;
    GraphicsFlush();
    Texture_FlushAll(false);
    ValueSetReal(result, 0);
}

VEL_BUILTIN(F_DrawFlush) {
    (void)args, (void)argc;
    GraphicsFlush();
    ValueSetReal(result, 0);
}

// Older packages only. The 3D mode, projection, transform, primitive, shape, model and light rows join
// this block in its order as their back ends are built.
const BuiltinRow LegacyBuiltins[] = {
    {"d3d_set_shading", F_D3DSetShading, 1, 1},
    {"d3d_set_fog", F_D3DSetFog, 4, 1},
    {"d3d_set_culling", F_D3DSetCulling, 1, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1, 1},
    {"Quoll_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1, 0},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1, 0},
};

const BuiltinRow MatrixBuiltins[] = {
    {"matrix_get", F_MatrixGet, 1, 1},
    {"matrix_set", F_MatrixSet, 2, 1},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0, 1},
    {"matrix_build", F_MatrixBuild, 9, 1},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9, 1},
    {"matrix_build_projection_ortho", BuildProjection<Matrix_BuildOrtho, kNoMessage, false>, 4, 1},
    {"matrix_build_projection_perspective", BuildProjection<Matrix_BuildPerspective, kPerspectiveZero, false>,
     4, 1},
    {"matrix_build_projection_perspective_fov", BuildProjection<Matrix_BuildPerspectiveFov, kFovZero, true>,
     4, 1},
    {"matrix_multiply", F_MatrixMultiply, 2, 1},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4, 1},
    {"frustum_build", F_FrustumBuild, 0, 1},
    {"frustum_test_sphere", F_FrustumTestSphere, 4, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0, 0},
    {"draw_flush", F_DrawFlush, 0, 0},
};

} // namespace

void Function_D3D_Init() {
    // A new registration starts without a built frustum: every plane zero lets every sphere pass.
    std::memset(g_Frustum, 0, sizeof g_Frustum);
    if (!PackageIsVersion2) BuiltinRows_Add(LegacyBuiltins);
    BuiltinRows_Add(MatrixBuiltins);
    if (!PackageIsVersion2) return;
    // The matrix-stack rows come first in this block and the light rows after it, as they are built.
    Function_GPU_Init();
    Draw_SetColour(0xFFFFFF);
}
