// The sky course and the night course played in the whole program from recorded scripts: each chosen on
// the title's course page and played from its card to its arrow and the next card.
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

constexpr ChosenCourse kSkyCourse = {"course3", 2, "111000", 898, 3210, "Course 3 PH", "Space"};
constexpr ChosenCourse kNightCourse = {"course4", 3, "111100", 978, 5920, "Space", "Amber Forest"};

class CourseThreeAndFourPlay : public RecordedPlay {
  protected:
    PlayOutcome PlayChosen(const ChosenCourse& course) {
        PlayRun run;
        run.name = course.name;
        run.script = ScriptChoosingCourse(course.position) +
                     ScriptFromFrame(PlayScriptText(std::string(course.name) + ".txt"), course.firstFrame);
        run.lastFrame = course.firstFrame - 1 + course.scriptEnd;
        run.saveFile = SaveFileWithCourses(course.status);
        return Play(run, work.Path(), home.Path());
    }

    static void ExpectPlayedToTheNextCard(const ChosenCourse& course, const PlayOutcome& outcome) {
        const std::string song = std::string("Song name: ") + course.song + "\n";
        EXPECT_TRUE(InOrder(outcome.log, {song, "Lost its persistence!\n", "Fade off is true!\n",
                                          "Playing a song.\n",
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

// Without the sky course's diamonds the gatekeeper only answers, and its wall stays: the arrow is reached
// over the column of ledges beside the wall, once the six mage clowns are stomped.
TEST_F(CourseThreeAndFourPlay, TheNightCourseIsPlayedPastItsMageClownsToItsArrowAndTheCoffeeCourseFollows) {
    const PlayOutcome outcome = PlayChosen(kNightCourse);
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    ExpectPlayedToTheNextCard(kNightCourse, outcome);
    EXPECT_EQ(outcome.log.find("Finishing cutscene."), std::string::npos) << "no diamonds, no scene";
}

} // namespace
