// The 3D family's registration: the legacy d3d_ render settings (older packages), the matrix and frustum
// built-ins and the batch flushes (every package), the GPU-state built-ins (version-2 packages).
#include "Function/Function_D3D.h"

#include "Value/RuntimeError.h"
#include "Value/ValueConversion.h"
#include "Base/GameTags.h"
#include "Function/Function_Builtin.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Graphics_Light.h"
#include "Graphics_API/Graphics_Primitive3D.h"
#include "Base/LoadSave.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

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
    // The number is passed on as it is and not reduced to 0 or 1, unlike the switches above that
    // go through GivenBool.
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, static_cast<uint32_t>(GivenInt32(args, argc, 0)));
}

// ---- 3D mode, projections and the world transform ----

VEL_BUILTIN(F_D3DStart) {
    (void)args, (void)argc;
    // Hands the outcome of the mode switch to the script, as d3d_end does for the way back.
    ResultBool(result, Graphics_Set3DMode(true));
}

VEL_BUILTIN(F_D3DEnd) {
    (void)args, (void)argc;
    ResultBool(result, Graphics_Set3DMode(false));
}

VEL_BUILTIN(F_D3DSetPerspective) {
    (void)result;
    GPU_SetPerspective(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_D3DSetHidden) {
    (void)result;
    GPU_SetHidden(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_D3DSetDepth) {
    (void)result;
    Graphics_SetDrawDepth(GivenFloat(args, argc, 0));
}

// `count` floats from argument `first` on.
void GivenFloats(ScriptValue* args, int32_t argc, int32_t first, int32_t count, float* out) {
    // Fills out[0] up to out[count - 1], so the buffer needs room for count floats. With first 0
    // and count 9 it reads arguments 0 to 8. The argument count is not tested here; argc goes on
    // to GivenFloat with each index.
    for (int32_t i = 0; i < count; ++i)
        out[i] = GivenFloat(args, argc, first + i);
}

VEL_BUILTIN(F_D3DSetProjection) {
    (void)result;
    float v[9];
    GivenFloats(args, argc, 0, 9, v);
    // The nine numbers are three consecutive triples: arguments 0 to 2, 3 to 5 and 6 to 8. The
    // pointers into v save copying them apart.
    Graphics_SetProjection(v, v + 3, v + 6);
}

VEL_BUILTIN(F_D3DSetProjectionExt) {
    (void)result;
    float v[13];
    GivenFloats(args, argc, 0, 13, v);
    // The same three triples as in F_D3DSetProjection come first; the four scalars after them are
    // arguments 9 to 12.
    Graphics_SetProjectionExt(v, v + 3, v + 6, v[9], v[10], v[11], v[12]);
}

VEL_BUILTIN(F_D3DSetProjectionOrtho) {
    (void)result;
    float v[5];
    GivenFloats(args, argc, 0, 5, v);
    Graphics_SetProjectionOrtho(v[0], v[1], v[2], v[3], v[4]);
}

VEL_BUILTIN(F_D3DSetProjectionPerspective) {
    (void)result;
    float v[5];
    GivenFloats(args, argc, 0, 5, v);
    Graphics_SetProjectionPerspective(v[0], v[1], v[2], v[3], v[4]);
}

// The matrix of a world-transform built-in from its arguments.
using TransformBuilder = void (*)(float* out, ScriptValue* args, int32_t argc);

// The unused parameters keep the signature equal to TransformBuilder, so that identity can be a
// template argument like the other builders.
void BuildIdentity(float* out, ScriptValue*, int32_t) {
    Matrix_Identity(out);
}
void BuildTranslation(float* out, ScriptValue* args, int32_t argc) {
    Matrix_BuildTranslation(out, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                            GivenFloat(args, argc, 2));
}
void BuildScaling(float* out, ScriptValue* args, int32_t argc) {
    Matrix_BuildScaling(out, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2));
}
void BuildRotationX(float* out, ScriptValue* args, int32_t argc) {
    Matrix_BuildRotationX(out, GivenFloat(args, argc, 0));
}
void BuildRotationY(float* out, ScriptValue* args, int32_t argc) {
    Matrix_BuildRotationY(out, GivenFloat(args, argc, 0));
}
void BuildRotationZ(float* out, ScriptValue* args, int32_t argc) {
    Matrix_BuildRotationZ(out, GivenFloat(args, argc, 0));
}
// Arguments 0 to 2 are the axis and argument 3 is the angle.
void BuildRotationAxis(float* out, ScriptValue* args, int32_t argc) {
    float axis[3];
    GivenFloats(args, argc, 0, 3, axis);
    // The angle is negated here, while the three single-axis builders pass theirs on unchanged: an
    // argument of 90 goes in as -90.
    Matrix_BuildRotationAxis(out, axis, -GivenFloat(args, argc, 3));
}

// The builder is a template argument, so each instantiation is an ordinary function with the
// built-in signature and can stand directly in the table. This form replaces the current world
// transform by the matrix it builds.
template <TransformBuilder Build>
void SetTransform(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    float matrix[16];
    Build(matrix, args, argc);
    Graphics_SetWorldTransform(matrix);
}

// Same scheme as SetTransform, but the matrix is combined with the current world transform instead
// of replacing it. A new transform needs only a builder and its table rows.
template <TransformBuilder Build>
void AddTransform(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    float matrix[16];
    Build(matrix, args, argc);
    Graphics_AddWorldTransform(matrix);
}

// Wraps an operation without arguments on the transform stack and gives its success to the script
// as a bool.
template <bool (*Operation)()>
void StackOperation(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ResultBool(result, Operation());
}

VEL_BUILTIN(F_D3DTransformStackClear) {
    (void)result, (void)args, (void)argc;
    TransformStack_Clear();
}

VEL_BUILTIN(F_D3DTransformStackEmpty) {
    (void)args, (void)argc;
    // Here an empty stack has a top index below 0. The scripts' matrix stack further down differs:
    // its level 0 is in use from the start, and empty means index 0.
    ResultBool(result, g_TransformStackTop < 0);
}

VEL_BUILTIN(F_D3DTransformVertex) {
    float point[3];
    Graphics_TransformVertex(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                             point);
    // The floats are widened because the array helper takes doubles; the script receives a
    // three-entry array x, y, z.
    const double values[3] = {point[0], point[1], point[2]};
    ResultArrayOfReals(result, values, 3);
}

// ---- immediate primitives and shapes ----

float F(ScriptValue* args, int32_t argc, int32_t index) {
    return GivenFloat(args, argc, index);
}

VEL_BUILTIN(F_D3DPrimitiveBegin) {
    (void)result;
    // The untextured form shares Primitive_Begin with the textured one and fills the texture
    // parameter with -1.
    Primitive_Begin(GivenInt32(args, argc, 0), -1);
}

VEL_BUILTIN(F_D3DPrimitiveBeginTexture) {
    (void)result;
    Primitive_Begin(GivenInt32(args, argc, 0), GivenTexture(args, argc, 1));
}

VEL_BUILTIN(F_D3DPrimitiveEnd) {
    (void)result, (void)args, (void)argc;
    Primitive_End();
}

VEL_BUILTIN(F_D3DVertex) {
    (void)result;
    Primitive_Vertex(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2));
}

