#include "Run/FrameMarkers.h"

#include "Support/Support_Various.h"

namespace {

constexpr uint32_t RootColour = 0xFF000080;

FrameMarker g_records[FRAME_MARKER_LIMIT];
int32_t g_recordCount = 0;
FrameMarker* g_open[FRAME_MARKER_DEPTH_LIMIT];
int32_t g_depth = 0;
bool g_frameBegun = false;
float g_realFps = 0;

} // namespace

void FrameMarkers_BeginFrame() {
    g_depth = 0;
    g_frameBegun = true;
    g_recordCount = 0;
    FrameMarkers_Begin(RootColour, "Total");
}

void FrameMarkers_Begin(uint32_t colour, const char* name) {
    if (!g_frameBegun) FrameMarkers_BeginFrame();
    if (g_recordCount >= FRAME_MARKER_LIMIT || g_depth >= FRAME_MARKER_DEPTH_LIMIT) return;
    FrameMarker& marker = g_records[g_recordCount++];
    marker = FrameMarker{Timing_Time(), 0, colour, name};
    g_open[g_depth++] = &marker;
}

void FrameMarkers_End() {
    if (g_depth <= 0) return;
    g_open[--g_depth]->end = Timing_Time();
}

void FrameMarkers_DrawOverlay() {
    if (!g_frameBegun) FrameMarkers_BeginFrame();
    FrameMarkers_End();
    const FrameMarker& root = g_records[0];
    const int64_t span = root.end - root.start;
    if (span > 0) g_realFps = static_cast<float>(1000000.0 / static_cast<double>(span));
    g_frameBegun = false;
}

float FrameMarkers_RealFps() {
    return g_realFps;
}
