/*
 * Checks fonts from the package record to the drawn quad. Most tests build a package in memory
 * from font records, load it through the normal loader and then read the font table or draw with a
 * font while a recorder collects the quads. Others patch single words of a good package and expect
 * the load to fail with a message naming the chunk. Sprite fonts are built on the sprite that the
 * same test package holds, so they too need a load first. Recorded quads pile up across draws, so
 * a test clears them when it wants to look at the next draw alone.
 */
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics/Graphics_Text.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/support/FontFixture.h"
#include "tests/support/QuadRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Widens each char on its own, so it suits plain ASCII only. The closing 0 is needed because the
// draw calls take a bare pointer without a length. When used as Wide("a").data(), the vector lives
// until the end of that full statement, so the pointer must not be kept.
std::vector<uint16_t> Wide(const char* text) {
    std::vector<uint16_t> wide(text, text + strlen(text));
    wide.push_back(0);
    return wide;
}

// The array reference accepts only a literal of four characters and its closing zero. The walker
// wants a mutable pointer, hence the cast. A tag that is not found gives an empty chunk, and the
// callers use the offset without checking, so they must ask for chunks that exist.
PackageChunk ChunkOf(const std::vector<uint8_t>& package, const char (&tag)[5]) {
    ChunkWalker walker(const_cast<uint8_t*>(package.data()), uint32_t(package.size()));
    PackageChunk chunk;
    while (walker.Next(chunk))
        if (chunk.Tag() == Package_Tag(tag)) return chunk;
    return PackageChunk();
}

class PackageFonts : public PackageTest {
  protected:
    // ASSERT_TRUE needs a function that returns void, and its failure leaves only this function:
    // the test body carries on after a failed load.
    void Load(std::vector<packer::FontRecord> fonts) {
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(FontPackageContents(std::move(fonts)))).secondPass)
            << consoles.error.text;
    }
    void TearDown() override {
        Text_Shutdown();
        PackageTest::TearDown();
    }
    QuadRecorder recorder;
};

// Gives most fields a value of their own, so that a field read from its neighbour's place would
// show, and puts an empty record in the middle to show that it keeps its index.
TEST_F(PackageFonts, RecordsReadBackAsWritten) {
    packer::FontRecord font = TenPixelFont("fnt_ten", 1.5f);
    font.bold = true;
    font.charset = 7;
    font.antialias = 2;
    font.scaleY = 0.5f;
    packer::FontRecord empty;
    empty.empty = true;
    Load({font, empty, TenPixelFont("fnt_other")});
    ASSERT_EQ(Font_Number(), 3);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_Name(0), "fnt_ten");
    EXPECT_STREQ(Font_Name(1), "<undefined>");
    const CFontKJ* loaded = Font_Data(0);
    EXPECT_EQ(loaded->faceName, "Ten Pixel");
    EXPECT_EQ(loaded->size, 11);
    EXPECT_EQ(loaded->bold, 1);
    EXPECT_EQ(loaded->italic, 0);
    EXPECT_EQ(loaded->first, 32);
    EXPECT_EQ(loaded->charset, 7);
    EXPECT_EQ(loaded->antialias, 2);
    EXPECT_EQ(loaded->last, 255);
    EXPECT_FLOAT_EQ(loaded->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(loaded->scaleY, 0.5f);
    EXPECT_EQ(loaded->textureWidth, 230);
    EXPECT_EQ(loaded->lineHeight, 15);
    // One glyph for each character from 32 to 255: 255 - 32 + 1 = 224. A glyph's index is its
    // character minus the first one.
    ASSERT_EQ(loaded->GlyphCount(), 224);
    // '|' is 124, so its index is 92. In rows of 16 cells, each 12 by 16 pixels, that is column 12
    // and row 5, at x 144 and y 80.
    const FontGlyph* bar = loaded->GlyphAt('|' - 32);
    EXPECT_EQ(bar->character, '|');
    EXPECT_EQ(bar->x, 12 * (('|' - 32) % 16));
    EXPECT_EQ(bar->y, 16 * (('|' - 32) / 16));
    EXPECT_EQ(bar->shift, 7);
    EXPECT_EQ(bar->offset, 1);
    EXPECT_EQ(Font_Find("fnt_other"), 2);
}

