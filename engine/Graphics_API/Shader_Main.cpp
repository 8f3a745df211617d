/*
 * Keeps the table of shaders read from the package, compiles each one when it is first needed and
 * makes one of them current on the device. A request first becomes the pending shader;
 * Shader_Apply then flushes the batch, makes it current, binds it and uploads the matrices, lights
 * and ambient colour. Uniform handles are positions in a shader's own uniform table, and the
 * setters write to the current shader, so a shader must be applied before its uniforms are set.
 */
#include "Graphics_API/Shader_Main.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_Light.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "host/gpu/Gpu.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace gpu = host::gpu;

// The shader last asked for. It differs from the current one between Shader_SetPending and
// Shader_Apply.
CShader* g_PendingShader = nullptr;
// The shader whose table CurrentUniform searches. Neither pointer owns its shader; g_Shaders does.
CShader* g_CurrentShader = nullptr;
// 1 when the pending shader differs from the current one and Shader_Apply has work to do.
uint8_t g_ShaderDirty = 0;
int32_t g_BaseTextureStage = 0;

namespace {

// Owns the shaders; a shader's index is its position here. Holding them by pointer keeps their
// addresses valid while the table grows, until Shader_Reset.
std::vector<std::unique_ptr<CShader>> g_Shaders;

// The prefixed name is built in a block of this size: longer names are never found.
constexpr size_t kLongestUniformName = 1022;

// ---- compiling ----

void ReportCompileFailure(CShader& shader, const gpu::ProgramError& error) {
    // Recorded before the early return, because Shader_Bind passes it on with either kind of error
    // text.
    shader.errorInFragment = error.inFragment;
    if (error.log.empty()) {
        // Setting errorText is what marks the shader as failed: Shader_Bind reports it instead of
        // binding a program.
        shader.errorText = "D3DXCompile failed - result\n";
        return;
    }
    shader.errorText = error.log;
    if (error.inFragment)
        DebugConsole->Output("Error in fragment shader \"%s\"\n\n %s\n", shader.name.c_str(),
                             error.log.c_str());
    else
        DebugConsole->Output("Error in vertex shader \"%s\":\n\n %s\n", shader.name.c_str(),
                             error.log.c_str());
}

// Returns a position in the uniform table, not a register number, or -1. The whole table is
// searched for the name with a leading underscore before the plain name is tried, so "_size" wins
// over "size" whatever their order.
int32_t FindUniform(const CShader& shader, const char* name) {
    if (!shader.native || !name || strlen(name) > kLongestUniformName) return -1;
    const std::vector<ShaderUniform>& uniforms = shader.native->uniforms;
    const std::string prefixed = std::string("_") + name;
    for (const std::string& wanted : {prefixed, std::string(name)})
        for (size_t i = 0; i < uniforms.size(); ++i)
            if (uniforms[i].name == wanted) return static_cast<int32_t>(i);
    return -1;
}

// ---- register writes ----

// The current shader's uniform of that handle; null when the handle or the shader does not serve.
const ShaderUniform* CurrentUniform(int32_t handle) {
    // A handle carries no trace of the shader it came from. One taken from another shader is
    // checked against this table's size alone and would pick whatever uniform stands at that
    // position.
    if (handle < 0 || !g_CurrentShader || !g_CurrentShader->native || !GraphicsDevice) return nullptr;
    const std::vector<ShaderUniform>& uniforms = g_CurrentShader->native->uniforms;
    return static_cast<size_t>(handle) < uniforms.size() ? &uniforms[static_cast<size_t>(handle)] : nullptr;
}

// Each register takes four values, so `values` must hold 4 * registers of them. A count of 0 makes
// no device call.
void WriteRegisters(const ShaderUniform& uniform, const float* values, uint32_t registers) {
    if (registers > 0)
        GraphicsDevice->SetProgramConstantF(uniform.inVertexShader, uniform.registerIndex, values, registers);
}

void WriteRegisters(const ShaderUniform& uniform, const int32_t* values, uint32_t registers) {
    if (registers > 0)
        GraphicsDevice->SetProgramConstantI(uniform.inVertexShader, uniform.registerIndex, values, registers);
}

// The first `count` of the four values, the others 0.
template <class T> void GivenValues(int32_t count, double a, double b, double c, double d, T (&values)[4]) {
    // For whole numbers the cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    const double given[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        values[i] = i < count ? static_cast<T>(given[i]) : T{};
}

// Writes at most one register, however many the uniform has. True means that the uniform was
// found, even if it has no registers to write.
template <class T>
bool SetOneRegister(int32_t handle, int32_t count, double a, double b, double c, double d) {
    const ShaderUniform* uniform = CurrentUniform(handle);
    if (!uniform) return false;
    T values[4];
    GivenValues(count, a, b, c, d, values);
    WriteRegisters(*uniform, values, std::min(uniform->registerCount, 1u));
    return true;
}

// Swaps element [r][c] and [c][r] of each square block of `size` registers.
template <class T> void TransposeBlocks(std::vector<T>& registers, uint32_t blocks, uint32_t size) {
    for (uint32_t block = 0; block < blocks; ++block) {
        // A register is four values wide even for smaller matrices: with size 3, block 1 starts at
        // value 12, and the fourth value of each register is left alone.
        T* base = registers.data() + size_t(block) * size * 4;
        for (uint32_t r = 0; r < size; ++r)
            for (uint32_t c = r + 1; c < size; ++c)
                std::swap(base[r * 4 + c], base[c * 4 + r]);
    }
}

// `count` is the number of single values, not of registers or elements. Values beyond the
// uniform's registers are ignored.
template <class T> bool SetArray(int32_t handle, int32_t count, const T* values) {
    const ShaderUniform* uniform = CurrentUniform(handle);
    if (!uniform || count <= 0 || !values) return false;
    const uint32_t total = static_cast<uint32_t>(count);
    // Whole four-value vectors already have the register layout, so they are written straight from
    // the caller's array.
    if (uniform->columns == 4 && uniform->rows == 1 && total % 4 == 0) {
        WriteRegisters(*uniform, values, std::min(total / 4, uniform->registerCount));
        return true;
    }
    const uint32_t elementSize = std::max(uniform->elementSize, 1u);
    const uint32_t columns = std::max(uniform->columns, 1u);
    const uint32_t rows = std::max(uniform->rows, 1u);
    // Rounded up, so a last element given in part still gets its registers. Seven values for a
    // three-column, one-row uniform make 3 items and 3 registers.
    const uint32_t items = (total + elementSize - 1) / elementSize;
    const uint32_t packed = rows * items;
    std::vector<T> block(size_t(packed) * 4, T{});
    // In that example the rows become (v0, v1, v2, 0), (v3, v4, v5, 0) and (v6, 0, 0, 0); what is
    // not given stays 0 from the block's construction.
    const uint32_t filledRows = std::min((total + columns - 1) / columns, packed);
    for (uint32_t row = 0; row < filledRows; ++row)
        for (uint32_t column = 0; column < columns && column < 4; ++column) {
            const uint32_t at = row * columns + column;
            if (at < total) block[size_t(row) * 4 + column] = values[at];
        }
    // Square matrices of 2 to 4 rows are turned for shaders of kind 1, in the local block, so the
    // caller's values stay as they are. g_CurrentShader is not null here, since CurrentUniform
    // found a uniform in it.
    if (rows >= 2 && rows == columns && rows <= 4 && g_CurrentShader->kind == 1)
        TransposeBlocks(block, packed / rows, rows);
    // Capped at the uniform's own registers so that a long array cannot spill into the uniforms
    // after it.
    WriteRegisters(*uniform, block.data(), std::min(packed, uniform->registerCount));
    return true;
}

// ---- making a shader current ----

void UploadBuiltinUniforms(const CShader& shader) {
    // The setters below look their handles up in the current shader, so `shader` has to be that
    // one. A uniform the shader lacks has handle -1 and its call does nothing.
    Shader_UploadMatrices();
    float colours[LIGHT_COUNT][4];
    // The enabled flag is 1 or 0, so a light that is off reaches the shader as black with alpha 0
    // and needs no flag of its own there.
    for (int light = 0; light < LIGHT_COUNT; ++light)
        for (int i = 0; i < 4; ++i)
            colours[light][i] = g_LightColour[light][i] * g_LightEnabled[light];
    float ambient[4];
    // Byte i of the colour becomes component i, red first: 0x000080FF gives 1.0, about 0.502, 0
    // and 0.
    for (int i = 0; i < 4; ++i)
        ambient[i] = static_cast<float>((g_AmbientColour >> (8 * i)) & 0xFF) / 255.0f;
    Shader_SetUniformFloatArray(shader.ambientColourHandle, 4, ambient);
    // 32 is LIGHT_COUNT times the four values of a light; it must change along with the arrays.
    Shader_SetUniformFloatArray(shader.lightsDirectionHandle, 32, &g_LightDirection[0][0]);
    Shader_SetUniformFloatArray(shader.lightsColourHandle, 32, &colours[0][0]);
    Shader_SetUniformFloatArray(shader.lightsPosRangeHandle, 32, &g_LightPosRange[0][0]);
    Shader_SetUniformB(shader.lightingEnabledHandle, 1, g_LightingOn, 0, 0, 0);
}

// ---- reading the chunk ----

bool ReadText(const PackageChunk& chunk, uint32_t offset, std::string& out) {
    const char* text = nullptr;
    if (!chunk.Text(offset, text)) return false;
    // A read that succeeds with a null text counts as an empty one.
    out = text ? text : "";
    return true;
}

// Word `index` of the record at `record`; false past the end of the file.
bool RecordWord(const PackageChunk& chunk, uint32_t record, uint32_t index, uint32_t& out) {
    // Added in 64 bits so that a damaged offset cannot wrap round: record 0xFFFFFFF8 with index 2
    // gives 0x100000000 and is refused, where 32 bits would give 0.
    const uint64_t at = uint64_t{record} + uint64_t{index} * 4;
    return at <= UINT32_MAX && chunk.FileWord(static_cast<uint32_t>(at), out);
}

// Set in the type word when a version block follows the attributes; the remaining bits are the
// shader's kind.
constexpr uint32_t kVersionBlockBit = 0x80000000u;
// The package's attribute lists are short; a count beyond this is damage.
constexpr uint32_t kMostAttributes = 64;

// Reads a record of words: name, type, eight text offsets from word 2, the attribute count at word
// 10, then the attributes and perhaps a version block. The shader is added after the last read
// that can fail, so a damaged record leaves nothing half filled in the table.
bool ReadRecord(const PackageChunk& chunk, uint32_t offset) {
    uint32_t nameOffset = 0, type = 0, attributeCount = 0;
    std::string name;
    if (!RecordWord(chunk, offset, 0, nameOffset) || !RecordWord(chunk, offset, 1, type) ||
        !ReadText(chunk, nameOffset, name) || !RecordWord(chunk, offset, 10, attributeCount) ||
        attributeCount > kMostAttributes)
        return false;
    std::string texts[SHADER_TEXT_COUNT];
    for (uint32_t i = 0; i < SHADER_TEXT_COUNT; ++i) {
        uint32_t textOffset = 0;
        if (!RecordWord(chunk, offset, 2 + i, textOffset)) return false;
        // The two further texts are kept as they are named but never read as texts.
        if (i < 6 && !ReadText(chunk, textOffset, texts[i])) return false;
    }
    std::vector<std::string> attributes(attributeCount);
    for (uint32_t i = 0; i < attributeCount; ++i) {
        uint32_t attributeOffset = 0;
        if (!RecordWord(chunk, offset, 11 + i, attributeOffset) ||
            !ReadText(chunk, attributeOffset, attributes[i]))
            return false;
    }
    uint32_t blobs[6] = {}, sizes[4] = {};
    if (type & kVersionBlockBit) {
        // The block's place depends on the attributes: with 2 of them the version is word 13, the
        // four offset and size pairs are words 14 to 21, and the two further offsets are words 22
        // and 24.
        const uint32_t versionWord = 11 + attributeCount;
        uint32_t version = 0;
        if (!RecordWord(chunk, offset, versionWord, version)) return false;
        // Each version adds to the one before: 1 brings the pairs and 2 the further offsets. With
        // version 0 the arrays stay zero.
        for (uint32_t pair = 0; version >= 1 && pair < 4; ++pair)
            if (!RecordWord(chunk, offset, versionWord + 1 + 2 * pair, blobs[pair]) ||
                !RecordWord(chunk, offset, versionWord + 2 + 2 * pair, sizes[pair]))
                return false;
        for (uint32_t pair = 0; version >= 2 && pair < 2; ++pair)
            if (!RecordWord(chunk, offset, versionWord + 9 + 2 * pair, blobs[4 + pair])) return false;
    }
    // The version bit is cleared first, because code such as SetArray compares kind with plain
    // numbers.
    CShader* shader = Shader_Get(CShader_Add(name.c_str(), static_cast<int32_t>(type & ~kVersionBlockBit)));
    for (int i = 0; i < SHADER_TEXT_COUNT; ++i)
        shader->texts[i] = std::move(texts[i]);
    std::copy(std::begin(blobs), std::end(blobs), shader->blobs);
    std::copy(std::begin(sizes), std::end(sizes), shader->blobSizes);
    shader->attributes = std::move(attributes);
    return true;
}

} // namespace

