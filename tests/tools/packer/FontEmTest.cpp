// The game's font file: a face whose em is enlarged draws the same glyphs smaller, and its checksums stay
// valid; bytes that are no TrueType face are refused.
#include "tools/packer/FontEm.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

const char* const kRobotoCondensedBold = "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf";

// Stream buffer iterators take every byte as it is, whitespace included. A file that cannot be
// opened gives an empty vector.
std::vector<uint8_t> ReadFontFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FaceSizes {
    long lineHeight = 0, advanceOfM = 0, heightOfM = 0;
};

// Sizes in pixels at 24 points and 96 dots per inch, as the game's fonts are made (the glyph unhinted,
// so that its height is not snapped to the pixel grid).
FaceSizes MeasureFace(const std::vector<uint8_t>& bytes) {
    // The sizes stay 0 if the face cannot be opened, which the caller's check that the line height
    // is above 0 turns into a failure.
    FaceSizes sizes;
    FT_Library library;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    // FreeType reads the face from the caller's buffer without copying it, so the bytes must stay
    // alive until FT_Done_Face.
    if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) == 0) {
        // The size is in 64ths of a point, and a width of 0 means the same as the height. 24
        // points at 96 dots per inch make 24 * 96 / 72 = 32 pixels per em.
        EXPECT_EQ(FT_Set_Char_Size(face, 0, 24 * 64, 96, 96), 0);
        EXPECT_EQ(FT_Load_Char(face, 'M', FT_LOAD_NO_HINTING), 0);
        // These metrics are in 64ths of a pixel. Adding 63 before the shift rounds up, so 64 gives
        // 1 and 65 gives 2.
        sizes = {(face->size->metrics.height + 63) >> 6, (face->glyph->advance.x + 63) >> 6,
                 (face->glyph->metrics.height + 63) >> 6};
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return sizes;
}

TEST(FontEm, ALargerEmDrawsTheGlyphsSmallerByItsRatioWithValidChecksums) {
    const std::vector<uint8_t> original = ReadFontFile(kRobotoCondensedBold);
    ASSERT_EQ(packer::FontUnitsPerEm(original), 2048u);
    ASSERT_TRUE(packer::FontChecksumsMatch(original));
    // The em is changed in place, so the original is kept for the comparison of sizes.
    std::vector<uint8_t> enlarged = original;
    std::string error;
    ASSERT_TRUE(packer::SetFontUnitsPerEm(enlarged, 2600, error)) << error;
    EXPECT_EQ(packer::FontUnitsPerEm(enlarged), 2600u);
    EXPECT_TRUE(packer::FontChecksumsMatch(enlarged));
    EXPECT_EQ(enlarged.size(), original.size());

    const FaceSizes before = MeasureFace(original), after = MeasureFace(enlarged);
    // About 0.788: a glyph's outline keeps its font units while the em they are measured against
    // grows. A height of 20 pixels should become about 15.8, and the tolerance of 1 covers both
    // measurements having been rounded up to whole pixels.
    const double ratio = 2048.0 / 2600;
    ASSERT_GT(before.lineHeight, 0);
    EXPECT_NEAR(after.lineHeight, before.lineHeight * ratio, 1);
    EXPECT_NEAR(after.advanceOfM, before.advanceOfM * ratio, 1);
    EXPECT_NEAR(after.heightOfM, before.heightOfM * ratio, 1);
}

TEST(FontEm, RefusesWhatIsNoFaceAndEmsOutsideTheFormat) {
    const std::vector<uint8_t> face = ReadFontFile(kRobotoCondensedBold);
    ASSERT_FALSE(face.empty());
    // The header table renamed in the directory.
    std::vector<uint8_t> headless = face;
    // The number of tables is a big-endian 16-bit value at bytes 4 and 5. Directory entries of 16
    // bytes follow the 12-byte header, each starting with its four-letter tag, so entry 2 has its
    // tag at bytes 44 to 47.
    for (size_t i = 0; i < (size_t(face[4]) << 8 | face[5]); ++i)
        if (std::string(face.begin() + 12 + 16 * i, face.begin() + 16 + 16 * i) == "head")
            headless[12 + 16 * i] = 'x';
    // The cut face keeps 40 bytes, which end inside the second directory entry. The ems 15 and
    // 16385 lie just outside the two ends of the accepted range, on an otherwise good face.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t unitsPerEm;
        const char* error;
    } cases[] = {
        {"empty", {}, 2600, "not a TrueType font"},
        {"a PNG",
         {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
         2600,
         "not a TrueType font"},
        {"cut in its directory", std::vector<uint8_t>(face.begin(), face.begin() + 40), 2600,
         "not a TrueType font"},
        {"without a header table", headless, 2600, "the font has no header table"},
        {"em too small", face, 15, "units per em 15 outside 16 to 16384"},
        {"em too large", face, 16385, "units per em 16385 outside 16 to 16384"},
    };
    for (Case& c : cases) {
        // A refused call must leave the bytes as they were, so a copy is taken before it.
        const std::vector<uint8_t> before = c.bytes;
        std::string error;
        EXPECT_FALSE(packer::SetFontUnitsPerEm(c.bytes, c.unitsPerEm, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(c.bytes, before) << c.what << ": changed";
    }
    // Reading the em of a face without its header table gives 0 instead of an error text.
    EXPECT_EQ(packer::FontUnitsPerEm(headless), 0u);
}

} // namespace
