// The last course and the palace no way leads to, played from recorded scripts: the blue palace entered
// straight from the title's first frame and played to its switch, which leads to the fifth course's card.
#include "PlayThrough.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The palace room's first frame when the game goes there straight after its first frame.
constexpr int32_t kBluePalaceFirstFrame = 2;

class CourseSixAndEndingPlay : public ::testing::Test {
  protected:
    TempFolder work;
    TempFolder home;
};

TEST_F(CourseSixAndEndingPlay, TheBluePalaceIsPlayedToItsSwitchWhichLeadsToTheFragranceOfBlackCoffee) {
    PlayRun run;
    run.name = "blue_palace";
    run.room = "rm_blue_palace";
    run.script = ScriptFromFrame(PlayScriptText("blue_palace.txt"), kBluePalaceFirstFrame);
    run.lastFrame = kBluePalaceFirstFrame + 1640 - 1;
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err << outcome.log;
    // The card of the course the switch names plays that course's song.
    EXPECT_TRUE(InOrder(outcome.log, {"Playing a song.\n", "Song name: Amber Forest\n"}));
    EXPECT_EQ(outcome.log.find("Song name: Yellow Palace Theme"), std::string::npos)
        << "no palace card: the palace was entered without one";
}

} // namespace