// Where each damage lands: the words of the first font record.
TEST_F(PackageFonts, RecordsLeavingThePackageFailTheLoad) {
    const std::vector<uint8_t> good = WritePackageOf(FontPackageContents({TenPixelFont("fnt_ten")}));
    // The chunk's data starts with a count, and the offset of the first record follows 4 bytes in.
    const size_t record = U32(good, ChunkOf(good, "FONT").DataOffset() + 4);
    // The references near the end of the package start inside it, but what they point at does not
    // fit: only 4 bytes are left for a glyph record, and 10 for a page entry. A check of the start
    // alone would miss them. The odd reference stays inside the package and fails on alignment
    // only.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"glyph count beyond the package", record + 40, 0x40000000},
        {"glyph record beyond the package", record + 44, uint32_t(good.size() - 4)},
        {"glyph record at an odd place", record + 44, U32(good, record + 44) + 1},
        {"page entry beyond the package", record + 28, uint32_t(good.size() - 10)},
        {"face name beyond the package", record + 4, uint32_t(good.size() + 100)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = good;
        PutU32(damaged, c.at, c.value);
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(damaged).secondPass) << c.what;
        EXPECT_NE(consoles.error.text.find("Damaged game package: chunk FONT"), std::string::npos) << c.what;
    }
}

// Sprite fonts draw through the frames' page entries, so those are checked like the font's own.
TEST_F(PackageFonts, SpriteFrameEntriesLeavingThePackageFailTheLoad) {
    const std::vector<uint8_t> good = WritePackageOf(FontPackageContents({}));
    // The same walk as for fonts. In the sprite record the frame count is at 56 and the first
    // frame reference at 60.
    const size_t record = U32(good, ChunkOf(good, "SPRT").DataOffset() + 4);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"frame entry beyond the package", record + 60, uint32_t(good.size() - 10)},
        {"frame count beyond the package", record + 56, 0x40000000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = good;
        PutU32(damaged, c.at, c.value);
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(damaged).secondPass) << c.what;
        EXPECT_NE(consoles.error.text.find("Damaged game package: chunk SPRT: sprite"), std::string::npos)
            << c.what;
    }
    // The unpatched package loads, so the failures above come from the patched words and not from
    // the package itself.
    ASSERT_TRUE(LoadPackageBytes(good).secondPass);
    EXPECT_EQ(Sprite_Data(0)->pageEntries.size(), 5u);
}

TEST_F(PackageFonts, CharacterTenDrawsNothingAndMovesNoPen) {
    Load({TenPixelFont("fnt_ten")});
    CFontKJ* font = Font_Data(0);
    // The 10 sits between two glyphs that advance by 10 and are drawn 1 to the right of the pen.
    // 'a' starts at 101 and 'b' at 100 + 10 + 1 = 111, as if the character were not there.
    const uint16_t text[] = {'a', 10, 'b', 0};
    font->Draw(100, 50, text, 0xFFFFFF, 1.0f);
    const auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].Left(), 101);
    EXPECT_FLOAT_EQ(quads[1].Left(), 111);
    EXPECT_EQ(font->TextWidth(text), 20);
    EXPECT_EQ(font->Glyph(10), nullptr);
}

TEST_F(PackageFonts, QuadsTakeTheGlyphRectangleOfThePage) {
    Load({TenPixelFont("fnt_ten")});
    Font_Data(0)->Draw(0, 0, Wide("!").data(), 0x0000FF, 0.5f);
    const auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u);
    const TextureSlot* page = Texture_GetSlot(quads[0].texture);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, 512);
    const TexturedVertex& topLeft = quads[0].vertices[0];
    // '!' is glyph 1, at x 12 in the font's image, and that image starts at (16, 32) on the page
    // of 512 pixels. The glyph is 8 wide and 15 high, which gives the lower right corner below.
    EXPECT_FLOAT_EQ(topLeft.u, (16 + 12) / 512.0f);
    EXPECT_FLOAT_EQ(topLeft.v, 32 / 512.0f);
    EXPECT_FLOAT_EQ(quads[0].vertices[2].u, (16 + 12 + 8) / 512.0f);
    EXPECT_FLOAT_EQ(quads[0].vertices[2].v, (32 + 15) / 512.0f);
    // Script colours keep red in the low byte, and vertices keep it in the third byte under the
    // alpha. An alpha of 0.5 is 127.5, cut down to 0x7F.
    EXPECT_EQ(topLeft.colour, 0x7FFF0000u);
}

