// The colour, blend, clear, shape and user-primitive built-ins, called as compiled code calls them.
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/RendererFixture.h"

#include <cstring>

namespace {

// Gives each test a renderer with a recording device and a table holding the graphics built-ins.
// Tests call by name, flush the batch and then look at what the device recorded.
class ShapeBuiltins : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        BuiltinFunction_FreeAll();
        Function_Graphics_Init();
        CommandLine.headless = true;
        // Tests search ErrorLast for their message or expect it in a known state, so text from an
        // earlier test must not remain.
        ErrorLast.clear();
        // Alpha and colour are global drawing state that outlives a test; opaque black is the
        // common starting point.
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0);
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        // The illegal texture test ends with the aborting state set, which would otherwise carry
        // over into the next test.
        ErrorReport_ClearAborting();
        RendererTest::TearDown();
    }
    double Call(const char* name, std::vector<vel::Value> args) {
        return CallBuiltin(name, std::move(args)).Real();
    }
};

TEST_F(ShapeBuiltins, RunsRegisterInTheFamilysOrderBeforeTheTextRun) {
    ExpectRegistrationOrder(
        {{"draw_set_color", 1}, {"draw_set_colour", 1}, {"draw_set_alpha", 1}, {"draw_get_color", 0}}, true);
    ExpectRegistrationOrder({{"draw_healthbar", 11}, {"draw_path", 4}, {"draw_point_color", 3}}, true);
    // draw_set_font opens the text run, so listing it last proves that nothing stands between the
    // two runs.
    ExpectRegistrationOrder({{"draw_roundrect_ext", 5},
                             {"draw_roundrect_color_ext", 7},
                             {"draw_vertex_texture_colour", 6},
                             {"sprite_get_uvs", 2},
                             {"background_get_uvs", 2},
                             {"font_get_uvs", 2},
                             {"sprite_get_texture", 2},
                             {"texture_set_priority", 2},
                             {"draw_set_font", 1}},
                            false);
    int32_t first = -1, last = -1;
    ASSERT_TRUE(BuiltinFunction_Find("draw_set_color", &first));
    ASSERT_TRUE(BuiltinFunction_Find("texture_set_priority", &last));
    // Both ends count, hence the + 1: the ids from draw_set_color to texture_set_priority must
    // span 93 rows.
    EXPECT_EQ(last - first + 1, 77 + 16);
}

// A colour is red + green * 256 + blue * 65536 with no clamping, so 1, 2, 3 gives 0x030201, and a
// red of 300 reads back as red 44 and green 1. The getters divide and take remainders toward zero:
// for -300, -300 / 256 is -1, which is the green.
TEST_F(ShapeBuiltins, ColourValuesKeepTheScriptsIntegerArithmetic) {
    const struct {
        const char* name;
        std::vector<vel::Value> args;
        double result;
    } cases[] = {
        {"make_color", {300, 0, 0}, 300}, // red overflows into green
        {"make_colour_rgb", {1, 2, 3}, 0x030201},
        {"make_color_rgb", {-1, 0, 0}, -1},
        {"color_get_red", {-1}, -1}, // truncating division and remainder
        {"colour_get_green", {-1}, 0},
        {"color_get_green", {-300}, -1},
        {"color_get_blue", {86 + 52 * 256 + 18 * 65536}, 18},
        {"make_color_hsv", {0, 255, 255}, 0x0000FF},
        {"make_colour_hsv", {256 + 85, 255, 255}, 0x00FF00}, // low byte only
        {"make_colour_hsv", {255, 255, 255}, 0x0000FF},      // hue 255 wraps to red
        {"color_get_hue", {0x00FF00}, 85},
        {"colour_get_saturation", {0x808080}, 0},
        {"color_get_value", {0x808080}, 128},
        {"merge_color", {0x000000, 0x0000FF, 0.5}, 0x80},
        {"merge_colour", {0xFF0000, 0x0000FF, 0}, 0xFF0000},
        {"merge_colour", {0x000000, 0xFFFFFF, 0.5}, 0x808080}, // each channel rint(127.5)
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.name, c.args), c.result) << c.name;
}

TEST_F(ShapeBuiltins, DrawGetColourGivesBackTheSetColourAtAnyAlpha) {
    // The colour must survive even alpha 0, so it may not be stored in a form scaled by alpha.
    for (double alpha : {1.0, 0.3, 0.0}) {
        CallBuiltin("draw_set_alpha", {alpha});
        // 0x123456 differs in all three channels and so shows a swap; 16777215 is the largest
        // 24-bit colour.
        for (int colour : {0, 1, 0x123456, 0xFF0000, 16777215}) {
            CallBuiltin("draw_set_colour", {colour});
            EXPECT_EQ(Call("draw_get_color", {}), colour) << alpha;
        }
        // The tolerance is one step of a byte: 0.3 is 76.5 steps of 1/255 and cannot come back
        // exactly from eight bits.
        EXPECT_NEAR(Call("draw_get_alpha", {}), alpha, 1.0 / 255) << alpha;
    }
}