// ---- CShader ----

CShader::~CShader() {
    // native is null for a shader that was never compiled or that failed.
    if (native) NativeShader_Free(*native);
    delete native;
}

// Releases the program and empties the table but leaves the struct itself to its owner. Clearing
// the pointer keeps a second call from releasing the program twice.
void NativeShader_Free(NativeShader& native) {
    if (native.program) native.program->Release();
    native.program = nullptr;
    native.uniforms.clear();
}

bool Shader_Compile(CShader& shader) {
    const std::string* vertex = &shader.texts[SHADER_VERTEX];
    const std::string* fragment = &shader.texts[SHADER_FRAGMENT];
    // The two texts are chosen as a pair: if either is missing, both come from the ES texts, so
    // the two sources are never mixed.
    if (vertex->empty() || fragment->empty()) {
        vertex = &shader.texts[SHADER_ES_VERTEX];
        fragment = &shader.texts[SHADER_ES_FRAGMENT];
    }
    // This returns without an error text; Shader_Prepare then supplies a general one.
    if (vertex->empty() || fragment->empty() || !GraphicsDevice) return false;
    gpu::Program* program = nullptr;
    gpu::ProgramError error;
    if (gpu::Failed(GraphicsDevice->CreateProgram(vertex->c_str(), fragment->c_str(), shader.attributes,
                                                  &program, error))) {
        ReportCompileFailure(shader, error);
        return false;
    }
    // Created only after the program compiled, so a non-null native means a usable shader. An
    // earlier native would be overwritten here, so compiling goes through Shader_Prepare, which
    // does it once.
    shader.native = new NativeShader;
    shader.native->program = program;
    Shader_BuildUniformTable(shader);
    return true;
}

