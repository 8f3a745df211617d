// Programs made by the GL device from GLSL texts: their uniform descriptions, their failures, register
// writes reaching the uniforms, and the game's two palette programs drawing exact colours.
#include "GpuTestDevice.h"
#include "host/gpu/GpuCommon.h"
#include "tools/packer/ShaderRecords.h"

#include <algorithm>

namespace {

// Fixture for tests that draw with their own GLSL programs. A test usually reads texts with
// GameShader, compiles them with Make, sets the program on the device, then writes its matrices
// with SetPixelMatrices and draws a quad whose pixels it reads back. Register numbers are looked
// up by uniform name through Find, so no test depends on where the device placed a uniform.
class GlProgramTest : public GpuTest {
  protected:
    // Tests end with their program and textures still bound to the device. They are unbound here,
    // before the base class tears down; stages 0 and 1 are the only ones this fixture's tests use.
    void TearDown() override {
        device->SetProgram(nullptr);
        for (uint32_t stage = 0; stage < 2; ++stage)
            device->SetTexture(stage, nullptr);
        GpuTest::TearDown();
    }

    // Pairs the shared passthrough vertex texts with the named fragment texts. A failed read is
    // reported with its error but does not stop the test, which then goes on with whatever the
    // record holds.
    packer::ShaderRecord GameShader(const char* fragment) {
        packer::ShaderRecord record;
        std::string error;
        EXPECT_TRUE(packer::ReadShaderSources(VEL_TEST_DATA_DIR "/../../assets/shaders", "passthrough",
                                              fragment, record, error))
            << error;
        return record;
    }
    // A failed compile or link is reported with the device's log and comes back as an empty Ref,
    // so callers that go on to use the program assert on it first.
    Ref<Program> Make(const std::string& vertex, const std::string& fragment) {
        Ref<Program> program;
        ProgramError error;
        EXPECT_EQ(device->CreateProgram(vertex.c_str(), fragment.c_str(),
                                        {"in_Position", "in_Colour", "in_TextureCoord"}, program.Out(),
                                        error),
                  OK)
            << error.log;
        return program;
    }
    // The pointer leads into the program's own list, so the program must outlive its use. Null
    // means that no uniform has this name, which the tests also use to show that one is not
    // listed.
    static const UniformDesc* Find(Program* program, const std::string& name) {
        for (const UniformDesc& uniform : program->Uniforms())
            if (uniform.name == name) return &uniform;
        return nullptr;
    }
    // kj_Matrices with the pixel projection in its last matrix, as the renderer writes it: each matrix
    // transposed, so that a register holds a column.
    void SetPixelMatrices(Program* program, uint32_t width, uint32_t height) {
        // An assertion that fails in here leaves only this helper, not the test that called it.
        const UniformDesc* matrices = Find(program, "kj_Matrices");
        ASSERT_NE(matrices, nullptr);
        std::array<float, 16> projection = PixelProjection(width, height);
        // Five matrices of four registers, four floats each. The first four matrices stay zero;
        // the last begins at float 4 * 16 = 64.
        std::vector<float> registers(20 * 4, 0.0f);
        // Register r takes element r of each of the projection's four columns. For example
        // projection[12], the x translation, has c = 3 and r = 0 and lands in float 64 + 3 = 67,
        // the last component of register 16.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                registers[size_t(64 + r * 4 + c)] = projection[size_t(c * 4 + r)];
        EXPECT_EQ(device->SetProgramConstantF(true, matrices->registerIndex, registers.data(), 20), OK);
    }
};

// The desktop texts, and the GLSL ES ones a record without desktop texts falls back to.
TEST_F(GlProgramTest, TheGameProgramsListTheVertexMatricesFirstAndGiveEachSamplerItsStage) {
    // Two fragment texts, each in its desktop and its GLSL ES form, give four programs that must
    // all describe themselves alike.
    for (const char* fragment : {"basecolor", "colorchar"})
        for (int first : {packer::kVertex, packer::kEsVertex}) {
            packer::ShaderRecord record = GameShader(fragment);
            // In the record a fragment text directly follows the vertex text it belongs to, so
            // first + 1 fits both the desktop and the ES pair.
            Ref<Program> program = Make(record.texts[size_t(first)], record.texts[size_t(first + 1)]);
            ASSERT_TRUE(program);
            const std::vector<UniformDesc>& uniforms = program->Uniforms();
            // Fatal, because the checks below index into the list.
            ASSERT_EQ(uniforms.size(), 3u) << fragment;
            EXPECT_EQ(uniforms[0].name, "kj_Matrices");
            EXPECT_TRUE(uniforms[0].inVertexStage);
            EXPECT_EQ(uniforms[0].elements, 5u);
            EXPECT_EQ(uniforms[0].rows, 4u);
            EXPECT_EQ(uniforms[0].columns, 4u);
            // Five elements of four columns, one register for each column: 5 * 4 = 20, the count
            // SetPixelMatrices writes.
            EXPECT_EQ(uniforms[0].registerCount, 20u);
            const UniformDesc* base = Find(program.Get(), "kj_BaseTexture");
            const UniformDesc* palette = Find(program.Get(), "texColmap");
            ASSERT_TRUE(base && palette);
            EXPECT_FALSE(base->inVertexStage);
            EXPECT_EQ(base->parameterClass, PARAMCLASS_OBJECT);
            // For a sampler the register index is the texture stage it reads. The palette test
            // relies on these two numbers when it binds its source to stage 0 and its palette to
            // stage 1.
            EXPECT_EQ(base->registerIndex, 0u);
            EXPECT_EQ(palette->registerIndex, 1u);
            // The device's own fix-up uniform is never listed.
            EXPECT_EQ(Find(program.Get(), "u_PosFixup"), nullptr);
        }
}

// Each failing case breaks one stage while the other stage keeps a working game text, so the stage
// named in the error can only come from the broken one.
TEST_F(GlProgramTest, CompileAndLinkFailuresNameTheirStageAndWarningsDoNot) {
    const std::string vertex = GameShader("colorchar").texts[packer::kVertex];
    const std::string fragment = GameShader("colorchar").texts[packer::kFragment];
    const std::string broken = "#version 330 core\nvoid main() { this is not glsl; }\n";
    // A stage without main compiles; only linking finds it missing.
    const std::string unlinkable = "#version 330 core\nout vec4 o;\nvoid helper() { o = vec4(1.0); }\n";
    // made says whether a program is expected at all; inFragment is the stage the error must name
    // and is not looked at when made is true. The link error counts as the fragment stage's, since
    // that is the one lacking main.
    struct Case {
        const char* name;
        std::string vertex, fragment;
        bool made, inFragment;
    } cases[] = {
        {"vertex error", broken, fragment, false, false},
        {"fragment error", vertex, broken, false, true},
        {"link error", vertex, unlinkable, false, true},
        {"only a warning", vertex,
         "#version 330 core\nout vec4 o;\nvoid main() { float unused; o = vec4(1.0); }\n", true, false},
    };
    for (const Case& c : cases) {
        Ref<Program> program;
        ProgramError error;
        const Result result = device->CreateProgram(c.vertex.c_str(), c.fragment.c_str(), {"in_Position"},
                                                    program.Out(), error);
        EXPECT_EQ(!Failed(result), c.made) << c.name;
        // A refused program must also leave the caller's reference empty, not just return a
        // failure code.
        EXPECT_EQ(bool(program), c.made) << c.name;
        if (c.made) continue;
        EXPECT_EQ(error.inFragment, c.inFragment) << c.name;
        EXPECT_FALSE(error.log.empty()) << c.name;
    }
    // The driver's debug output counts the compile errors asked for here as errors too.
    errorsBefore = DebugErrorCount();
}

// The fragment text puts one value from each uniform into a channel of its own, so a single pixel
// shows whether all four writes arrived and which one went astray.
TEST_F(GlProgramTest, RegisterWritesReachVectorArraysMatricesIntegersAndBooleans) {
    const std::string vertex = GameShader("colorchar").texts[packer::kVertex];
    const std::string fragment = "#version 330 core\n"
                                 "uniform vec3 u_List[2];\nuniform mat2 u_Matrix;\nuniform int u_Int;\n"
                                 "uniform bool u_Flag;\nout vec4 o;\n"
                                 "void main() { o = vec4(u_List[1].y, u_Matrix[1][0], float(u_Int) / 255.0,"
                                 " u_Flag ? 1.0 : 0.0); }\n";
    Ref<Program> program = Make(vertex, fragment);
    ASSERT_TRUE(program);
    Ref<Surface> target = MakeTarget(2, 2);
    ASSERT_EQ(device->SetProgram(program.Get()), OK);
    // The matrices are written through the device, so this comes after SetProgram.
    SetPixelMatrices(program.Get(), 2, 2);
    const UniformDesc *list = Find(program.Get(), "u_List"), *matrix = Find(program.Get(), "u_Matrix"),
                      *integer = Find(program.Get(), "u_Int"), *flag = Find(program.Get(), "u_Flag");
    ASSERT_TRUE(list && matrix && integer && flag);
    // One register for each vec3 of the array and one for each column of the mat2.
    EXPECT_EQ(list->registerCount, 2u);
    EXPECT_EQ(matrix->registerCount, 2u);
    // A register is four floats wide even for a vec3, so u_List[1] starts at float 4 and its y is
    // float 5.
    const float listRegisters[8] = {0, 0, 0, 0, 0, 128 / 255.0f, 0, 0};
    // Register 1 of a matrix is its second column.
    const float matrixRegisters[8] = {0, 0, 0, 0, 64 / 255.0f, 0, 0, 0};
    // An integer register is four values wide, of which a plain int takes the first; a boolean
    // register is a single value.
    const int32_t integerRegister[4] = {200, 0, 0, 0};
    const int32_t flagRegister[1] = {1};
    EXPECT_EQ(device->SetProgramConstantF(false, list->registerIndex, listRegisters, 2), OK);
    EXPECT_EQ(device->SetProgramConstantF(false, matrix->registerIndex, matrixRegisters, 2), OK);
    EXPECT_EQ(device->SetProgramConstantI(false, integer->registerIndex, integerRegister, 1), OK);
    EXPECT_EQ(device->SetProgramConstantB(false, flag->registerIndex, flagRegister, 1), OK);
    // A register no uniform of that stage starts is refused.
    EXPECT_EQ(device->SetProgramConstantF(true, 999, listRegisters, 1), INVALIDCALL);
    DrawQuad(0, 0, 2, 2, 0xFFFFFFFF);
    Image image = Read(target.Get());
    // Channels come back as blue, green, red, alpha: 200 from u_Int, 64 from the matrix, 128 from
    // the list, and 255 because the flag is true.
    EXPECT_EQ(PixelAt(image, 1, 1), (std::array<int, 4>{200, 64, 128, 255}));
}

// Index texels (red = 16 i, alpha varied) and the game's palette layout: the first eight texels of a
// 16 x 1 image, filler after them.
const uint32_t kPalette[8] = {0xFF000000, 0xFFE05000, 0xFFFFA000, 0xFF787878,
                              0xFFFFD8A0, 0xFF48A810, 0xFFE8D020, 0xFFFFFFFF};

// The filler colour occurs nowhere in kPalette, so a lookup that strays past the eighth texel
// shows up as a wrong colour.
std::vector<uint32_t> PaletteTexels() {
    std::vector<uint32_t> texels(16, 0xFFDC00EE);
    std::copy(kPalette, kPalette + 8, texels.begin());
    return texels;
}

// The two programs are inverses here: the image one of them takes as its source is what the other
// must produce, so the same two arrays serve both cases with their roles swapped.
TEST_F(GlProgramTest, ThePaletteProgramsEncodeColoursAsGreyIndicesAndDecodeThemExactly) {
    // Alpha has to pass through both programs unchanged, so each texel has a value to carry, from
    // nearly transparent to opaque.
    const uint8_t alphas[8] = {255, 254, 200, 128, 100, 64, 1, 255};
    std::vector<uint32_t> painted(8), indices(8);
    for (uint32_t i = 0; i < 8; ++i) {
        // For i = 1 the alpha is 254 and the palette colour E05000, giving the painted texel
        // 0xFEE05000; its grey is 16, giving the index texel 0xFE101010.
        painted[i] = (uint32_t(alphas[i]) << 24) | (kPalette[i] & 0xFFFFFF);
        const uint32_t grey = 16 * i;
        indices[i] = (uint32_t(alphas[i]) << 24) | grey << 16 | grey << 8 | grey;
    }
    Ref<Texture> palette = MakeTexture(16, 1, PaletteTexels());
    struct Case {
        const char* fragment;
        std::vector<uint32_t> source, expected;
    } cases[] = {{"basecolor", painted, indices}, {"colorchar", indices, painted}};
    for (int first : {packer::kVertex, packer::kEsVertex})
        for (const Case& c : cases) {
            packer::ShaderRecord record = GameShader(c.fragment);
            Ref<Program> program = Make(record.texts[size_t(first)], record.texts[size_t(first + 1)]);
            ASSERT_TRUE(program);
            // The target has one pixel for each source texel, so pixel x shows texel x and nothing
            // else.
            Ref<Surface> target = MakeTarget(8, 1);
            Ref<Texture> source = MakeTexture(8, 1, c.source);
            ASSERT_EQ(device->SetProgram(program.Get()), OK);
            // Each pass makes a new program, and its matrices have to be written again once it is
            // set.
            SetPixelMatrices(program.Get(), 8, 1);
            device->SetTexture(0, source.Get());
            device->SetTexture(1, palette.Get());
            DrawQuad(0, 0, 8, 1, 0xFFFFFFFF);
            Image image = Read(target.Get());
            for (uint32_t x = 0; x < 8; ++x) {
                const uint32_t want = c.expected[x];
                // Colours are packed as alpha, red, green, blue from the top byte down, while
                // PixelAt gives blue first. So 0xFEE05000 is expected as {0, 80, 224, 254}, with
                // no tolerance.
                EXPECT_EQ(PixelAt(image, x, 0),
                          (std::array<int, 4>{int(want & 0xFF), int((want >> 8) & 0xFF),
                                              int((want >> 16) & 0xFF), int(want >> 24)}))
                    << c.fragment << " texel " << x << (first == packer::kEsVertex ? " (GLSL ES)" : "");
            }
        }
}

// The program is set and removed before anything is drawn, so its matrices are never needed; the
// green quad has to come from the fixed-function path alone.
TEST_F(GlProgramTest, FixedFunctionDrawingReturnsWhenTheProgramIsTakenAway) {
    packer::ShaderRecord record = GameShader("colorchar");
    Ref<Program> program = Make(record.texts[packer::kVertex], record.texts[packer::kFragment]);
    Ref<Surface> target = MakeTarget(2, 2);
    ASSERT_EQ(device->SetProgram(program.Get()), OK);
    ASSERT_EQ(device->SetProgram(nullptr), OK);
    DrawQuad(0, 0, 2, 2, 0xFF00FF00);
    EXPECT_EQ(PixelAt(Read(target.Get()), 0, 0), (std::array<int, 4>{0, 255, 0, 255}));
}

// Linear fog divides by end minus start, which is zero here. The result must still be a definite
// colour, full fog, at both bounds tried.
TEST_F(GlProgramTest, LinearFogWithStartEqualToEndGivesTheFogColourAndKeepsAlpha) {
    Ref<Surface> target = MakeTarget(2, 2);
    device->SetRenderState(RS_FOGENABLE, 1);
    device->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    device->SetRenderState(RS_FOGCOLOR, 0xFF808080);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    for (float bound : {0.0f, 0.5f}) {
        // Render states are 32-bit integers, so a float travels as its bit pattern.
        device->SetRenderState(RS_FOGSTART, FloatBits(bound));
        device->SetRenderState(RS_FOGEND, FloatBits(bound));
        DrawQuad(0, 0, 2, 2, 0x40FF0000);
        // Nothing of the quad's red is left: the three colour channels are the fog's 0x80 = 128,
        // while alpha stays the quad's own 0x40 = 64.
        EXPECT_EQ(PixelAt(Read(target.Get()), 1, 1), (std::array<int, 4>{128, 128, 128, 64})) << bound;
    }
    device->SetRenderState(RS_FOGENABLE, 0);
}

// The alpha test acts after a game's fragment stage as after fixed-function colouring, whichever way the
// text writes its colour: a texel of alpha 0 beside an opaque one, over a blue target, blending off.
TEST_F(GlProgramTest, TheAlphaTestDiscardsFragmentsOfTheGameProgramsToo) {
    // This text writes to an output variable with a name of its own, the ES one below to the
    // built-in gl_FragColor; the test has to act on both.
    const std::string desktop =
        "#version 330 core\nin vec2 v_TextureCoord;\nuniform sampler2D kj_BaseTexture;\n"
        "layout(location = 0) out vec4 result;\n"
        "void main() { result = texture(kj_BaseTexture, v_TextureCoord); }\n";
    const std::string es = "#version 100\nprecision mediump float;\nvarying vec2 v_TextureCoord;\n"
                           "uniform sampler2D kj_BaseTexture;\n"
                           "void main() { gl_FragColor = texture2D(kj_BaseTexture, v_TextureCoord); }\n";
    const packer::ShaderRecord passthrough = GameShader("colorchar");
    // The texts are held by reference, so the record and both strings must outlive this array.
    struct Texts {
        const std::string &vertex, &fragment;
        const char* name;
    } texts[] = {{passthrough.texts[packer::kVertex], desktop, "desktop"},
                 {passthrough.texts[packer::kEsVertex], es, "GLSL ES"}};
    // In blue, green, red, alpha order. Blue is the cleared target showing through a discarded
    // fragment; clearRed is the transparent texel written as it is, alpha 0 included.
    const std::array<int, 4> blue{255, 0, 0, 255}, clearRed{0, 0, 255, 0}, green{0, 255, 0, 255};
    // The left texel has alpha 0 and the right one 255. With GREATER and reference 0 the left
    // fails, as 0 > 0 is false; with LESS and 128 the left passes and the right fails. The first
    // row has the function set but the test disabled, so both are drawn.
    struct Case {
        uint32_t enable, function, reference;
        std::array<int, 4> left, right;
    } cases[] = {
        {0, CMP_GREATER, 0, clearRed, green},
        {1, CMP_GREATER, 0, blue, green},
        {1, CMP_LESS, 128, clearRed, blue},
        {1, CMP_ALWAYS, 0, clearRed, green},
    };
    Ref<Texture> texels = MakeTexture(2, 1, {0x00FF0000, 0xFF00FF00});
    for (const Texts& p : texts) {
        // One program serves all the cases for its texts, so changes to the alpha test must take
        // effect on a program that already exists.
        Ref<Program> program = Make(p.vertex, p.fragment);
        ASSERT_TRUE(program) << p.name;
        for (const Case& c : cases) {
            Ref<Surface> target = MakeTarget(2, 1);
            // Cleared for every case, since a discarded fragment is recognised only by the blue
            // left under it.
            device->Clear(CLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
            ASSERT_EQ(device->SetProgram(program.Get()), OK);
            SetPixelMatrices(program.Get(), 2, 1);
            device->SetTexture(0, texels.Get());
            device->SetRenderState(RS_ALPHATESTENABLE, c.enable);
            device->SetRenderState(RS_ALPHAFUNC, c.function);
            device->SetRenderState(RS_ALPHAREF, c.reference);
            DrawQuad(0, 0, 2, 1, 0xFFFFFFFF);
            const Image image = Read(target.Get());
            const std::string label = std::string(p.name) + ", test " + std::to_string(c.enable) +
                                      " function " + std::to_string(c.function) + " reference " +
                                      std::to_string(c.reference);
            EXPECT_EQ(PixelAt(image, 0, 0), c.left) << label;
            EXPECT_EQ(PixelAt(image, 1, 0), c.right) << label;
        }
    }
    device->SetRenderState(RS_ALPHATESTENABLE, 0);
}

} // namespace
