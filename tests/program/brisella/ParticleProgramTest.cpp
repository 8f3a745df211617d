// Particles in the whole program: a fixture room with a stream emitter and a burst, run headless on the
// virtual clock, checked by the counts it prints each frame and by two captured frames.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

std::vector<int32_t> PrintedCounts(const std::string& log) {
    std::vector<int32_t> counts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("particles ", 0) == 0) counts.push_back(std::stoi(line.substr(10)));
    return counts;
}

// The count the step event of frame f sees: f - 1 updates have run. A stream particle made at the end
// of update j dies in the ageing of update j + life; the burst, made before the first update, in update
// life.
int32_t HandCount(int32_t frame) {
    const int32_t updates = frame - 1;
    const int32_t streamed = kParticleFixtureStream * std::min(updates, kParticleFixtureStreamLife);
    return streamed + (updates < kParticleFixtureBurstLife ? kParticleFixtureBurst : 0);
}

class ParticleProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    void SetUp() override {
        const std::vector<uint8_t> package = ParticleFixturePackage();
        ASSERT_FALSE(package.empty());
        WritePackageFile(work / "particles.pkg", package);
    }

    ProgramResult Play(const std::string& log, const std::string& captures) const {
        ProgramRun run = HeadlessPlayRun("particles.pkg", log, work.Path());
        run.env = RepeatableRunSettings(home.Path(), 120, work / captures, "30,120");
        return RunBrisella(run);
    }
};

TEST_F(ParticleProgram, CountsFollowTheRulesAndTheRunRepeatsExactly) {
    const ProgramResult first = Play("first.log", "shots/first");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    const std::vector<int32_t> counts = PrintedCounts(log);
    ASSERT_EQ(counts.size(), 120u) << log;
    for (int32_t frame = 1; frame <= 120; ++frame)
        EXPECT_EQ(counts[size_t(frame - 1)], HandCount(frame)) << "frame " << frame;

    for (const char* name : {"frame_30.png", "frame_120.png"}) {
        Image image;
        ASSERT_TRUE(ReadPng(work / ("shots/first/" + std::string(name)), image)) << name;
        EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/particles_" + std::string(name), image, 0, 0))
            << name;
    }

    const ProgramResult second = Play("second.log", "shots/second");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(ReadText(work / "second.log"), log);
    for (const char* name : {"frame_30.png", "frame_120.png"})
        EXPECT_EQ(ReadText(work / ("shots/second/" + std::string(name))),
                  ReadText(work / ("shots/first/" + std::string(name))))
            << name;
}

} // namespace
