// The sky course and the night course played in the whole program from recorded scripts, each chosen on
// the title's course page: the sky course's four diamonds and its arrow, then the night course.
#include "PlayThrough.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The first frame of the course room on that way in, on the virtual clock.
constexpr int32_t kSkyCourseFirstFrame = 898;

class CourseThreeAndFourPlay : public RecordedPlay {
  protected:
    TempFolder work, home;
};

TEST_F(CourseThreeAndFourPlay, TheSkyCourseIsPlayedFromItsCardToItsArrowAndTheNightCoursesCardFollows) {
    PlayRun run;
    run.name = "course3";
    const std::string course = PlayScriptText("course3.txt");
    run.script = ScriptChoosingCourse(2) + ScriptFromFrame(course, kSkyCourseFirstFrame);
    run.lastFrame = kSkyCourseFirstFrame - 1 + 3210;
    run.saveFile = SaveFileWithCourses("111000");
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    EXPECT_TRUE(InOrder(outcome.log, {"Song name: Course 3 PH\n", "Lost its persistence!\n",
                                      "Fade off is true!\n", "Playing a song.\n", "Song name: Space\n"}))
        << "the sky course's card, its room, then the card of Stay the Night";
    EXPECT_EQ(outcome.log.find("Song name: Course 3 PH\n"), outcome.log.rfind("Song name: Course 3 PH\n"))
        << "played through without a death";
    // Only courses already marked can be chosen on the course page; the arrow marks the course again.
    EXPECT_NE(outcome.save.find("[Unlocked Courses]\r\nstatus=\"111000\"\r\n"), std::string::npos)
        << outcome.save;
}

} // namespace