void Shader_Prepare(CShader& shader) {
    if (shader.compileTried) return;
    // Set before compiling, not after: building the uniform table asks for handles, which calls
    // Shader_Prepare again, and without the mark that would compile over and over. It also means
    // that a failed shader is not tried again.
    shader.compileTried = true;
    // After this the shader has either native or errorText, which Shader_Bind relies on.
    if (!Shader_Compile(shader) && !shader.errorText) {
        DebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                             shader.name.c_str());
        shader.errorText = "Invalid shader";
    }
}

void Shader_BuildUniformTable(CShader& shader) {
    shader.native->uniforms.clear();
    // The order of the program's uniforms becomes the order of the handles.
    for (const gpu::UniformDesc& desc : shader.native->program->Uniforms()) {
        ShaderUniform uniform;
        uniform.name = desc.name;
        uniform.inVertexShader = desc.inVertexStage;
        uniform.registerIndex = desc.registerIndex;
        uniform.registerCount = desc.registerCount;
        uniform.parameterClass = desc.parameterClass;
        uniform.parameterType = desc.parameterType;
        uniform.bytes = desc.bytes;
        uniform.columns = desc.columns;
        uniform.rows = desc.rows;
        // Values in one array element: 16 for a 4 by 4 matrix, 3 for a three-value vector.
        // SetArray divides by this to count elements.
        uniform.elementSize = desc.columns * desc.rows;
        uniform.elements = desc.elements;
        shader.native->uniforms.push_back(std::move(uniform));
    }
    // The lookups search the table just filled, so they must follow the loop. A name that is
    // absent leaves -1.
    shader.baseTextureStage = Shader_GetSamplerIndex(shader, "kj_BaseTexture");
    shader.matricesHandle = Shader_GetUniformHandle(shader, "kj_Matrices");
    shader.lightsDirectionHandle = Shader_GetUniformHandle(shader, "kj_Lights_Direction");
    shader.lightsPosRangeHandle = Shader_GetUniformHandle(shader, "kj_Lights_PosRange");
    shader.lightsColourHandle = Shader_GetUniformHandle(shader, "kj_Lights_Colour");
    shader.ambientColourHandle = Shader_GetUniformHandle(shader, "kj_AmbientColour");
    shader.lightingEnabledHandle = Shader_GetUniformHandle(shader, "kj_LightingEnabled");
}

