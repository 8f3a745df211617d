// Grids in the palette's colours: regions the packer shades from the upper left and rims, frames chosen,
// turned, moved and recoloured by sequences, and the faults a grid file can hold.
#include "tests/support/TempFolder.h"
#include "tools/packer/GridPictures.h"
#include "tools/packer/TextPictures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

const char* kPalette = "ink 101010\nred 400000 800000 C00000 FF0000\nblue 000040 000080 0000C0 0000FF\n"
                       "yellow 202000 404000 808000 C0C000\n";

// A folder with the palette and one grid "g".
struct GridFolder {
    TempFolder folder;
    explicit GridFolder(const std::string& grid) {
        std::filesystem::create_directory(folder / "grids");
        std::ofstream(folder / "grids/palette.txt") << kPalette;
        std::ofstream(folder / "grids/g.grid") << grid;
    }
    bool Draw(const std::string& argument, int frames, int scale, std::vector<packer::Image>& out,
              std::string& error) const {
        return packer::GridFrames({"grid:" + argument, 1, 1, frames, scale, folder.Path()}, argument, out,
                                  error);
    }
};

uint32_t Rgba(const packer::Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(GridPictures, ARegionIsLitFromTheUpperLeftAndRimmedWithItsDarkestShade) {
    GridFolder grid("legend a=@red k=ink\noutline\n......\n.aaaa.\n.aaaa.\n.aaaa.\n.aaaa.\n......\n");
    std::vector<packer::Image> frames;
    std::string error;
    ASSERT_TRUE(grid.Draw("g", 1, 2, frames, error)) << error;
    const packer::Image& image = frames[0];
    ASSERT_EQ(image.width, 12);
    EXPECT_EQ(Rgba(image, 2, 2), 0xFF0000FFu); // the lit corner
    EXPECT_EQ(Rgba(image, 9, 9), 0x800000FFu); // the shaded corner
    EXPECT_EQ(Rgba(image, 1, 5), 0x400000FFu); // the rim, one pixel outside the region
    EXPECT_EQ(Rgba(image, 0, 5), 0x00000000u); // and no more
    EXPECT_EQ(Rgba(image, 1, 1), 0x00000000u); // the rim follows the four sides, not the corners
}

TEST(GridPictures, SequencesTurnMoveAndRecolourFrames) {
    GridFolder grid("legend a=red3 b=blue3\nswap cold a=blue1\n"
                    "sequence s 0 0m 0v 0r 0@1,0 0/cold\n"
                    "ab.\n...\n...\n");
    std::vector<packer::Image> frames;
    std::string error;
    ASSERT_TRUE(grid.Draw("g,s", 7, 1, frames, error)) << error;
    ASSERT_EQ(frames.size(), 7u);
    const uint32_t red = 0xFF0000FF, blue = 0x0000FFFF, dark = 0x000080FF;
    struct Case {
        int frame, x, y;
        uint32_t colour;
    } cases[] = {{0, 0, 0, red}, {0, 1, 0, blue}, {1, 2, 0, red},  {1, 1, 0, blue},
                 {2, 0, 2, red}, {3, 2, 0, red},  {3, 2, 1, blue}, {4, 1, 0, red},
                 {4, 0, 0, 0},   {5, 0, 0, dark}, {5, 1, 0, blue}, {6, 0, 0, red}};
    for (const Case& c : cases)
        EXPECT_EQ(Rgba(frames[size_t(c.frame)], c.x, c.y), c.colour)
            << c.frame << " at " << c.x << "," << c.y;
}

TEST(GridPictures, FaultsNameTheGridAndWhatIsWrong) {
    const struct {
        const char* grid;
        const char* argument;
        const char* message;
    } cases[] = {
        {"legend a=nocolour\na\n", "g", "a legend entry is"},
        {"legend a=@green\na\n", "g", "a legend entry is"},
        {"legend a=red1\na\nb\n", "g", "\"b\" of frame 0 is not in the legend"},
        {"legend a=red1\naa\na\n", "g", "a grid row of the wrong width"},
        {"legend a=red1\na\n", "g,walk", "grid g has no sequence \"walk\""},
        {"legend a=red1\nsequence s 3\na\n", "g,s", "has no frame 3"},
        {"legend a=red1\nsequence s 0/hot\na\n", "g,s", "has no swap \"hot\""},
        {"legend a=red1\nsequence s 0q\na\n", "g,s", "\"0q\" is not a frame token"},
        {"legend a=red1\nsequence s 0 0r\naa\n", "g,s", "frames of one sprite of different sizes"},
    };
    for (const auto& c : cases) {
        GridFolder grid(c.grid);
        std::vector<packer::Image> frames;
        std::string error;
        EXPECT_FALSE(grid.Draw(c.argument, 1, 1, frames, error)) << c.grid;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.grid << ": " << error;
    }
}

TEST(GridPictures, CropCutsTheScaledPicture) {
    GridFolder grid("legend a=red2\ncrop 3x5\naa\naa\naa\n");
    std::vector<packer::Image> frames;
    std::string error;
    ASSERT_TRUE(grid.Draw("g", 1, 2, frames, error)) << error;
    EXPECT_EQ(frames[0].width, 3);
    EXPECT_EQ(frames[0].height, 5);
}

// A text picture with a grid and a course's scenery under its text: the grid at its place and scale, the
// scenery inside a frame whose outer ring is ink, and the text's block starting at its top row.
TEST(GridPictures, TextPicturesCarryGridsAndFramedScenery) {
    GridFolder grid("legend a=red3\naa\naa\n");
    std::filesystem::create_directory(grid.folder / "texts");
    std::ofstream(grid.folder / "texts/t.txt") << "background 000000\ncolour FFFFFF\nsize 20\ntop 150\n"
                                                  "picture g 10 20 3\nscene course2 100 20 80 40\ntext HI\n";
    std::vector<packer::Image> frames;
    std::string error;
    ASSERT_TRUE(packer::TextFrames({"text:t", 200, 200, 1, 1, grid.folder.Path()}, "t", frames, error))
        << error;
    const packer::Image& image = frames[0];
    EXPECT_EQ(Rgba(image, 10, 20), 0xFF0000FFu);
    EXPECT_EQ(Rgba(image, 15, 25), 0xFF0000FFu);
    EXPECT_EQ(Rgba(image, 16, 26), 0x000000FFu);
    EXPECT_EQ(Rgba(image, 96, 16), 0x101010FFu); // the frame's outer ring, four pixels out
    bool textAbove = false, textBelow = false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Rgba(image, x, y) == 0xFFFFFFFFu) (y < 150 ? textAbove : textBelow) = true;
    EXPECT_FALSE(textAbove);
    EXPECT_TRUE(textBelow);

    for (const char* line : {"scene nowhere 0 0 10 10\n", "picture g 0 0\n", "picture g 0 0 0\n"}) {
        std::ofstream(grid.folder / "texts/t.txt") << line;
        EXPECT_FALSE(packer::TextFrames({"text:t", 20, 20, 1, 1, grid.folder.Path()}, "t", frames, error))
            << line;
    }
}

} // namespace
