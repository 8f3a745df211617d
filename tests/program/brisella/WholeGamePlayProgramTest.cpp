// One whole game as a player has it: NEW GAME on the title, the six courses played one after another by
// their recorded scripts, the ending watched to its closing message, Enter back to the title and NEW GAME
// once more. Played twice at once from empty save areas: the same log, save file and captured frames.
#include "PlayThrough.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sstream>
#include <string>

namespace {

class WholeGamePlay : public RecordedPlay {
  protected:
    TempFolder work;
    TempFolder homes[2];
};

TEST_F(WholeGamePlay, NewGameTheSixCoursesTheEndingAndEnterBackToTheTitleTheSameWayTwice) {
    const std::string missing = MissingWholeGameCourses();
    if (!missing.empty()) GTEST_SKIP() << "course scripts or first frames not yet in place:" << missing;

    // Side by side: each run is a program of its own, and two cores finish both in the time of one.
    const PlayRun firstRun = AssembleWholeGame("first").run, secondRun = AssembleWholeGame("second").run;
    ASSERT_EQ(WritePlay(firstRun, work.Path()), "");
    ASSERT_EQ(WritePlay(secondRun, work.Path()), "");
    std::future<PlayOutcome> playing =
        std::async(std::launch::async, [&] { return RunPlay(secondRun, work.Path(), homes[1].Path()); });
    const PlayOutcome first = RunPlay(firstRun, work.Path(), homes[0].Path());
    const PlayOutcome second = playing.get();
    ASSERT_EQ(first.program.exitCode, 0) << first.program.out << first.program.err;
    // Each course's card once (a death would bring a card again), the ending, then the title's NEW GAME.
    EXPECT_TRUE(
        InOrder(first.log, {"Song name: Vadir Evo Vuruverev Theme\n", "Song name: Culvert\n",
                            "Song name: Course 3 PH\n", "Song name: Space\n", "Song name: Amber Forest\n",
                            "Song name: Snowy Cottage - Day\n", "Song name: Vadir Evo Vuruverev Theme\n"}));
    size_t cards = 0;
    for (size_t at = first.log.find("Playing a song."); at != std::string::npos;
         at = first.log.find("Playing a song.", at + 1))
        ++cards;
    EXPECT_EQ(cards, 7u) << "six courses without a death, and the second NEW GAME";
    EXPECT_EQ((first.log + first.program.out + first.program.err).find("ERROR in"), std::string::npos)
        << "no run-time error";
    EXPECT_NE(first.save.find("[Unlocked Courses]\r\nstatus=\"111111\"\r\n"), std::string::npos)
        << first.save;

    ASSERT_EQ(second.program.exitCode, 0) << second.program.out << second.program.err;
    EXPECT_EQ(second.log, first.log);
    EXPECT_EQ(second.save, first.save);
    std::istringstream frames(firstRun.captureFrames);
    for (std::string frame; std::getline(frames, frame, ',');) {
        const std::string file = "frame_" + frame + ".png";
        const std::string captured = ReadText(work / ("shots/first/" + file));
        EXPECT_FALSE(captured.empty()) << file;
        EXPECT_EQ(ReadText(work / ("shots/second/" + file)), captured) << file;
    }
}

} // namespace
