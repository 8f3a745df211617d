// An experience mushroom taken in the whole program: the heroine of the test variant's block room jumps
// into the experience block above her; its mushroom rises, walks off the block, turns at the wall and
// walks back into her, and the HUD's bar then shows 500 of the 1000 the first level needs.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <gtest/gtest.h>

namespace {

// The pixels in the bar's colour along its middle row (the bar stands at (40, 104) of the view, 152 wide
// and 32 high), and the rightmost of them.
struct Fill {
    int32_t pixels = 0, right = -1;
};
Fill BarFill(const Image& image) {
    Fill fill;
    for (int32_t x = 40; x < 192; ++x) {
        const uint8_t* p = &image.bgra[(size_t(120) * image.width + size_t(x)) * 4];
        if (p[2] == 32 && p[1] == 132 && p[0] == 232) {
            ++fill.pixels;
            fill.right = x;
        }
    }
    return fill;
}

TEST(ExperienceMushroomProgram, TheMushroomFromTheBlockFillsHalfTheFirstLevelsBar) {
    TempFolder work, home;
    // Frame 2 runs in the block room; the jump key is tapped at frame 5 and the mushroom, out of the
    // block some 20 frames later, comes back to her well before frame 330.
    ASSERT_EQ(WritePlaybackScript("5 key down x\n30 key up x\n", "jump.txt", work / "jump.play"), "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "jump.play"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 330, work / "shots", "4,330");
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_test_exp_block"}});
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    Image before, after;
    ASSERT_TRUE(ReadPng(work / "shots/frame_4.png", before));
    ASSERT_TRUE(ReadPng(work / "shots/frame_330.png", after));
    EXPECT_EQ(BarFill(before).pixels, 0);
    // Half of it: filled up to x + 76, the frame's black line over x itself.
    const Fill half = BarFill(after);
    EXPECT_EQ(half.pixels, 76);
    EXPECT_EQ(half.right, 40 + 76);
}

} // namespace