VEL_BUILTIN(F_D3DVertexColour) {
    (void)result;
    // The colour is read as an integer while the coordinates and the last value are floats; the
    // other colour variants below do the same.
    Primitive_VertexColour(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), GivenInt32(args, argc, 3),
                           F(args, argc, 4));
}

VEL_BUILTIN(F_D3DVertexTexture) {
    (void)result;
    Primitive_VertexTexture(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
                            F(args, argc, 4));
}

VEL_BUILTIN(F_D3DVertexTextureColour) {
    (void)result;
    Primitive_VertexTextureColour(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
                                  F(args, argc, 4), GivenInt32(args, argc, 5), F(args, argc, 6));
}

VEL_BUILTIN(F_D3DVertexNormal) {
    (void)result;
    Primitive_VertexNormal(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
                           F(args, argc, 4), F(args, argc, 5));
}

VEL_BUILTIN(F_D3DVertexNormalColour) {
    (void)result;
    Primitive_VertexNormalColour(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
                                 F(args, argc, 4), F(args, argc, 5), GivenInt32(args, argc, 6),
                                 F(args, argc, 7));
}

VEL_BUILTIN(F_D3DVertexNormalTexture) {
    (void)result;
    Primitive_VertexNormalTexture(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
                                  F(args, argc, 4), F(args, argc, 5), F(args, argc, 6), F(args, argc, 7));
}

// The fullest vertex form and the key to the argument order of the others: position in 0 to 2,
// normal in 3 to 5, texture coordinates in 6 and 7, colour in 8, alpha in 9. The shorter forms
// leave out groups and move the later ones down, so without a normal the colour is argument 5.
VEL_BUILTIN(F_D3DVertexNormalTextureColour) {
    (void)result;
    Primitive_VertexNormalTextureColour(
        F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3), F(args, argc, 4),
        F(args, argc, 5), F(args, argc, 6), F(args, argc, 7), GivenInt32(args, argc, 8), F(args, argc, 9));
}

