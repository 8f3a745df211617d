// The pause screen, the game-over screen and the ending in the whole program, headless on the virtual
// clock.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

int32_t WhiteIn(const Image& image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t white = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* p = PixelBytes(image, x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
        }
    return white;
}

// Frame 1 runs in the menu room and frame 2 in the test room; the heroine stands from frame 20.
TEST(EndScreensProgram, EnterPausesUnderAVeilAndXOnResumeEndsThePause) {
    TempFolder work, home;
    ASSERT_EQ(WritePlaybackScript("30 key down enter\n31 key up enter\n45 key down x\n46 key up x\n",
                                  "pause.txt", work / "pause.play"),
              "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "pause.play", "-debugoutput", "pause.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 90, work / "shots", "40,88");
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_test_goal"}});
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "pause.log");
    const size_t pausing = log.find("Pausing...\n");
    ASSERT_NE(pausing, std::string::npos) << log;
    EXPECT_NE(log.find("Unpausing...\n", pausing), std::string::npos) << log;

    Image paused, running;
    ASSERT_TRUE(ReadPng(work / "shots/frame_40.png", paused));
    ASSERT_TRUE(ReadPng(work / "shots/frame_88.png", running));
    for (int32_t y : {4, 200, 530})
        for (int32_t x : {4, 900})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(PixelBytes(paused, x, y)[c], PixelBytes(running, x, y)[c] * 0.2, 2)
                    << x << "," << y;
    EXPECT_GT(WhiteIn(paused, 216, 0, 744, 540) - WhiteIn(running, 216, 0, 744, 540), 1000)
        << "the highlight bar of the menu";
}

// Without a record: the picture fades in after step 75, and the prompt blinks in from 30 steps into
// the last state (step 576).
TEST(EndScreensProgram, GameOverShowsThePictureAndThenThePrompt) {
    TempFolder work, home;
    ProgramRun run;
    run.args = {"-headless", "-debugoutput", "over.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 660, work / "shots", "60,650");
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_game_over"}});
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ReadText(work / "over.log").find("New record!"), std::string::npos);

    Image early, late;
    ASSERT_TRUE(ReadPng(work / "shots/frame_60.png", early));
    ASSERT_TRUE(ReadPng(work / "shots/frame_650.png", late));
    int32_t changed = 0;
    for (int32_t y = 9; y < 143; y += 4)
        for (int32_t x = 160; x < 800; x += 4)
            changed += std::memcmp(PixelBytes(early, x, y), PixelBytes(late, x, y), 3) != 0;
    EXPECT_GT(changed, 500) << "the picture's top band";
    EXPECT_EQ(WhiteIn(early, 240, 430, 720, 472), 0);
    EXPECT_GT(WhiteIn(late, 240, 430, 720, 472), 100) << "PRESS ENTER TO RETURN";
}

size_t ColourCount(const Image& image) {
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < int32_t(image.height); ++y)
        for (int32_t x = 0; x < int32_t(image.width); ++x)
            colours.insert(RgbAt(image, x, y));
    return colours.size();
}

// The rows holding the headings' gold (the credits' headings and the thank-you's words).
std::vector<int32_t> GoldRows(const Image& image) {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < int32_t(image.height); ++y)
        for (int32_t x = 0; x < int32_t(image.width); ++x)
            if (RgbAt(image, x, y) == 0xF8D040) {
                rows.push_back(y);
                break;
            }
    return rows;
}

int MostDifferent(const Image& a, const Image& b) {
    int most = 0;
    for (size_t i = 0; i < a.bgra.size(); ++i)
        most = std::max(most, std::abs(int(a.bgra[i]) - int(b.bgra[i])));
    return most;
}

// The first row of the gold of the first heading ("BRISELLA") in the first credits picture.
constexpr int32_t kTitleGoldRow = 91;

// Frame n shows the ending's step n - 1 (frame 1 runs in the menu room). The veil fades from step 41 to
// 707; the credits rise one pixel a step from 540 at step 707, so frame n draws them at 1248 - n, and stop
// at -3200 on frame 4448; the thank-you fades in from frame 4449 and the closing message from frame 4620.
TEST(EndScreensProgram, TheEndingRollsItsCreditsOverPicturesAndNoTextCrossesAnother) {
    constexpr int32_t kLastCredits = 4448, kThanksShown = 4520, kThanksAlone = 4615, kLast = 4700;
    std::vector<int32_t> frames = {2, 400};
    for (int32_t frame = 800; frame <= 4400; frame += 300)
        frames.push_back(frame);
    for (int32_t frame : {kLastCredits, kLastCredits + 1, kThanksShown, kThanksAlone, 4640, kLast})
        frames.push_back(frame);
    std::string list;
    for (int32_t frame : frames)
        list += (list.empty() ? "" : ",") + std::to_string(frame);
    TempFolder work, home;
    ProgramRun run;
    run.args = {"-headless", "-debugoutput", "ending.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), kLast, work / "shots", list);
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_game_finished"}});
    run.timeoutSeconds = 600;
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    std::map<int32_t, Image> shot;
    for (int32_t frame : frames)
        ASSERT_TRUE(ReadPng(work / ("shots/frame_" + std::to_string(frame) + ".png"), shot[frame])) << frame;

    EXPECT_EQ(ColourCount(shot[2]), 1u) << "the veil covers everything at first";
    EXPECT_EQ(RgbAt(shot[2], 480, 270), 0u);
    for (int32_t frame : frames)
        if (frame >= 400) {
            EXPECT_GE(ColourCount(shot[frame]), 16u) << "frame " << frame << " shows a picture";
        }

    // The credits' first heading rises one pixel a frame: 300 pixels between shots 300 frames apart.
    const std::vector<int32_t> first = GoldRows(shot[800]), later = GoldRows(shot[1100]);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.front(), first.front() - 300);
    EXPECT_EQ(first.front(), 1248 - 800 + kTitleGoldRow);

    // When the credits have gone by, only the scenery is left, and the thank-you begins over it.
    EXPECT_TRUE(GoldRows(shot[kLastCredits]).empty()) << "no credits' words at their last frame";
    EXPECT_LE(MostDifferent(shot[kLastCredits], shot[kLastCredits + 1]), 8) << "the thank-you's first frame";
    // Its words stay near the top; the closing message, which has not begun before frame 4620, comes
    // in below them.
    const std::vector<int32_t> thanks = GoldRows(shot[kThanksShown]);
    ASSERT_FALSE(thanks.empty());
    EXPECT_LT(thanks.back(), 160);
    EXPECT_EQ(MostDifferent(shot[kThanksShown], shot[kThanksAlone]), 0);
    for (int32_t frame : {4640, kLast}) {
        int32_t messageTop = 540;
        for (int32_t y = 0; y < 540; ++y)
            for (int32_t x = 0; x < 960 && messageTop == 540; ++x)
                if (RgbAt(shot[frame], x, y) != RgbAt(shot[kThanksAlone], x, y)) messageTop = y;
        EXPECT_LT(messageTop, 540) << "frame " << frame << " shows the message";
        EXPECT_GT(messageTop, thanks.back()) << "frame " << frame;
    }
}

} // namespace
