// The last course and the palace no way leads to, played from recorded scripts: Frost Parade chosen on the
// title's course page and played through day and night to its arrow and on to the ending, and the blue
// palace entered straight from the title's first frame and played to its switch, which leads to the fifth
// course's card.
#include "PlayThrough.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The mean of red, green and blue over the rows from 100 to 300: the sky and the hills behind her.
double Brightness(const Image& image) {
    uint64_t sum = 0;
    for (size_t y = 100; y < 300; ++y)
        for (size_t x = 0; x < image.width; ++x)
            for (size_t c = 0; c < 3; ++c)
                sum += image.bgra[(y * image.width + x) * 4 + c];
    return double(sum) / (200.0 * image.width * 3);
}

// Course 6's room starts on this frame when it is chosen on the course page (five presses right).
constexpr int32_t kCourseSixFirstFrame = 1139;
// The palace room's first frame when the game goes there straight after its first frame.
constexpr int32_t kBluePalaceFirstFrame = 3;

class CourseSixAndEndingPlay : public RecordedPlay {
  protected:
    TempFolder work;
    TempFolder home;
};

TEST_F(CourseSixAndEndingPlay, FrostParadeIsPlayedThroughDayAndNightToItsArrowAndTheEnding) {
    PlayRun run;
    run.name = "course6";
    run.script =
        ScriptChoosingCourse(5) + ScriptFromFrame(PlayScriptText("course6.txt"), kCourseSixFirstFrame);
    // Only a course already marked can be chosen on the course page.
    run.saveFile = SaveFileWithCourses("111111");
    run.reseedRooms = "rm_course6";
    run.lastFrame = kCourseSixFirstFrame + 7672 - 1;
    // Day on the checkpoint's plain (course frame 2900), night on the last stretch under the ice clowns
    // (5300), the ending's veil (7672).
    run.captureFrames = "4038,6438,8810";
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err << outcome.log;
    EXPECT_TRUE(InOrder(
        outcome.log, {"Song name: Snowy Cottage - Day\n", "Lost its persistence!\n", "Fade off is true!\n"}));
    EXPECT_EQ(outcome.log.find("Playing a song.", outcome.log.find("Fade off is true!")), std::string::npos)
        << "no second visit of the course and no next card";
    Image day, night, ending;
    ASSERT_TRUE(ReadPng(work / "shots/course6/frame_4038.png", day));
    ASSERT_TRUE(ReadPng(work / "shots/course6/frame_6438.png", night));
    ASSERT_TRUE(ReadPng(work / "shots/course6/frame_8810.png", ending));
    EXPECT_GT(Brightness(day), 1.5 * Brightness(night)) << "night has fallen";
    EXPECT_GT(Brightness(night), 10) << "still in the course";
    EXPECT_EQ(Brightness(ending), 0) << "the close effect has left the course for the ending's veil";
    EXPECT_NE(outcome.save.find("[Unlocked Courses]\r\nstatus=\"111111\"\r\n"), std::string::npos)
        << outcome.save;
}

TEST_F(CourseSixAndEndingPlay, TheBluePalaceIsPlayedToItsSwitchWhichLeadsToTheFragranceOfBlackCoffee) {
    PlayRun run;
    run.name = "blue_palace";
    run.room = "rm_blue_palace";
    run.script = ScriptFromFrame(PlayScriptText("blue_palace.txt"), kBluePalaceFirstFrame);
    run.lastFrame = kBluePalaceFirstFrame + 1639 - 1;
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err << outcome.log;
    // The card of the course the switch names plays that course's song.
    EXPECT_TRUE(InOrder(outcome.log, {"Playing a song.\n", "Song name: Amber Forest\n"}));
    EXPECT_EQ(outcome.log.find("Song name: Yellow Palace Theme"), std::string::npos)
        << "no palace card: the palace was entered without one";
}

} // namespace
