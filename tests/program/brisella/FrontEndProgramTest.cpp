// The shipped game from its title screen into the first course, played from a recorded script: checked
// by its log, its save file and the frames it captured, and by a second run that repeats it exactly.
#include "PlayThrough.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

struct FrontEndBox {
    int32_t left, top, right, bottom; // right and bottom exclusive
    bool Holds(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

bool SamePixel(const Image& a, const Image& b, int32_t x, int32_t y) {
    return std::equal(PixelBytes(a, x, y), PixelBytes(a, x, y) + 4, PixelBytes(b, x, y));
}
bool Black(const uint8_t* pixel) {
    return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
}

const char* const kFrontEndCaptures[] = {"frame_100.png", "frame_379.png", "frame_390.png", "frame_560.png",
                                         "frame_780.png"};

class FrontEndProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(WritePlaybackScript(ReadText(VEL_TEST_DATA_DIR "/front_end.txt"), "front_end.txt",
                                      work / "front_end.play"),
                  "");
    }

    // One run with an empty save area of its own; its log and captures under the run's name.
    ProgramResult Play(const std::string& name, const TempFolder& home) const {
        ProgramRun run;
        run.args = {"-headless", "-playback", "front_end.play", "-debugoutput", name + ".log"};
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 800, work / ("shots/" + name), "100,379,390,560,780");
        return RunBrisella(run);
    }
    Image Capture(const std::string& name, const char* file) const {
        Image image;
        EXPECT_TRUE(ReadPng(work / ("shots/" + name + "/" + file), image)) << file;
        return image;
    }

    TempFolder work;
};

TEST_F(FrontEndProgram, TitleScreenNewGameAndTheCardLeadIntoTheFirstCourseTheSameWayTwice) {
    TempFolder home;
    const ProgramResult first = Play("first", home);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    EXPECT_TRUE(InOrder(log, {"src/brisella/Interfaces:21: Changing scale to 2x.\n", "Switching to 540p.\n",
                              "Playing a song.\n", "Song name: Vadir Evo Vuruverev Theme\n",
                              "Lost its persistence!\n", "Fade off is true!\n"}));
    EXPECT_EQ(ReadText(home.Path() + "/Brisella/save_data.ini"), kSaveFileAfterFirstStart);

    // The banner at full strength, covering the black square drawn under it.
    const Image banner = Capture("first", "frame_100.png");
    ASSERT_EQ(banner.width, 960u);
    ASSERT_EQ(banner.height, 540u);
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/front_end_banner.png", banner, 0, 0));

    // The main menu: between the two frames only the cursor (shown on 380) and the animation change.
    const Image hidden = Capture("first", "frame_379.png"), shown = Capture("first", "frame_390.png");
    ASSERT_EQ(hidden.width, shown.width);
    ASSERT_EQ(hidden.height, shown.height);
    const FrontEndBox cursor{16, 356, 64, 404}, animation{672 - 96, 360 - 80, 672 + 96, 360 + 80};
    int32_t cursorChanges = 0;
    for (int32_t y = 0; y < int32_t(shown.height); ++y)
        for (int32_t x = 0; x < int32_t(shown.width); ++x) {
            if (SamePixel(hidden, shown, x, y)) continue;
            cursorChanges += cursor.Holds(x, y);
            EXPECT_TRUE(cursor.Holds(x, y) || animation.Holds(x, y)) << "(" << x << ", " << y << ")";
        }
    EXPECT_GT(cursorChanges, 0);

    // The card: white words outlined in black at the centre, black all round them.
    const Image card = Capture("first", "frame_560.png");
    int32_t white = 0;
    for (int32_t y = 0; y < int32_t(card.height); ++y)
        for (int32_t x = 0; x < int32_t(card.width); ++x) {
            const uint8_t* pixel = PixelBytes(card, x, y);
            ASSERT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << "(" << x << ", " << y << ")";
            if (y < 200) {
                ASSERT_TRUE(Black(pixel)) << "(" << x << ", " << y << ")";
            }
            white += pixel[0] == 255 && y >= 230 && y < 310 && x >= 280 && x < 680;
        }
    EXPECT_GT(white, 0);

    // The first course with the HUD: two full mushrooms alike, side by side.
    const Image course = Capture("first", "frame_780.png");
    auto red = [&](int32_t x, int32_t y) {
        const uint8_t* pixel = PixelBytes(course, x, y);
        return pixel[2] > 180 && pixel[1] < 100 && pixel[0] < 100;
    };
    int32_t mushroom = 0;
    for (int32_t y = 50; y < 98; ++y)
        for (int32_t x = 40; x < 88; ++x) {
            EXPECT_EQ(red(x, y), red(x + 52, y)) << "(" << x << ", " << y << ")";
            mushroom += red(x, y);
        }
    EXPECT_GT(mushroom, 500);

    TempFolder secondHome;
    const ProgramResult second = Play("second", secondHome);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(ReadText(work / "second.log"), log);
    for (const char* file : kFrontEndCaptures)
        EXPECT_EQ(ReadText(work / ("shots/second/" + std::string(file))),
                  ReadText(work / ("shots/first/" + std::string(file))))
            << file;
}

} // namespace