TEST_F(PackageFonts, FontScaleDoublesTheDrawButTransformedDrawsUseTheirOwnScales) {
    Load({TenPixelFont("fnt_wide", 2.0f)});
    CFontKJ* font = Font_Data(0);
    font->Draw(0, 0, Wide("ab").data(), 0, 1.0f);
    font->DrawTransformed(0, 100, Wide("ab").data(), 1.0f, 1.0f, 0.0f, 0, 1.0f);
    const auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 4u);
    // At scale 2 the offset of 1 becomes 2, the width of 8 becomes 16 and the advance of 10
    // becomes 20, which puts the second glyph at 20 + 2 = 22. The transformed draw was given
    // scales of 1, so its glyphs begin at 1 and 11.
    EXPECT_FLOAT_EQ(quads[0].Left(), 2);
    EXPECT_FLOAT_EQ(quads[0].Right(), 18);
    EXPECT_FLOAT_EQ(quads[1].Left(), 22);
    EXPECT_FLOAT_EQ(quads[2].Left(), 1);
    EXPECT_FLOAT_EQ(quads[2].Right(), 9);
    EXPECT_FLOAT_EQ(quads[3].Left(), 11);
}

TEST_F(PackageFonts, RotationStartsAtOneThousandthOfADegree) {
    Load({TenPixelFont("fnt_ten")});
    // One angle on each side of the limit. Drawing at 0, 0 matters: 0.001 degrees lifts one end of
    // an 8 pixel edge by only about 0.00014, which a float can hold near 0 but could lose at large
    // coordinates.
    for (float angle : {0.0005f, 0.001f}) {
        recorder.events.clear();
        Font_Data(0)->DrawTransformed(0, 0, Wide("a").data(), 1, 1, angle, 0, 1);
        const auto quads = recorder.Quads();
        ASSERT_EQ(quads.size(), 1u);
        const bool level = quads[0].vertices[0].y == quads[0].vertices[1].y;
        EXPECT_EQ(level, angle < 0.001f) << angle;
    }
}

TEST_F(PackageFonts, FourColoursSpreadOverTheWholeText) {
    Load({TenPixelFont("fnt_ten")});
    // Entries 0 and 3 colour the left side, 1 and 2 the right side. The blend follows the pen and
    // not the drawn rectangle: 'a' covers 0 to 10 of a text 20 wide, so its right edge gets
    // exactly half, although its quad ends at 9.
    const uint32_t colours[4] = {0x000000, 0x0000FF, 0x0000FF, 0x000000};
    Font_Data(0)->DrawColour(0, 0, Wide("ab").data(), colours, 1.0f);
    auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].vertices[0].colour, 0xFF000000u);
    EXPECT_EQ(quads[0].vertices[1].colour, 0xFF800000u); // halfway: red 127.5 rounds up
    EXPECT_EQ(quads[1].vertices[1].colour, 0xFFFF0000u);
    // A text of width 0 (a glyph that does not advance) takes the left colours instead of dividing by 0.
    packer::FontRecord still = TenPixelFont("fnt_still");
    for (auto& glyph : still.glyphs)
        glyph.shift = 0;
    // The second load replaces the first package's fonts, so the font has to be fetched again by
    // its index.
    Load({still});
    recorder.events.clear();
    Font_Data(0)->DrawColour(0, 0, Wide("a").data(), colours, 1.0f);
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].vertices[1].colour, 0xFF000000u);
}

