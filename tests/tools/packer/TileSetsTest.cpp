// The ground's tile sets: each slope's drawn surface follows its mask, flat ground shows its top edge from
// the cell's top row, and a cell inside the ground is opaque throughout.
#include "tools/packer/Pictures.h"
#include "tools/packer/TileSets.h"

#include <gtest/gtest.h>

namespace {

using packer::Terrain;

const char* const Themes[] = {"grass", "autumn",        "cave",       "sky",        "town",
                              "snow",  "palace_yellow", "palace_red", "palace_blue"};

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
            EXPECT_NE(std::vector<uint8_t>(edge, edge + 3), std::vector<uint8_t>(fill, fill + 3)) << theme;
        }
        // A platform's plank is open below.
        const packer::TileCell plank = packer::TileFor(Terrain::Platform, 0);
        EXPECT_EQ(FirstOpaqueRow(set, plank, 16), 0) << theme;
        EXPECT_EQ(set.At(plank.column * 32 + 16, plank.row * 32 + 31)[3], 0) << theme;
    }
}

TEST(TileSets, TheStripsRepeatTheGroundsTopAndInsideCellForCell) {
    const packer::Image set = TileSet("grass");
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
    EXPECT_EQ(packer::StripRow(packer::TileFor(Terrain::Ground, packer::kSideLeft)), -1);
}

TEST(TileSets, AnUnknownThemeOrSizeIsRefused) {
    packer::PictureRequest request;
    request.width = packer::kTileSetWidth;
    request.height = packer::kTileSetHeight;
    std::vector<packer::Image> frames;
    std::string error;
    request.generator = "tiles:lava";
    EXPECT_FALSE(packer::GeneratePicture(request, frames, error));
    EXPECT_NE(error.find("\"tiles\" is one of grass"), std::string::npos) << error;
    request.generator = "tiles:grass";
    request.width = 128;
    EXPECT_FALSE(packer::GeneratePicture(request, frames, error));
    EXPECT_EQ(error, "a tile set is 256x320");
}

} // namespace
