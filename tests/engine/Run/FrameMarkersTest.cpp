#include "Debug/DebugOverlay.h"
#include "Graphics/Graphics_Text.h"
#include "Run/FrameMarkers.h"
#include "Base/CommandLine.h"
#include "Support/Support_Various.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

namespace {

int64_t g_now = 0;
int64_t Clock() {
    return g_now;
}

struct FrameMarkers : testing::Test {
    void SetUp() override {
        g_now = 1000;
        Timing_SetClock(Clock, nullptr);
        FrameMarkers_ResetFrameRateFigures();
    }
    void TearDown() override {
        Timing_SetClock(nullptr, nullptr);
        FrameMarkers_ResetFrameRateFigures();
        CommandLine.debugOverlayFlags = 0;
        // The overlay's text made the debug font on a page of the texture table; it goes with the test,
        // as at the runner's shutdown, not after the table at the program's exit.
        Text_Shutdown();
    }
    // One frame whose root marker spans that many microseconds.
    void Frame(int64_t span) {
        FrameMarkers_BeginFrame();
        g_now += span;
        FrameMarkers_DrawOverlay();
    }
};

// The root marker spans the frame; fps_real is the rate that span allows.
TEST_F(FrameMarkers, TheRootSpanGivesTheRealRate) {
    const struct {
        int64_t span;
        float fps;
    } cases[] = {{16000, 62.5f}, {20000, 50.0f}, {1000000, 1.0f}};
    for (const auto& c : cases) {
        FrameMarkers_BeginFrame();
        FrameMarkers_Begin(0xFFFFFFFF, "Step");
        g_now += c.span / 2;
        FrameMarkers_End();
        g_now += c.span - c.span / 2;
        FrameMarkers_DrawOverlay();
        EXPECT_FLOAT_EQ(FrameMarkers_RealFps(), c.fps) << c.span;
    }
}

// A marker opened past the depth limit is dropped, so its end closes the enclosing one early; the
// root is then closed by the last end and the overlay closes nothing more.
TEST_F(FrameMarkers, MarkersPastTheDepthLimitAreDropped) {
    FrameMarkers_BeginFrame();
    const int32_t opened = FRAME_MARKER_DEPTH_LIMIT + 5;
    for (int32_t i = 0; i < opened; ++i)
        FrameMarkers_Begin(0xFFFFFFFF, "Nested");
    g_now += 10000;
    for (int32_t i = 0; i < FRAME_MARKER_DEPTH_LIMIT; ++i)
        FrameMarkers_End();
    g_now += 90000;
    FrameMarkers_DrawOverlay();
    EXPECT_FLOAT_EQ(FrameMarkers_RealFps(), 100.0f);
}

// A marker before any frame begins one.
TEST_F(FrameMarkers, AMarkerBeginsTheFrame) {
    FrameMarkers_DrawOverlay(); // no frame open
    FrameMarkers_Begin(0xFFFFFFFF, "Early");
    FrameMarkers_End();
    g_now += 40000;
    FrameMarkers_DrawOverlay();
    EXPECT_FLOAT_EQ(FrameMarkers_RealFps(), 25.0f);
}

// The frame rate is the truncated rate of the frame time; the first 101 frames leave the figures alone.
TEST_F(FrameMarkers, FrameRateFiguresWaitForTheRunToSettle) {
    for (int frame = 0; frame <= 100; ++frame)
        Frame(frame % 2 ? 16667 : 1000);
    FrameRateFigures settled = FrameMarkers_FrameRateFigures();
    EXPECT_EQ(settled.minimum, 0x7FFFFFFF);
    EXPECT_EQ(settled.maximum, int32_t(0x80000000));
    EXPECT_EQ(settled.average, 30);
    Frame(16667);
    Frame(16666);
    const FrameRateFigures figures = FrameMarkers_FrameRateFigures();
    EXPECT_EQ(figures.minimum, 59);
    EXPECT_EQ(figures.maximum, 60);
    EXPECT_EQ(figures.average, ((30 + 59) / 2 + 60) / 2);
}

TEST_F(FrameMarkers, WithoutFiguresTheShutdownReportPrintsTheAverageThrice) {
    ConsoleCapture consoles;
    FrameMarkers_PrintFPSStats();
    const std::string line(63, '-');
    EXPECT_EQ(consoles.debug.text, line + "\nminFPS, maxFPS, avgFPS\n30, 30, 30\n" + line + "\n");
}

// A tab moves the pen to the next multiple of 64 pixels.
TEST_F(FrameMarkers, ATabInOverlayTextMovesToTheNextMultipleOf64) {
    const int32_t a = DebugFont_TextWidth("a", -1);
    const int32_t b = DebugFont_TextWidth("b", -1);
    EXPECT_EQ(Debug_DrawText(0, 0, 1, 1, 0xFFFFFFFF, "a\tb", -1), 64 + b);
    EXPECT_EQ(Debug_DrawText(10, 0, 1, 1, 0xFFFFFFFF, "a\tb", -1), 64 - 10 + b);
    EXPECT_EQ(Debug_DrawText(0, 0, 1, 1, 0xFFFFFFFF, "ab", 1), a);
}

// The hidden sequences show the header, then the switches; the switches flip the frame-time line and
// the audio overlay; the close button hides header and switches.
TEST_F(FrameMarkers, TheOverlaysSwitchesAnswerTheirPlaces) {
    const int32_t w = 400, h = 300;
    auto cell = [&](int column, int row) {
        DebugOverlay_Release(column * w / 10 + 5, row * h / 10 + 5, w, h);
    };
    CommandLine.debugOverlayFlags = 0;
    for (auto [c, r] : {std::pair{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}})
        cell(c, r);
    EXPECT_EQ(CommandLine.debugOverlayFlags, 0);
    cell(5, 5);
    EXPECT_EQ(CommandLine.debugOverlayFlags, int32_t(OVERLAY_HEADER));
    for (auto [c, r] : {std::pair{5, 5}, {0, 0}, {9, 0}, {5, 5}, {0, 9}, {9, 9}, {5, 5}, {5, 0}})
        cell(c, r);
    EXPECT_EQ(CommandLine.debugOverlayFlags, int32_t(OVERLAY_HEADER | OVERLAY_SWITCHES));
    DebugOverlay_Release(20, 15, w, h);
    EXPECT_EQ(CommandLine.debugOverlayFlags, int32_t(OVERLAY_HEADER | OVERLAY_SWITCHES | OVERLAY_FRAME_TIME));
    DebugOverlay_Release(20, 35, w, h);
    EXPECT_EQ(CommandLine.debugOverlayFlags,
              int32_t(OVERLAY_HEADER | OVERLAY_SWITCHES | OVERLAY_FRAME_TIME | OVERLAY_AUDIO));
    DebugOverlay_Release(w - 40, 90, w, h);
    EXPECT_EQ(CommandLine.debugOverlayFlags, int32_t(OVERLAY_FRAME_TIME | OVERLAY_AUDIO));
    DebugOverlay_Release(w + 5, 5, w, h); // outside the surface: nothing
    EXPECT_EQ(CommandLine.debugOverlayFlags, int32_t(OVERLAY_FRAME_TIME | OVERLAY_AUDIO));
}

} // namespace
