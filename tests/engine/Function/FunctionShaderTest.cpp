// The SHDR table and the shader built-ins on the recording device: loading and compiling records,
// making shaders current, finding uniforms and what the setters write into the registers.
#include "BuiltinCall.h"
#include "tests/support/FontFixture.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Code/Code_Constant.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Shader.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Shader_Main.h"
#include "Graphics_API/TexturesM.h"
#include "tools/packer/ShaderRecords.h"

#include <array>
#include <cstring>

namespace {

// Builds a record from the shader sources in the assets folder, pairing the "passthrough" vertex
// stage with the given fragment stage. A failed read is recorded as a test failure but does not
// stop the caller.
packer::ShaderRecord GameShader(const char* name, const char* fragment) {
    packer::ShaderRecord record;
    std::string error;
    EXPECT_TRUE(packer::ReadShaderSources(VEL_TEST_DATA_DIR "/../../assets/shaders", "passthrough", fragment,
                                          record, error))
        << error;
    record.name = name;
    return record;
}

// Fills one vertex and fragment pair of the record, the fragment text going into the slot right
// after the vertex text. The other slots stay empty, which lets a record exist for one target
// alone.
packer::ShaderRecord TextShader(const char* name, const std::string& vertex, const std::string& fragment,
                                int slot = packer::kVertex) {
    packer::ShaderRecord record;
    record.name = name;
    record.texts[size_t(slot)] = vertex;
    record.texts[size_t(slot + 1)] = fragment;
    return record;
}

// The vector stands to the left of the matrix, so each result component is its dot product with
// one matrix column. That fits the runtime's habit of sending matrices transposed, as the
// transform test below checks.
const std::string kPlainVertex = "#version 330 core\nin vec3 in_Position;\nuniform mat4 kj_Matrices[5];\n"
                                 "void main() { gl_Position = vec4(in_Position, 1.0) * kj_Matrices[4]; }\n";

// Indices of the fixture's shaders.
enum : int32_t {
    // A shader's index is its position in the package, so this order has to match the list in
    // ShaderContents(). Inserting a record in one place but not in the other shifts the meaning of
    // the later names.
    BASECOLOR,
    COLORCHAR,
    EMPTY,
    BROKEN_FRAGMENT,
    BROKEN_VERTEX,
    ES_ONLY,
    UNIFORMS,
    OTHER_KIND,
    // Comes last, so its value is the number of names above it, 8. The load test compares it with
    // the size of the shader table.
    SHADER_COUNT
};

packer::PackageContents ShaderContents() {
    packer::PackageContents contents = FontPackageContents({TenPixelFont("fnt_ten")});
    // The texel size test finds this texture by its width of 256, so no other texture among the
    // ids it scans should be that wide.
    contents.textures.push_back({0, 0, packer::SolidPng(256, 64, 0xFFFFFFFF)});
    // Both "u" and "_u" are declared, so a lookup can show which of them it prefers, while "v" has
    // no underscored twin. The list, the matrices and the integer cover different register layouts
    // in the setter tests.
    const std::string uniforms = "#version 330 core\nuniform vec4 u;\nuniform vec4 _u;\nuniform vec4 v;\n"
                                 "uniform vec3 u_List[2];\nuniform mat2 u_Matrix;\nuniform mat4 u_World;\n"
                                 "uniform int u_Int;\nout vec4 o;\nvoid main() { o = u + _u + v; }\n";
    // Has the same source text as "sh_uniforms" and differs in its kind, so a difference in how
    // matrices are written can come from nothing but the kind.
    packer::ShaderRecord otherKind = TextShader("sh_kind2", kPlainVertex, uniforms);
    otherKind.kind = 2;
    contents.shaders = {
        GameShader("shader_basecolor", "basecolor"),
        GameShader("shader_colorchar", "colorchar"),
        TextShader("sh_empty", "", ""),
        TextShader("sh_broken", kPlainVertex, "#version 330 core\n#error no\nvoid main() {}\n"),
        TextShader("sh_broken_vertex", "#version 330 core\n#error no\nvoid main() {}\n", "void main() {}\n"),
        TextShader("sh_es", kPlainVertex, "#version 100\nvoid main() {}\n", packer::kEsVertex),
        TextShader("sh_uniforms", kPlainVertex, uniforms),
        otherKind,
    };
    return contents;
}

// Runs the shader built-ins against a device that logs its calls and keeps the constants written
// to it, so tests can check both the order of calls and the register contents.
class ShaderBuiltins : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        CommandLine_ResetAll();
        // The consoles have to be in place before the package loads, because tests check what
        // loading does and does not print.
        consoles.Install();
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(ShaderContents())).secondPass);
        BuiltinFunction_FreeAll();
        Function_Shader_Init();
        CommandLine.headless = true;
        ErrorLast.clear();
        // Cleared last, so the counts in a test start after the set-up's own device calls.
        device->ClearLog();
    }
    void TearDown() override {
        ErrorReport_ClearAborting();
        CommandLine_ResetAll();
        RendererTest::TearDown();
    }
    // Works whether or not the shader is current, and compiles the shader if this is its first
    // use.
    double Handle(int32_t shader, const char* name) {
        return CallBuiltin("shader_get_uniform", {shader, name}).Real();
    }
    // Reads back the register a uniform occupies, with the offset counted in registers of four
    // floats. A shader must be current and must have the uniform: a handle of -1 would index
    // outside the uniform list.
    std::array<float, 4> Register(const char* uniform, uint32_t offset = 0) {
        CShader* shader = g_CurrentShader;
        const int32_t handle = Shader_GetUniformHandle(*shader, uniform);
        const ShaderUniform& u = shader->native->uniforms[size_t(handle)];
        return device->ConstantF(u.inVertexShader, u.registerIndex + offset);
    }
    vel::Value Reals(const std::vector<double>& values) {
        vel::Value array;
        ResultArrayOfReals(&array, values.data(), int32_t(values.size()));
        return array;
    }
};

