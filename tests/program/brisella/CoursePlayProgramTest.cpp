// The first course played in the whole program from a recorded script: from the title screen through
// NEW GAME into the course, over its coins, under the information block, through its three pages and
// over the risen bonus pipe to the arrow, on to the next course's card. Checked by its log, its save
// file and the frames it captured, and by a second run that repeats it byte for byte.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

uint32_t Rgb(const Image& image, int32_t x, int32_t y) {
    const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The pixels of the row through the screen's centre that show the colour of its centre.
int32_t CentreRowLikeTheCentre(const Image& image) {
    const int32_t y = int32_t(image.height / 2);
    const uint32_t centre = Rgb(image, int32_t(image.width / 2), y);
    int32_t same = 0;
    for (int32_t x = 0; x < int32_t(image.width); ++x)
        same += Rgb(image, x, y) == centre;
    return same;
}

int32_t WhiteAroundTheCentre(const Image& image) {
    int32_t white = 0;
    for (int32_t y = 250; y < 290; ++y)
        for (int32_t x = 240; x < 720; ++x)
            white += Rgb(image, x, y) == 0xFFFFFF;
    return white;
}

::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order): \"" << part << "\"\n" << text;
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

// Frames: the information block's box fully open, "COURSE CLEAR" three seconds after the arrow, and the
// next course's card.
const char* const kCaptures[] = {"frame_1496.png", "frame_2800.png", "frame_3250.png"};

class CoursePlayProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(WritePlaybackScript(ReadText(VEL_TEST_DATA_DIR "/course1_run.txt"), "course1_run.txt",
                                      work / "course1.play"),
                  "");
    }

    // One run with an empty save area of its own; its log and captures under the run's name.
    ProgramResult Play(const std::string& name, const TempFolder& home) const {
        ProgramRun run;
        run.args = {"-headless", "-playback", "course1.play", "-debugoutput", name + ".log"};
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 3400, work / ("shots/" + name), "1496,2800,3250");
        run.timeoutSeconds = 280;
        return RunBrisella(run);
    }

    TempFolder work;
};

TEST_F(CoursePlayProgram, TheFirstCourseIsPlayedToItsArrowWithItsPagesAndHintsTheSameWayTwice) {
    TempFolder home;
    const ProgramResult first = Play("first", home);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    EXPECT_TRUE(InOrder(log, {"Song name: Vadir Evo Vuruverev Theme\n", "Lost its persistence!\n",
                              "Fade off is true!\n", "Playing a song.\n", "Song name: Culvert\n"}))
        << "the card of Mysterious Cavern leads into its course";

    const std::string save = ReadText(home.Path() + "/Brisella/save_data.ini");
    for (const char* entry : {"[Unlocked Courses]\r\nstatus=\"100000\"\r\n", "FP=\"1.000000\"\r\n",
                              "LandUnlocked=\"1000000\"", "CreaturesUnlocked=\"1100000000\""})
        EXPECT_NE(save.find(entry), std::string::npos) << entry << "\n" << save;

    Image box, clear;
    ASSERT_TRUE(ReadPng(work / "shots/first/frame_1496.png", box));
    ASSERT_TRUE(ReadPng(work / "shots/first/frame_2800.png", clear));
    EXPECT_GT(CentreRowLikeTheCentre(box), 400) << "the information block's box fully open";
    EXPECT_GT(WhiteAroundTheCentre(box), 200) << "the box's text in the font from the game's font file";
    EXPECT_EQ(log.find("unable to find font file"), std::string::npos) << "started away from the program";
    EXPECT_GT(WhiteAroundTheCentre(clear), 200) << "COURSE CLEAR";

    TempFolder secondHome;
    const ProgramResult second = Play("second", secondHome);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(ReadText(work / "second.log"), log);
    EXPECT_EQ(ReadText(secondHome.Path() + "/Brisella/save_data.ini"), save);
    for (const char* file : kCaptures)
        EXPECT_EQ(ReadText(work / ("shots/second/" + std::string(file))),
                  ReadText(work / ("shots/first/" + std::string(file))))
            << file;
}

} // namespace
