// Grids in the palette's colours: regions the packer shades from the upper left and rims, frames chosen,
// turned, moved and recoloured by sequences, and the faults a grid file can hold.
#include "tests/support/TempFolder.h"
#include "tools/packer/GridPictures.h"
#include "tools/packer/Manifest.h"
#include "tools/packer/TileSets.h"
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

// A folder with a text picture over a little course: a room of two rows of ground under a coin (the grid
// "g", 4 pixels square) at cell (2, 3), in the grass tile set.
struct CourseFolder : GridFolder {
    packer::Manifest manifest;
    explicit CourseFolder(const std::string& text) : GridFolder("legend a=red3\naa\naa\n") {
        std::filesystem::create_directory(folder / "texts");
        std::filesystem::create_directory(folder / "rooms");
        std::ofstream(folder / "texts/t.txt") << text;
        std::ofstream(folder / "rooms/t.map") << "tiles tl_t\ngrid\n\n\n\n..o\n##########\n##########\n";
        const std::string lines = "background tl_t size=256x320 gen=tiles:grass\n"
                                  "sprite spr_g size=4x4 gen=grid:g scale=2\n"
                                  "object obj_coin sprite=spr_g\n"
                                  "room rm_t size=320x192 map=rooms/t.map\n";
        std::string error;
        EXPECT_TRUE(packer::ParseManifest(lines, folder / "game.manifest", manifest, error)) << error;
    }
    bool Draw(int width, int height, std::vector<packer::Image>& frames, std::string& error) const {
        return packer::TextFrames({"text:t", width, height, 1, 1, folder.Path(), &manifest}, "t", frames,
                                  error);
    }
};

// A text picture with a grid and a course under its text: the grid at its place and scale; the course
// inside a frame whose outer ring is ink, the rectangle of its screen halved into the inset, the coin and
// the ground's tiles where the room has them; and the text's block starting at its top row.
TEST(GridPictures, TextPicturesCarryGridsAndFramedCourses) {
    // The view at the room's corner; its screen's rows 80 to 160, 160 wide, into 80 by 40 at (100, 20).
    CourseFolder course("background 000000\ncolour FFFFFF\nsize 20\ntop 150\npicture g 10 20 3\n"
                        "course course2 100 20 80 40 rm_t 0 0 0 80 160\ntext HI\n");
    std::vector<packer::Image> frames;
    std::string error;
    ASSERT_TRUE(course.Draw(200, 200, frames, error)) << error;
    const packer::Image& image = frames[0];
    EXPECT_EQ(Rgba(image, 10, 20), 0xFF0000FFu);
    EXPECT_EQ(Rgba(image, 15, 25), 0xFF0000FFu);
    EXPECT_EQ(Rgba(image, 16, 26), 0x000000FFu);
    EXPECT_EQ(Rgba(image, 96, 16), 0x101010FFu); // the frame's outer ring, four pixels out
    // The coin stands on the ground at 78 to 82 by 124 to 128 of the screen: 139 to 141 by 42 to 44 here.
    EXPECT_EQ(Rgba(image, 139, 42), 0xFF0000FFu);
    EXPECT_EQ(Rgba(image, 140, 43), 0xFF0000FFu);
    // Pixel (150, 55) is the mean of the screen's (100, 150) to (101, 151): the ground's top cell, its
    // pixels (4, 22) to (5, 23).
    std::vector<packer::Image> sets;
    ASSERT_TRUE(packer::GeneratePicture({"tiles:grass", 256, 320, 1, 1, ""}, sets, error)) << error;
    const packer::TileCell top = packer::TileFor(packer::Terrain::Ground, packer::kSideTop);
    for (int i = 0; i < 4; ++i) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                sum += sets[0].At(top.column * 32 + 4 + dx, top.row * 32 + 22 + dy)[i];
        EXPECT_NEAR(image.At(150, 55)[i], sum / 4.0, 0.5) << "channel " << i;
    }
    bool textAbove = false, textBelow = false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Rgba(image, x, y) == 0xFFFFFFFFu) (y < 150 ? textAbove : textBelow) = true;
    EXPECT_FALSE(textAbove);
    EXPECT_TRUE(textBelow);
}

TEST(GridPictures, ACourseOrGridInsetThatCannotBeDrawnFailsItsPicture) {
    for (const char* line :
         {"course course2 0 0 10 10 rm_none 0 0 0 0 10\n", "course nowhere 0 0 10 10 rm_t 0 0 0 0 10\n",
          "course course2 0 0 10 10 rm_t 0 0 955 0 10\n", "course course2 0 0 10 10 rm_t 0 0 0 535 10\n",
          "picture g 0 0\n", "picture g 0 0 0\n"}) {
        CourseFolder course(line);
        std::vector<packer::Image> frames;
        std::string error;
        EXPECT_FALSE(course.Draw(20, 20, frames, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    // Without the manifest of its rooms a course cannot be found.
    CourseFolder course("course course2 0 0 10 10 rm_t 0 0 0 0 10\n");
    std::vector<packer::Image> frames;
    std::string error;
    EXPECT_FALSE(packer::TextFrames({"text:t", 20, 20, 1, 1, course.folder.Path()}, "t", frames, error));
    EXPECT_NE(error.find("manifest"), std::string::npos) << error;
}

} // namespace
