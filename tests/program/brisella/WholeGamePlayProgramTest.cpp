// One whole game as a player has it: NEW GAME on the title, the six courses played one after another by
// their recorded scripts, the ending watched to its closing message, Enter back to the title and NEW GAME
// once more. Played twice at once from empty save areas: the same log, save file and captured frames.
#include "PlayThrough.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <limits>
#include <string>

namespace {

// A script's events without its end, to be followed by more.
std::string WithoutEnd(const std::string& text) {
    return ScriptBeforeFrame(text, std::numeric_limits<int32_t>::max());
}

// NEW GAME on the title that starts on `titleFrame`.
std::string NewGameFrom(int32_t titleFrame) {
    return WithoutEnd(ScriptFromFrame(NewGameScript(), titleFrame));
}

// Each course's script and the frame its room starts on in the whole game, which the scripts before it
// decide (0 while it is not yet known).
struct CourseInGame {
    const char* script;
    int32_t firstFrame;
};
const CourseInGame kCourses[] = {{"course1.txt", kCourseOneFirstFrame},
                                 {"course2.txt", 3387},
                                 {"course3.txt", 5857},
                                 {"course4.txt", 11573},
                                 {"course5.txt", 17636},
                                 {"course6.txt", 25609}};

// From the last course's first frame: the ending's room starts on its frame 6357; the closing message
// takes Enter from the ending's 4920th step; the fade reaches the title within 100 steps.
constexpr int32_t kEndingAfterCourseSix = 6357 - 1;
constexpr int32_t kEnterAfterEnding = 4950;
constexpr int32_t kTitleAfterEnter = 100;
// The second NEW GAME's card plays the first course's song 594 frames after the title starts.
constexpr int32_t kSecondCardAfterTitle = 600;

// Empty while every course has its script and first frame, else what is missing.
std::string MissingCourses() {
    std::string missing;
    for (const CourseInGame& course : kCourses)
        if (course.firstFrame == 0 ||
            !std::filesystem::exists(std::string(VEL_TEST_DATA_DIR "/play/") + course.script))
            missing += std::string(" ") + course.script;
    return missing;
}

struct WholeGame {
    std::string script;
    int32_t titleAgain = 0; // the frame the title starts on after the ending
    int32_t lastFrame = 0;
    std::string captures;
};

WholeGame Assemble() {
    WholeGame game;
    game.script = NewGameFrom(1);
    for (const CourseInGame& course : kCourses)
        game.script += WithoutEnd(ScriptFromFrame(PlayScriptText(course.script), course.firstFrame));
    const int32_t courseSix = kCourses[5].firstFrame;
    const int32_t enter = courseSix + kEndingAfterCourseSix + kEnterAfterEnding;
    game.script +=
        std::to_string(enter) + " key down enter\n" + std::to_string(enter + 2) + " key up enter\n";
    game.titleAgain = enter + kTitleAfterEnter;
    game.script += NewGameFrom(game.titleAgain);
    game.lastFrame = game.titleAgain + kSecondCardAfterTitle;
    // Night in the last course, the credits rolling, the title's banner again.
    game.captures = std::to_string(courseSix + 5300) + "," +
                    std::to_string(courseSix + kEndingAfterCourseSix + 1500) + "," +
                    std::to_string(game.titleAgain + 150);
    return game;
}

class WholeGamePlay : public RecordedPlay {
  protected:
    static PlayRun RunOf(const std::string& name, const WholeGame& game) {
        PlayRun run;
        run.name = name;
        run.script = game.script;
        run.lastFrame = game.lastFrame;
        run.captureFrames = game.captures;
        run.reseedRooms = "rm_course3,rm_course5,rm_course6";
        run.timeoutSeconds = 900;
        return run;
    }

    TempFolder work;
    TempFolder homes[2];
};

TEST_F(WholeGamePlay, NewGameTheSixCoursesTheEndingAndEnterBackToTheTitleTheSameWayTwice) {
    const std::string missing = MissingCourses();
    if (!missing.empty()) GTEST_SKIP() << "course scripts or first frames not yet in place:" << missing;
    const WholeGame game = Assemble();

    // Side by side: each run is a program of its own, and two cores finish both in the time of one.
    const PlayRun firstRun = RunOf("first", game), secondRun = RunOf("second", game);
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
    std::istringstream frames(game.captures);
    for (std::string frame; std::getline(frames, frame, ',');) {
        const std::string file = "frame_" + frame + ".png";
        const std::string captured = ReadText(work / ("shots/first/" + file));
        EXPECT_FALSE(captured.empty()) << file;
        EXPECT_EQ(ReadText(work / ("shots/second/" + file)), captured) << file;
    }
}

} // namespace
