// Drag-and-drop actions in the whole program: a ball whose events are only actions moves, bounces off
// two walls losing a life each time and destroys itself with its last life, run headless on the virtual
// clock and checked by the places it prints and captured frames.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

struct BallLine {
    bool gone = false;
    double x = 0, hspeed = 0;
    int lives = 0;
};

std::vector<BallLine> PrintedBall(const std::string& log) {
    std::vector<BallLine> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != "ball") continue;
        BallLine ball;
        std::string first;
        words >> first;
        if (first == "gone") {
            ball.gone = true;
            words >> ball.lives;
        } else {
            ball.x = std::stod(first);
            words >> ball.hspeed >> ball.lives;
        }
        lines.push_back(ball);
    }
    return lines;
}

class ActionProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    void SetUp() override {
        const std::vector<uint8_t> package = ActionFixturePackage();
        ASSERT_FALSE(package.empty());
        WritePackageFile(work / "actions.pkg", package);
    }

    ProgramResult Play(const std::string& log) const {
        ProgramRun run = HeadlessPlayRun("actions.pkg", log, work.Path());
        run.env = {{"VEL_DISPLAY", "none"},
                   {"XDG_DATA_HOME", home.Path()},
                   {"VEL_TEST", "1"},
                   {"VEL_TEST_CLOCK", "virtual"},
                   {"VEL_TEST_FRAMES", "100"},
                   {"VEL_TEST_CAPTURE", work / "shots"},
                   {"VEL_TEST_CAPTURE_FRAMES", "1,30,90"}};
        return RunBrisella(run);
    }
};

TEST_F(ActionProgram, TheBallBouncesOffTheWallsLosingALifeEachTime) {
    const ProgramResult run = Play("actions.log");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string log = ReadText(work / "actions.log");
    const std::vector<BallLine> ball = PrintedBall(log);
    ASSERT_EQ(ball.size(), 100u) << log;

    // It moves right at 4 a step from where it was placed.
    EXPECT_FALSE(ball[0].gone);
    EXPECT_EQ(ball[0].x, kActionFixtureBallX + 4);
    EXPECT_EQ(ball[0].hspeed, 4);
    EXPECT_EQ(ball[0].lives, 3);
    // Each turn comes at a wall, with one life fewer; it never passes into a wall.
    std::vector<size_t> turns;
    for (size_t i = 1; i < ball.size() && !ball[i].gone; ++i) {
        if (ball[i].hspeed != ball[i - 1].hspeed) turns.push_back(i);
        EXPECT_LE(ball[i].x + kActionFixtureSide, kActionFixtureWallRightX + 1) << "frame " << i + 1;
        EXPECT_GE(ball[i].x, kActionFixtureWallLeftX + kActionFixtureSide - 1) << "frame " << i + 1;
    }
    ASSERT_EQ(turns.size(), 2u) << log;
    EXPECT_EQ(ball[turns[0]].hspeed, -4);
    EXPECT_EQ(ball[turns[0]].lives, 2);
    EXPECT_EQ(ball[turns[1]].hspeed, 4);
    EXPECT_EQ(ball[turns[1]].lives, 1);
    // Its third meeting takes the last life: it destroys itself, once, and stays gone.
    size_t gone = 0;
    while (gone < ball.size() && !ball[gone].gone)
        ++gone;
    ASSERT_LT(gone, ball.size()) << log;
    EXPECT_GT(gone, turns[1]);
    for (size_t i = gone; i < ball.size(); ++i) {
        EXPECT_TRUE(ball[i].gone) << "frame " << i + 1;
        EXPECT_EQ(ball[i].lives, 0) << "frame " << i + 1;
    }

    // Frame 30 is on the way back (moving left); by frame 90 only the walls are drawn.
    ASSERT_GE(gone, 30u);
    ASSERT_LT(gone, 89u);
    Image early, late;
    ASSERT_TRUE(ReadPng(work / "shots/frame_30.png", early));
    ASSERT_TRUE(ReadPng(work / "shots/frame_90.png", late));
    const int32_t ballX = int32_t(ball[29].x) + kActionFixtureSide / 2, ballY = kActionFixtureBallY + 8;
    const uint32_t ballColour = (kActionFixtureBallColour & 0xFF) << 16 |
                                (kActionFixtureBallColour & 0xFF00) | kActionFixtureBallColour >> 16;
    EXPECT_EQ(RgbAt(early, ballX, ballY), ballColour);
    EXPECT_EQ(RgbAt(late, ballX, ballY), 0u);
    for (const Image* image : {&early, &late}) {
        EXPECT_EQ(RgbAt(*image, kActionFixtureWallLeftX + 8, kActionFixtureWallY + 8), 0xFFFFFFu);
        EXPECT_EQ(RgbAt(*image, kActionFixtureWallRightX + 8, kActionFixtureWallY + 8), 0xFFFFFFu);
    }
}

} // namespace
