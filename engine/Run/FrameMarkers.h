#pragma once
// Nested timing markers of each frame: the frame step and the main loop open and close them around
// their phases. The root marker "Total" spans the frame without its present, which gives fps_real.

#include <cstdint>

constexpr int32_t FRAME_MARKER_LIMIT = 1024;
constexpr int32_t FRAME_MARKER_DEPTH_LIMIT = 58;

struct FrameMarker {
    int64_t start;
    int64_t end;
    uint32_t colour;  // 0xAABBGGRR
    const char* name; // not owned
};

// A new frame: no markers, then the root marker opened. Run when a scene begins.
void FrameMarkers_BeginFrame();
// Opens a marker (beginning a frame first when none has begun). Past the record or depth limit it
// does nothing, so the matching end closes the enclosing marker early.
void FrameMarkers_Begin(uint32_t colour, const char* name);
// Closes the innermost open marker; nothing when none is open.
void FrameMarkers_End();
// A marker for the length of a scope.
class FrameMarkerScope {
  public:
    FrameMarkerScope(uint32_t colour, const char* name) { FrameMarkers_Begin(colour, name); }
    ~FrameMarkerScope() { FrameMarkers_End(); }
    FrameMarkerScope(const FrameMarkerScope&) = delete;
    FrameMarkerScope& operator=(const FrameMarkerScope&) = delete;
};
// The end of a scene, before the present: closes the innermost marker, counts the frame rate (the root
// span plus the previous present), keeps fps_real and draws the debug overlay the flags ask for; the
// frame is no longer begun.
void FrameMarkers_DrawOverlay();
// The records of the frame so far, in the order they were opened.
const FrameMarker* FrameMarkers_Records(int32_t* count);
// The last frame's rate without the present (fps_real); 0 before the first frame.
float FrameMarkers_RealFps();

// Minimum, maximum and average frame rate over the run, once its first 100 frames have passed.
struct FrameRateFigures {
    int32_t minimum = 0x7FFFFFFF;
    int32_t maximum = int32_t(0x80000000);
    int32_t average = 30;
};
void FrameMarkers_CountFrameRate(int32_t fps);
FrameRateFigures FrameMarkers_FrameRateFigures();
void FrameMarkers_ResetFrameRateFigures();
// The figures on the debug console at shutdown (the average where one was never set).
void FrameMarkers_PrintFPSStats();