TEST_F(ShaderBuiltins, RecordsLoadInOrderAndOnlyCompiledOnesCountAsCompiled) {
    ASSERT_EQ(Shader_Number(), SHADER_COUNT);
    EXPECT_EQ(Shader_FindByName("shader_colorchar"), COLORCHAR);
    // Names are matched with regard to case.
    EXPECT_EQ(Shader_FindByName("Shader_Colorchar"), -1);
    vel::Value found;
    EXPECT_TRUE(FindAssetIndex("shader_colorchar", &found));
    EXPECT_EQ(found.Real(), COLORCHAR);
    const struct {
        int32_t shader;
        double compiled;
    } cases[] = {{BASECOLOR, 1},     {COLORCHAR, 1}, {EMPTY, 0},    {BROKEN_FRAGMENT, 0},
                 {BROKEN_VERTEX, 0}, {ES_ONLY, 1},   {UNIFORMS, 1}, {OTHER_KIND, 1}};
    // Asking whether a shader is compiled is what compiles it here, so this loop has to run before
    // the checks of the error texts and the console below.
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin("shader_is_compiled", {c.shader}).Real(), c.compiled) << c.shader;
    EXPECT_EQ(Shader_Get(EMPTY)->errorText.value_or(""), "Invalid shader");
    EXPECT_EQ(Shader_Get(OTHER_KIND)->kind, 2);
    const std::string& console = consoles.debug.text;
    EXPECT_NE(
        console.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_empty\":\n"),
        std::string::npos);
    EXPECT_NE(console.find("Error in fragment shader \"sh_broken\"\n\n "), std::string::npos);
    EXPECT_NE(console.find("Error in vertex shader \"sh_broken_vertex\":\n\n "), std::string::npos);
    // The palette shaders sample the batch texture at stage 0 and the palette at a stage of its own.
    for (int32_t shader : {BASECOLOR, COLORCHAR}) {
        EXPECT_EQ(Shader_Get(shader)->baseTextureStage, 0);
        EXPECT_GE(CallBuiltin("shader_get_sampler_index", {shader, "texColmap"}).Real(), 1);
        EXPECT_EQ(CallBuiltin("shader_get_sampler_index", {shader, "kj_BaseTexture"}).Real(), 0);
        EXPECT_EQ(CallBuiltin("shader_get_sampler_index", {shader, "missing"}).Real(), -1);
    }
    EXPECT_EQ(TextOf(CallBuiltin("shader_get_name", {COLORCHAR})), "shader_colorchar");
    EXPECT_EQ(CallBuiltin("shaders_are_supported", {}).Real(), 1);
    // The broken shaders were merely queried, so their failures are on the console and none was
    // raised as an error.
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
}

