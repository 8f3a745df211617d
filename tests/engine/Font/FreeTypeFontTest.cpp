/*
 * Checks that fonts made from TrueType files with FreeType measure, render, cache and kern their
 * glyphs as expected, and that a FreeType bitmap is copied correctly into one cell of a pixel
 * image. The font tests add a font, fetch it by the returned index and look up or draw characters;
 * they then read the cache texture back from a recording display device, or compare the recorded
 * order of quads and flushes. Global settings steer how fonts are made, so they are set before a
 * font is added. The bitmap tests need no display or font and work on a small pixel vector.
 */
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/RecordingDevice.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/QuadRecorder.h"
#include "tests/support/SaveAreaTest.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The trailing slash is needed, as face names are appended by plain string concatenation.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The glyph cache's texture as the device holds it, 0xAARRGGBB row by row.
std::vector<uint32_t> CachePixels(const GlyphCache& cache) {
    // An empty result means there was no slot, no device texture or no read-back. Tests guard
    // against it by checking the size, by indexing with at(), or by demanding a minimum of covered
    // pixels, so that it can't pass for a blank cache.
    const TextureSlot* slot = Texture_GetSlot(cache.Texture());
    if (!slot || !slot->texture) return {};
    // The read-back buffer belongs to the caller, so it is copied into the vector and then freed
    // through the memory manager.
    uint8_t* device = NativeTexture_ReadPixels(slot->texture, 0, 0, cache.Width(), cache.Height());
    if (!device) return {};
    std::vector<uint32_t> pixels(size_t(cache.Width()) * size_t(cache.Height()));
    memcpy(pixels.data(), device, pixels.size() * 4);
    MemoryManager_Free(device);
    return pixels;
}

