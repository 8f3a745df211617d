// Sprites made at run time, through the whole program: a fixture builds a sprite from a surface as the
// game's start-up does and writes it with sprite_save_strip.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Compares the saved file pixel by pixel with the function that defines the fixture's picture, so
// a shifted frame, swapped channels or lost alpha all show up.
TEST(RuntimeSpriteProgram, ASpriteReadFromASurfaceIsSavedAsItWasDrawn) {
    TempFolder home, work;
    const std::vector<uint8_t> package = SheetFixturePackage();
    ASSERT_FALSE(package.empty());
    WritePackageFile(work / "sheet.pkg", package);
    // The package is named relative to the work folder, which becomes the program's working
    // folder.
    ProgramRun run = HeadlessPlayRun("sheet.pkg", "run.log", work.Path());
    run.env = {{"VEL_DISPLAY", "none"},
               {"XDG_DATA_HOME", home.Path()},
               {"VEL_TEST", "1"},
               {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_FRAMES", "3"}};
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    const std::string saved = FindFile(home.Path(), kSheetFixtureFile);
    ASSERT_FALSE(saved.empty()) << "no " << kSheetFixtureFile << " in the save area";
    Image image;
    ASSERT_TRUE(ReadPng(saved, image));
    // The strip holds the frames side by side in one row. The size must be right before the loop
    // below indexes the pixels by it.
    ASSERT_EQ(image.width, uint32_t(kSheetFixtureFrames * kSheetFixtureSide));
    ASSERT_EQ(image.height, uint32_t(kSheetFixtureSide));
    int32_t wrong = 0;
    for (int32_t y = 0; y < kSheetFixtureSide; ++y)
        for (int32_t x = 0; x < int32_t(image.width); ++x) {
            // The quotient picks the frame and the remainder the column within it: with a side of
            // 16, x = 35 would be column 3 of frame 2.
            const uint32_t expected = SheetFixturePixel(x / kSheetFixtureSide, x % kSheetFixtureSide, y);
            const uint8_t* pixel = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
            // Packs the stored blue, green, red, alpha bytes into one word with alpha on top, the
            // form the expected value is compared in.
            const uint32_t actual =
                uint32_t(pixel[3]) << 24 | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
            // Each mismatch is counted, but only the first five are printed, so a wholly wrong
            // image doesn't flood the log.
            if (actual != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << actual << " not "
                              << expected;
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace
