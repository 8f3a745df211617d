// Writing pixels as PNG files into the save area: the image that decodes again, the folders made on the
// way, and the failures that must leave nothing behind.
#include "Graphics/Graphics_PNG.h"

#include "tests/support/GoldenImage.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/SaveAreaTest.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class PngWriter : public SaveAreaTest {
  protected:
    // Holds the console output, so tests can demand an exact message or silence.
    ConsoleCapture consoles;
    std::string SavePath(const std::string& name) const { return data.Path() + "/Brisella/" + name; }
    // Counts direct entries only, and throws when the folder does not exist.
    size_t EntriesIn(const std::string& folder) const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
    }
};

// Three by two pixels, each channel distinct, alpha included, in the writer's order R, G, B, A.
std::vector<uint8_t> TestPixels() {
    std::vector<uint8_t> rgba;
    // The largest value is 5 * 40 + 3 * 7 + 20 = 241, so no byte wraps. Alpha runs from 41 to 241
    // and is never opaque, so a writer that dropped or fixed it would fail.
    for (int pixel = 0; pixel < 6; ++pixel)
        for (int channel = 0; channel < 4; ++channel)
            rgba.push_back(static_cast<uint8_t>(pixel * 40 + channel * 7 + (channel == 3 ? 20 : 0)));
    return rgba;
}

TEST_F(PngWriter, ANameInAFolderNotYetMadeIsWrittenAndDecodesToItsPixels) {
    const std::vector<uint8_t> rgba = TestPixels();
    // Neither "shots" nor "day 1" is made here, so the writer has to create both levels.
    ASSERT_TRUE(write_png_file("shots/day 1/frame.png", rgba.data(), 3, 2));
    Image image;
    ASSERT_TRUE(ReadPng(SavePath("shots/day 1/frame.png"), image));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    std::vector<uint8_t> asRgba(image.bgra.size());
    // ReadPng gives B, G, R, A, so red and blue are swapped back before comparing with the
    // writer's input.
    for (size_t at = 0; at < image.bgra.size(); at += 4) {
        asRgba[at] = image.bgra[at + 2];
        asRgba[at + 1] = image.bgra[at + 1];
        asRgba[at + 2] = image.bgra[at];
        asRgba[at + 3] = image.bgra[at + 3];
    }
    EXPECT_EQ(asRgba, rgba);
    EXPECT_EQ(EntriesIn(SavePath("shots/day 1")), 1u) << "no temporary left beside it";
    EXPECT_EQ(consoles.debug.text, "");
}

TEST_F(PngWriter, AFailedEncodingAnswersFalseAndLeavesTheOldFileWhole) {
    ASSERT_TRUE(fs::create_directories(SavePath("")));
    // The unnamed stream closes at the end of this statement, so "old" is on disk before the
    // writer runs.
    std::ofstream(SavePath("keep.png")) << "old";
    // Wider than libpng writes: the header is refused after the file was opened.
    const int32_t tooWide = 1000001;
    // The row is full size, 4,000,004 bytes, so the width alone causes the failure and not short
    // pixel data.
    const std::vector<uint8_t> row(static_cast<size_t>(tooWide) * 4, 200);
    EXPECT_FALSE(write_png_file("keep.png", row.data(), tooWide, 1));
    EXPECT_EQ(Saved("keep.png"), "old");
    EXPECT_EQ(EntriesIn(SavePath("")), 1u) << "no partial file or temporary";
    EXPECT_EQ(consoles.debug.text, "[write_png_file] Error during writing header\n");

    // The same failure with no earlier file: the name must not appear at all, not even empty.
    EXPECT_FALSE(write_png_file("new.png", row.data(), tooWide, 1));
    EXPECT_FALSE(fs::exists(SavePath("new.png")));
}

TEST_F(PngWriter, RefusedNamesAndEmptyImagesWriteNothing) {
    const std::vector<uint8_t> rgba = TestPixels();
    TempFolder outside;
    struct Case {
        std::string name;
        const uint8_t* pixels;
        int32_t width, height;
    };
    // One fault per case, the other arguments being good, so each check is proved alone. The first
    // name is an absolute path out of the save area.
    const Case cases[] = {
        {outside / "escape.png", rgba.data(), 3, 2},
        {"zero.png", rgba.data(), 0, 2},
        {"negative.png", rgba.data(), 3, -2},
        {"null.png", nullptr, 3, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(write_png_file(c.name.c_str(), c.pixels, c.width, c.height)) << c.name;
        // For the absolute name this looks for the path appended below the save folder, so a
        // writer that moved it inside is caught too; the count after the loop covers the outside
        // folder itself.
        EXPECT_FALSE(fs::exists(SavePath(c.name))) << c.name;
    }
    EXPECT_EQ(EntriesIn(outside.Path()), 0u);
}

} // namespace
