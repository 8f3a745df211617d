/*
 * These tests check the packer's image output at three levels: the byte layout of an image table,
 * the glyph rectangles of the debug font, and the pixels of a rendered font page. Small hand-made
 * images pin down the table's layout. The debug font is then rendered, put through the same table
 * builder and compared with the table linked into the test. The font page tests count covered
 * pixels, so they hold whatever exact shapes the face draws. They need the DejaVu faces at their
 * system paths.
 */
#include "tools/packer/EmbeddedImages.h"
#include "tools/packer/FontRecords.h"

#include <gtest/gtest.h>

#include <cstring>

extern const uint8_t EmbeddedImageTable[];

namespace {

// Copies the four bytes out because an offset into a byte array need not be aligned for a
// uint32_t. The value comes out in the host's byte order, and the caller keeps at + 4 within the
// table.
uint32_t Word(const uint8_t* bytes, size_t at) {
    uint32_t value;
    memcpy(&value, bytes + at, 4);
    return value;
}

TEST(EmbeddedImages, TableHoldsCountSizesAndOffsets) {
    std::vector<std::vector<uint8_t>> images(3);
    images[1] = {7, 8, 9};
    const std::vector<uint8_t> table = packer::BuildEmbeddedImageTable(images);
    EXPECT_EQ(Word(table.data(), 0), 3u);
    EXPECT_EQ(Word(table.data(), 4), 0u);
    // After the count at byte 0, image i has its size at 4 + 8 * i and its offset at 8 + 8 * i, so
    // image 1 is read at 12 and 16. Empty images keep their entry with size 0.
    EXPECT_EQ(Word(table.data(), 12), 3u);
    const uint32_t offset = Word(table.data(), 16);
    EXPECT_EQ(offset % 16, 0u);
    // Offsets count from the start of the table, so offset + 2 reaches the last of the three bytes
    // 7, 8, 9.
    EXPECT_EQ(table[offset + 2], 9);
    EXPECT_EQ(Word(table.data(), 20), 0u);
}

TEST(EmbeddedImages, DebugFontGlyphsAreSeparateRectanglesOnTheImage) {
    packer::DebugFont font;
    std::string error;
    ASSERT_TRUE(packer::BuildDebugFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", font, error))
        << error;
    ASSERT_EQ(font.rectangles.size(), 105u);
    for (size_t i = 0; i < font.rectangles.size(); ++i) {
        const auto& r = font.rectangles[i];
        EXPECT_GE(r[2], 4);
        EXPECT_LE(r[2], 18);
        EXPECT_GE(r[3], 13);
        EXPECT_LE(r[3], 15);
        EXPECT_LE(r[0] + r[2], 256);
        EXPECT_LE(r[1] + r[3], 128);
        if (i > 0) {
            const auto& before = font.rectangles[i - 1];
            // Glyphs run left to right and then down: after a box at x 10 of width 8, the next
            // starts at x 18 or later, or on a lower row.
            EXPECT_TRUE(r[1] > before[1] || r[0] >= before[0] + before[2]) << i;
        }
    }
    // The program links the table the build renders from the same face.
    const std::vector<uint8_t> table = packer::BuildEmbeddedImageTable(packer::ProgramEmbeddedImages(font));
    // The extern array has no known bound here, so the length compared comes from the freshly
    // built table.
    EXPECT_EQ(memcmp(table.data(), EmbeddedImageTable, table.size()), 0);
}

TEST(FontPage, GlyphBoxesRunFromTheLineTopAndHoldTheirCoverage) {
    packer::RenderedFont page;
    std::string error;
    ASSERT_TRUE(packer::RenderFontPage("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 16,
                                       {'A', 'g', '.'}, 64, 64, false, page, error))
        << error;
    ASSERT_EQ(page.glyphs.size(), 3u);
    EXPECT_GT(page.glyphs[1].height, page.glyphs[0].height); // the descender of g reaches lower
    EXPECT_LE(page.glyphs[1].height, page.lineHeight);
    // Counts pixels whose alpha, the fourth byte of each, is not zero, first box by box and then
    // over the whole page. A covered pixel shared by two boxes would be counted twice.
    uint32_t covered = 0;
    for (const packer::FontGlyphRecord& g : page.glyphs)
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
                covered += page.rgba[(size_t(y) * page.pageWidth + size_t(x)) * 4 + 3] != 0;
    uint32_t total = 0;
    for (size_t i = 3; i < page.rgba.size(); i += 4)
        total += page.rgba[i] != 0;
    EXPECT_EQ(covered, total); // nothing drawn outside the boxes
    // Keeps a blank page from passing the comparison above as 0 == 0.
    EXPECT_GT(total, 50u);
    EXPECT_FALSE(packer::RenderFontPage("/nonexistent.ttf", 16, {'A'}, 64, 64, false, page, error));
}

TEST(FontPage, ACharacterTheFaceLacksIsLeftOutUnlessEveryCellIsFixed) {
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    packer::RenderedFont page;
    std::string error;
    ASSERT_TRUE(packer::RenderFontPage(face, 12, {'A', 0x80, 'B'}, 64, 64, false, page, error)) << error;
    ASSERT_EQ(page.glyphs.size(), 2u);
    // The character 0x80 is dropped without failing the call, so 'B' moves up to index 1.
    EXPECT_EQ(page.glyphs[1].character, 'B');
    ASSERT_TRUE(packer::RenderFontPage(face, 12, {'A', 0x80, 'B'}, 64, 64, true, page, error)) << error;
    ASSERT_EQ(page.glyphs.size(), 3u);
    const packer::FontGlyphRecord& box = page.glyphs[1];
    EXPECT_EQ(box.character, 0x80);
    uint32_t covered = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            covered += page.rgba[(size_t(y) * page.pageWidth + size_t(x)) * 4 + 3] != 0;
    EXPECT_GT(covered, 0u); // the face's missing-glyph box, so the debug font has all its cells
}

} // namespace
