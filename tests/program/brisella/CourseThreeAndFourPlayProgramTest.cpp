// The sky course and the night course played in the whole program from recorded scripts: each chosen on
// the title's course page and played from its card to its arrow and the next card; then both in one run,
// where the sky course's four diamonds have the night course's gatekeeper play its scene, on the way to
// the night course's arrow or through the opened wall to the red palace.
#include "PlayThrough.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// A course chosen on the course page: where it sits there, the save status that offers it, the first frame
// of its room on that way in (virtual clock), its script's end and the songs of its card and the next.
struct ChosenCourse {
    const char* name;
    int32_t position;
    const char* status;
    int32_t firstFrame;
    int32_t scriptEnd;
    const char* song;
    const char* nextSong;
};

constexpr ChosenCourse kSkyCourse = {"course3", 2, "111000", 898, 5700, "Course 3 PH", "Space"};
// The sky course's throwing araikuma flings its missiles at random speeds: the play meets the same ones
// whatever came before the course.
const char* const kSkyReseed = "rm_course3";
constexpr ChosenCourse kNightCourse = {"course4", 3, "111100", 978, 5992, "Space", "Amber Forest"};

// After the sky course's script (its arrow and the night course's card) the night course's room starts
// on this frame.
constexpr int32_t kNightCourseAfterSkyFirstFrame = 6613;

class CourseThreeAndFourPlay : public RecordedPlay {
  protected:
    PlayOutcome PlayChosen(const ChosenCourse& course) {
        PlayRun run;
        run.name = course.name;
        run.script = ScriptChoosingCourse(course.position) +
                     ScriptFromFrame(PlayScriptText(std::string(course.name) + ".txt"), course.firstFrame);
        run.lastFrame = course.firstFrame - 1 + course.scriptEnd;
        run.saveFile = SaveFileWithCourses(course.status);
        run.reseedRooms = kSkyReseed;
        return Play(run, work.Path(), home.Path());
    }

    static void ExpectPlayedToTheNextCard(const ChosenCourse& course, const PlayOutcome& outcome) {
        const std::string song = std::string("Song name: ") + course.song + "\n";
        EXPECT_TRUE(
            InOrder(outcome.log, {song, "Lost its persistence!\n", "Fade off is true!\n", "Playing a song.\n",
                                  std::string("Song name: ") + course.nextSong + "\n"}))
            << "the course's card, its room, then the next course's card";
        EXPECT_EQ(outcome.log.find(song), outcome.log.rfind(song)) << "played through without a death";
        // Only courses already marked can be chosen on the course page; the arrow marks the course again.
        const std::string status = std::string("[Unlocked Courses]\r\nstatus=\"") + course.status + "\"\r\n";
        EXPECT_NE(outcome.save.find(status), std::string::npos) << outcome.save;
    }

    TempFolder work, home;
};

TEST_F(CourseThreeAndFourPlay, TheSkyCourseIsPlayedFromItsCardToItsArrowAndTheNightCoursesCardFollows) {
    const PlayOutcome outcome = PlayChosen(kSkyCourse);
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    ExpectPlayedToTheNextCard(kSkyCourse, outcome);
}

// Running right from the spawn point without a jump she falls into the sky course's first pit: one of her
// five lives is lost, the course's card comes back and after it the room from its spawn point; nothing is
// cleared.
TEST_F(CourseThreeAndFourPlay, RunningIntoTheSkyCoursesFirstPitCostsALife) {
    PlayRun run;
    run.name = "sky_pit";
    run.script = ScriptChoosingCourse(kSkyCourse.position) +
                 ScriptFromFrame("1 key down d\n1 key down z\nend 1000\n", kSkyCourse.firstFrame);
    run.lastFrame = kSkyCourse.firstFrame - 1 + 1000;
    run.saveFile = SaveFileWithCourses(kSkyCourse.status);
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    const std::string song = "Song name: " + std::string(kSkyCourse.song) + "\n";
    const std::string nextSong = "Song name: " + std::string(kSkyCourse.nextSong);
    const size_t room = outcome.log.find(song);
    ASSERT_NE(room, std::string::npos) << outcome.log;
    EXPECT_TRUE(InOrder(outcome.log.substr(room + song.size()), {"Lost its persistence!\n", song}))
        << "the room, then its card again after the fall";
    EXPECT_EQ(outcome.log.find(nextSong), std::string::npos) << "nothing was cleared";
}