using FlatShape = void (*)(float, float, float, float, float, float, int64_t, float, float);
using RoundShape = void (*)(float, float, float, float, float, float, int64_t, float, float, bool, int32_t);

// For shapes described by six floats, a texture and two more floats. The texture sits in the
// middle at index 6 and has its own conversion, which is why the arguments cannot be read as one
// run of floats.
template <FlatShape Shape>
void DrawFlatShape(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Shape(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3), F(args, argc, 4),
          F(args, argc, 5), GivenTexture(args, argc, 6), F(args, argc, 7), F(args, argc, 8));
}

// Adds two arguments to the flat layout: a bool at index 9 and an integer at index 10.
template <RoundShape Shape>
void DrawRoundShape(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Shape(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3), F(args, argc, 4),
          F(args, argc, 5), GivenTexture(args, argc, 6), F(args, argc, 7), F(args, argc, 8),
          GivenBool(args, argc, 9), GivenInt32(args, argc, 10));
}

// Cannot use DrawRoundShape, because an ellipsoid takes no bool: its integer follows the floats
// directly at index 9 instead of 10.
VEL_BUILTIN(F_D3DDrawEllipsoid) {
    (void)result;
    Draw3D_Ellipsoid(F(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3), F(args, argc, 4),
                     F(args, argc, 5), GivenTexture(args, argc, 6), F(args, argc, 7), F(args, argc, 8),
                     GivenInt32(args, argc, 9));
}

// ---- models ----

VEL_BUILTIN(F_D3DModelCreate) {
    (void)args, (void)argc;
    ValueSetReal(result, Model_Create());
}

