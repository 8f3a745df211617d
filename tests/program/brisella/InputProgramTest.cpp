// The game's input library in the whole program: keys played from a playback file into the play
// fixture, whose probe makes the game controller's input calls every frame and prints action 0's row.
#include "ProgramRun.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

// Action 0's row in one frame, as the probe printed it.
struct Row {
    int64_t time = 0;
    int pressed = 0, down = 0, released = 0, repeated = 0, longHeld = 0, doubled = 0;
};

class InputProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    void SetUp() override { ASSERT_TRUE(WritePlayFixturePackage(work / "fixture.pkg")); }

    // The probe's rows, one a frame, after playing the script.
    std::vector<Row> Play(const std::string& text, int frames) {
        playback::Script script;
        std::string error;
        EXPECT_TRUE(playback::ParseScript(text, "s.txt", script, error)) << error;
        EXPECT_TRUE(playback::WritePlaybackFile(script, work / "input.play", error)) << error;
        ProgramRun run;
        run.program = "brisella_fixture_play";
        run.args = {"-headless", "-game", "fixture.pkg", "-playback", "input.play", "-debugoutput", "log"};
        run.folder = work.Path();
        run.env = {{"VEL_DISPLAY", "none"},
                   {"XDG_DATA_HOME", home.Path()},
                   {"VEL_TEST", "1"},
                   {"VEL_TEST_CLOCK", "virtual"},
                   {"VEL_TEST_FRAMES", std::to_string(frames)}};
        const ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        std::ifstream log(work / "log");
        std::vector<Row> rows;
        std::string line;
        while (std::getline(log, line)) {
            if (line.rfind("input ", 0) != 0) continue;
            std::istringstream fields(line.substr(6));
            Row row;
            fields >> row.time >> row.pressed >> row.down >> row.released >> row.repeated >> row.longHeld >>
                row.doubled;
            rows.push_back(row);
        }
        EXPECT_EQ(int(rows.size()), frames);
        return rows;
    }
};

// The frames (counted from 1) in which the column is set.
template <typename Field> std::vector<int> FramesWith(const std::vector<Row>& rows, Field field) {
    std::vector<int> frames;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].*field) frames.push_back(int(i) + 1);
    return frames;
}

TEST_F(InputProgram, AHeldKeyPressesOnceRepeatsEvery17FramesAndTurnsLong) {
    const std::vector<Row> rows = Play("1 key down up\n121 key up up\nend 125\n", 125);
    ASSERT_EQ(rows.size(), 125u);
    EXPECT_EQ(FramesWith(rows, &Row::pressed), std::vector<int>{1});
    EXPECT_EQ(FramesWith(rows, &Row::repeated), (std::vector<int>{1, 18, 35, 52, 69, 86, 103, 120}));
    EXPECT_EQ(FramesWith(rows, &Row::released), std::vector<int>{121});
    const std::vector<int> longFrames = FramesWith(rows, &Row::longHeld);
    ASSERT_FALSE(longFrames.empty());
    // Long from the first frame at least 1500 ms after the press, until the release.
    const int64_t pressTime = rows[0].time;
    const int first = longFrames.front();
    EXPECT_GE(rows[size_t(first) - 1].time - pressTime, 1500);
    EXPECT_LT(rows[size_t(first) - 2].time - pressTime, 1500);
    EXPECT_EQ(longFrames.back(), 120);
    EXPECT_EQ(longFrames.size(), size_t(120 - first + 1));
    for (int frame = 1; frame <= 120; ++frame)
        EXPECT_EQ(rows[size_t(frame) - 1].down, 1) << frame;
}

TEST_F(InputProgram, DoublePressesNeedOneSourceAndAt200Milliseconds) {
    // W, then Up 6 frames later: two sources. Then Up twice 12 frames (200 ms) apart, then twice 13
    // frames (216 ms) apart.
    const std::vector<Row> rows =
        Play("10 key down w\n12 key up w\n16 key down up\n18 key up up\n"
             "40 key down up\n42 key up up\n52 key down up\n54 key up up\n"
             "80 key down up\n82 key up up\n93 key down up\n95 key up up\nend 100\n",
             100);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(FramesWith(rows, &Row::pressed), (std::vector<int>{10, 16, 40, 52, 80, 93}));
    EXPECT_EQ(rows[51].time - rows[39].time, 200);
    EXPECT_EQ(rows[92].time - rows[79].time, 216);
    EXPECT_EQ(FramesWith(rows, &Row::doubled), std::vector<int>{52});
}

} // namespace