TEST_F(PackageFonts, SpriteFontsMapFramesToCharactersAndAddASpace) {
    Load({});
    // The list comes out in character order with the space first, whether the space was given or
    // added. In the last case the five frames use up five characters, and the added space makes
    // six glyphs.
    struct Case {
        const char* characters;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"AB", {' ', 'A', 'B'}},
        {"A B", {' ', 'A', 'B'}},
        {"ABCDEFG", {' ', 'A', 'B', 'C', 'D', 'E'}}, // cut to the five frames
    };
    for (const Case& c : cases) {
        CFontKJ font(0, c.characters, false, 2);
        ASSERT_EQ(font.GlyphCount(), int32_t(c.expected.size())) << c.characters;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(font.GlyphAt(int32_t(i))->character, c.expected[i]) << c.characters;
        // With fixed spacing the advance is the sprite's width of 20 plus the separation of 2, for
        // the space as well.
        EXPECT_EQ(font.GlyphAt(0)->shift, 22) << c.characters;
        EXPECT_EQ(font.first, 32);
        EXPECT_EQ(font.lineHeight, 24);
    }
    CFontKJ spaced(0, "A B", false, 0);
    EXPECT_EQ(spaced.GlyphAt(0)->width, 1); // the space keeps its own frame
    // 65 is 'A', so the five frames become 'A' to 'E', and the space comes on top of them.
    const int32_t added = Font_AddSprite(0, 65, false, 0);
    EXPECT_EQ(Font_Data(added)->GlyphCount(), 6);
    EXPECT_EQ(Font_Data(added)->GlyphAt(1)->character, 'A');
    EXPECT_EQ(Font_Data(added)->GlyphAt(5)->character, 'E');
    // Sprite index 7 leaves the font without any glyph, not even the added space.
    EXPECT_EQ(CFontKJ(7, "AB", false, 0).GlyphCount(), 0);
}

TEST_F(PackageFonts, SpriteFontsDrawTheTrimmedFramesOfTheirSprite) {
    Load({});
    // Proportional glyphs advance by the trimmed width plus the separation and start at the pen; the
    // appended space takes the widest advance (frame 2: 12 + 1) and draws nothing.
    CFontKJ proportional(0, "ABC", true, 1);
    proportional.Draw(100, 50, Wide("AB A").data(), 0xFFFFFF, 1.0f);
    auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 3u);
    // 'A' is 10 wide, so the pen moves by 11 to 111. 'B' is 11 wide and moves it to 123, and the
    // space adds 13, which puts the last 'A' at 136. Four characters give three quads.
    const float lefts[] = {100, 111, 136}, rights[] = {110, 122, 146};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(quads[i].Left(), lefts[i]) << i;
        EXPECT_FLOAT_EQ(quads[i].Right(), rights[i]) << i;
        EXPECT_FLOAT_EQ(quads[i].Top(), 50) << i;
        EXPECT_FLOAT_EQ(quads[i].Bottom(), 74) << i;
    }
    EXPECT_FLOAT_EQ(quads[1].vertices[0].u, 320 / 512.0f);
    EXPECT_EQ(quads[0].vertices[0].colour, 0xFFFFFFFFu);

    // Fixed glyphs advance by the sprite's width; each frame keeps its place inside it.
    recorder.events.clear();
    CFontKJ fixed(0, "ABC", false, 0);
    fixed.Draw(0, 0, Wide("BC").data(), 0xFFFFFF, 1.0f);
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 2u);
    // Frame 1 sits 1 pixel inside the sprite, and frame 2 sits 2 pixels inside it. 'B' is drawn at
    // 0 + 1, and 'C' at 20 + 2 = 22.
    EXPECT_FLOAT_EQ(quads[0].Left(), 1);
    EXPECT_FLOAT_EQ(quads[1].Left(), 22);

    // Turned a quarter, the pen moves up the screen.
    recorder.events.clear();
    proportional.DrawTransformed(0, 0, Wide("AB").data(), 1, 1, 90, 0xFFFFFF, 1.0f);
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 2u);
    // Compared with a tolerance because the cosine of 90 degrees does not come out as exactly 0 in
    // floating point.
    EXPECT_NEAR(quads[1].vertices[0].x, 0, 1e-4);
    EXPECT_NEAR(quads[1].vertices[0].y, -11, 1e-4); // the trimmed part starts at the pen, 11 up

    // The gradient runs over the whole text, the pen as in the plain draw.
    recorder.events.clear();
    const uint32_t colours[4] = {0x000000, 0xFF0000, 0xFF0000, 0x000000};
    proportional.DrawColour(100, 50, Wide("AB").data(), colours, 1.0f);
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].Left(), 111);
    EXPECT_EQ(quads[0].vertices[0].colour, 0xFF000000u);
    // Neighbouring quads share the colour at the pen position between them, so the gradient has no
    // seam. The right end reaches full blue, which is the high byte in script colours and the low
    // byte in vertices.
    EXPECT_EQ(quads[1].vertices[0].colour, quads[0].vertices[1].colour);
    EXPECT_EQ(quads[1].vertices[1].colour, 0xFF0000FFu);

    // Without its sprite the font draws nothing.
    Sprite_Reset();
    // The sprites go last because the draws above need sprite 0. The font object outlives its
    // sprite, so a draw may not rely on what was there when the font was built.
    recorder.events.clear();
    proportional.Draw(0, 0, Wide("AB").data(), 0xFFFFFF, 1.0f);
    proportional.DrawColour(0, 0, Wide("AB").data(), colours, 1.0f);
    EXPECT_TRUE(recorder.Quads().empty());
}