VEL_BUILTIN(F_D3DModelDestroy) {
    (void)result;
    Model_Destroy(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_D3DModelClear) {
    (void)result;
    Model_Clear(GivenInt32(args, argc, 0));
}

// The file at its save location when it is there, else beside the program.
bool FindModelFile(const char* name, char (&path)[1024]) {
    // The path is an array reference, so sizeof gives the full 1024 bytes and not the size of a
    // pointer. The save location wins when both files exist; when it fails, the second attempt
    // overwrites the path. After a false return the contents of path must not be used.
    if (LoadSave_GetSaveFileName(path, sizeof path, name) && LoadSave_CanOpen(path)) return true;
    return LoadSave_GetBundleFileName(path, sizeof path, name) && LoadSave_CanOpen(path);
}

VEL_BUILTIN(F_D3DModelLoad) {
    const char* name = GivenString(args, argc, 1);
    char path[1024];
    if (!FindModelFile(name, path)) {
        DebugConsole->Output("d3d_model_load - unable to find file %s\n", name);
        ValueSetReal(result, 0);
        return;
    }
    // The 1 means that the file was found and can be opened. It is set before loading starts, so
    // it does not reflect what Model_Load makes of the contents.
    ValueSetReal(result, 1);
    Model_Load(GivenInt32(args, argc, 0), path);
}

VEL_BUILTIN(F_D3DModelSave) {
    (void)result;
    // The name is handed on as the script gave it, without the lookup that FindModelFile does for
    // loading.
    Model_Save(GivenInt32(args, argc, 0), GivenString(args, argc, 1));
}

VEL_BUILTIN(F_D3DModelLoadBuffer) {
    (void)result;
    DebugConsole->Output("Calling d3d_model_load_buffer");
    Model_LoadBuffer(GivenInt32(args, argc, 0), Buffer_GetById(GivenInt32(args, argc, 1)));
}

VEL_BUILTIN(F_D3DModelSaveBuffer) {
    (void)result;
    Model_SaveBuffer(GivenInt32(args, argc, 0), Buffer_GetById(GivenInt32(args, argc, 1)));
}

VEL_BUILTIN(F_D3DModelDraw) {
    (void)result;
    Model_Draw(GivenInt32(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
               GivenTexture(args, argc, 4));
}

// A record of the kind from the `fields` arguments after the model id.
template <int32_t Kind, int32_t Fields>
void AddModelRecord(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The array is zeroed first, so a record kind with fewer fields than MODEL_RECORD_FIELDS has
    // defined values in the rest. Fields must not exceed that size.
    double values[MODEL_RECORD_FIELDS] = {};
    // Argument 0 is the model id, hence the shift by one. For d3d_model_vertex, which is
    // AddModelRecord<2, 3>, arguments 1 to 3 land in values[0] to values[2] and the row carries 4.
    // The numbers stay doubles here.
    for (int32_t i = 0; i < Fields; ++i)
        values[i] = GivenReal(args, argc, i + 1);
    Model_AddRecord(GivenInt32(args, argc, 0), Kind, values);
}

// ---- lights ----

VEL_BUILTIN(F_LightDefineAmbient) {
    (void)result;
    // The conversion keeps all 32 bits of the colour; a negative integer becomes the unsigned
    // number with the same bits.
    Light_DefineAmbient(uint32_t(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_LightDefineDirection) {
    (void)result;
    Light_DefineDirection(GivenInt32(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
                          uint32_t(GivenInt32(args, argc, 4)));
}

VEL_BUILTIN(F_LightDefinePoint) {
    (void)result;
    Light_DefinePoint(GivenInt32(args, argc, 0), F(args, argc, 1), F(args, argc, 2), F(args, argc, 3),
                      F(args, argc, 4), uint32_t(GivenInt32(args, argc, 5)));
}

VEL_BUILTIN(F_LightEnable) {
    (void)result;
    Light_Enable(GivenInt32(args, argc, 0), GivenBool(args, argc, 1));
}

VEL_BUILTIN(F_SetLighting) {
    (void)result;
    Light_SetLighting(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_LightGetAmbient) {
    (void)args, (void)argc;
    // A double holds every 32-bit unsigned value exactly, so the colour survives the trip to the
    // script.
    ValueSetReal(result, double(g_AmbientColour));
}

VEL_BUILTIN(F_LightGet) {
    if (argc != 1) {
        ReportScriptError("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    // The index is unsigned, so one comparison is enough to bound it. It must pass before the
    // light arrays are touched, which are indexed 0 to 7 here. Both refusals return without
    // writing the result.
    const uint32_t index = GivenUInt32(args, argc, 0);
    if (index > 7) {
        ReportScriptError("draw_light_get() - light index out of range", false);
        return;
    }
    // Type 1 takes its four numbers from the position and range, any other type from the
    // direction, so the meaning of entries 2 to 5 of the result depends on the type in entry 1.
    const float* place = g_LightType[index] == 1 ? g_LightPosRange[index] : g_LightDirection[index];
    double colour = 0;
    // Packs the four float channels into one number, channel 0 in the lowest byte. Each is scaled
    // by 255 and truncated, not rounded. Channels 1.0, 0.5, 0.0 and 1.0 give bytes 255, 127, 0 and
    // 255, so the sum is 255 + 127 * 256 + 255 * 16777216 = 4278222847. Summing in double avoids
    // signed overflow in the top byte.
    for (int channel = 0; channel < 4; ++channel)
        colour += double(uint32_t(g_LightColour[index][channel] * 255.0f)) * double(1u << (8 * channel));
    const double values[7] = {g_LightEnabled[index] != 0.0f ? 1.0 : 0.0,
                              double(g_LightType[index]),
                              place[0],
                              place[1],
                              place[2],
                              place[3],
                              colour};
    ResultArrayOfReals(result, values, 7);
}

VEL_BUILTIN(F_GetLighting) {
    (void)args, (void)argc;
    ResultBool(result, g_LightingOn != 0);
}

// ---- matrices ----

constexpr float kDegreesToRadians = 0.0174532924f;

// The first row of an array value, or null.
const ArrayRow* FirstRow(ScriptValue* value) {
    // The length is not checked here, only that the row exists and has values; callers must test
    // it before reading entries. A null argument is allowed and gives null.
    const ArrayRecord* array = value && ValueKind(value) == VALUE_ARRAY ? value->arr : nullptr;
    return array && array->rowCount >= 1 && array->rows && array->rows[0].values ? &array->rows[0] : nullptr;
}

// Argument `index` as 16 floats; false when it is not an array whose first row holds at least 16.
bool MatrixOf(ScriptValue* args, int32_t argc, int32_t index, float* out, bool exactly16 = true) {
    // The index is tested against argc before the address is taken, so a missing argument counts
    // as one that is not an array.
    const ArrayRow* row = FirstRow(index < argc ? &args[index] : nullptr);
    // With exactly16, the default, a row of 17 entries is refused; without it, entries past the
    // sixteenth are ignored. Nothing is written to out when the answer is false.
    if (!row || row->length < 16 || (exactly16 && row->length != 16)) return false;
    for (int32_t i = 0; i < 16; ++i)
        out[i] = static_cast<float>(ValueToReal(&row->values[i]));
    return true;
}

// The counterpart of MatrixOf: matrices are floats on this side and reals in script arrays.
void MatrixResult(ScriptValue* result, const float* matrix) {
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = matrix[i];
    ResultArrayOfReals(result, values, 16);
}

// The matrix type of argument 0; a fatal report and false for a type above 2.
bool MatrixType(ScriptValue* args, int32_t argc, int& slot) {
    // The unsigned comparison leaves 0, 1 and 2 as valid slots. On false the slot is not assigned,
    // so callers have to return without reading it.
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
    // The type is checked before the matrix, and the device state changes only once both are good,
    // so a refused call leaves the current matrix in place.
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
    // Exactly nine arguments: translation in 0 to 2, rotation in degrees in 3 to 5, scale in 6 to
    // 8.
    if (argc != 9) {
        ReportScriptError("Illegal argument count or type", true);
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = GivenFloat(args, argc, i);
    // The angles are negated as well as converted. With a z rotation of 90 and the rest neutral,
    // sc is -1 and cc is 0, so the point (1, 0, 0) goes to (0, -1, 0).
    const float a = -v[3] * kDegreesToRadians, b = -v[4] * kDegreesToRadians, c = -v[5] * kDegreesToRadians;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    const float xs = v[6], ys = v[7], zs = v[8];
    // The product written out, for row vectors: a point is turned about y, then x, then z, then
    // scaled, then moved. The scales multiply whole columns, so they act on the axes after the
    // rotation, and the translation in entries 12 to 14 is not scaled. Zero angles and unit scales
    // leave an identity matrix with just the translation.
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
    // Collects three triples side by side: for i = 1 the arguments are 1, 4 and 7.
    for (int i = 0; i < 3; ++i) {
        eye[i] = GivenFloat(args, argc, i);
        at[i] = GivenFloat(args, argc, 3 + i);
        up[i] = GivenFloat(args, argc, 6 + i);
    }
    float matrix[16];
    Matrix_BuildLookAt(matrix, eye, at, up);
    MatrixResult(result, matrix);
}

// One body for the projection matrices that take four numbers. Builder computes the matrix,
// ZeroMessage is the error for a zero in the first two arguments, and Degrees says whether the
// first is an angle to be converted.
template <void (*Builder)(float*, float, float, float, float), const char* ZeroMessage, bool Degrees>
void BuildProjection(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    const float first = GivenFloat(args, argc, 0), second = GivenFloat(args, argc, 1);
    // The zero test applies only when a message is supplied. It comes before the builder, so a
    // zero width, height, fov or aspect is reported and does not reach the calculation.
    if (ZeroMessage[0] != '\0' && (first == 0.0f || second == 0.0f)) {
        ReportScriptError(ZeroMessage, true);
        return;
    }
    float matrix[16];
    // With Degrees set, a field of view of 60 is passed as about 1.0472 radians. The second
    // argument is not converted in either case.
    Builder(matrix, Degrees ? first * kDegreesToRadians : first, second, GivenFloat(args, argc, 2),
            GivenFloat(args, argc, 3));
    MatrixResult(result, matrix);
}

// These messages are named arrays because a string literal cannot be a template argument.
constexpr char kNoMessage[] = "";
constexpr char kPerspectiveZero[] =
    "matrix_build_projection_perspective() - can't have width or height of zero";
constexpr char kFovZero[] = "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero";

VEL_BUILTIN(F_MatrixMultiply) {
    if (argc != 2) {
        RuntimeError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    // The count was checked first, so both argument addresses are valid here.
    const ArrayRow* rows[2] = {FirstRow(&args[0]), FirstRow(&args[1])};
    float a[16], b[16];
    // Both rows are validated before anything is converted, which is why the results of the two
    // MatrixOf calls below can be ignored. The first bad argument decides the message.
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
    // Passes false for exactly16, so a longer array is accepted here, unlike in the other matrix
    // built-ins.
    if (!MatrixOf(args, argc, 0, m, false)) {
        ReportScriptError("Illegal argument type", true);
        return;
    }
    const double x = GivenFloat(args, argc, 1), y = GivenFloat(args, argc, 2), z = GivenFloat(args, argc, 3);
    // Multiplies the row vector (x, y, z, 1) by the matrix, with the translation in entries 12 to
    // 14. The fourth component is not computed and there is no perspective divide. A matrix that
    // only moves by (10, 20, 30) takes (1, 2, 3) to (11, 22, 33). The sums run in double because
    // the coordinates are doubles.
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
    // The view comes first and the projection second, so the combined matrix takes a world point
    // straight to clip space, and the planes taken from it are in world coordinates.
    Matrix_Multiply(m, view, projection);
    // Each plane is a clip condition rewritten as a x + b y + c z + d >= 0 for points inside. Left
    // comes from clip x + w >= 0, that is column 0 plus column 3, and right from w - x. Near uses
    // column 2 alone because clip z starts at 0, not at -w. With identity matrices left is (1, 0,
    // 0, 1), so x must be at least -1.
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

// Uses the planes stored by the last frustum_build and not the current matrices. After changing
// the view or projection a script has to build the frustum again before testing.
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

// ---- the scripts' matrix stack ----

constexpr int kMatrixStackSize = 51;
// All zero until MatrixStackReset puts the identity in level 0, so the reset in Function_D3D_Init
// has to run before scripts use the stack.
float g_MatrixStack[kMatrixStackSize][16];
// The index of the current level, not a count: 0 to 50, with level 0 as the permanent base.
int32_t g_MatrixStackTop = 0;

// Only level 0 is rewritten. Higher levels keep old contents, which does no harm because a push
// fills a level before the index moves onto it.
void MatrixStackReset() {
    g_MatrixStackTop = 0;
    Matrix_Identity(g_MatrixStack[0]);
}

// The first row of argument `index` when it is an array; null (and no report) otherwise.
const ArrayRow* GivenRow(ScriptValue* args, int32_t argc, int32_t index) {
    return FirstRow(index < argc ? &args[index] : nullptr);
}

VEL_BUILTIN(F_MatrixStackPush) {
    (void)result;
    // The last usable index is 50, so 50 pushes fit above the base level and the next one is
    // refused without changing the stack.
    if (g_MatrixStackTop >= kMatrixStackSize - 1) {
        ReportScriptError("matrix_stack_push() - stack is full", true);
        return;
    }
    float* below = g_MatrixStack[g_MatrixStackTop];
    // Without an argument the current matrix is duplicated, so a script can alter the copy and
    // return to the original with a pop.
    if (argc < 1) {
        std::memcpy(g_MatrixStack[g_MatrixStackTop + 1], below, sizeof g_MatrixStack[0]);
        ++g_MatrixStackTop;
        return;
    }
    const ArrayRow* row = GivenRow(args, argc, 0);
    if (!row) {
        ReportScriptError("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    float m[16];
    if (row->length != 16 || !MatrixOf(args, argc, 0, m)) {
        ReportScriptError("matrix_stack_multiply() - matrix not valid", true);
        return;
    }
    // The new matrix comes first and the current level second, so it acts within the space already
    // set up by the levels below. The product goes into the unused level above, so the output does
    // not overlap either input. The index rises only afterwards, which leaves the stack unchanged
    // on every error path.
    Matrix_Multiply(g_MatrixStack[g_MatrixStackTop + 1], m, below);
    ++g_MatrixStackTop;
}

VEL_BUILTIN(F_MatrixStackPop) {
    (void)result, (void)args, (void)argc;
    // Popping at the base does not fail: the index would become -1, so the stack is reset, which
    // also turns a base changed by matrix_stack_set back into the identity. Otherwise only the
    // index moves.
    if (--g_MatrixStackTop < 0) MatrixStackReset();
}

VEL_BUILTIN(F_MatrixStackSet) {
    (void)result;
    // A wrong argument count is treated like an argument that is not an array and gets the same
    // report.
    const ArrayRow* row = argc == 1 ? GivenRow(args, argc, 0) : nullptr;
    if (!row) {
        ReportScriptError("matrix_stack_set() - expects matrix", false);
        return;
    }
    float m[16];
    if (!MatrixOf(args, argc, 0, m)) {
        ReportScriptError("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    // Replaces the current level without multiplying or moving the index. The matrix is read into
    // a local first, so an invalid argument leaves the level as it was.
    std::memcpy(g_MatrixStack[g_MatrixStackTop], m, sizeof m);
}

VEL_BUILTIN(F_MatrixStackClear) {
    (void)result, (void)args, (void)argc;
    MatrixStackReset();
}

VEL_BUILTIN(F_MatrixStackTop) {
    (void)args, (void)argc;
    // Returns a copy of the current level. There is a matrix to return even on an empty stack,
    // namely the base.
    MatrixResult(result, g_MatrixStack[g_MatrixStackTop]);
}

VEL_BUILTIN(F_MatrixStackIsEmpty) {
    (void)args, (void)argc;
    // Empty refers to pushes only: after matrix_stack_set on the base level the stack still counts
    // as empty, although it no longer holds the identity.
    ResultBool(result, g_MatrixStackTop == 0);
}

// ---- flushes ----

VEL_BUILTIN(F_DrawTextureFlush) {
    (void)args, (void)argc;
    // Pending batches are sent first, because they may still use the textures that are flushed
    // next.
    GraphicsFlush();
    Texture_FlushAll(false);
    Debug_AddGameTag(DEBUG_TAG_SURFACE, "Flushed all textures");
    ValueSetReal(result, 0);
}

VEL_BUILTIN(F_DrawFlush) {
    (void)args, (void)argc;
    GraphicsFlush();
    ValueSetReal(result, 0);
}

// Older packages only.
const BuiltinRow LegacyBuiltins[] = {
    {"d3d_start", F_D3DStart, 0, 1},
    {"d3d_end", F_D3DEnd, 0, 1},
    {"d3d_set_perspective", F_D3DSetPerspective, 1, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1, 1},
    {"d3d_set_shading", F_D3DSetShading, 1, 1},
    {"d3d_set_fog", F_D3DSetFog, 4, 1},
    {"d3d_set_culling", F_D3DSetCulling, 1, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1, 1},
    {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1, 1},
    {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2, 1},
    {"d3d_primitive_end", F_D3DPrimitiveEnd, 0, 1},
    {"d3d_vertex", F_D3DVertex, 3, 1},
    {"d3d_vertex_color", F_D3DVertexColour, 5, 1},
    {"d3d_vertex_colour", F_D3DVertexColour, 5, 1},
    {"d3d_vertex_texture", F_D3DVertexTexture, 5, 1},
    {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7, 1},
    {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7, 1},
    {"d3d_vertex_normal", F_D3DVertexNormal, 6, 1},
    {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8, 1},
    {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8, 1},
    {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8, 1},
    {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10, 1},
    {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10, 1},
    {"d3d_draw_block", DrawFlatShape<Draw3D_Block>, 9, 1},
    {"d3d_draw_cylinder", DrawRoundShape<Draw3D_Cylinder>, 11, 1},
    {"d3d_draw_cone", DrawRoundShape<Draw3D_Cone>, 11, 1},
    {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10, 1},
    {"d3d_draw_wall", DrawFlatShape<Draw3D_Wall>, 9, 1},
    {"d3d_draw_floor", DrawFlatShape<Draw3D_Floor>, 9, 1},
    {"d3d_set_projection", F_D3DSetProjection, 9, 1},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13, 1},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5, 1},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5, 1},
    {"d3d_transform_set_identity", SetTransform<BuildIdentity>, 0, 1},
    {"d3d_transform_set_translation", SetTransform<BuildTranslation>, 3, 1},
    {"d3d_transform_set_scaling", SetTransform<BuildScaling>, 3, 1},
    {"d3d_transform_set_rotation_x", SetTransform<BuildRotationX>, 1, 1},
    {"d3d_transform_set_rotation_y", SetTransform<BuildRotationY>, 1, 1},
    {"d3d_transform_set_rotation_z", SetTransform<BuildRotationZ>, 1, 1},
    {"d3d_transform_set_rotation_axis", SetTransform<BuildRotationAxis>, 4, 1},
    {"d3d_transform_add_translation", AddTransform<BuildTranslation>, 3, 1},
    {"d3d_transform_add_scaling", AddTransform<BuildScaling>, 3, 1},
    {"d3d_transform_add_rotation_x", AddTransform<BuildRotationX>, 1, 1},
    {"d3d_transform_add_rotation_y", AddTransform<BuildRotationY>, 1, 1},
    {"d3d_transform_add_rotation_z", AddTransform<BuildRotationZ>, 1, 1},
    {"d3d_transform_add_rotation_axis", AddTransform<BuildRotationAxis>, 4, 1},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0, 1},
    {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0, 1},
    {"d3d_transform_stack_push", StackOperation<TransformStack_Push>, 0, 1},
    {"d3d_transform_stack_pop", StackOperation<TransformStack_Pop>, 0, 1},
    {"d3d_transform_stack_top", StackOperation<TransformStack_Top>, 0, 1},
    {"d3d_transform_stack_discard", StackOperation<TransformStack_Discard>, 0, 1},
    {"d3d_transform_vertex", F_D3DTransformVertex, 3, 1},
    {"d3d_model_create", F_D3DModelCreate, 0, 1},
    {"d3d_model_destroy", F_D3DModelDestroy, 1, 1},
    {"d3d_model_clear", F_D3DModelClear, 1, 1},
    {"d3d_model_load", F_D3DModelLoad, 2, 1},
    {"d3d_model_save", F_D3DModelSave, 2, 1},
    {"d3d_model_load_buffer", F_D3DModelLoadBuffer, 2, 1},
    {"d3d_model_save_buffer", F_D3DModelSaveBuffer, 2, 1},
    {"d3d_model_draw", F_D3DModelDraw, 5, 1},
    {"d3d_model_primitive_begin", AddModelRecord<0, 1>, 2, 1},
    {"d3d_model_primitive_end", AddModelRecord<1, 0>, 1, 1},
    {"d3d_model_vertex", AddModelRecord<2, 3>, 4, 1},
    {"d3d_model_vertex_color", AddModelRecord<3, 5>, 6, 1},
    {"d3d_model_vertex_colour", AddModelRecord<3, 5>, 6, 1},
    {"d3d_model_vertex_texture", AddModelRecord<4, 5>, 6, 1},
    {"d3d_model_vertex_texture_color", AddModelRecord<5, 7>, 8, 1},
    {"d3d_model_vertex_texture_colour", AddModelRecord<5, 7>, 8, 1},
    {"d3d_model_vertex_normal", AddModelRecord<6, 6>, 7, 1},
    {"d3d_model_vertex_normal_color", AddModelRecord<7, 8>, 9, 1},
    {"d3d_model_vertex_normal_colour", AddModelRecord<7, 8>, 9, 1},
    {"d3d_model_vertex_normal_texture", AddModelRecord<8, 8>, 9, 1},
    {"d3d_model_vertex_normal_texture_color", AddModelRecord<9, 10>, 11, 1},
    {"d3d_model_vertex_normal_texture_colour", AddModelRecord<9, 10>, 11, 1},
    {"d3d_model_block", AddModelRecord<10, 8>, 9, 1},
    {"d3d_model_cylinder", AddModelRecord<11, 10>, 11, 1},
    {"d3d_model_cone", AddModelRecord<12, 10>, 11, 1},
    {"d3d_model_ellipsoid", AddModelRecord<13, 9>, 10, 1},
    {"d3d_model_wall", AddModelRecord<14, 8>, 9, 1},
    {"d3d_model_floor", AddModelRecord<15, 8>, 9, 1},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5, 1},
    {"d3d_light_define_point", F_LightDefinePoint, 6, 1},
    {"d3d_light_enable", F_LightEnable, 2, 1},
    {"d3d_set_lighting", F_SetLighting, 1, 1},
    {"Quoll_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1, 0},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1, 0},
};

// Registered for every package. The projection rows show how BuildProjection is specialised: only
// the fov variant converts from degrees.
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

// Registered for version-2 packages only, the same ones for which Function_D3D_Init resets the
// stack.
const BuiltinRow MatrixStackBuiltins[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0, 1}, {"matrix_stack_pop", F_MatrixStackPop, 0, 1},
    {"matrix_stack_set", F_MatrixStackSet, 1, 1},   {"matrix_stack_clear", F_MatrixStackClear, 0, 1},
    {"matrix_stack_top", F_MatrixStackTop, 0, 1},   {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 1},
};

// The first five rows reuse the functions behind the legacy d3d_ light names. A package gets one
// set of names or the other, so both tables must be kept in step when such a function changes its
// arguments.
const BuiltinRow LightBuiltins[] = {
    {"draw_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5, 1},
    {"draw_light_define_point", F_LightDefinePoint, 6, 1},
    {"draw_light_enable", F_LightEnable, 2, 1},
    {"draw_set_lighting", F_SetLighting, 1, 1},
    {"draw_light_get_ambient", F_LightGetAmbient, 0, 1},
    {"draw_light_get", F_LightGet, 1, 1},
    {"draw_get_lighting", F_GetLighting, 0, 1},
};

} // namespace

void Function_D3D_Init() {
    // A new registration starts without a built frustum: every plane zero lets every sphere pass.
    std::memset(g_Frustum, 0, sizeof g_Frustum);
    // Older packages get the legacy rows and the matrix rows and leave at the return below.
    // Version-2 packages skip the legacy rows and get the stack, GPU-state and light rows instead.
    if (!PackageIsVersion2) BuiltinRows_Add(LegacyBuiltins);
    BuiltinRows_Add(MatrixBuiltins);
    if (!PackageIsVersion2) return;
    BuiltinRows_Add(MatrixStackBuiltins);
    Function_GPU_Init();
    BuiltinRows_Add(LightBuiltins);
    Draw_SetColour(0xFFFFFF);
    // Gives level 0 its identity matrix; without this the first matrix_stack_top or push would
    // work on a matrix of zeros. It also drops levels left from an earlier registration.
    MatrixStackReset();
}