// Loading compiles nothing: each shader is compiled once, by whichever use comes first, and a broken one
// reports its failure then.
TEST_F(ShaderBuiltins, EachShaderIsCompiledOnceAtItsFirstUse) {
    EXPECT_EQ(Count("CreateProgram("), 0u);
    EXPECT_EQ(consoles.debug.text.find("sh_broken"), std::string::npos);
    // Every row uses a different shader, since a shader shows its first use just once. The last
    // row is one that fails to compile.
    const struct {
        const char* firstUse;
        int32_t shader;
        const char* made;
    } cases[] = {
        {"shader_set", COLORCHAR, "CreateProgram(program"},
        {"shader_get_uniform", UNIFORMS, "CreateProgram(program"},
        {"shader_get_sampler_index", BASECOLOR, "CreateProgram(program"},
        {"shader_is_compiled", BROKEN_FRAGMENT, "CreateProgram(failed)"},
    };
    for (const auto& c : cases) {
        device->ClearLog();
        // The same two arguments go to every built-in, so those that take just a shader index are
        // given a name they have no use for.
        CallBuiltin(c.firstUse, {c.shader, "kj_BaseTexture"});
        EXPECT_EQ(Count("CreateProgram("), 1u) << c.firstUse;
        EXPECT_EQ(Count(c.made), 1u) << c.firstUse;
        device->ClearLog();
        // Further uses must create no program. For the broken shader this also means that a failed
        // compilation is remembered and not tried again.
        for (const char* use : {"shader_is_compiled", "shader_get_uniform", "shader_get_sampler_index"})
            CallBuiltin(use, {c.shader, "kj_BaseTexture"});
        EXPECT_EQ(Count("CreateProgram("), 0u) << c.firstUse;
        CallBuiltin("shader_reset", {0});
    }
    EXPECT_NE(consoles.debug.text.find("Error in fragment shader \"sh_broken\""), std::string::npos);
}

TEST_F(ShaderBuiltins, AShaderThatFailedRaisesItsStagesErrorWhenMadeCurrent) {
    const struct {
        int32_t shader;
        const char* heading;
    } cases[] = {
        {BROKEN_FRAGMENT, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_broken\n"},
        {BROKEN_VERTEX, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_broken_vertex\n"},
        {EMPTY, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_empty\n\n\nInvalid shader"},
    };
    for (const auto& c : cases) {
        // The row before raised a fatal error, so the aborting state and the old text are cleared
        // before the next one.
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        CallBuiltin("shader_set", {c.shader});
        const std::string rule = std::string(92, '#') + "\n";
        // Compares just the start of the report, the rule of 92 signs and the heading, because the
        // compiler's own message follows for the shaders with source text.
        EXPECT_EQ(ErrorLast.compare(0, rule.size() + strlen(c.heading), rule + c.heading), 0) << ErrorLast;
        EXPECT_EQ(Count("SetProgram(program"), 0u);
        CallBuiltin("shader_reset", {0});
    }
    // The report named the shader only while it was made current.
    EXPECT_NE(CurrentScriptErrorContext.eventType, -1);
}

TEST_F(ShaderBuiltins, ThePendingShaderIsCurrentUntilReset) {
    EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), -1);
    CallBuiltin("shader_set", {COLORCHAR});
    EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), COLORCHAR);
    // The log is not cleared between the steps of this test, so the counts cover everything since
    // SetUp(): one program bound here, and one unbinding after the reset below.
    EXPECT_EQ(Count("SetProgram(program"), 1u);
    EXPECT_EQ(g_BaseTextureStage, 0);
    CallBuiltin("shader_reset", {0});
    EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), -1);
    EXPECT_EQ(Count("SetProgram(null)"), 1u);
    // -1 is no shader; with none current it changes nothing and draws nothing.
    device->ClearLog();
    CallBuiltin("shader_set", {-1});
    EXPECT_TRUE(device->Log().empty());
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
}