TEST_F(ShapeBuiltins, AlphaTestAndItsReferenceReadBack) {
    CallBuiltin("draw_set_alpha_test", {1});
    CallBuiltin("draw_set_alpha_test_ref_value", {200});
    EXPECT_EQ(Call("draw_get_alpha_test", {}), 1);
    EXPECT_EQ(Call("draw_get_alpha_test_ref_value", {}), 200);
    // Switching off again shows that the getter follows the setting and does not simply answer 1.
    CallBuiltin("draw_set_alpha_test", {0});
    EXPECT_EQ(Call("draw_get_alpha_test", {}), 0);
}

TEST_F(ShapeBuiltins, HealthBarMidColourIsTheRoundedMidpointOfMinAndMax) {
    // Red to blue at 50: each channel of the midpoint rounds 127.5 to 128.
    CallBuiltin("draw_healthbar", {0, 0, 100, 10, 50, 0, 0x0000FF, 0xFF0000, 0, 0, 0});
    const std::vector<uint32_t> colours = DrawnColours();
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[0], Colour_WithAlpha(int32_t(MergeColour(0x0000FF, 0xFF0000, 0.5f)), 255));
    // The line above would follow any change made to MergeColour; this literal fixes the outcome:
    // alpha 255, then 0x80, 0 and 0x80.
    EXPECT_EQ(colours[0], 0xFF800080u);
}

TEST_F(ShapeBuiltins, RoundRectExtOutlinesForAnyPositiveFlag) {
    // 0.4 is false as a truth value, yet outlines here.
    CallBuiltin("draw_roundrect_ext", {0, 0, 40, 20, 5, 5, 0.4});
    // Shapes wait in a batch, and the device records a draw only once the batch is flushed.
    GraphicsFlush();
    ASSERT_FALSE(device->Draws().empty());
    EXPECT_EQ(device->Draws().back().type, uint32_t(PRIMITIVE_LINE_STRIP));
    CallBuiltin("draw_roundrect_ext", {0, 0, 40, 20, 5, 5, 0});
    GraphicsFlush();
    // The last recorded draw belongs to the second call, as the first was flushed before it.
    EXPECT_EQ(device->Draws().back().type, uint32_t(PRIMITIVE_TRIANGLE_FAN));
}

TEST_F(ShapeBuiltins, PathsDrawFromTheGivenPointOrWhereTheyLie) {
    // Path ids are global, so the test clears the paths both before and after its own.
    Path_Reset();
    const int32_t id = Path_Add();
    CPath* path = Path_Data(id);
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}})
        path->AddPoint(x, y, 100);
    CallBuiltin("draw_set_colour", {0x0000FF});
    // The relative pass moves the path so that its first point lands on (10,20); the absolute pass
    // ignores that position and starts at (0,0).
    for (bool absolute : {false, true}) {
        CallBuiltin("draw_path", {id, 10, 20, absolute ? 1 : 0});
        GraphicsFlush();
        const host::gpu::RecordedDraw& strip = device->Draws().back();
        EXPECT_EQ(strip.type, uint32_t(PRIMITIVE_LINE_STRIP));
        // A closed length of about 341 in steps of 4, and one vertex more back at the start.
        ASSERT_EQ(strip.vertices.size() / strip.stride, 86u);
        float first[2], last[2];
        uint32_t colour;
        // The vertex data is a plain byte array, so values are copied out instead of being read
        // through a cast pointer. The position is the first 8 bytes and the colour starts at byte
        // 12.
        memcpy(first, strip.vertices.data(), 8);
        memcpy(last, strip.vertices.data() + strip.vertices.size() - strip.stride, 8);
        memcpy(&colour, strip.vertices.data() + 12, 4);
        const float startX = absolute ? 0 : 10, startY = absolute ? 0 : 20;
        EXPECT_FLOAT_EQ(first[0], startX);
        EXPECT_FLOAT_EQ(first[1], startY);
        EXPECT_NEAR(last[0], startX, 1e-3);
        EXPECT_NEAR(last[1], startY, 1e-3);
        // Red and blue change places on the way to the vertex: script red 0x0000FF becomes
        // 0xFFFF0000, with alpha 255 on top.
        EXPECT_EQ(colour, 0xFFFF0000u);
    }
    Path_Reset();
}

// The two errors differ in weight: a missing path is reported and the script goes on, while an
// illegal texture also sets the aborting state.
TEST_F(ShapeBuiltins, MissingPathsAndIllegalTexturesAreReported) {
    CallBuiltin("draw_path", {3, 0, 0, 1});
    EXPECT_NE(ErrorLast.find("Trying to drawn non-existing path."), std::string::npos);
    EXPECT_FALSE(ErrorAborting);
    ErrorLast.clear();
    CallBuiltin("draw_primitive_begin_texture", {4, 5000});
    EXPECT_NE(ErrorLast.find("Illegal texture supplied."), std::string::npos);
    EXPECT_TRUE(ErrorAborting);
}

} // namespace
