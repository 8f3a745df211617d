/*
 * Checks how text is split, measured, aligned and coloured, using a fixed-width test font so that
 * expected positions can be worked out by hand. Splitting and measuring are compared as plain
 * values. Drawing tests set the global text state, draw, then read the resulting quads from the
 * recorder. Since font, alignment and colour are shared state, the fixture resets them before each
 * test.
 */
#include "Font/Font_Class.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Text.h"
#include "Base/Runner_Package.h"
#include "tests/support/FontFixture.h"
#include "tests/support/QuadRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines as 16-bit texts, shown as UTF-8-free strings of their codes for readable failures.
std::vector<std::u16string> Lines(const char* text, int32_t wrap) {
    // The splitter gets a writable buffer of its own, not the caller's literal.
    std::string copy = text;
    TextLines lines;
    Text_SplitLines(copy.data(), wrap, lines);
    std::vector<std::u16string> out;
    // Each line is copied up to its terminating zero, so the result doesn't depend on the lifetime
    // of the local TextLines.
    for (const uint16_t* line : lines.lines)
        out.emplace_back(reinterpret_cast<const char16_t*>(line));
    return out;
}

// Text over the ten-pixel package font: every glyph advances 10, '|' advances 7, line height 15.
class TextLayout : public PackageTest {
  protected:
    void SetUp() override {
        // The package must be loaded before font 0 can be selected; teardown runs in the opposite
        // order.
        PackageTest::SetUp();
        ASSERT_TRUE(
            LoadPackageBytes(WritePackageOf(FontPackageContents({TenPixelFont("fnt_ten")}))).secondPass);
        Text_ResetDrawState();
        Text_SetFont(0);
    }
    void TearDown() override {
        Text_Shutdown();
        PackageTest::TearDown();
    }
    QuadRecorder recorder;
};

TEST_F(TextLayout, SplitsAtLineBreaksAndWrapsAtSpaces) {
    // Without a wrap width, a carriage return ends the line and the newline after it stays on the
    // next. With a width, '#' still breaks but a newline is kept as text. Four glyphs fill 40
    // exactly, a longer word is left whole, and a break consumes one space, so a second one leads
    // the next line.
    struct Case {
        const char* text;
        int32_t wrap;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"a\nb", -1, {u"a", u"b"}},
        {"a\r\nb", -1, {u"a", u"\nb"}},
        {"abc\n", -1, {u"abc"}},
        {"abc\r\n", -1, {u"abc", u"\n"}},
        {"a#b", -1, {u"a", u"b"}},
        {"a\\#b", -1, {u"a#b"}},
        {"", -1, {}},
        {"a\nb", 1000, {u"a\nb"}},
        {"aaaa bbbb", 40, {u"aaaa", u"bbbb"}},
        {"aaaaaaaa bb", 40, {u"aaaaaaaa", u"bb"}},
        {"aaa  bbb", 40, {u"aaa", u" bbb"}},
        {"aa#bb", 40, {u"aa", u"bb"}},
        {"aaaa   ", 40, {u"aaaa"}},
        // Beyond 16 bits: one U+FFFD, also when the sequence is cut short by the end of the text.
        {"a\xF0\x9F\x98\x80"
         "b",
         -1,
         {u"a\uFFFDb"}},
        {"a\xF0\x9F", -1, {u"a\uFFFD"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text, c.wrap), c.lines) << c.text << " wrapped at " << c.wrap;
}

TEST_F(TextLayout, NewerPackagesDrawTheHashItself) {
    PackageIsVersion2 = true;
    EXPECT_EQ(Lines("a#b", -1), std::vector<std::u16string>{u"a#b"});
    // The flag is global; left on, '#' would stop breaking lines in later tests.
    PackageIsVersion2 = false;
}