// Without the sky course's diamonds the gatekeeper only answers, and its wall stays: the arrow is reached
// over the column of ledges beside the wall, once the six mage clowns are stomped.
TEST_F(CourseThreeAndFourPlay, TheNightCourseIsPlayedPastItsMageClownsToItsArrowAndTheCoffeeCourseFollows) {
    const PlayOutcome outcome = PlayChosen(kNightCourse);
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    ExpectPlayedToTheNextCard(kNightCourse, outcome);
    EXPECT_EQ(outcome.log.find("Finishing cutscene."), std::string::npos) << "no diamonds, no scene";
}

// One run: the sky course with its four diamonds, then the night course over its roofs with its clowns
// stomped; the gatekeeper takes the diamonds in its scene, and the arrow marks the night course cleared.
TEST_F(CourseThreeAndFourPlay, WithTheSkyCoursesDiamondsTheGatekeepersSceneIsPlayedOnTheWayToTheArrow) {
    PlayRun run;
    run.name = "night_with_diamonds";
    run.script = ScriptChoosingCourse(kSkyCourse.position) +
                 ScriptBeforeFrame(ScriptFromFrame(PlayScriptText("course3.txt"), kSkyCourse.firstFrame),
                                   kNightCourseAfterSkyFirstFrame) +
                 ScriptFromFrame(PlayScriptText("course4.txt"), kNightCourseAfterSkyFirstFrame);
    run.lastFrame = kNightCourseAfterSkyFirstFrame - 1 + kNightCourse.scriptEnd;
    run.saveFile = SaveFileWithCourses(kSkyCourse.status);
    run.reseedRooms = kSkyReseed;
    run.timeoutSeconds = 400;
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    EXPECT_TRUE(InOrder(outcome.log, {"Song name: Course 3 PH\n", "Song name: Space\n",
                                      "Finishing cutscene.\n", "Song name: Amber Forest\n"}))
        << "the sky course, the night course and its gatekeeper's scene, then the card of The Fragrance of "
           "Black Coffee";
    EXPECT_EQ(outcome.log.find("Song name: Space\n"), outcome.log.rfind("Song name: Space\n"))
        << "the night course played through without a death";
    EXPECT_NE(outcome.save.find("[Unlocked Courses]\r\nstatus=\"111100\"\r\n"), std::string::npos)
        << outcome.save;
}

// One run: the sky course with its four diamonds, the night course's clowns stomped, the gatekeeper's
// scene breaking the wall, the pipe behind it into the red palace, and the palace's switch.
TEST_F(CourseThreeAndFourPlay, TheSkyCoursesDiamondsOpenTheNightCoursesPipeToTheRedPalace) {
    const PlayRun run = RedPalaceByTheNightCoursesPipe("red_palace");
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    EXPECT_TRUE(
        InOrder(outcome.log, {"Song name: Course 3 PH\n", "Song name: Space\n", "Finishing cutscene.\n",
                              "Song name: Red Heels\n", "Song name: Amber Forest\n"}))
        << "the sky course, the night course and its gatekeeper's scene, the palace's card, then the card "
           "of The Fragrance of Black Coffee";
    EXPECT_EQ(outcome.log.find("Song name: Space\n"), outcome.log.rfind("Song name: Space\n"))
        << "the night course played through without a death";
    EXPECT_NE(outcome.save.find("[Unlocked Courses]\r\nstatus=\"111000\"\r\n"), std::string::npos)
        << "neither the night course nor the palace was cleared by an arrow\n"
        << outcome.save;
}

} // namespace
