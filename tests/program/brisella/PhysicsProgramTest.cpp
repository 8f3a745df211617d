// Physics in the whole program: ten boxes dropped on a floor in a physics room, run headless on the
// virtual clock for 300 frames; the boxes print where they came to rest, and a captured frame shows them.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

// One parsed result line: x and y are the box's own corner, which turns with it, angle is in
// degrees, and sleeping is 1 once the box is at rest.
struct BoxLine {
    int id;
    double x, y, angle;
    int sleeping;
};

std::vector<BoxLine> PrintedBoxes(const std::string& log) {
    std::vector<BoxLine> boxes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        BoxLine box{};
        // A line counts only when all five fields convert, so other log text and a box line cut
        // short are skipped.
        if (std::sscanf(line.c_str(), "box %d %lf %lf %lf %d", &box.id, &box.x, &box.y, &box.angle,
                        &box.sleeping) == 5)
            boxes.push_back(box);
    }
    return boxes;
}

class PhysicsProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    void SetUp() override {
        const std::vector<uint8_t> package = PhysicsFixturePackage();
        ASSERT_FALSE(package.empty());
        WritePackageFile(work / "physics.pkg", package);
    }

    ProgramResult Play(const std::string& log, const std::string& captures) const {
        ProgramRun run = HeadlessPlayRun("physics.pkg", log, work.Path());
        run.env = RepeatableRunSettings(home.Path(), 300, work / captures, "300");
        return RunBrisella(run);
    }
};

TEST_F(PhysicsProgram, DroppedBoxesComeToRestOnTheFloorAndTheRunRepeatsExactly) {
    const ProgramResult first = Play("first.log", "shots/first");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    const std::vector<BoxLine> boxes = PrintedBoxes(log);
    // The exact count matters because the loop below would pass without checking anything if no
    // box had printed.
    ASSERT_EQ(boxes.size(), size_t(kPhysicsFixtureBoxes)) << log;

    Image frame;
    ASSERT_TRUE(ReadPng(work / "shots/first/frame_300.png", frame));
    const uint32_t background = RgbAt(frame, 2, 2);
    EXPECT_EQ(RgbAt(frame, kPhysicsFixtureWidth / 2, kPhysicsFixtureFloorY + 8), 0xFFFFFFu) << "the floor";
    const double half = kPhysicsFixtureBoxSide / 2.0;
    for (const BoxLine& box : boxes) {
        // The box's lowest corner, whatever its turn, is not below the floor's top (Box2D's slop aside).
        const double a = box.angle * 3.14159265358979 / 180;
        // Moves from the turned corner to the centre, with y pointing down and positive angles
        // turning anticlockwise. At angle 0 the centre is (x + half, y + half); at 90 it is (x +
        // half, y - half).
        const double cx = box.x + half * std::cos(a) + half * std::sin(a);
        const double cy = box.y - half * std::sin(a) + half * std::cos(a);
        // A turned square reaches half * (|cos| + |sin|) below its centre: just half when flat,
        // about 1.41 * half at 45 degrees.
        const double lowest = cy + half * (std::fabs(std::cos(a)) + std::fabs(std::sin(a)));
        EXPECT_LE(lowest, kPhysicsFixtureFloorY + 0.5) << "box " << box.id;
        EXPECT_GT(lowest, 0) << "box " << box.id;
        EXPECT_EQ(box.sleeping, 1) << "box " << box.id << " still moving";
        // The rounded centre is sampled because it lies inside the box at any angle, so a box that
        // printed its place but was not drawn there fails.
        EXPECT_NE(RgbAt(frame, int(std::lround(cx)), int(std::lround(cy))), background) << "box " << box.id;
    }

    const ProgramResult second = Play("second.log", "shots/second");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    // The log is compared as whole text, so a difference in the last printed digit of a position
    // already counts as a different run.
    EXPECT_EQ(ReadText(work / "second.log"), log);
    EXPECT_EQ(ReadText(work / "shots/second/frame_300.png"), ReadText(work / "shots/first/frame_300.png"));
}

} // namespace