// Asking for a handle compiles the shader if that has not been tried yet; after a failure the
// answer is -1.
int32_t Shader_GetUniformHandle(CShader& shader, const char* name) {
    Shader_Prepare(shader);
    return FindUniform(shader, name);
}

// Unlike a uniform handle, this is the register of the sampler, which serves as its texture stage.
int32_t Shader_GetSamplerIndex(CShader& shader, const char* name) {
    Shader_Prepare(shader);
    const int32_t handle = FindUniform(shader, name);
    return handle < 0
               ? -1
               : static_cast<int32_t>(shader.native->uniforms[static_cast<size_t>(handle)].registerIndex);
}

void Shader_Bind(CShader* shader) {
    if (!GraphicsDevice) return;
    if (!shader) {
        GraphicsDevice->SetProgram(nullptr);
        return;
    }
    // The first binding may be what compiles the shader, so errorText is tested after this call.
    Shader_Prepare(*shader);
    if (!shader->errorText) {
        GraphicsDevice->SetProgram(shader->native->program);
        return;
    }
    // The report names the shader; whatever ran before is named again afterwards.
    const ScriptErrorContext running = CurrentScriptErrorContext;
    CurrentScriptErrorContext.eventType = -1;
    CurrentScriptErrorContext.shaderName = shader->name;
    CurrentScriptErrorContext.fragmentShader = shader->errorInFragment;
    CurrentScriptErrorContext.objectIndex = -1;
    ReportScriptError(shader->errorText->c_str(), true);
    CurrentScriptErrorContext = running;
}

