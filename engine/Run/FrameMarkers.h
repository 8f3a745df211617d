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
// The end of a scene, before the present: closes the innermost marker and keeps the frame rate that
// the root marker's span allows; the frame is no longer begun. (The overlay itself is not drawn yet.)
void FrameMarkers_DrawOverlay();
// The last frame's rate without the present (fps_real); 0 before the first frame.
float FrameMarkers_RealFps();