TEST_F(PackageFonts, TableGrowsByFiveAndNamesNewFonts) {
    std::vector<packer::FontRecord> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(TenPixelFont(i == 4 ? "fnt_twin" : "fnt_" + std::to_string(i)));
    // Indices 2 and 4 now share a name. A search answers the lowest index, and it moves on to 4
    // once 2 is deleted.
    six[2] = TenPixelFont("fnt_twin");
    Load(six);
    EXPECT_EQ(Font_Capacity(), 6);
    // The loaded table holds exactly its six fonts, so this add finds it full and raises the
    // capacity to 6 + 5 = 11. The new font takes index 6 and is named after it.
    EXPECT_EQ(Font_AddSprite(0, 65, false, 0), 6);
    EXPECT_EQ(Font_Capacity(), 11);
    EXPECT_STREQ(Font_Name(6), "__newfont6");
    EXPECT_EQ(Font_Find("fnt_twin"), 2);
    EXPECT_TRUE(Font_Delete(2));
    // A deleted slot stays empty and the fonts behind it keep their indices, so a second delete
    // has nothing to remove and answers false.
    EXPECT_FALSE(Font_Delete(2));
    EXPECT_STREQ(Font_Name(2), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_twin"), 4);
    // Replacing puts a new font into the slot but keeps the old name, so lookups by name go on
    // working. An index outside the table is refused.
    EXPECT_TRUE(Font_ReplaceSpriteExt(4, 0, "XY", false, 0));
    EXPECT_STREQ(Font_Name(4), "fnt_twin");
    EXPECT_EQ(Font_Data(4)->spriteIndex, 0);
    EXPECT_FALSE(Font_ReplaceSprite(99, 0, 32, false, 0));
}

TEST_F(PackageFonts, DebugFontQuadsAreOnePixelLargerThanTheirGlyphs) {
    // The image table is installed before the load and the font selection, and it is cleared again
    // at the end because it is global.
    EmbeddedImages_Set(EmbeddedImageTable);
    Load({});
    // Index -1 selects the built-in debug font, which needs no font record in the package.
    Text_SetFont(-1);
    CFontKJ* debug = Text_ActiveFont();
    // Characters 32 to 136 make 136 - 32 + 1 = 105 glyphs.
    ASSERT_EQ(debug->GlyphCount(), 105);
    EXPECT_EQ(debug->GlyphAt(0)->character, 32);
    EXPECT_EQ(debug->GlyphAt(104)->character, 136);
    EXPECT_GE(debug->lineHeight, 13);
    EXPECT_LE(debug->lineHeight, 15);
    const TextureSlot* image = Texture_GetSlot(debug->TextureId());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 128);
    debug->Draw(10, 20, Wide("A").data(), 0, 1);
    const auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u);
    const FontGlyph* a = debug->GlyphAt('A' - 32);
    EXPECT_FLOAT_EQ(quads[0].Right() - quads[0].Left(), float(a->width + 1));
    EXPECT_FLOAT_EQ(quads[0].Bottom() - quads[0].Top(), float(a->height + 1));
    // The extra pixel of the quad goes with a texture coordinate that starts half a texel before
    // the glyph's own x.
    EXPECT_FLOAT_EQ(quads[0].vertices[0].u, (a->x - 0.5f) / 256.0f);
    EmbeddedImages_Set(nullptr);
}

} // namespace
