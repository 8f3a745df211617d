#pragma once
// The game's shaders: each SHDR record becomes a CShader compiled into a device program when first
// asked about or drawn with, with the table of its uniforms; the pending and the current shader; the
// renderer's own kj_ uniforms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PackageChunk;
namespace host::gpu {
class Program;
}

// One uniform of a compiled shader; its handle is its position in the table.
struct ShaderUniform {
    std::string name;
    bool inVertexShader = true;
    uint32_t registerIndex = 0; // a sampler's texture stage
    uint32_t registerCount = 0;
    uint32_t parameterClass = 0, parameterType = 0;
    uint32_t bytes = 0, columns = 0, rows = 0, elementSize = 0, elements = 0;
};

// The device program of a compiled shader and its uniforms: vertex-stage ones first.
struct NativeShader {
    host::gpu::Program* program = nullptr;
    std::vector<ShaderUniform> uniforms;
};

constexpr int SHADER_TEXT_COUNT = 8;
// Texts of a record, from word 2 on.
enum ShaderTextSlot { SHADER_ES_VERTEX, SHADER_ES_FRAGMENT, SHADER_VERTEX, SHADER_FRAGMENT };

class CShader {
  public:
    CShader() = default;
    ~CShader();
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    int32_t index = -1;
    std::string name;
    int32_t kind = 1;
    std::string texts[SHADER_TEXT_COUNT]; // empty where the record has none
    uint32_t blobs[6] = {};               // package offsets of the extended blocks; kept, not used
    uint32_t blobSizes[4] = {};
    // The fields below are known once Shader_Prepare has run: compiling waits for the first use, since
    // every program the driver compiles holds memory of its own and most are not drawn with at start-up.
    bool compileTried = false;
    std::optional<std::string> errorText; // none when the shader compiled
    bool errorInFragment = false;
    std::vector<std::string> attributes;
    NativeShader* native = nullptr;
    int32_t baseTextureStage = -1;
    int32_t matricesHandle = -1;
    int32_t lightsDirectionHandle = -1;
    int32_t lightsPosRangeHandle = -1;
    int32_t lightsColourHandle = -1;
    int32_t ambientColourHandle = -1;
    int32_t lightingEnabledHandle = -1;
};

// Compiles the desktop GLSL pair (the GLSL ES pair when a desktop text is missing) into a program and
// builds its uniform table. False on any failure; errorText is left unset when there was nothing to
// compile or no device to compile on.
bool Shader_Compile(CShader& shader);
// Compiles the shader on its first call; a failure with nothing reported is named "Invalid shader".
void Shader_Prepare(CShader& shader);
void Shader_BuildUniformTable(CShader& shader);
void NativeShader_Free(NativeShader& native);
// -1 when absent or not compiled. "_" + name is looked for first.
int32_t Shader_GetUniformHandle(CShader& shader, const char* name);
int32_t Shader_GetSamplerIndex(CShader& shader, const char* name);
// Puts the shader's program on the device (null: fixed-function drawing); a shader that failed to
// compile raises its error as a fatal script error instead.
void Shader_Bind(CShader* shader);

// Setters acting on the current shader; false (and nothing written) for a bad handle.
bool Shader_SetUniformB(int32_t handle, int32_t count, double a, double b, double c, double d);
bool Shader_SetUniformI(int32_t handle, int32_t count, double a, double b, double c, double d);
bool Shader_SetUniformF(int32_t handle, int32_t count, double a, double b, double c, double d);
bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values);
bool Shader_SetUniformFloatArray(int32_t handle, int32_t count, const float* values);
// Writes at most the uniform's own registers.
bool Shader_SetUniformMatrixArray(int32_t handle, int32_t matrixCount, const float* values);

// ---- the shader table ----
extern CShader* g_PendingShader;
extern CShader* g_CurrentShader;
extern uint8_t g_ShaderDirty;
// The stage the vertex batch binds its texture at: 0 without a shader, -1 for a shader that has no
// kj_BaseTexture (no texture is bound then).
extern int32_t g_BaseTextureStage;

// Reads the chunk: a count and one record offset per shader (0: skipped); false when it is damaged.
bool SHDR_Load(const PackageChunk& chunk);
// Frees every shader and forgets the pending and current one.
void Shader_Reset();
int32_t Shader_Number();
CShader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
// First exact, case-sensitive match; -1 for none.
int32_t Shader_FindByName(const char* name);
int32_t CShader_Add(const char* name, int32_t kind);

void Shader_SetPending(CShader* shader);
void ShaderSet(int32_t index);
void ShaderReset();
void Shader_Apply();
// Sends the five matrices to the current shader's kj_Matrices (after a transform changed).
void Shader_UploadMatrices();
