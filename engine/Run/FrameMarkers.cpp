/*
 * Times nested phases of a frame and turns the root's span into frame rates. Beginning a frame
 * empties the records and opens the root as record 0; later markers are pushed on a stack of
 * pointers into the record array and popped when they end. FrameMarkers_DrawOverlay pops one
 * marker, which has to be the root, so the inner markers must be closed before it runs. It then
 * ends the frame, and the next marker opened starts a new one.
 */
#include "Run/FrameMarkers.h"

#include <algorithm>
#include <climits>
#include <string>

#include "Debug/DebugOverlay.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Support/Support_Various.h"

namespace {

constexpr uint32_t RootColour = 0xFF000080;

FrameMarker g_records[FRAME_MARKER_LIMIT];
int32_t g_recordCount = 0;
FrameMarker* g_open[FRAME_MARKER_DEPTH_LIMIT];
int32_t g_depth = 0;
bool g_frameBegun = false;
int64_t g_frameStart = 0;
float g_realFps = 0;
int32_t g_frameCount = 0;
FrameRateFigures g_figures;
constexpr int32_t SETTLING_FRAMES = 100;

} // namespace

void FrameMarkers_BeginFrame() {
    g_depth = 0;
    // Set before the root is opened, because FrameMarkers_Begin calls back into this function
    // while the flag is false.
    g_frameBegun = true;
    g_recordCount = 0;
    g_frameStart = Timing_Time();
    FrameMarkers_Begin(RootColour, "Total");
}

void FrameMarkers_Begin(uint32_t colour, const char* name) {
    if (!g_frameBegun) FrameMarkers_BeginFrame();
    if (g_recordCount >= FRAME_MARKER_LIMIT || g_depth >= FRAME_MARKER_DEPTH_LIMIT) return;
    FrameMarker& marker = g_records[g_recordCount++];
    // The end stays 0 until the marker is closed, so a span is meaningful only after that.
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
    const int64_t frameTime = span + Display_LastPresentTime();
    // Times are in microseconds. A span of 15000 and a present of 1667 make 16667, so fps is 59
    // after truncation, while the real rate below uses the span alone and gives about 66.7.
    const int32_t fps = frameTime > 0 ? int32_t(1000000 / frameTime) : 0;
    FrameMarkers_CountFrameRate(fps);
    if (span > 0) g_realFps = static_cast<float>(1000000.0 / static_cast<double>(span));
    if (CommandLine.debugOverlayFlags) DebugOverlay_Draw(fps, g_records, g_recordCount, g_frameStart);
    g_frameBegun = false;
}

void FrameMarkers_CountFrameRate(int32_t fps) {
    // The first frames of a run are not representative.
    if (g_frameCount > SETTLING_FRAMES) {
        g_figures.minimum = std::min(g_figures.minimum, fps);
        g_figures.maximum = std::max(g_figures.maximum, fps);
        // Not a true mean: the newest frame weighs as much as all before it. From 30, two frames
        // at 60 give 45 and then 52.
        g_figures.average = (g_figures.average + fps) / 2;
    }
    ++g_frameCount;
}

FrameRateFigures FrameMarkers_FrameRateFigures() {
    return g_figures;
}

void FrameMarkers_ResetFrameRateFigures() {
    g_figures = FrameRateFigures{};
    g_frameCount = 0;
}

void FrameMarkers_PrintFPSStats() {
    const std::string line(63, '-');
    // The extremes still hold their start values when no frame has been counted yet; the average,
    // 30 at first, is printed in their place.
    const int32_t minimum = g_figures.minimum == INT32_MAX ? g_figures.average : g_figures.minimum;
    const int32_t maximum = g_figures.maximum == INT32_MIN ? g_figures.average : g_figures.maximum;
    DebugConsole->Output("%s\n", line.c_str());
    DebugConsole->Output("minFPS, maxFPS, avgFPS\n");
    DebugConsole->Output("%d, %d, %d\n", minimum, maximum, g_figures.average);
    DebugConsole->Output("%s\n", line.c_str());
}

const FrameMarker* FrameMarkers_Records(int32_t* count) {
    *count = g_recordCount;
    return g_records;
}

float FrameMarkers_RealFps() {
    return g_realFps;
}
