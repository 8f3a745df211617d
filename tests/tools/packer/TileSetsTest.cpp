// The ground's tile sets: each slope's drawn surface follows its mask, flat ground shows its top edge from
// the cell's top row, and a cell inside the ground is opaque throughout.
#include "tools/packer/Pictures.h"
#include "tools/packer/TileSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using packer::Terrain;

// The names follow "tiles:" in a picture request; a theme missing from this list is not covered by
// the loops over it.
const char* const Themes[] = {"grass", "autumn",        "cave",       "sky",        "town",
                              "snow",  "palace_yellow", "palace_red", "palace_blue"};

// Draws a theme's whole set through the same generator call that a manifest's gen= setting names.
// On failure it returns an image of the full size, so that later pixel reads stay in range while
// the recorded error tells the cause.
packer::Image TileSet(const std::string& theme) {
    packer::PictureRequest request;
    request.generator = "tiles:" + theme;
    request.width = packer::kTileSetWidth;
    request.height = packer::kTileSetHeight;
    std::vector<packer::Image> frames;
    std::string error;
    EXPECT_TRUE(packer::GeneratePicture(request, frames, error)) << error;
    return frames.empty() ? packer::Image(packer::kTileSetWidth, packer::kTileSetHeight) : frames[0];
}

// The first opaque row of a column of a cell; 32 when the column is empty.
int FirstOpaqueRow(const packer::Image& set, packer::TileCell cell, int column) {
    // The column counts from the cell's own left edge, and a pixel's fourth byte is its opacity:
    // any value but 0 counts as drawn.
    for (int row = 0; row < packer::kTileSize; ++row)
        if (set.At(cell.column * 32 + column, cell.row * 32 + row)[3] != 0) return row;
    return packer::kTileSize;
}

TEST(TileSets, EachSlopesSurfaceFollowsItsMaskColumnByColumn) {
    const Terrain slopes[] = {Terrain::Up1,    Terrain::Down1,    Terrain::Up2,    Terrain::Down2,
                              Terrain::Up3,    Terrain::Down3,    Terrain::Up1Ice, Terrain::Down1Ice,
                              Terrain::Up2Ice, Terrain::Down2Ice, Terrain::Up3Ice, Terrain::Down3Ice};
    for (const char* theme : Themes) {
        const packer::Image set = TileSet(theme);
        // The drawn surface must agree with the row that SlopeSurfaceRow gives for the slope's
        // name, or feet would seem to sink or float. The ASSERT ends the test at the first wrong
        // column instead of reporting up to 9 * 12 * 32 = 3456 of them.
        for (Terrain slope : slopes)
            for (int column = 0; column < packer::kTileSize; ++column)
                ASSERT_EQ(FirstOpaqueRow(set, packer::TileFor(slope, 0), column),
                          packer::SlopeSurfaceRow(packer::SlopeName(slope), column))
                    << theme << " " << packer::TerrainObject(slope) << " column " << column;
    }
}

TEST(TileSets, FlatGroundShowsItsTopFromTheFirstRowAndInnerGroundIsOpaque) {
    for (const char* theme : Themes) {
        const packer::Image set = TileSet(theme);
        for (Terrain ground : {Terrain::Ground, Terrain::Ice}) {
            // Two tiles stand for the extremes: one open only at its top and one with no open
            // side.
            const packer::TileCell top = packer::TileFor(ground, packer::kSideTop);
            const packer::TileCell inside = packer::TileFor(ground, 0);
            for (int column = 0; column < packer::kTileSize; ++column) {
                EXPECT_EQ(FirstOpaqueRow(set, top, column), 0) << theme << " column " << column;
                for (int row = 0; row < packer::kTileSize; ++row)
                    ASSERT_EQ(set.At(inside.column * 32 + column, inside.row * 32 + row)[3], 255)
                        << theme << " " << column << "," << row;
            }
            // The top edge is drawn in other colours than the ground beneath it.
            const uint8_t* edge = set.At(top.column * 32 + 16, top.row * 32 + 1);
            const uint8_t* fill = set.At(top.column * 32 + 16, top.row * 32 + 24);
            // Compares one pixel near the top with one well below it in the same column, by the
            // three colour bytes alone, since opacity would say nothing about the edge.
            EXPECT_NE(std::vector<uint8_t>(edge, edge + 3), std::vector<uint8_t>(fill, fill + 3)) << theme;
        }
        // A platform's plank is open below.
        const packer::TileCell plank = packer::TileFor(Terrain::Platform, 0);
        EXPECT_EQ(FirstOpaqueRow(set, plank, 16), 0) << theme;
        // The cell's last row must be see-through, so the plank does not fill its cell as ground
        // does.
        EXPECT_EQ(set.At(plank.column * 32 + 16, plank.row * 32 + 31)[3], 0) << theme;
    }
}

TEST(TileSets, TheStripsRepeatTheGroundsTopAndInsideCellForCell) {
    const packer::Image set = TileSet("grass");
    // A strip is one tile repeated side by side in a row of its own, so that a long run can be
    // drawn as a single wide tile. Any pixel that differed between copies and original would show
    // as a seam where strips and single cells meet.
    for (packer::TileCell cell :
         {packer::TileFor(Terrain::Ground, packer::kSideTop), packer::TileFor(Terrain::Ground, 0)})
        for (int copy = 0; copy < packer::kLongestStrip; ++copy)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    ASSERT_EQ(
                        std::vector<uint8_t>(set.At(copy * 32 + x, packer::StripRow(cell) * 32 + y),
                                             set.At(copy * 32 + x, packer::StripRow(cell) * 32 + y) + 4),
                        std::vector<uint8_t>(set.At(cell.column * 32 + x, cell.row * 32 + y),
                                             set.At(cell.column * 32 + x, cell.row * 32 + y) + 4))
                        << copy << " " << x << "," << y;
    // A tile without a strip gives -1, which a caller must check before using it as a row.
    EXPECT_EQ(packer::StripRow(packer::TileFor(Terrain::Ground, packer::kSideLeft)), -1);
}

