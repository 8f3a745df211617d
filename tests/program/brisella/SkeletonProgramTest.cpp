// Skeleton sprites in the whole program: the fixture skeleton walks in a room run headless on the
// virtual clock, its key event reaching the instance once a pass; a package whose skeleton text is
// damaged still runs to its end.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/SkeletonFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

size_t CountLines(const std::string& log, const std::string& line) {
    size_t count = 0;
    std::istringstream lines(log);
    for (std::string text; std::getline(lines, text);)
        count += text == line;
    return count;
}

class SkeletonProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    ProgramResult Play(const std::vector<uint8_t>& package, const std::string& log) const {
        WritePackageFile(work / "walker.pkg", package);
        ProgramRun run;
        run.program = "brisella_fixture_play";
        run.args = {"-headless", "-game", "walker.pkg", "-output", log, "-debugoutput", log};
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 70, work / "shots", "1,16");
        return RunBrisella(run);
    }
};

TEST_F(SkeletonProgram, TheWalkerWalksAndItsStepReachesItOnceAPass) {
    const std::vector<uint8_t> package = SkeletonFixturePackage();
    ASSERT_FALSE(package.empty());
    const ProgramResult result = Play(package, "walk.log");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "walk.log");
    // 70 frames of a 30-frame walk pass its half-way key at frames 15 and 45.
    EXPECT_EQ(CountLines(log, "skeleton event step left 0"), 2u) << log;
    Image first, later;
    ASSERT_TRUE(ReadPng(work / "shots/frame_1.png", first));
    ASSERT_TRUE(ReadPng(work / "shots/frame_16.png", later));
    // The body lies to the right of the instance at first and has turned upwards half a walk later.
    ExpectPixels(first, {{kSkeletonFixtureX + 8, kSkeletonFixtureY, 0xE03030, "body"},
                         {kSkeletonFixtureX - 8, kSkeletonFixtureY, 0, "behind it"}});
    ExpectPixels(later, {{kSkeletonFixtureX + 4, kSkeletonFixtureY - 8, 0xE03030, "body turned"},
                         {kSkeletonFixtureX + 12, kSkeletonFixtureY + 6, 0, "where it lay"}});
}

TEST_F(SkeletonProgram, ADamagedSkeletonTextLeavesASpriteThatDrawsNothing) {
    const std::string json = MakeSkeletonFixture().json;
    const ProgramResult result = Play(SkeletonFixturePackage(json.substr(0, json.size() / 3)), "damaged.log");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "damaged.log");
    EXPECT_NE(log.find("Error: Invalid skeleton JSON"), std::string::npos) << log;
    EXPECT_EQ(CountLines(log, "skeleton event step left 0"), 0u);
    Image first;
    ASSERT_TRUE(ReadPng(work / "shots/frame_1.png", first));
    ExpectPixels(first, {{kSkeletonFixtureX + 8, kSkeletonFixtureY, 0, "nothing drawn"}});
}

} // namespace
