// A course finished in the whole program: the heroine of the test variant's goal room walks into the
// end-of-course arrow; the course is recorded in the save file and "COURSE CLEAR" shows three seconds on.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The white pixels in the middle band of the view, where the clear text stands.
int32_t WhiteAroundTheViewCentre(const Image& image) {
    int32_t white = 0;
    for (int32_t y = 250; y < 290; ++y)
        for (int32_t x = 300; x < 660; ++x) {
            const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
        }
    return white;
}

TEST(CourseClearProgram, WalkingIntoTheArrowRecordsTheCourseAndShowsTheClearText) {
    TempFolder work, home;
    // Frame 1 runs in the menu room, frame 2 in the goal room: she walks right from frame 5 and meets the
    // arrow about 50 frames later; the text comes 180 frames (three seconds at 60) after that.
    ASSERT_EQ(WritePlaybackScript("5 key down d\n", "goal.txt", work / "goal.play"), "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "goal.play", "-debugoutput", "goal.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 300, work / "shots", "200,290");
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_test_goal"}});
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    const std::string save = FindFile(home.Path(), "save_data.ini");
    ASSERT_FALSE(save.empty());
    std::ostringstream text;
    text << std::ifstream(save, std::ios::binary).rdbuf();
    EXPECT_NE(text.str().find("[Unlocked Courses]\r\nstatus=\"100000\"\r\n"), std::string::npos)
        << text.str();

    Image before, after;
    ASSERT_TRUE(ReadPng(work / "shots/frame_200.png", before));
    ASSERT_TRUE(ReadPng(work / "shots/frame_290.png", after));
    EXPECT_EQ(WhiteAroundTheViewCentre(before), 0);
    EXPECT_GT(WhiteAroundTheViewCentre(after), 200) << "COURSE CLEAR at the view centre";
}

} // namespace
