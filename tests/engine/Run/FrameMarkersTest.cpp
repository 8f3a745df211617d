#include "Run/FrameMarkers.h"
#include "Support/Support_Various.h"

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
    }
    void TearDown() override { Timing_SetClock(nullptr, nullptr); }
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

} // namespace
