// The pause screen and the game-over screen in the whole program, headless on the virtual clock.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const uint8_t* Pixel(const Image& image, int32_t x, int32_t y) {
    return &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
}
int32_t WhiteIn(const Image& image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t white = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* p = Pixel(image, x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
        }
    return white;
}

// Frame 1 runs in the menu room and frame 2 in the test room; the heroine stands from frame 20.
TEST(EndScreensProgram, EnterPausesUnderAVeilAndXOnResumeEndsThePause) {
    TempFolder work, home;
    ASSERT_EQ(WritePlaybackScript("30 key down enter\n31 key up enter\n45 key down x\n46 key up x\n",
                                  "pause.txt", work / "pause.play"),
              "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "pause.play", "-debugoutput", "pause.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 90, work / "shots", "40,88");
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_test_goal"}});
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "pause.log");
    const size_t pausing = log.find("Pausing...\n");
    ASSERT_NE(pausing, std::string::npos) << log;
    EXPECT_NE(log.find("Unpausing...\n", pausing), std::string::npos) << log;

    Image paused, running;
    ASSERT_TRUE(ReadPng(work / "shots/frame_40.png", paused));
    ASSERT_TRUE(ReadPng(work / "shots/frame_88.png", running));
    for (int32_t y : {4, 200, 530})
        for (int32_t x : {4, 900})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(Pixel(paused, x, y)[c], Pixel(running, x, y)[c] * 0.2, 2) << x << "," << y;
    EXPECT_GT(WhiteIn(paused, 216, 0, 744, 540) - WhiteIn(running, 216, 0, 744, 540), 1000)
        << "the highlight bar of the menu";
}

// Without a record: the picture fades in after step 75, and the prompt blinks in from 30 steps into
// the last state (step 576).
TEST(EndScreensProgram, GameOverShowsThePictureAndThenThePrompt) {
    TempFolder work, home;
    ProgramRun run;
    run.args = {"-headless", "-debugoutput", "over.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 660, work / "shots", "60,650");
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_game_over"}});
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ReadText(work / "over.log").find("New record!"), std::string::npos);

    Image early, late;
    ASSERT_TRUE(ReadPng(work / "shots/frame_60.png", early));
    ASSERT_TRUE(ReadPng(work / "shots/frame_650.png", late));
    int32_t changed = 0;
    for (int32_t y = 9; y < 143; y += 4)
        for (int32_t x = 160; x < 800; x += 4)
            changed += std::memcmp(Pixel(early, x, y), Pixel(late, x, y), 3) != 0;
    EXPECT_GT(changed, 500) << "the picture's top band";
    EXPECT_EQ(WhiteIn(early, 240, 430, 720, 472), 0);
    EXPECT_GT(WhiteIn(late, 240, 430, 720, 472), 100) << "PRESS ENTER TO RETURN";
}

} // namespace