TEST_F(ShaderBuiltins, SettingTheShaderThatIsAlreadyCurrentMakesNoDeviceCall) {
    CallBuiltin("shader_set", {COLORCHAR});
    // Leaves three vertices waiting in the batch. Setting the same shader again must not flush
    // them, while changing to another must.
    float* vertices = static_cast<float*>(Graphics_AllocVerts(4, nullptr, VERTEX_SIZE_COLOUR, 3));
    ASSERT_NE(vertices, nullptr);
    memset(vertices, 0, 3 * VERTEX_SIZE_COLOUR);
    device->ClearLog();
    CallBuiltin("shader_set", {COLORCHAR});
    EXPECT_TRUE(device->Log().empty());
    // Another shader draws the batch under the old one first.
    CallBuiltin("shader_set", {BASECOLOR});
    const std::vector<std::string>& log = device->Log();
    const auto draw = std::find_if(log.begin(), log.end(),
                                   [](const std::string& l) { return l.rfind("DrawPrimitive", 0) == 0; });
    const auto bind = std::find_if(log.begin(), log.end(),
                                   [](const std::string& l) { return l.rfind("SetProgram(", 0) == 0; });
    ASSERT_TRUE(draw != log.end() && bind != log.end());
    // The waiting vertices were added while the old shader was current, so they have to be drawn
    // before the new program is bound.
    EXPECT_LT(draw - log.begin(), bind - log.begin());
}

TEST_F(ShaderBuiltins, AnIndexOutsideTheTableIsReportedAndChangesNothing) {
    RuntimeErrorCapture errors;
    CallBuiltin("shader_set", {COLORCHAR});
    CallBuiltin("shader_set", {99});
    EXPECT_NE(ErrorLast.find("Illegal shader handle"), std::string::npos);
    // A bad index is an ordinary error: the game may go on, and the shader that was current stays
    // so.
    EXPECT_FALSE(ErrorAborting);
    EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), COLORCHAR);
    for (const char* builtin : {"shader_is_compiled", "shader_get_uniform", "shader_get_sampler_index"}) {
        ErrorLast.clear();
        CallBuiltin(builtin, {99, "u"});
        EXPECT_NE(ErrorLast.find("Illegal shader handle"), std::string::npos) << builtin;
    }
    CallBuiltin("shader_get_name", {99});
    // shader_get_name reports by another route than the built-ins above. The capture must hold its
    // message alone, which shows that the earlier errors did not go this way.
    EXPECT_EQ(errors.Text(), "Illegal shader index 99");
}

TEST_F(ShaderBuiltins, UniformNamesAreSoughtWithAnUnderscoreFirst) {
    // The handle of "_u" is the reference: asking for "u" must give the same one although a plain
    // "u" exists. "v" is found under its own name because there is no "_v", and "w" exists in
    // neither form.
    const double underscored = Handle(UNIFORMS, "_u");
    EXPECT_GE(underscored, 0);
    EXPECT_EQ(Handle(UNIFORMS, "u"), underscored);
    EXPECT_GE(Handle(UNIFORMS, "v"), 0);
    EXPECT_NE(Handle(UNIFORMS, "v"), underscored);
    EXPECT_EQ(Handle(UNIFORMS, "w"), -1);
    // A shader that failed to compile has no uniforms to find, so the answer is -1, not an error.
    EXPECT_EQ(Handle(BROKEN_FRAGMENT, "u"), -1);
    // A name too long for the lookup is not found.
    EXPECT_EQ(Handle(UNIFORMS, std::string(1023, 'v').c_str()), -1);
    EXPECT_EQ(Handle(COLORCHAR, "kj_Matrices"), 0);
}

