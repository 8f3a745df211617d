// The sky course and the night course played in the whole program from recorded scripts, each chosen on
// the title's course page: the sky course's four diamonds and its arrow, then the night course.
#include "PlayThrough.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// From the title screen through SELECT COURSE to the course page, right as many times as the course lies
// beyond the first, and X to choose it.
std::string ChooseCourse(int32_t rightPresses) {
    std::string script = "350 key down enter\n352 key up enter\n380 key down down\n381 key up down\n"
                         "400 key down x\n401 key up x\n";
    int32_t frame = 450;
    for (int32_t press = 0; press < rightPresses; ++press, frame += 70)
        script += std::to_string(frame) + " key down right\n" + std::to_string(frame + 1) + " key up right\n";
    return script + std::to_string(frame) + " key down x\n" + std::to_string(frame + 1) + " key up x\n";
}

// The first frame of the course room on that way in, on the virtual clock.
constexpr int32_t kSkyCourseFirstFrame = 848;

class CourseThreeAndFourPlay : public ::testing::Test {
  protected:
    TempFolder work, home;
};

TEST_F(CourseThreeAndFourPlay, TheSkyCourseIsPlayedFromItsCardToItsArrowAndTheNightCoursesCardFollows) {
    PlayRun run;
    run.name = "course3";
    const std::string course = PlayScriptText("course3.txt");
    run.script = ChooseCourse(2) + ScriptFromFrame(course, kSkyCourseFirstFrame);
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