TEST_F(TextLayout, MeasuresLinesAndHeights) {
    // Separation -1 means the font's own 15. Otherwise it applies between lines only: three lines
    // at 20 give 2 x 20 + 15 = 55, and a single line stays 15 even at 50.
    struct Case {
        const char* text;
        int32_t separation, wrap;
        int32_t width, height;
    } cases[] = {
        {"", -1, -1, 0, 0},           {"abc", -1, -1, 30, 15},      {"abc", 50, -1, 30, 15},
        {"a#bcd#ef", -1, -1, 30, 45}, {"a#bcd#ef", 20, -1, 30, 55}, {"aaaa bbbb", -1, 40, 40, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text_StringWidth(c.text, c.separation, c.wrap), c.width) << c.text;
        EXPECT_EQ(Text_StringHeight(c.text, c.separation, c.wrap), c.height) << c.text;
    }
    EXPECT_EQ(Text_StringWidth(nullptr, -1, -1), 0);
}

TEST_F(TextLayout, AlignmentMovesLinesByWholePixels) {
    Text_SetVAlign(1);
    Text_Draw(100, 100, "a#b#c", -1, -1);
    auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 3u);
    // Three lines are 45 high and half is cut to 22, so the first starts at 78.
    EXPECT_FLOAT_EQ(quads[0].Top(), 100 - 22);
    EXPECT_FLOAT_EQ(quads[2].Top(), 100 - 22 + 30);

    // Drops the earlier quads so that indices count from the next draw.
    recorder.events.clear();
    Text_SetVAlign(0);
    Text_SetHAlign(1);
    Text_Draw(100, 0, "|", -1, -1);
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u);
    // Half of the advance 7 is cut to 3, then the glyph's own offset adds 1: 98.
    EXPECT_FLOAT_EQ(quads[0].Left(), 100 - 3 + 1);

    recorder.events.clear();
    Text_SetHAlign(2);
    Text_SetVAlign(2);
    Text_Draw(100, 100, "ab##c", 20, -1);
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].Left(), 100 - 20 + 1);
    // Bottom alignment moves up a full separation for every line, 3 x 20 = 60, not the 55 that
    // Text_StringHeight would give.
    EXPECT_FLOAT_EQ(quads[0].Top(), 100 - 60);
    EXPECT_FLOAT_EQ(quads[2].Top(), 100 - 60 + 40); // the empty line still moves the pen
}

TEST_F(TextLayout, AlignmentValuesOutsideTheRangeMeanLeftAndTop) {
    for (int32_t value : {-1, 3, 100}) {
        // A valid non-zero value goes in first, so the 0 read back must come from the out-of-range
        // call.
        Text_SetHAlign(2);
        Text_SetHAlign(value);
        EXPECT_EQ(Text_GetHAlign(), 0);
        Text_SetVAlign(1);
        Text_SetVAlign(value);
        EXPECT_EQ(Text_GetVAlign(), 0);
    }
}

TEST_F(TextLayout, TransformedTextStepsLinesAlongTheAngle) {
    Text_SetVAlign(2);
    Text_DrawTransformed(0, 0, "a#b", -1, -1, 2.0f, 2.0f, 90.0f);
    const auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 2u);
    // At 90 degrees a line step of 15 x 2 goes along x; bottom alignment moves back two steps.
    EXPECT_NEAR(quads[0].vertices[0].x, -60.0f, 1e-3);
    // One step of 30 after the first line's -60.
    EXPECT_NEAR(quads[1].vertices[0].x, -30.0f, 1e-3);
    // The glyph offset of 1 x 2 goes up the screen.
    EXPECT_NEAR(quads[0].vertices[0].y, -2.0f, 1e-3);
}

TEST_F(TextLayout, MissingFontSelectsTheDebugFont) {
    Text_SetFont(5);
    EXPECT_EQ(Text_GetFont(), -1);
    EXPECT_EQ(Text_ActiveFont()->faceName, "debug");
    Text_SetFont(0);
    EXPECT_EQ(Text_ActiveFont()->faceName, "Ten Pixel");
    // Deleting the selected font falls back to the debug font without another Text_SetFont.
    Font_Delete(0);
    EXPECT_EQ(Text_ActiveFont()->faceName, "debug");
}

TEST_F(TextLayout, TextTakesTheDrawColour) {
    Draw_SetColour(0x00FF00);
    Text_Draw(0, 0, "a", -1, -1);
    const auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u);
    // The mask leaves out the alpha byte.
    EXPECT_EQ(quads[0].vertices[0].colour & 0xFFFFFF, 0x00FF00u);
    Draw_SetColour(0);
}

} // namespace