TEST_F(ShaderBuiltins, TheSettersFillRegistersAsTheUniformsLayThemOut) {
    CallBuiltin("shader_set", {UNIFORMS});
    // Two numbers for a vec4 leave the other two components at 0.
    CallBuiltin("shader_set_uniform_f", {Handle(UNIFORMS, "v"), 1, 2});
    EXPECT_EQ(Register("v"), (std::array<float, 4>{1, 2, 0, 0}));
    // Six numbers fill two vec3 elements. Each element takes a register of its own with the fourth
    // component at 0, so the numbers are not packed one after another.
    CallBuiltin("shader_set_uniform_f_array", {Handle(UNIFORMS, "u_List"), Reals({1, 2, 3, 4, 5, 6})});
    EXPECT_EQ(Register("u_List"), (std::array<float, 4>{1, 2, 3, 0}));
    EXPECT_EQ(Register("u_List", 1), (std::array<float, 4>{4, 5, 6, 0}));
    // A kind-1 shader's square matrices are written transposed: a register holds a column.
    CallBuiltin("shader_set_uniform_f_array", {Handle(UNIFORMS, "u_Matrix"), Reals({1, 2, 3, 4})});
    // Given as rows (1, 2) and (3, 4), the matrix is stored as columns (1, 3) and (2, 4).
    EXPECT_EQ(Register("u_Matrix"), (std::array<float, 4>{1, 3, 0, 0}));
    EXPECT_EQ(Register("u_Matrix", 1), (std::array<float, 4>{2, 4, 0, 0}));
    CallBuiltin("shader_set_uniform_i", {Handle(UNIFORMS, "u_Int"), 7.9, -2.5});
    CShader& shader = *g_CurrentShader;
    const ShaderUniform& integer = shader.native->uniforms[size_t(Shader_GetUniformHandle(shader, "u_Int"))];
    // Fractions are cut off toward zero: 7.9 becomes 7, and -2.5 becomes -2, not -3.
    EXPECT_EQ(device->ConstantI(integer.inVertexShader, integer.registerIndex),
              (std::array<int32_t, 4>{7, -2, 0, 0}));

    // Of a 20-number array one matrix is written; 15 numbers make none.
    std::vector<double> twenty(20);
    for (int i = 0; i < 20; ++i)
        twenty[size_t(i)] = i;
    device->ClearLog();
    CallBuiltin("shader_set_uniform_matrix_array", {Handle(UNIFORMS, "u_World"), Reals(twenty)});
    // 20 / 16 gives one whole matrix, and the four numbers left over are ignored.
    EXPECT_EQ(Calls("SetProgramConstantF").size(), 1u);
    // The entries hold their own indices, so the transposed first register reads 0, 4, 8, 12.
    EXPECT_EQ(Register("u_World", 0), (std::array<float, 4>{0, 4, 8, 12}));
    ErrorLast.clear();
    CallBuiltin("shader_set_uniform_matrix_array",
                {Handle(UNIFORMS, "u_World"), Reals(std::vector<double>(15, 1))});
    EXPECT_NE(ErrorLast.find("Illegal array count"), std::string::npos);
    // Three matrices into one mat4 write its four registers, not twelve.
    device->ClearLog();
    EXPECT_TRUE(
        Shader_SetUniformMatrixArray(int32_t(Handle(UNIFORMS, "u_World")), 3, std::vector<float>(48).data()));
    EXPECT_EQ(Calls("SetProgramConstantF").back().substr(0, 21), "SetProgramConstantF(f");
    // The logged call ends with the register count. It is limited to the uniform's own size, or
    // the write would run over the registers of its neighbours.
    EXPECT_NE(Calls("SetProgramConstantF").back().find(",4)"), std::string::npos);

    // A handle equal to the uniform count is refused, as is any handle without a current shader.
    const int32_t count = int32_t(shader.native->uniforms.size());
    // Valid handles run from 0 to count - 1, so this tests the first one past the end and the next
    // line the one before the start.
    EXPECT_FALSE(Shader_SetUniformF(count, 1, 1, 0, 0, 0));
    EXPECT_FALSE(Shader_SetUniformF(-1, 1, 1, 0, 0, 0));
    CallBuiltin("shader_reset", {0});
    // Handle 0 belonged to the shader until the reset, so what makes the call fail is that no
    // shader is current.
    EXPECT_FALSE(Shader_SetUniformF(0, 1, 1, 0, 0, 0));
}

