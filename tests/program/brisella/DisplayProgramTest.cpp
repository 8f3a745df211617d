// The whole program switching its window size the way the game's scale setting does, and drawing through
// a surface: checked by the frames it captured.
#include "ProgramRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

namespace {

void WritePackage(const std::string& path, const std::vector<uint8_t>& package) {
    WritePackageFile(path, package);
}

ProgramResult RunCapturing(const TempFolder& work, const TempFolder& home, const char* frames,
                           const char* lastFrame) {
    ProgramRun run = HeadlessPlayRun("fixture.pkg", "log", work.Path());
    run.env = {{"VEL_DISPLAY", "none"},
               {"XDG_DATA_HOME", home.Path()},
               {"VEL_TEST", "1"},
               {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_FRAMES", lastFrame},
               {"VEL_TEST_CAPTURE", work / "shots"},
               {"VEL_TEST_CAPTURE_FRAMES", frames}};
    return RunBrisella(run);
}

struct Box {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN; // exclusive ends
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.left << ", " << box.top << ") to (" << box.right << ", " << box.bottom << ")";
}

// Where the GUI quarter's colour lies in the frame.
Box GuiQuarter(const Image& image) {
    Box box;
    const uint8_t blue = kDisplayFixtureGuiColour >> 16 & 0xFF, green = kDisplayFixtureGuiColour >> 8 & 0xFF,
                  red = kDisplayFixtureGuiColour & 0xFF;
    for (int32_t y = 0; y < int32_t(image.height); ++y) {
        for (int32_t x = 0; x < int32_t(image.width); ++x) {
            const uint8_t* pixel = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
            if (pixel[0] != blue || pixel[1] != green || pixel[2] != red) continue;
            box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                      std::max(box.bottom, y + 1)};
        }
    }
    return box;
}

TEST(DisplayProgram, TheSizeToggleResizesTheWindowAndTheGuiLayerFollowsIt) {
    TempFolder work, home;
    const std::vector<uint8_t> package = SizeToggleFixturePackage();
    ASSERT_FALSE(package.empty());
    WritePackage(work / "fixture.pkg", package);
    const ProgramResult result = RunCapturing(work, home, "5,35,70", "70");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    const struct {
        const char* file;
        uint32_t width, height;
    } frames[] = {{"frame_5.png", 960, 540}, {"frame_35.png", 480, 270}, {"frame_70.png", 960, 540}};
    for (const auto& frame : frames) {
        Image image;
        ASSERT_TRUE(ReadPng(work / ("shots/" + std::string(frame.file)), image)) << frame.file;
        EXPECT_EQ(image.width, frame.width) << frame.file;
        EXPECT_EQ(image.height, frame.height) << frame.file;
        // The same share of the window at either size.
        const Box expected{int32_t(frame.width / 2), int32_t(frame.height / 2), int32_t(frame.width),
                           int32_t(frame.height)};
        EXPECT_EQ(GuiQuarter(image), expected) << frame.file;
    }
}

TEST(DisplayProgram, ASpriteDrawnThroughASurfaceAtScaleTwoAndHalfAlphaMatchesItsGolden) {
    TempFolder work, home;
    const std::vector<uint8_t> package = SurfaceFixturePackage();
    ASSERT_FALSE(package.empty());
    WritePackage(work / "fixture.pkg", package);
    const ProgramResult result = RunCapturing(work, home, "3", "3");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    Image image;
    ASSERT_TRUE(ReadPng(work / "shots/frame_3.png", image));
    EXPECT_EQ(image.width, uint32_t(kSurfaceFixtureWidth));
    EXPECT_EQ(image.height, uint32_t(kSurfaceFixtureHeight));
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/surface_drawn_scaled.png", image, 2, 0));
}

// A model file beside the game is drawn; a damaged one loads nothing and draws nothing, a missing one
// is reported on the debug console; the program runs on to its end either way.
TEST(DisplayProgram, ModelFilesLoadWhenWholeAndLeaveTheModelEmptyWhenDamaged) {
    TempFolder work, home;
    const std::vector<uint8_t> package = ModelFixturePackage();
    ASSERT_FALSE(package.empty());
    WritePackage(work / "fixture.pkg", package);
    // A green fan over (10, 10)-(90, 90), its colour its own.
    const std::string model = "100\n6\n"
                              "0 6 0 0 0 0 0 0 0 0 0\n"
                              "3 10 10 0 65280 1 0 0 0 0 0\n"
                              "3 90 10 0 65280 1 0 0 0 0 0\n"
                              "3 90 90 0 65280 1 0 0 0 0 0\n"
                              "3 10 90 0 65280 1 0 0 0 0 0\n"
                              "1 0 0 0 0 0 0 0 0 0 0\n";
    std::ofstream(work / "good.txt") << model;
    std::ofstream(work / "damaged.txt") << model.substr(0, model.size() * 2 / 3);
    const ProgramResult result = RunCapturing(work, home, "3", "3");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    Image image;
    ASSERT_TRUE(ReadPng(work / "shots/frame_3.png", image));
    ASSERT_EQ(image.width, uint32_t(kModelFixtureWidth));
    const uint32_t clear = 0x202020;
    ExpectPixels(image, {{50, 50, 0x00FF01, "the fan, its own colour marked in the lowest bit"},
                         {5, 5, clear, "outside the fan"},
                         {150, 50, clear, "where the damaged model would be"}});
    std::ifstream logFile(work / "log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    const std::string missing = "d3d_model_load - unable to find file missing.txt\n";
    EXPECT_NE(log.find(missing), std::string::npos) << log;
    EXPECT_EQ(log.find(missing), log.rfind(missing)) << "reported once";
    EXPECT_EQ(log.find("damaged.txt"), std::string::npos) << "a damaged file is found: no message";
}

// The game drawn in a window (SDL's offscreen driver), where frames that begin by clearing the window go
// straight into it, captures the same frames as the game drawn without one: the fading intro text and the
// title with its sprites.
TEST(DisplayProgram, FramesDrawnIntoTheWindowEqualTheHeadlessOnes) {
    std::vector<std::vector<Image>> runs;
    for (const bool window : {false, true}) {
        TempFolder work, home;
        ProgramRun run;
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 400, work / "shots", "40,400");
        run.env.push_back({"VEL_AUDIO", "none"});
        if (window) {
            std::erase_if(run.env, [](const auto& setting) { return setting.first == "VEL_DISPLAY"; });
            run.env.push_back({"SDL_VIDEODRIVER", "offscreen"});
            run.env.push_back({"LIBGL_ALWAYS_SOFTWARE", "1"});
            run.unset = {"VEL_DISPLAY", "DISPLAY", "WAYLAND_DISPLAY"};
            // The GL driver the window loads keeps blocks of its own past its unloading, which a sanitizer
            // build's leak check would report; the windowless run above checks the program's own leaks.
            run.env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
        }
        const ProgramResult ran = RunBrisella(run);
        ASSERT_EQ(ran.exitCode, 0) << window << ran.out << ran.err;
        std::vector<Image>& frames = runs.emplace_back();
        for (const char* frame : {"frame_40.png", "frame_400.png"})
            ASSERT_TRUE(ReadPng(work / "shots" + "/" + frame, frames.emplace_back())) << window << frame;
    }
    for (size_t frame = 0; frame < runs[0].size(); ++frame) {
        const Image &headless = runs[0][frame], &windowed = runs[1][frame];
        EXPECT_EQ(windowed.width, headless.width) << frame;
        EXPECT_EQ(windowed.height, headless.height) << frame;
        EXPECT_TRUE(windowed.bgra == headless.bgra) << "frame " << frame;
    }
}

} // namespace
