/*
 * Drives the font builtins by name through CallBuiltin and checks their return values, the
 * messages left in ErrorLast and the quads a draw produces. Each test starts from a newly loaded
 * package whose font 0 is the ten-pixel font, so the first font a test adds gets index 1. Tests
 * that draw or measure select font 0 first, because SetUp resets the text draw state. ErrorLast is
 * cleared between checks of failing calls, so that a message can be tied to the call that caused
 * it.
 */
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_Resource.h"
#include "Graphics/Graphics_Text.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/FontFixture.h"
#include "tests/support/QuadRecorder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Both families registered over a package with the ten-pixel font and a five-frame sprite (index 0).
class FontBuiltins : public PackageTest {
  protected:
    // The function table is emptied before the two Init calls, so that the order test sees the
    // families as these calls register them, graphics before resource.
    void SetUp() override {
        PackageTest::SetUp();
        ASSERT_TRUE(
            LoadPackageBytes(WritePackageOf(FontPackageContents({TenPixelFont("fnt_ten")}))).secondPass);
        BuiltinFunction_FreeAll();
        Function_Graphics_Init();
        Function_Resource_Init();
        Text_ResetDrawState();
        CommandLine.headless = true;
        ErrorLast.clear();
        // The setting outlives a test, and the font file test switches it off, so it is put back
        // on here.
        FontAddAntialias = true;
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        Text_Shutdown();
        ErrorReport_ClearAborting();
        PackageTest::TearDown();
    }
    // Records what is drawn. A test empties its events before a draw when it wants the quads of
    // that draw alone.
    QuadRecorder recorder;
};

// The pairs hold a name and its argument count. The last argument tells whether the names must
// follow one another without a gap: true for the two long runs, false for the pair that has other
// runs in between.
TEST_F(FontBuiltins, RegisterInTheFamiliesOrderWithTheirArgumentCounts) {
    ExpectRegistrationOrder({{"draw_set_font", 1},
                             {"draw_set_halign", 1},
                             {"draw_set_valign", 1},
                             {"string_width", 1},
                             {"string_height", 1},
                             {"string_width_ext", 3},
                             {"string_height_ext", 3},
                             {"draw_text", 3},
                             {"draw_text_ext", 5},
                             {"draw_text_transformed", 6},
                             {"draw_text_ext_transformed", 8},
                             {"draw_text_color", 8},
                             {"draw_text_colour", 8},
                             {"draw_text_transformed_color", 11},
                             {"draw_text_transformed_colour", 11},
                             {"draw_text_ext_color", 10},
                             {"draw_text_ext_colour", 10},
                             {"draw_text_ext_transformed_color", 13},
                             {"draw_text_ext_transformed_colour", 13}},
                            true);
    // The sprite, background and sound runs lie between these two.
    ExpectRegistrationOrder({{"font_set_cache_size", 2}, {"font_name", 1}}, false);
    ExpectRegistrationOrder({{"font_name", 1},
                             {"font_exists", 1},
                             {"font_get_name", 1},
                             {"font_get_fontname", 1},
                             {"font_get_size", 1},
                             {"font_get_bold", 1},
                             {"font_get_italic", 1},
                             {"font_get_first", 1},
                             {"font_get_last", 1},
                             {"font_add_enable_aa", 1},
                             {"font_add_get_enable_aa", 0},
                             {"font_add", 6},
                             {"font_add_sprite", 4},
                             {"font_add_sprite_ext", 4},
                             {"font_replace_sprite", 5},
                             {"font_replace_sprite_ext", 5},
                             {"font_delete", 1},
                             {"font_set_dynamic_texture_size", 1},
                             {"font_get_dynamic_texture_size", 0}},
                            true);
}

// Draws the expected string directly, then the number through draw_text, and compares the two sets
// of quads. The u coordinate of a quad's first vertex tells which glyph was taken, so 1.5 has to
// print as 1.50 and 12 without decimals.
TEST_F(FontBuiltins, DrawTextPrintsAnyValue) {
    CallBuiltin("draw_set_font", {0});
    for (auto [value, printed] : {std::pair<double, const char*>{1.5, "1.50"}, {12, "12"}}) {
        recorder.events.clear();
        Text_Draw(0, 0, printed, -1, -1);
        const auto expected = recorder.Quads();
        recorder.events.clear();
        CallBuiltin("draw_text", {0, 0, value});
        const auto drawn = recorder.Quads();
        // Has to stop the test on a mismatch, since the loop below uses the indices of drawn on
        // expected as well.
        ASSERT_EQ(drawn.size(), expected.size()) << printed;
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_FLOAT_EQ(drawn[i].vertices[0].u, expected[i].vertices[0].u) << printed;
    }
}

