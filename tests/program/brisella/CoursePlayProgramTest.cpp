// The first course played in the whole program from a recorded script: from the title screen through
// NEW GAME into the course, over its coins, under the information block, through its three pages and
// over the risen bonus pipe to the arrow, on to the next course's card. Checked by its log, its save
// file and the frames it captured, and by a second run that repeats it byte for byte.
#include "PlayThrough.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The pixels of a row of the message box, between its top edge and its centred text, that show the colour
// of the row's middle: the box is 135 pixels high and its text at most three lines of 30.
int32_t BoxRowLikeItsMiddle(const Image& image) {
    const int32_t y = int32_t(image.height / 2) - 55;
    const uint32_t middle = RgbAt(image, int32_t(image.width / 2), y);
    int32_t same = 0;
    for (int32_t x = 0; x < int32_t(image.width); ++x)
        same += RgbAt(image, x, y) == middle;
    return same;
}

int32_t WhiteAroundTheCentre(const Image& image) {
    int32_t white = 0;
    for (int32_t y = 250; y < 290; ++y)
        for (int32_t x = 240; x < 720; ++x)
            white += RgbAt(image, x, y) == 0xFFFFFF;
    return white;
}

// Frames: the information block's box fully open, "COURSE CLEAR" three seconds after the arrow, and the
// next course's card.
const char* const kCourseOneCaptures[] = {"frame_1496.png", "frame_2830.png", "frame_3280.png"};

class CoursePlayProgram : public RecordedPlay {
  protected:
    // One run with an empty save area of its own; its log and captures under the run's name.
    PlayOutcome PlayCourseOne(const std::string& name, const TempFolder& home) const {
        PlayRun run;
        run.name = name;
        run.script = NewGameScript() + ScriptFromFrame(PlayScriptText("course1.txt"), kCourseOneFirstFrame);
        run.lastFrame = 3430;
        run.captureFrames = "1496,2830,3280";
        return Play(run, work.Path(), home.Path());
    }

    TempFolder work;
};

TEST_F(CoursePlayProgram, TheFirstCourseIsPlayedToItsArrowWithItsPagesAndHintsTheSameWayTwice) {
    TempFolder home;
    const PlayOutcome first = PlayCourseOne("first", home);
    ASSERT_EQ(first.program.exitCode, 0) << first.program.out << first.program.err;
    EXPECT_TRUE(InOrder(first.log, {"Song name: Vadir Evo Vuruverev Theme\n", "Lost its persistence!\n",
                                    "Fade off is true!\n", "Playing a song.\n", "Song name: Culvert\n"}))
        << "the card of Mysterious Cavern leads into its course";

    for (const char* entry : {"[Unlocked Courses]\r\nstatus=\"100000\"\r\n", "FP=\"1.000000\"\r\n",
                              "LandUnlocked=\"1000000\"", "CreaturesUnlocked=\"1100000000\""})
        EXPECT_NE(first.save.find(entry), std::string::npos) << entry << "\n" << first.save;

    Image box, clear;
    ASSERT_TRUE(ReadPng(work / "shots/first/frame_1496.png", box));
    ASSERT_TRUE(ReadPng(work / "shots/first/frame_2830.png", clear));
    EXPECT_GT(BoxRowLikeItsMiddle(box), 400) << "the information block's box fully open";
    EXPECT_GT(WhiteAroundTheCentre(box), 200) << "the box's text in the font from the game's font file";
    EXPECT_EQ(first.log.find("unable to find font file"), std::string::npos)
        << "started away from the program";
    EXPECT_GT(WhiteAroundTheCentre(clear), 200) << "COURSE CLEAR";

    TempFolder secondHome;
    const PlayOutcome second = PlayCourseOne("second", secondHome);
    ASSERT_EQ(second.program.exitCode, 0) << second.program.out << second.program.err;
    EXPECT_EQ(second.log, first.log);
    EXPECT_EQ(second.save, first.save);
    for (const char* file : kCourseOneCaptures)
        EXPECT_EQ(ReadText(work / ("shots/second/" + std::string(file))),
                  ReadText(work / ("shots/first/" + std::string(file))))
            << file;
}

// Running right without a jump she falls into the first pit: one of her five lives is lost and the
// course's card comes back, and after it the course from its spawn point; nothing is cleared.
TEST_F(CoursePlayProgram, RunningIntoTheFirstPitCostsALifeAndStartsTheCourseAgain) {
    TempFolder home;
    PlayRun run;
    run.name = "pit";
    run.script =
        NewGameScript() + ScriptFromFrame("22 key down d\n22 key down z\nend 1050\n", kCourseOneFirstFrame);
    run.lastFrame = kCourseOneFirstFrame - 1 + 1050;
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0) << outcome.program.out << outcome.program.err;
    const std::string song = "Song name: Vadir Evo Vuruverev Theme\n";
    EXPECT_TRUE(InOrder(outcome.log, {song, "Lost its persistence!\n", song, "Lost its persistence!\n"}))
        << "the card again after the fall, then the course's room";
    EXPECT_EQ(outcome.log.find("Song name: Culvert"), std::string::npos) << "the course was not cleared";
    EXPECT_EQ(outcome.save.find("[Unlocked Courses]"), std::string::npos) << outcome.save;
}

} // namespace
