// Two games run one after the other in one process, as a launcher runs them ("-game A -exit B"): the
// second game's frames are its frames alone, whatever display state the first one left behind. Under
// the sanitizers a read of anything the first game freed fails the run.
#include "ProgramRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int32_t kFirstWidth = 320, kFirstHeight = 240;
constexpr int32_t kSecondWidth = 640, kSecondHeight = 480;
constexpr char kCapturedFrames[] = "2,3";

ProgramResult RunPasses(const TempFolder& work, const TempFolder& home, std::vector<std::string> args) {
    ProgramRun run;
    run.program = "brisella_fixture_play";
    run.args = std::move(args);
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 3, work / "shots", kCapturedFrames);
    run.env.emplace_back("VEL_AUDIO", "none");
    return RunBrisella(run);
}

struct Frames {
    Image second, third;
};

bool ReadFrames(const TempFolder& work, Frames& frames) {
    return ReadPng(work / "shots/frame_2.png", frames.second) &&
           ReadPng(work / "shots/frame_3.png", frames.third);
}

// Pixels that differ between two frames of one size; -1 when the sizes differ.
int DifferingPixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int differing = 0;
    for (size_t i = 0; i < a.bgra.size(); i += 4)
        if (a.bgra[i] != b.bgra[i] || a.bgra[i + 1] != b.bgra[i + 1] || a.bgra[i + 2] != b.bgra[i + 2])
            ++differing;
    return differing;
}

// Light pixels where the overlay writes its frame-rate line (the game clears that place dark grey).
int OverlayTextPixels(const Image& image) {
    int light = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            if (const uint32_t rgb = RgbAt(image, x, y);
                (rgb >> 16) > 0xA0 && (rgb >> 8 & 0xFF) > 0xA0 && (rgb & 0xFF) > 0xA0)
                ++light;
    return light;
}

TEST(PassSwitchProgram, TheSecondGameDrawsItsOwnFramesWhateverTheFirstLeft) {
    TempFolder work, home;
    WritePackageFile(work / "B.pkg",
                     PassSwitchFixturePackage(kSecondWidth, kSecondHeight, {PassLeftover::Overlay}));
    const ProgramResult alone = RunPasses(work, home, {"-headless", "-game", "B.pkg"});
    ASSERT_EQ(alone.exitCode, 0) << alone.out << alone.err;
    Frames expected;
    ASSERT_TRUE(ReadFrames(work, expected));
    ASSERT_EQ(expected.second.width, uint32_t(kSecondWidth));
    // The game's own picture: its tile where it drew it, and the overlay's text in the top left.
    ExpectPixels(
        expected.second,
        {{kSwitchFixtureTileX, kSwitchFixtureTileY, 0xFFC040, "the tile's top left"},
         {kSwitchFixtureTileX + kSwitchFixtureTile - 1, kSwitchFixtureTileY + 8, 0xFFC040,
          "the tile's right column"},
         {kSwitchFixtureTileX + kSwitchFixtureTile, kSwitchFixtureTileY + 8, 0x202020, "right of the tile"},
         {kSecondWidth - 1, kSecondHeight - 1, 0x202020, "the window's bottom right"}});
    EXPECT_GT(OverlayTextPixels(expected.second), 10);

    const struct {
        const char* name;
        std::vector<PassLeftover> leftovers;
    } firsts[] = {
        {"another window size", {PassLeftover::Overlay}},
        {"draw events off", {PassLeftover::DrawEventsOff, PassLeftover::Overlay}},
        {"application surface off", {PassLeftover::SurfaceOff, PassLeftover::Overlay}},
        {"application surface not drawn", {PassLeftover::SurfaceUndrawn}},
        {"application surface resize pending", {PassLeftover::SurfaceResizePending, PassLeftover::Overlay}},
    };
    for (const auto& first : firsts) {
        SCOPED_TRACE(first.name);
        std::filesystem::remove_all(work / "shots");
        WritePackageFile(work / "A.pkg",
                         PassSwitchFixturePackage(kFirstWidth, kFirstHeight, first.leftovers));
        const ProgramResult both = RunPasses(work, home, {"-headless", "-game", "A.pkg", "-exit", "B.pkg"});
        ASSERT_EQ(both.exitCode, 0) << both.out << both.err;
        // The second game's captures replace the first's.
        Frames frames;
        ASSERT_TRUE(ReadFrames(work, frames));
        EXPECT_EQ(DifferingPixels(frames.second, expected.second), 0);
        EXPECT_EQ(DifferingPixels(frames.third, expected.third), 0);
    }
}

} // namespace