// Two steep slopes as a staircase, two cells wide and three high, with the ground a map puts under them:
// the upper slope at (upper, 0), the lower one at (1 - upper, 1).
packer::Image Staircase(const packer::Image& set, Terrain slope, bool rising) {
    const Terrain ground = packer::IsIcy(slope) ? Terrain::Ice : Terrain::Ground;
    const int upper = rising ? 1 : 0;
    // For a rising slope the upper cell is in column 1: slopes at (1,0) and (0,1), TileUnder's
    // cells at (1,1) and (0,2), plain inner ground at (1,2). The cell at (0,0) is not written, and
    // the scan for the surface relies on its being transparent in a new image.
    const struct {
        int column, row;
        packer::TileCell cell;
    } cells[] = {{upper, 0, packer::TileFor(slope, 0)},
                 {1 - upper, 1, packer::TileFor(slope, 0)},
                 {upper, 1, packer::TileUnder(slope, ground, 0)},
                 {1 - upper, 2, packer::TileUnder(slope, ground, 0)},
                 {upper, 2, packer::TileFor(ground, 0)}};
    packer::Image image(64, 96);
    for (const auto& placed : cells)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                memcpy(image.At(placed.column * 32 + x, placed.row * 32 + y),
                       set.At(placed.cell.column * 32 + x, placed.cell.row * 32 + y), 4);
    return image;
}

// Packs the four bytes into one value for sets and comparisons; it is never taken apart again, so
// byte order does not matter.
uint32_t ColourAt(const packer::Image& image, int x, int y) {
    uint32_t colour;
    memcpy(&colour, image.At(x, y), 4);
    return colour;
}

TEST(TileSets, ASteepSlopesTopEdgeRunsOnAcrossTheCellsOfAStaircase) {
    for (const char* theme : Themes) {
        const packer::Image set = TileSet(theme);
        for (Terrain slope : {Terrain::Up1, Terrain::Down1, Terrain::Up1Ice, Terrain::Down1Ice}) {
            // The edge's colours: those of flat ground's top rows that its inside never shows.
            const Terrain ground = packer::IsIcy(slope) ? Terrain::Ice : Terrain::Ground;
            const packer::TileCell top = packer::TileFor(ground, packer::kSideTop);
            const packer::TileCell inside = packer::TileFor(ground, 0);
            std::set<uint32_t> edge, fill;
            for (int x = 0; x < 32; ++x)
                for (int y = 0; y < 32; ++y) {
                    fill.insert(ColourAt(set, inside.column * 32 + x, inside.row * 32 + y));
                    // Only the top three rows supply edge colours, while the fill is gathered from
                    // the whole inner cell.
                    if (y < 3) edge.insert(ColourAt(set, top.column * 32 + x, top.row * 32 + y));
                }
            // A colour found in both would let the count below run on from the edge into the
            // ground.
            for (uint32_t colour : fill)
                edge.erase(colour);
            ASSERT_FALSE(edge.empty()) << theme;
            const packer::Image stairs =
                Staircase(set, slope, slope == Terrain::Up1 || slope == Terrain::Up1Ice);
            // How deep the edge runs below the surface, column by column.
            std::vector<int> depth(64, 0);
            // Skips the transparent pixels down to the surface, then counts edge colours until the
            // first other one. With the surface at row 10 and ground colour from row 13 the depth
            // is 3. Both loops stop at the image's 96 rows.
            for (int x = 0; x < 64; ++x) {
                int y = 0;
                while (y < 96 && stairs.At(x, y)[3] == 0)
                    ++y;
                while (y < 96 && edge.count(ColourAt(stairs, x, y)))
                    ++depth[size_t(x)], ++y;
            }
            // The middle of a cell shows how deep the edge is; no column nearer the cells' borders is
            // thinner.
            int thinnest = 64;
            // Takes columns 6 to 25 of both cells, away from the borders where a break would
            // appear.
            for (int x = 0; x < 64; ++x)
                if (x % 32 >= 6 && x % 32 < 26) thinnest = std::min(thinnest, depth[size_t(x)]);
            // A depth of 0 would make the comparison below hold for every column without showing
            // anything.
            ASSERT_GT(thinnest, 0) << theme;
            for (int x = 0; x < 64; ++x)
                EXPECT_GE(depth[size_t(x)], thinnest)
                    << theme << " " << packer::TerrainObject(slope) << " column " << x;
        }
    }
}

TEST(TileSets, AnUnknownThemeOrSizeIsRefused) {
    packer::PictureRequest request;
    request.width = packer::kTileSetWidth;
    request.height = packer::kTileSetHeight;
    std::vector<packer::Image> frames;
    std::string error;
    request.generator = "tiles:lava";
    EXPECT_FALSE(packer::GeneratePicture(request, frames, error));
    // Looks only for the start of the list of themes, so adding one at its end leaves this true.
    EXPECT_NE(error.find("\"tiles\" is one of grass"), std::string::npos) << error;
    request.generator = "tiles:grass";
    // The generator is valid again by now, which leaves the width as the one fault.
    request.width = 128;
    EXPECT_FALSE(packer::GeneratePicture(request, frames, error));
    EXPECT_EQ(error, "a tile set is 256x320");
}

} // namespace
