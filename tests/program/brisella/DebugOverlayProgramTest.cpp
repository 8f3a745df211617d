// The program with "-debug": the frame-rate line of the debug overlay is drawn in white over the top
// left of every frame; without the option nothing is drawn there.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Light pixels of the frame-rate line's place (the fixture clears the window black there).
int WhitePixelsOfTheRateLine(const Image& image) {
    int white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24 && x < int(image.width); ++x) {
            const uint32_t rgb = RgbAt(image, x, y);
            if ((rgb >> 16) > 0xA0 && ((rgb >> 8) & 0xFF) > 0xA0 && (rgb & 0xFF) > 0xA0) ++white;
        }
    return white;
}

TEST(DebugOverlayProgram, TheDebugOptionDrawsTheFrameRateLine) {
    for (const bool overlay : {true, false}) {
        SCOPED_TRACE(overlay);
        TempFolder work, home;
        ASSERT_TRUE(WritePlayFixturePackage(work.Path() + "/fixture.pkg"));
        ProgramRun run;
        run.program = "brisella_fixture_play";
        // "-debug" counts only before the package is named.
        run.args = {"-headless", "-game", "fixture.pkg"};
        if (overlay) run.args.insert(run.args.begin(), "-debug");
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 6, work.Path(), "5");
        run.env.emplace_back("VEL_AUDIO", "none");
        const ProgramResult result = RunBrisella(run);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        Image frame;
        ASSERT_TRUE(ReadPng(work.Path() + "/frame_5.png", frame)) << result.out << result.err;
        if (overlay)
            EXPECT_GT(WhitePixelsOfTheRateLine(frame), 10); // "0fps" on the virtual clock
        else
            EXPECT_EQ(WhitePixelsOfTheRateLine(frame), 0);
    }
}

} // namespace
