// The shader built-ins: making a package shader current, finding and setting its uniforms, and binding
// textures at the stages its samplers read.
#include "Function/Function_Shader.h"

#include "Value/RuntimeError.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Shader_Main.h"
#include "Graphics_API/TexturesM.h"
#include "Base/ErrorReport.h"
#include "host/gpu/Gpu.h"

#include <vector>

namespace {

// Before a uniform is written: what is batched is drawn under the old values, and a shader asked for
// becomes current, so the values land in the shader that draws next.
void PrepareUniformWrite() {
    // The flush must come before Shader_Apply: once the shader has switched, the queued geometry
    // would be drawn with the incoming shader instead of the one it was batched under.
    GraphicsFlush();
    if (g_ShaderDirty) Shader_Apply();
}

// The shader an argument names; reported (not fatally) and null when there is none.
CShader* ShaderArgument(ScriptValue* args, int32_t argc) {
    CShader* shader = Shader_Get(GivenInt32(args, argc, 0));
    if (!shader) ReportScriptError("Illegal shader handle", false);
    return shader;
}

// The first row of an array argument, or null after the report the uniform built-ins give.
const ArrayRow* ArrayArgument(ScriptValue* args, int32_t argc, int32_t index) {
    // A missing argument, a value of another kind and an array without a filled first row all end
    // in the same report, so callers only have to test for null.
    ScriptValue* value = index < argc ? &args[index] : nullptr;
    const ArrayRecord* array = value && ValueKind(value) == VALUE_ARRAY ? value->arr : nullptr;
    if (!array || array->rowCount < 1 || !array->rows || !array->rows[0].values) {
        ReportScriptError("Illegal argument type", false);
        return nullptr;
    }
    // The pointer goes into the script's own array and is not a copy, so it must not be kept
    // beyond the call.
    return &array->rows[0];
}

// Converts the first count cells, each through ValueToReal and then to T, so an int32_t uniform
// loses the fraction: 2.7 becomes 2. The row's length is not checked here. Callers must pass a
// count from 0 up to row.length.
template <class T> std::vector<T> RowValues(const ArrayRow& row, int32_t count) {
    std::vector<T> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[size_t(i)] = static_cast<T>(ValueToReal(&row.values[i]));
    return values;
}

// The up to four values of shader_set_uniform_i and _f and how many were given.
void RegisterValues(ScriptValue* args, int32_t argc, double (&values)[4], int32_t& count) {
    // Argument 0 is the uniform handle, so value i comes from argument i + 1. All four slots are
    // filled because the setters take four fixed values.
    for (int32_t i = 0; i < 4; ++i)
        values[i] = GivenReal(args, argc, i + 1);
    // The handle is not counted: a handle and two values make argc 3 and count 2, while a handle
    // alone gives 0.
    count = argc > 1 ? argc - 1 : 0;
}

VEL_BUILTIN(F_ShaderSet) {
    (void)result;
    ShaderSet(GivenInt32(args, argc, 0));
}

// A bad index goes to RuntimeError with its number, not to the milder report of ShaderArgument,
// and result is left as it was.
VEL_BUILTIN(F_ShaderGetName) {
    const int32_t index = GivenInt32(args, argc, 0);
    const CShader* shader = Shader_Get(index);
    if (!shader) {
        RuntimeError("Illegal shader index %d", index);
        return;
    }
    ValueRelease(result);
    ValueSetString(result, shader->name.c_str());
}

VEL_BUILTIN(F_ShaderReset) {
    (void)result, (void)args, (void)argc;
    ShaderReset();
}

VEL_BUILTIN(F_ShaderCurrent) {
    (void)args, (void)argc;
    // The answer is -1 while g_PendingShader is null.
    ValueSetReal(result, g_PendingShader ? g_PendingShader->index : -1);
}

VEL_BUILTIN(F_ShaderGetUniform) {
    // Storing -1 first makes it the answer when ShaderArgument finds no shader and has already
    // reported it.
    ValueSetReal(result, -1);
    if (CShader* shader = ShaderArgument(args, argc))
        ValueSetReal(result, Shader_GetUniformHandle(*shader, GivenString(args, argc, 1)));
}

VEL_BUILTIN(F_ShaderGetSamplerIndex) {
    ValueSetReal(result, -1);
    if (CShader* shader = ShaderArgument(args, argc))
        ValueSetReal(result, Shader_GetSamplerIndex(*shader, GivenString(args, argc, 1)));
}

// shader_set_uniform_i and _f: up to four values after the handle.
template <bool (*Setter)(int32_t, int32_t, double, double, double, double)>
void SetUniformValues(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    (void)result;
    PrepareUniformWrite();
    double values[4];
    int32_t count;
    RegisterValues(args, argc, values, count);
    // The setter's bool is dropped, so a write it refuses raises no script error from here.
    Setter(GivenInt32(args, argc, 0), count, values[0], values[1], values[2], values[3]);
}

// T is the element type the setter expects, int32_t or float. Both argument checks come before
// PrepareUniformWrite, so a rejected call does not break up the batch. The count passed on is the
// number of cells, not of vectors.
template <class T, bool (*Setter)(int32_t, int32_t, const T*)>
void SetUniformArray(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    (void)result;
    const ArrayRow* row = ArrayArgument(args, argc, 1);
    if (!row) return;
    if (row->length <= 0) {
        ReportScriptError("Illegal array count", false);
        return;
    }
    PrepareUniformWrite();
    const std::vector<T> values = RowValues<T>(*row, row->length);
    Setter(GivenInt32(args, argc, 0), row->length, values.data());
}

// The script gives only the handle; the value written is the world matrix in force at the time of
// the call.
VEL_BUILTIN(F_ShaderSetUniformMatrix) {
    (void)result;
    PrepareUniformWrite();
    float world[16];
    Graphics_GetMatrix(MATRIX_WORLD, world);
    Shader_SetUniformMatrixArray(GivenInt32(args, argc, 0), 1, world);
}

VEL_BUILTIN(F_ShaderSetUniformMatrixArray) {
    (void)result;
    const ArrayRow* row = ArrayArgument(args, argc, 1);
    if (!row) return;
    // Rounds down to whole matrices of 16 cells: 35 cells give 32, so two matrices are sent and
    // three cells ignored, while 15 cells give 0 and end in the report.
    const int32_t count = row->length / 16 * 16;
    if (count <= 0) {
        ReportScriptError("Illegal array count", false);
        return;
    }
    PrepareUniformWrite();
    const std::vector<float> values = RowValues<float>(*row, count);
    Shader_SetUniformMatrixArray(GivenInt32(args, argc, 0), count / 16, values.data());
}

VEL_BUILTIN(F_ShaderIsCompiled) {
    ValueSetReal(result, 0);
    if (CShader* shader = ShaderArgument(args, argc)) {
        // Shader_Prepare has to run before errorText is read, so that the answer reflects its
        // outcome.
        Shader_Prepare(*shader);
        ValueSetReal(result, shader->errorText ? 0 : 1);
    }
}

VEL_BUILTIN(F_ShadersAreSupported) {
    (void)args, (void)argc;
    ValueSetReal(result, 0);
    host::gpu::Caps caps;
    // Without a device, or when the capability query fails, the 0 stored above stands.
    if (!GraphicsDevice || host::gpu::Failed(GraphicsDevice->GetDeviceCaps(caps))) return;
    // Only the low 16 bits are compared: 0x0300 passes and 0x0104 does not. Both shader kinds must
    // pass for the answer 1.
    const bool vertex = (caps.vertexShaderVersion & 0xFFFF) >= 0x200;
    const bool pixel = (caps.pixelShaderVersion & 0xFFFF) >= 0x200;
    ValueSetReal(result, vertex && pixel ? 1 : 0);
}

VEL_BUILTIN(F_TextureSetStage) {
    (void)result;
    // Queued draws must go out before the stage changes, or they would sample the new texture.
    GraphicsFlush();
    bool named = false;
    CNativeTexture* texture = TextureHandle_Texture(GivenTexture(args, argc, 1), named);
    // A handle that names a texture which cannot be found leaves the stage alone. A null texture
    // that was not named goes on and is set at the stage.
    if (named && !texture) return;
    NativeTexture_SetStage(static_cast<uint32_t>(GivenInt32(args, argc, 0)), texture);
}

template <bool Width>
void TexelSize(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The answer stays 1 when there is no texture or its size is not positive, which also keeps
    // the division away from zero. A width of 256 gives 0.00390625.
    ValueSetReal(result, 1);
    bool named = false;
    const CNativeTexture* texture = TextureHandle_Texture(GivenTexture(args, argc, 0), named);
    const int32_t size = texture ? (Width ? texture->width : texture->height) : 0;
    if (size > 0) ValueSetReal(result, 1.0 / size);
}

// Each row holds the script name, the function, the argument count and a flag. The count is -1 for
// shader_set_uniform_i and _f, which accept a varying number of values.
const BuiltinRow ShaderBuiltins[] = {
    {"shader_set", F_ShaderSet, 1, 0},
    {"shader_get_name", F_ShaderGetName, 1, 0},
    {"shader_reset", F_ShaderReset, 1, 0},
    {"shader_current", F_ShaderCurrent, 0, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2, 0},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, 0},
    {"shader_set_uniform_i", SetUniformValues<Shader_SetUniformI>, -1, 0},
    {"shader_set_uniform_i_array", SetUniformArray<int32_t, Shader_SetUniformIArray>, 2, 0},
    {"shader_set_uniform_f", SetUniformValues<Shader_SetUniformF>, -1, 0},
    {"shader_set_uniform_f_array", SetUniformArray<float, Shader_SetUniformFloatArray>, 2, 0},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, 0},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, 0},
    {"shader_is_compiled", F_ShaderIsCompiled, 1, 0},
    {"shaders_are_supported", F_ShadersAreSupported, 0, 0},
    {"texture_set_stage", F_TextureSetStage, 2, 0},
    {"texture_get_texel_width", TexelSize<true>, 1, 0},
    {"texture_get_texel_height", TexelSize<false>, 1, 0},
};

} // namespace

void Function_Shader_Init() {
    BuiltinRows_Add(ShaderBuiltins);
}
