// The heroine in the whole program: the test variant's room with her on a floor, a recorded walk and a
// pause press, checked by the log and the frames captured before and during the pause; the run starts
// in a folder of its own, away from the package and its included files.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <vector>

namespace {

TEST(HeroineProgram, SheWalksThenFreezesBehindHerLookAlikeWhileTheGamePauses) {
    TempFolder work, home;
    // Frame 1 runs in the menu room, frame 2 in the test room: she walks 10 steps, stands, and the
    // pause press comes on frame 20.
    ASSERT_EQ(WritePlaybackScript("5 key down d\n15 key up d\n20 key down enter\n21 key up enter\n",
                                  "heroine.txt", work / "heroine.play"),
              "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "heroine.play", "-debugoutput", "heroine.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 62, work / "shots", "18,25,40,60");
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_test_heroine"}});
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "heroine.log");
    EXPECT_NE(log.find("Pausing...\n"), std::string::npos);
    // Started in a folder of its own, the game still finds its font file beside its package.
    EXPECT_EQ(log.find("unable to find font file"), std::string::npos) << log;

    Image frames[4];
    const char* names[] = {"frame_18.png", "frame_25.png", "frame_40.png", "frame_60.png"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ReadPng(work / ("shots/" + std::string(names[i])), frames[i])) << names[i];
    // Around where she stands, after a walk of about 30 pixels: only her palette's colours, under the
    // pause screen's veil (a fifth of their brightness), on the room's own, and not a pixel changes while
    // the game is paused.
    const std::set<uint32_t> palette = {0x000000, 0xE05000, 0xFFA000, 0x787878,
                                        0xFFD8A0, 0x48A810, 0xE8D020, 0xFFFFFF};
    const auto veiled = [&](uint32_t pixel) {
        for (uint32_t colour : palette) {
            bool near = true;
            for (int shift : {0, 8, 16})
                near =
                    near && std::abs(int((pixel >> shift) & 0xFF) - int(((colour >> shift) & 0xFF) / 5)) <= 2;
            if (near) return true;
        }
        return false;
    };
    const uint32_t room = RgbAt(frames[1], 0, 0);
    int32_t drawn = 0;
    for (int32_t y = 448 - 96; y < 448; ++y)
        for (int32_t x = 480 - 32; x < 480 + 96; ++x) {
            const uint32_t pixel = RgbAt(frames[1], x, y);
            if (pixel != room) {
                ++drawn;
                EXPECT_TRUE(veiled(pixel)) << std::hex << pixel << std::dec << " at " << x << "," << y;
            }
            EXPECT_EQ(RgbAt(frames[2], x, y), pixel) << x << "," << y;
            EXPECT_EQ(RgbAt(frames[3], x, y), pixel) << x << "," << y;
        }
    EXPECT_GT(drawn, 100) << "her look-alike is drawn";
}

// The trace switch follows her through the recorded walk: a line a frame from the first frame of the test
// room, her x rising by her walking speed while D is held and still after; an object the package lacks
// traces nothing and stops nothing.
TEST(HeroineProgram, TheTraceSwitchFollowsHerFrameByFrame) {
    const auto traced = [](const std::string& objects) {
        TempFolder work, home;
        EXPECT_EQ(WritePlaybackScript("5 key down d\n15 key up d\nend 30\n", "walk.txt", work / "walk.play"),
                  "");
        ProgramRun run;
        run.args = {"-headless", "-playback", "walk.play"};
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 30);
        run.env.insert(run.env.end(), {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT},
                                       {"VEL_TEST_ROOM", "rm_test_heroine"},
                                       {"VEL_TEST_TRACE", objects}});
        const ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        return TracedPoints(result.err);
    };
    const std::vector<TracePoint> points = traced("obj_brisella,obj_not_in_the_package");
    ASSERT_EQ(points.size(), 29u) << "frames 2 to 30";
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].frame, static_cast<long long>(i) + 2);
        EXPECT_EQ(points[i].room, "rm_test_heroine");
        EXPECT_EQ(points[i].object, "obj_brisella");
        EXPECT_EQ(points[i].y, points[0].y) << "on the floor";
    }
    EXPECT_GT(points[14].x, points[2].x + 20) << "walking";
    EXPECT_EQ(points.back().x, points[20].x) << "standing";
    EXPECT_TRUE(traced("obj_not_in_the_package").empty());
}

} // namespace
