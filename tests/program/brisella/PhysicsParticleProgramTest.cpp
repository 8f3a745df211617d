// Physics particles in the whole program: a water group and single drops fall into a walled physics
// room, with a light box that only the water can hold up, run headless on the virtual clock for 300
// frames; the water object prints where the particles and the box came to rest, and a captured frame
// shows the water drawn on the floor.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

struct WaterLine {
    int count = -1, group = -1;
    double lowest = 0, left = 0, right = 0;
    double floatX = 0, floatY = 0;
};

WaterLine PrintedWater(const std::string& log) {
    WaterLine water;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "particles %d group %d lowest %lf left %lf right %lf", &water.count,
                    &water.group, &water.lowest, &water.left, &water.right);
        std::sscanf(line.c_str(), "float %lf %lf", &water.floatX, &water.floatY);
    }
    return water;
}

class PhysicsParticleProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    void SetUp() override {
        const std::vector<uint8_t> package = WaterFixturePackage();
        ASSERT_FALSE(package.empty());
        WritePackageFile(work / "particles.pkg", package);
    }

    ProgramResult Play(const std::string& log, const std::string& captures) const {
        ProgramRun run = HeadlessPlayRun("particles.pkg", log, work.Path());
        run.env = RepeatableRunSettings(home.Path(), 300, work / captures, "300");
        return RunBrisella(run);
    }
};

TEST_F(PhysicsParticleProgram, WaterFallsIntoTheWalledRoomAndRestsOnItsFloorTheSameEachRun) {
    const ProgramResult first = Play("first.log", "shots/first");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    const WaterLine water = PrintedWater(log);
    // The group's lattice: 0.75 of a diameter (3 room units) apart over its 48 x 48 box, the edges
    // in or out by the rounding of metres.
    const int lattice = (2 * kWaterFixtureGroupHalf) / 3;
    EXPECT_GE(water.group, (lattice - 1) * (lattice - 1)) << log;
    EXPECT_LE(water.group, (lattice + 1) * (lattice + 1)) << log;
    EXPECT_EQ(water.count, water.group + kWaterFixtureSingles) << log;
    EXPECT_LE(water.lowest, kPhysicsFixtureFloorY) << log;
    EXPECT_GT(water.lowest, kPhysicsFixtureFloorY - 2 * kWaterFixtureRadius) << log;
    EXPECT_GT(water.left, kWaterFixtureWall) << log;
    EXPECT_LT(water.right, kPhysicsFixtureWidth - kWaterFixtureWall) << log;
    // The box meets no body, so the water alone holds it: it lies in the water above the floor.
    EXPECT_LT(water.floatY + kPhysicsFixtureBoxSide, kPhysicsFixtureFloorY) << log;
    EXPECT_GT(water.floatY + kPhysicsFixtureBoxSide, kPhysicsFixtureFloorY - 4 * kWaterFixtureGroupHalf)
        << log;

    Image frame;
    ASSERT_TRUE(ReadPng(work / "shots/first/frame_300.png", frame));
    const uint32_t background = RgbAt(frame, kPhysicsFixtureWidth / 2, 20);
    EXPECT_NE(RgbAt(frame, kPhysicsFixtureWidth / 2, kPhysicsFixtureFloorY - 2), background)
        << "water on the floor";

    const ProgramResult second = Play("second.log", "shots/second");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(ReadText(work / "second.log"), log);
    EXPECT_EQ(ReadText(work / "shots/second/frame_300.png"), ReadText(work / "shots/first/frame_300.png"));
}

} // namespace