// A # breaks the line: "ab#c" is as wide as its longer line, 2 x 10 = 20, and two lines of 15
// high, 30. A line separation of 50 adds nothing to the single line "abc". With a wrap width of
// 40, "aaaa bbbb" breaks at the space into two lines of 4 x 10 = 40.
TEST_F(FontBuiltins, MeasureTexts) {
    CallBuiltin("draw_set_font", {0});
    EXPECT_EQ(CallBuiltin("string_width", {""}).Real(), 0);
    EXPECT_EQ(CallBuiltin("string_height", {""}).Real(), 0);
    EXPECT_EQ(CallBuiltin("string_width", {"ab#c"}).Real(), 20);
    EXPECT_EQ(CallBuiltin("string_height", {"ab#c"}).Real(), 30);
    EXPECT_EQ(CallBuiltin("string_height_ext", {"abc", 50, -1}).Real(), 15);
    EXPECT_EQ(CallBuiltin("string_width_ext", {"aaaa bbbb", -1, 40}).Real(), 40);
}

// Index 9 holds no font, so the first and last character answer -1, while size, bold and existence
// answer 0. The final three queries read font 0 to show that the same builtins do answer for a
// font that exists.
TEST_F(FontBuiltins, QueriesOfMissingFontsGiveNeutralValues) {
    EXPECT_EQ(CallBuiltin("font_get_first", {9}).Real(), -1);
    EXPECT_EQ(CallBuiltin("font_get_last", {9}).Real(), -1);
    EXPECT_EQ(CallBuiltin("font_get_size", {9}).Real(), 0);
    EXPECT_EQ(CallBuiltin("font_get_bold", {9}).Real(), 0);
    EXPECT_EQ(CallBuiltin("font_exists", {9}).Real(), 0);
    EXPECT_EQ(TextOf(CallBuiltin("font_get_name", {9})), "<undefined>");
    EXPECT_EQ(TextOf(CallBuiltin("font_get_fontname", {0})), "Ten Pixel");
    EXPECT_EQ(CallBuiltin("font_get_size", {0}).Real(), 11);
    EXPECT_EQ(CallBuiltin("font_get_last", {0}).Real(), 255);
}

// Failure is -1 when adding a font but 0 when replacing or deleting one. The new font's generated
// name ends in its index, 1.
TEST_F(FontBuiltins, SpriteFontsAndTheirReplacement) {
    const vel::Value added = CallBuiltin("font_add_sprite_ext", {0, "AB", 0, 0});
    EXPECT_EQ(added.Real(), 1);
    EXPECT_EQ(TextOf(CallBuiltin("font_get_name", {1})), "__newfont1");
    EXPECT_EQ(CallBuiltin("font_add_sprite", {4, 65, 0, 0}).Real(), -1);
    EXPECT_NE(ErrorLast.find("Trying to create font from non-existing sprite."), std::string::npos);
    ErrorLast.clear();
    // Font 99 does not exist while sprite 0 does, so only the font check can fail. The next call
    // turns this round, with font 0 and the non-existing sprite 4.
    EXPECT_EQ(CallBuiltin("font_replace_sprite", {99, 0, 32, 1, 1}).Real(), 0);
    EXPECT_NE(ErrorLast.find("Trying to replace non-existing font."), std::string::npos);
    ErrorLast.clear();
    EXPECT_EQ(CallBuiltin("font_replace_sprite", {0, 4, 32, 1, 1}).Real(), 0);
    EXPECT_NE(ErrorLast.find("Trying to replace font from non-existing sprite."), std::string::npos);
    // The five frames start at character 65, which gives 65 to 69. The font keeps its index and
    // its asset name; only its glyphs change.
    EXPECT_EQ(CallBuiltin("font_replace_sprite", {0, 0, 65, 0, 0}).Real(), 1);
    EXPECT_EQ(CallBuiltin("font_get_first", {0}).Real(), 32); // A to E and the added space
    EXPECT_EQ(TextOf(CallBuiltin("font_get_name", {0})), "fnt_ten");
    ErrorLast.clear();
    EXPECT_EQ(CallBuiltin("font_delete", {7}).Real(), 0);
    EXPECT_NE(ErrorLast.find("Trying to delete non-existing font."), std::string::npos);
    EXPECT_EQ(CallBuiltin("font_delete", {1}).Real(), 1);
}

TEST_F(FontBuiltins, FontFileSettingsApplyToLaterFonts) {
    ConsoleCapture capture;
    CallBuiltin("font_set_dynamic_texture_size", {512});
    EXPECT_EQ(CallBuiltin("font_get_dynamic_texture_size", {}).Real(), 512);
    CallBuiltin("font_set_dynamic_texture_size", {1024});
    // A font file that cannot be found is reported on the debug console, yet the call still adds a
    // font and returns the next index.
    const double before = CallBuiltin("font_add", {"nofont.ttf", 12, 0, 0, 32, 128}).Real();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(capture.debug.text, "FreeType :: unable to find font file nofont.ttf\n");
    CallBuiltin("font_add_enable_aa", {0});
    EXPECT_EQ(CallBuiltin("font_add_get_enable_aa", {}).Real(), 0);
    const double after = CallBuiltin("font_add", {"nofont.ttf", 12, 0, 0, 32, 128}).Real();
    // Both fonts are read after the setting was switched off. The first still has 3, so the
    // setting is taken over when a font is added and does not reach back to earlier ones.
    EXPECT_EQ(Font_Data(int32_t(before))->antialias, 3);
    EXPECT_EQ(Font_Data(int32_t(after))->antialias, 0);
    EXPECT_EQ(CallBuiltin("font_set_cache_size", {0, 10}).Real(), 0);
}

} // namespace