// Unlike the int and float setters, which put four values in one register, this spreads them over
// up to four. Registers past `count` are set to 0, so a four-register uniform given one value
// receives that value and three zeros.
bool Shader_SetUniformB(int32_t handle, int32_t count, double a, double b, double c, double d) {
    const ShaderUniform* uniform = CurrentUniform(handle);
    if (!uniform) return false;
    int32_t values[4];
    GivenValues(count, a, b, c, d, values);
    // A boolean register holds one value.
    const uint32_t registers = std::min(uniform->registerCount, 4u);
    if (registers > 0)
        GraphicsDevice->SetProgramConstantB(uniform->inVertexShader, uniform->registerIndex, values,
                                            registers);
    return true;
}

bool Shader_SetUniformI(int32_t handle, int32_t count, double a, double b, double c, double d) {
    return SetOneRegister<int32_t>(handle, count, a, b, c, d);
}

bool Shader_SetUniformF(int32_t handle, int32_t count, double a, double b, double c, double d) {
    return SetOneRegister<float>(handle, count, a, b, c, d);
}

bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values) {
    return SetArray(handle, count, values);
}

bool Shader_SetUniformFloatArray(int32_t handle, int32_t count, const float* values) {
    return SetArray(handle, count, values);
}

// Takes 16 values per matrix and never reads past matrixCount * 16 of them.
bool Shader_SetUniformMatrixArray(int32_t handle, int32_t matrixCount, const float* values) {
    const ShaderUniform* uniform = CurrentUniform(handle);
    if (!uniform || matrixCount <= 0 || !values) return false;
    // Rounded up, so that a uniform with fewer than four registers for its last matrix still
    // receives part of it. 20 registers admit 5 matrices and 8 admit 2.
    const uint32_t matrices = std::min(static_cast<uint32_t>(matrixCount), (uniform->registerCount + 3) / 4);
    // A copy, because the transposing below works in place.
    std::vector<float> block(values, values + size_t(matrices) * 16);
    if (uniform->rows == 4 && uniform->columns == 4 && g_CurrentShader->kind == 1)
        TransposeBlocks(block, matrices, 4);
    WriteRegisters(*uniform, block.data(), std::min(matrices * 4, uniform->registerCount));
    return true;
}

// ---- the shader table ----