// The DejaVu faces beside the game, where font_add finds font files; FreeType started as a package load
// starts it, and a display on the recording device holds the glyph caches' textures.
class FreeTypeFonts : public SaveAreaTest {
  protected:
    // The base set-up runs first because the faces are copied into its game directory. The
    // recording system is chosen before Display_Init so that the display is built on it.
    void SetUp() override {
        SaveAreaTest::SetUp();
        consoles.Install();
        Display_SetSystem(std::make_unique<host::gpu::RecordingSystem>());
        ASSERT_TRUE(Display_Init(640, 480, 0));
        // copy_file without options throws if the target exists, so each test needs a game
        // directory that doesn't yet hold these faces.
        for (const char* face : {"DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
            std::filesystem::copy_file(kDejaVu + face, game / face);
        Font_Reset();
        // Some tests turn this off and don't turn it back on, so it is set again for each test.
        FontAddAntialias = true;
        FontDynamicTextureSize = 1024;
    }
    // Fonts go before the display because their glyph caches hold textures on its device; the base
    // class is torn down last.
    void TearDown() override {
        Font_Shutdown();
        Display_Shutdown();
        SaveAreaTest::TearDown();
    }
    ConsoleCapture consoles;
};

// The requested range 32 to 128 is inclusive, giving 128 - 32 + 1 = 97 cells where the texture has
// room. At size 48 the texture stays at 1024, the limit set in the fixture, and only 91 cells fit.
TEST_F(FreeTypeFonts, LineHeightAndCacheFollowTheFace) {
    struct Case {
        const char* file;
        int32_t size;
        int32_t lineHeight, textureSide, cells;
    } cases[] = {
        {"DejaVuSans-Bold.ttf", 12, 19, 512, 97},
        {"DejaVuSans-Bold.ttf", 24, 37, 1024, 97},
        {"DejaVuSans-Bold.ttf", 48, 75, 1024, 91}, // fewer cells than glyphs
        {"DejaVuSansMono.ttf", 12, 19, 256, 97},
    };
    for (const Case& c : cases) {
        const CFontKJ* font = Font_Data(Font_Add(c.file, c.size, false, false, 32, 128));
        EXPECT_EQ(font->lineHeight, c.lineHeight) << c.file << " " << c.size;
        EXPECT_EQ(font->Cache().Width(), c.textureSide) << c.file << " " << c.size;
        EXPECT_EQ(font->Cache().CellCount(), c.cells) << c.file << " " << c.size;
        EXPECT_GE(font->TextureId(), 0);
    }
    // A font that could not be made would have printed a report here.
    EXPECT_TRUE(consoles.debug.text.empty()) << consoles.debug.text;
}

// The range -5 to 1000 becomes 0 to 255. The antialias level is fixed when a font is added: 3 with
// the global on, 0 with it off, and switching the global later leaves the earlier font at 3.
TEST_F(FreeTypeFonts, CharacterRangeIsClampedToAByte) {
    const CFontKJ* wide = Font_Data(Font_Add("DejaVuSansMono.ttf", 12, true, true, -5, 1000));
    EXPECT_EQ(wide->first, 0);
    EXPECT_EQ(wide->last, 255);
    EXPECT_EQ(wide->bold, 1);
    EXPECT_EQ(wide->antialias, 3);
    FontAddAntialias = false;
    EXPECT_EQ(Font_Data(Font_Add("DejaVuSansMono.ttf", 12, false, false, 32, 128))->antialias, 0);
    EXPECT_EQ(wide->antialias, 3);
}

// A failed add still returns a usable index, with a generated name and a font that has no glyphs,
// so drawing and measuring with it must do nothing.
TEST_F(FreeTypeFonts, FontsThatCannotBeMadeAreReportedAndDrawNothing) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Font_Add opens the file.
    std::ofstream(game / "notafont.ttf") << "plain text, no font";
    struct Case {
        const char* file;
        int32_t size;
        const char* message;
    } cases[] = {
        {"nofont.ttf", 12, "FreeType :: unable to find font file nofont.ttf\n"},
        {"notafont.ttf", 12, "FreeType :: error = 00000055(85) :: Unable to open font file notafont.ttf\n"},
    };
    QuadRecorder recorder;
    for (const Case& c : cases) {
        // Cleared for each case so that the comparison sees only this font's report.
        consoles.debug.text.clear();
        const int32_t index = Font_Add(c.file, c.size, false, false, 32, 128);
        EXPECT_EQ(consoles.debug.text, c.message) << c.file;
        EXPECT_STREQ(Font_Name(index), ("__newfont" + std::to_string(index)).c_str());
        CFontKJ* font = Font_Data(index);
        const uint16_t text[] = {'a', 'b', 0};
        font->Draw(0, 0, text, 0, 1);
        EXPECT_TRUE(recorder.events.empty()) << c.file;
        EXPECT_EQ(font->GlyphCount(), 0) << c.file;
        EXPECT_EQ(font->TextWidth(text), 0) << c.file;
    }
}

// A character the face lacks falls back to U+25AF, and the advance must follow the same fallback.
// U+25AF itself lies outside the requested 32 to 128: that range sizes the cache and does not
// limit which glyphs can be looked up.
TEST_F(FreeTypeFonts, MissingCharactersDrawTheWhiteRectangle) {
    for (const char* file : {"DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        CFontKJ* font = Font_Data(Font_Add(file, 12, false, false, 32, 128));
        const FontGlyph* glyph = font->Glyph(0x4E00);
        ASSERT_NE(glyph, nullptr) << file;
        EXPECT_EQ(glyph->character, 0x25AF) << file;
        EXPECT_EQ(font->GlyphAdvance(0x4E00), glyph->shift);
    }
}

TEST_F(FreeTypeFonts, GlyphsRenderIntoTheirCellsAndFitThem) {
    CFontKJ* font = Font_Data(Font_Add("DejaVuSans-Bold.ttf", 24, false, false, 32, 128));
    // The lookup itself renders the glyph. It is the only one asked for, so any coverage in the
    // whole texture must belong to it.
    const FontGlyph* m = font->Glyph('M');
    ASSERT_NE(m, nullptr);
    // An x of -1 marks a glyph that holds no cell.
    ASSERT_NE(m->x, -1);
    const GlyphCache& cache = font->Cache();
    const std::vector<uint32_t> pixels = CachePixels(cache);
    ASSERT_EQ(pixels.size(), size_t(cache.Width()) * size_t(cache.Height()));
    uint32_t covered = 0, full = 0, notWhite = 0;
    for (int32_t y = 0; y < cache.Height(); ++y)
        for (int32_t x = 0; x < cache.Width(); ++x) {
            const uint32_t pixel = pixels[size_t(y) * size_t(cache.Width()) + size_t(x)];
            // White everywhere, so that filtering at a glyph's edge blends towards white, not black.
            notWhite += (pixel & 0x00FFFFFF) != 0x00FFFFFF;
            const uint32_t alpha = pixel >> 24;
            if (!alpha) continue;
            ++covered;
            full += alpha == 255;
            // Coverage only inside the glyph's cell.
            EXPECT_GE(x, m->x);
            EXPECT_LT(x, m->x + cache.CellWidth());
            EXPECT_GE(y, m->y);
            EXPECT_LT(y, m->y + cache.CellHeight());
        }
    EXPECT_EQ(notWhite, 0u);
    // A blank cell would pass the bounds checks above, so these minimums prove that something was
    // drawn and that antialiased coverage reaches the full 255.
    EXPECT_GT(covered, 100u);
    EXPECT_GT(full, 50u);
}

// Fonts of one face file share its bytes: a font outlives the deletion of another of the same file, and a
// file rewritten between two adds gives the second font the new face.
TEST_F(FreeTypeFonts, FontsOfOneFileOutliveEachOtherAndFollowItsChanges) {
    const int32_t small = Font_Add("DejaVuSans-Bold.ttf", 12, false, false, 32, 128);
    const int32_t large = Font_Add("DejaVuSans-Bold.ttf", 24, false, false, 32, 128);
    // Deleted before the other font has rendered anything, so the lookup of 'W' below has to read
    // face data that must have survived the deletion.
    ASSERT_TRUE(Font_Delete(small));
    CFontKJ* font = Font_Data(large);
    const FontGlyph* w = font->Glyph('W');
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->x, -1);
    uint32_t covered = 0;
    const std::vector<uint32_t> pixels = CachePixels(font->Cache());
    // Only the cell of 'W' is scanned. The shift binds tighter than the comparison, so each pixel
    // adds 1 when its alpha is not zero.
    for (int32_t y = w->y; y < w->y + font->Cache().CellHeight(); ++y)
        for (int32_t x = w->x; x < w->x + font->Cache().CellWidth(); ++x)
            covered += pixels.at(size_t(y) * size_t(font->Cache().Width()) + size_t(x)) >> 24 != 0;
    EXPECT_GT(covered, 50u);

    // Puts the monospaced face under the bold face's file name, so only the contents tell the two
    // apart.
    std::filesystem::copy_file(kDejaVu + "DejaVuSansMono.ttf", game / "DejaVuSans-Bold.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    CFontKJ* mono = Font_Data(Font_Add("DejaVuSans-Bold.ttf", 24, false, false, 32, 128));
    // The advances reveal the face: 'i' and 'W' differ in the proportional one and match in the
    // monospaced one. The older font must keep its old face although its file has changed.
    EXPECT_NE(font->GlyphAdvance('i'), font->GlyphAdvance('W'));
    EXPECT_EQ(mono->GlyphAdvance('i'), mono->GlyphAdvance('W'));
}

TEST_F(FreeTypeFonts, MonochromeGlyphsAreFullyOnOrOff) {
    // Must come before Font_Add, which reads the setting when it makes the font.
    FontAddAntialias = false;
    CFontKJ* font = Font_Data(Font_Add("DejaVuSansMono.ttf", 24, false, false, 32, 128));
    ASSERT_NE(font->Glyph('Q'), nullptr);
    uint32_t on = 0;
    for (uint32_t pixel : CachePixels(font->Cache())) {
        const uint32_t alpha = pixel >> 24;
        EXPECT_TRUE(alpha == 0 || alpha == 255);
        on += alpha == 255;
    }
    // Without this, an empty read-back or a blank cache would pass the loop.
    EXPECT_GT(on, 50u);
}

// Nine cells and twenty characters in one frame: every recycle of a cell drawn in this frame draws the
// batch first, and every quad shows its own glyph's cell.
TEST_F(FreeTypeFonts, RecyclingACellDrawnThisFrameFlushesTheBatchFirst) {
    QuadRecorder recorder;
    // The range 32 to 40 gives exactly nine cells, though none of the characters drawn below lies
    // in it.
    CFontKJ* font = Font_Data(Font_Add("DejaVuSansMono.ttf", 12, false, false, 32, 40));
    const GlyphCache& cache = font->Cache();
    ASSERT_EQ(cache.CellCount(), 9);
    std::vector<uint16_t> text;
    for (uint16_t c = 'A'; c < 'A' + 20; ++c)
        text.push_back(c);
    text.push_back(0);
    font->Draw(0, 0, text.data(), 0xFFFFFF, 1);
    std::string pattern;
    for (const QuadRecorder::Event& event : recorder.events)
        pattern += event.flush ? 'F' : 'Q';
    // The first nine characters take free cells. Each of the other eleven reuses a cell whose quad
    // is still waiting in the batch, so a flush must come before its quad; otherwise the waiting
    // quad would show the new glyph.
    std::string expected(9, 'Q');
    for (int i = 9; i < 20; ++i)
        expected += "FQ";
    EXPECT_EQ(pattern, expected);
    const TextureSlot* slot = Texture_GetSlot(cache.Texture());
    ASSERT_NE(slot, nullptr);
    // Cells are laid out from (2, 2) in rows and taken from the end of the list: character i shows cell
    // 8 - i mod 9.
    const auto quads = recorder.Quads();
    for (size_t i = 0; i < quads.size(); ++i) {
        // Character 0 shows cell 8, character 8 shows cell 0, and character 9 is back at cell 8.
        // Each cell takes two extra pixels as a gap, which is why 2 is added to its width and
        // height.
        const int32_t cell = 8 - int32_t(i % 9), perRow = cache.Width() / (cache.CellWidth() + 2);
        const float u = float(2 + (cell % perRow) * (cache.CellWidth() + 2)) / float(cache.Width());
        const float v = float(2 + (cell / perRow) * (cache.CellHeight() + 2)) / float(cache.Height());
        EXPECT_FLOAT_EQ(quads[i].vertices[0].u, u) << i;
        EXPECT_FLOAT_EQ(quads[i].vertices[0].v, v) << i;
    }
    // A recycled glyph renders again on its next lookup.
    const FontGlyph* a = font->Glyph('A');
    // 'A' lost cell 8 to 'J' (character 9), which lost it to 'S' (character 18), so a valid x
    // shows that the lookup gave 'A' a cell again.
    EXPECT_NE(a->x, -1);
}

// Glyphs are measured when first asked for: what a glyph reads may not depend on which glyphs were asked
// for or drawn before it.
TEST_F(FreeTypeFonts, GlyphMetricsDoNotDependOnTheOrderTheyAreAskedFor) {
    // The cell position is left out on purpose, since it does depend on the order in which glyphs
    // are rendered.
    struct Fields {
        int16_t width, height, shift, offset;
        bool operator==(const Fields&) const = default;
    };
    auto fields = [](const FontGlyph* g) { return Fields{g->width, g->height, g->shift, g->offset}; };
    const std::u16string text = u"Wij Tay 0.5% ÅçÆ";
    for (const char* file : {"DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        CFontKJ* forward = Font_Data(Font_Add(file, 18, false, false, 32, 128));
        // Added with both flags set, unlike the other two, and still expected to measure the same.
        CFontKJ* backward = Font_Data(Font_Add(file, 18, true, true, 32, 128));
        CFontKJ* drawnFirst = Font_Data(Font_Add(file, 18, false, false, 32, 128));
        ASSERT_EQ(forward->GlyphCount(), backward->GlyphCount());
        drawnFirst->Draw(0, 0, reinterpret_cast<const uint16_t*>(text.c_str()), 0xFFFFFF, 1);
        // Sized in advance because it is filled from the last glyph to the first.
        std::vector<Fields> ahead, behind(size_t(backward->GlyphCount()));
        for (int32_t i = 0; i < forward->GlyphCount(); ++i)
            ahead.push_back(fields(forward->GlyphAt(i)));
        for (int32_t i = backward->GlyphCount() - 1; i >= 0; --i)
            behind[size_t(i)] = fields(backward->GlyphAt(i));
        EXPECT_TRUE(ahead == behind) << file;
        // The text width must equal the plain sum of the glyph advances.
        int32_t width = 0, widest = 0;
        for (char16_t c : text) {
            EXPECT_EQ(fields(drawnFirst->Glyph(c)), fields(forward->Glyph(c))) << file << " " << int(c);
            width += forward->GlyphAdvance(c);
            widest = std::max<int32_t>(widest, forward->Glyph(c)->width);
        }
        EXPECT_EQ(drawnFirst->TextWidth(reinterpret_cast<const uint16_t*>(text.c_str())), width) << file;
        EXPECT_GT(widest, 5) << file; // measured, not left empty
    }
}

// With textures made on demand, a flush releases the glyph cache's texture and its next use makes it
// again blank: the glyphs drawn before the flush must render again, not draw from empty cells.
TEST_F(FreeTypeFonts, GlyphsDrawnBeforeATextureFlushRenderAgain) {
    TexturesCreateOnDemand = true;
    CFontKJ* font = Font_Data(Font_Add("DejaVuSans-Bold.ttf", 24, false, false, 32, 128));
    const uint16_t text[] = {'M', 'g', 0};
    font->Draw(0, 0, text, 0xFFFFFF, 1);
    // The reference image. The comparisons below cover the whole texture, so after a flush the
    // glyphs must return to the same cells with the same pixels.
    const std::vector<uint32_t> drawn = CachePixels(font->Cache());
    size_t covered = 0;
    for (uint32_t pixel : drawn)
        covered += (pixel >> 24) != 0;
    EXPECT_GT(covered, 100u);
    for (bool all : {false, true}) {
        Texture_FlushAll(all);
        font->Draw(0, 0, text, 0xFFFFFF, 1);
        EXPECT_TRUE(CachePixels(font->Cache()) == drawn) << "flush all: " << all;
    }
    // A global that the fixture doesn't reset, so it is put back here for later tests.
    TexturesCreateOnDemand = false;
}

// The pairs come from the kern table's list; they must be those of asking FreeType about every pair of
// the map with the left character first. Checked for the glyphs of the first 300 characters of the map.
TEST_F(FreeTypeFonts, KerningPairsAreThoseOfEveryEarlierCharacter) {
    CFontKJ* font = Font_Data(Font_Add("DejaVuSans-Bold.ttf", 24, false, false, 32, 128));
    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, (kDejaVu + "DejaVuSans-Bold.ttf").c_str(), 0, &face), 0);
    // The size is in 64ths of a point: 24 points at 96 dpi is 24 * 96 / 72 = 32 pixels per em. It
    // has to match the scale of the font under test, or the kerning amounts would differ.
    FT_Set_Char_Size(face, 0, 24 * 64, 96, 96);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    std::vector<uint16_t> characters;
    FT_UInt index = 0;
    // FreeType sets the index to 0 once the map is exhausted. Characters come in ascending order,
    // which is the order the expected pairs are built in.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index && characters.size() < 300;
         c = FT_Get_Next_Char(face, c, &index))
        characters.push_back(uint16_t(c));
    size_t compared = 0;
    for (size_t right = 0; right < characters.size(); ++right) {
        std::vector<std::pair<uint16_t, int16_t>> expected;
        // Stops before the right character, so only pairs whose left character comes earlier in
        // the map are expected.
        for (size_t left = 0; left < right; ++left) {
            FT_Vector kerning;
            FT_Get_Kerning(face, FT_Get_Char_Index(face, characters[left]),
                           FT_Get_Char_Index(face, characters[right]), FT_KERNING_DEFAULT, &kerning);
            // Kerning is in 64ths of a pixel, and adding 63 before the shift rounds up. The
            // default mode already gives whole pixels, which stay unchanged: -128 becomes -65 >> 6
            // = -2.
            if (kerning.x) expected.emplace_back(characters[left], int16_t((kerning.x + 63) >> 6));
        }
        int32_t at = 0;
        // Turns a character into its glyph position, which KerningOf takes; this relies on the
        // font listing the character.
        while (font->GlyphAt(at)->character != characters[right])
            ++at;
        std::vector<std::pair<uint16_t, int16_t>> found;
        for (const FontKerningPair& pair : font->KerningOf(at))
            found.emplace_back(pair.other, pair.amount);
        EXPECT_EQ(found, expected) << characters[right];
        compared += expected.size();
    }
    // Empty lists on both sides would also agree, so a minimum number of real pairs is required.
    EXPECT_GT(compared, 100u);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// A 4 by 2 record with a 2 by 2 cell at (1, 0); the bitmap is copied from its top row into the cell.
struct CellCopy {
    // White with zero alpha, so any alpha found later was written by the copy.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(8, 0x00FFFFFF);
    std::vector<uint32_t> Alphas() const {
        std::vector<uint32_t> alphas;
        for (uint32_t pixel : pixels)
            alphas.push_back(pixel >> 24);
        return alphas;
    }
    // The bytes are taken by value because FT_Bitmap wants a writable buffer, and they stay alive
    // until the copy returns.
    void Copy(unsigned char mode, int width, int rows, int pitch, std::vector<uint8_t> bytes) {
        FT_Bitmap bitmap{};
        bitmap.pixel_mode = mode;
        bitmap.width = unsigned(width);
        bitmap.rows = unsigned(rows);
        bitmap.pitch = pitch;
        bitmap.buffer = bytes.data();
        GlyphCache_CopyBitmap(bitmap, pixels, 4, 2, 1, 0, 2, 2, 0);
    }
};

TEST(GlyphBitmapCopy, GreyLevelsReachFullCoverageAndStayInTheCell) {
    struct Case {
        const char* what;
        unsigned char mode;
        int width, rows, pitch;
        std::vector<uint8_t> bytes;
        // Indices 1, 2, 5 and 6 are the cell; the others must stay 0. Packed samples are read from
        // the high bits down and scaled to 255: 0xD0 in 2-bit grey starts with 3 and 1, giving 3 *
        // 85 = 255 and 85, and 0xF1 in 4-bit grey gives 15 * 17 = 255 and 17. In the oversized
        // case each row starts 4 bytes after the last, so the cell gets 1, 2 and 5, 6, and the
        // rest is cut off.
        std::vector<uint32_t> alphas;
    } cases[] = {
        {"8-bit grey", FT_PIXEL_MODE_GRAY, 2, 2, 2, {255, 10, 20, 30}, {0, 255, 10, 0, 0, 20, 30, 0}},
        {"2-bit grey", FT_PIXEL_MODE_GRAY2, 2, 2, 1, {0xD0, 0x60}, {0, 255, 85, 0, 0, 85, 170, 0}},
        {"4-bit grey", FT_PIXEL_MODE_GRAY4, 2, 2, 1, {0xF1, 0x08}, {0, 255, 17, 0, 0, 0, 136, 0}},
        {"1-bit", FT_PIXEL_MODE_MONO, 2, 2, 1, {0x80, 0x40}, {0, 255, 0, 0, 0, 0, 255, 0}},
        {"wider and taller than the cell",
         FT_PIXEL_MODE_GRAY,
         4,
         3,
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9},
         {0, 1, 2, 0, 0, 5, 6, 0}},
    };
    for (const Case& c : cases) {
        CellCopy copy;
        copy.Copy(c.mode, c.width, c.rows, c.pitch, c.bytes);
        EXPECT_EQ(copy.Alphas(), c.alphas) << c.what;
    }
}

TEST(GlyphBitmapCopy, NegativePitchRowsRunBottomUp) {
    // Memory holds the bottom row first; the top row (7, 8) lands in the cell's first row.
    std::vector<uint8_t> bytes = {5, 6, 7, 8};
    FT_Bitmap bitmap{};
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.width = 2;
    bitmap.rows = 2;
    bitmap.pitch = -2;
    // Points at the lowest address even though the pitch is negative, so the top row is found at
    // (rows - 1) * 2 = 2 bytes in.
    bitmap.buffer = bytes.data();
    std::vector<uint32_t> pixels(8, 0x00FFFFFF);
    GlyphCache_CopyBitmap(bitmap, pixels, 4, 2, 1, 0, 2, 2, 0);
    EXPECT_EQ(pixels[1] >> 24, 7u);
    EXPECT_EQ(pixels[2] >> 24, 8u);
    // Index 5 is row 1, column 1 of the four-pixel-wide image: the cell's second row, holding the
    // bytes that came first in memory.
    EXPECT_EQ(pixels[5] >> 24, 5u);
    EXPECT_EQ(pixels[6] >> 24, 6u);
}

} // namespace