TEST_F(ShaderBuiltins, AnotherKindsMatricesAreWrittenAsGiven) {
    CallBuiltin("shader_set", {OTHER_KIND});
    CallBuiltin("shader_set_uniform_f_array", {Handle(OTHER_KIND, "u_Matrix"), Reals({1, 2, 3, 4})});
    // The same four numbers as in the test above, but here a register holds a row: (1, 2) and then
    // (3, 4).
    EXPECT_EQ(Register("u_Matrix"), (std::array<float, 4>{1, 2, 0, 0}));
    EXPECT_EQ(Register("u_Matrix", 1), (std::array<float, 4>{3, 4, 0, 0}));
}

TEST_F(ShaderBuiltins, MakingAShaderCurrentSendsTheTransformsAndAChangedTransformSendsThemAgain) {
    // Scales by 2 and 3 and moves by 5 and 6, with the move in elements 12 and 13. The first
    // column is elements 0, 4, 8 and 12, that is 2, 0, 0, 5, so x becomes 2x + 5.
    const float world[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    Graphics_SetMatrix(MATRIX_WORLD, world);
    CallBuiltin("shader_set", {COLORCHAR});
    // Matrix 2 (the world) arrives transposed: register 8 is its first column.
    EXPECT_EQ(Register("kj_Matrices", 8), (std::array<float, 4>{2, 0, 0, 5}));
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1};
    // The shader stays current and nothing is drawn in between, so the new matrix must reach the
    // registers from this call itself.
    Graphics_SetMatrix(MATRIX_WORLD, moved);
    EXPECT_EQ(Register("kj_Matrices", 8), (std::array<float, 4>{1, 0, 0, 7}));
}

TEST_F(ShaderBuiltins, AManualClearDrawsItsQuadWithoutTheShaderAndMakesItCurrentAgain) {
    ASSERT_TRUE(Start_Frame());
    CallBuiltin("shader_set", {COLORCHAR});
    // With this flag set, clearing draws a quad. The quad must not pass through the game's shader,
    // so the shader has to be unbound for it and bound again afterwards.
    DisplayFlags.manualClear = true;
    device->ClearLog();
    Graphics_Clear(0xFF000000, 1.0f, 0, 7);
    DisplayFlags.manualClear = false;
    EXPECT_TRUE(End_Frame(true));
    // Reduces the log to program changes and draws, in order. Arguments are cut off and a null one
    // becomes " none", so program handles and vertex counts do not matter to the comparison.
    std::vector<std::string> order;
    for (const std::string& line : device->Log())
        if (line.rfind("SetProgram(", 0) == 0 || line.rfind("DrawPrimitive", 0) == 0)
            order.push_back(line.substr(0, line.find('(')) +
                            (line.find("null") != std::string::npos ? " none" : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"SetProgram none", "DrawPrimitive", "SetProgram"}));
    EXPECT_EQ(g_CurrentShader, Shader_Get(COLORCHAR));
}

TEST_F(ShaderBuiltins, TexelSizesAreTheInverseOfTheTextureSizeAndOneWithoutATexture) {
    // Texture ids depend on what was loaded before, so the texture is looked up by its width
    // instead of relying on a fixed id.
    int32_t texture = -1;
    for (int32_t id = 0; id < 64 && texture < 0; ++id)
        if (Texture_Exists(id) && Texture_GetTexture(id)->width == 256) texture = id;
    ASSERT_GE(texture, 0);
    // 1 / 256 is 0.00390625, which a double holds exactly, so an exact comparison is fine here.
    EXPECT_EQ(CallBuiltin("texture_get_texel_width", {texture}).Real(), 0.00390625);
    EXPECT_EQ(CallBuiltin("texture_get_texel_height", {texture}).Real(), 1.0 / 64);
    EXPECT_EQ(CallBuiltin("texture_get_texel_width", {-1}).Real(), 1);
    EXPECT_EQ(CallBuiltin("texture_get_texel_width", {12345}).Real(), 1);
    device->ClearLog();
    CallBuiltin("texture_set_stage", {1, texture});
    EXPECT_EQ(Count("SetTexture(1,"), 1u);
    // An index of -1 clears the stage: the device is given a null texture. The count matches the
    // null call alone, since the log still holds the earlier binding.
    CallBuiltin("texture_set_stage", {1, -1});
    EXPECT_EQ(Count("SetTexture(1,null)"), 1u);
}

} // namespace