bool SHDR_Load(const PackageChunk& chunk) {
    // The old shaders go first, so indices start again from 0 and shader pointers kept elsewhere
    // are no longer valid.
    Shader_Reset();
    uint32_t count = 0;
    std::vector<uint32_t> offsets;
    if (!chunk.OffsetList(0, count, offsets)) return Package_ReportDamage(chunk, "record list out of bounds");
    // An offset of 0 is passed over and takes no index. Loading stops at the first damaged record.
    for (uint32_t offset : offsets)
        if (offset != 0 && !ReadRecord(chunk, offset))
            return Package_ReportDamage(chunk, "shader record damaged");
    return true;
}

void Shader_Reset() {
    // The program is unbound while it still exists; clearing the table at the end releases it.
    if (g_CurrentShader && GraphicsDevice) GraphicsDevice->SetProgram(nullptr);
    // Both pointers would be left pointing at deleted shaders once the table is cleared.
    g_PendingShader = g_CurrentShader = nullptr;
    g_ShaderDirty = 0;
    g_BaseTextureStage = 0;
    g_Shaders.clear();
}

int32_t Shader_Number() {
    return static_cast<int32_t>(g_Shaders.size());
}

// Null for an index out of range, -1 included.
CShader* Shader_Get(int32_t index) {
    return Shader_Exists(index) ? g_Shaders[static_cast<size_t>(index)].get() : nullptr;
}

bool Shader_Exists(int32_t index) {
    return index >= 0 && index < Shader_Number();
}

// The comparison is exact, and of several shaders with the same name the first added is found.
int32_t Shader_FindByName(const char* name) {
    if (!name) return -1;
    for (const auto& shader : g_Shaders)
        if (shader->name == name) return shader->index;
    return -1;
}

int32_t CShader_Add(const char* name, int32_t kind) {
    auto shader = std::make_unique<CShader>();
    // Taken before the shader is appended, so it equals the position the shader is about to get.
    shader->index = Shader_Number();
    shader->name = name ? name : "";
    shader->kind = kind;
    g_Shaders.push_back(std::move(shader));
    return g_Shaders.back()->index;
}

// Notes the request without touching the device. If A is current and B was pending, asking for A
// again clears the dirty flag and nothing needs applying.
void Shader_SetPending(CShader* shader) {
    if (shader == g_PendingShader) return;
    g_PendingShader = shader;
    g_ShaderDirty = shader != g_CurrentShader;
}

void ShaderSet(int32_t index) {
    if (index == -1) {
        Shader_SetPending(nullptr);
    } else if (!Shader_Exists(index)) {
        // The pending and current shaders stay as they were.
        ReportScriptError("Illegal shader handle", false);
        return;
    } else {
        Shader_SetPending(Shader_Get(index));
    }
    if (g_ShaderDirty) Shader_Apply();
}

// Flushes even when no shader was set, where ShaderSet leaves the batch alone if nothing changes.
void ShaderReset() {
    GraphicsFlush();
    Shader_SetPending(nullptr);
    if (g_ShaderDirty) Shader_Apply();
}

void Shader_Apply() {
    // Geometry batched so far must be drawn with the old shader, so this comes before the switch.
    GraphicsFlush();
    // Must be in place before the uploads below, because the uniform setters write to
    // g_CurrentShader.
    g_CurrentShader = g_PendingShader;
    g_ShaderDirty = 0;
    Shader_Bind(g_CurrentShader);
    if (!g_CurrentShader) {
        g_BaseTextureStage = 0;
        return;
    }
    // Read after binding: the first binding compiles the shader, and that is what fills in
    // baseTextureStage.
    g_BaseTextureStage = g_CurrentShader->baseTextureStage;
    // A shader that failed to compile has no uniforms to fill.
    if (g_CurrentShader->native) UploadBuiltinUniforms(*g_CurrentShader);
}

// Also does its work outside Shader_Apply, and does nothing while no compiled shader is current.
void Shader_UploadMatrices() {
    if (!g_CurrentShader || !g_CurrentShader->native) return;
    float matrices[5 * 16];
    Graphics_GetShaderMatrices(matrices);
    // Five matrices are offered, 80 values; a uniform with fewer registers takes the first ones
    // that fit.
    Shader_SetUniformMatrixArray(g_CurrentShader->matricesHandle, 5, matrices);
}
