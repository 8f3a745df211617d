#pragma once
// The debug overlay drawn over the finished frame: the frame-rate line with the timing bars of the frame
// markers, a header band with the runner's version and the game's name, two on-screen switches, and the
// audio overlays. Text goes through the debug font (embedded image 15).

#include <cstdint>
#include <string>

struct FrameMarker;

// Overlay flag bits (CommandLine.debugOverlayFlags).
constexpr uint32_t OVERLAY_HEADER = 1;
constexpr uint32_t OVERLAY_FRAME_TIME = 2;
constexpr uint32_t OVERLAY_SWITCHES = 8;
constexpr uint32_t OVERLAY_AUDIO = 16;
constexpr uint32_t OVERLAY_AUDIO_STREAMS = 32;

// The microseconds one surface width of the timing bars spans (four quarters of 1/60 second).
constexpr float OVERLAY_BAR_SCALE = 66666.664f;

// Drawing in surface pixels with the debug font bound; false (and nothing to end) without a device.
bool DebugOverlay_Begin();
void DebugOverlay_End();
// Colours are 0xAABBGGRR. The width drawn.
int32_t Debug_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                       int32_t maximum);
void Debug_DrawTextf(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Debug_DrawTextCentred(float y, float areaWidth, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Debug_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void Debug_DrawRect(float x, float y, float w, float h, uint32_t colour);
int32_t DebugFont_TextWidth(const char* text, int32_t count);
float DebugFont_LineHeight();

// The overlay's pointer handling: the close button, the two switches and the hidden sequences that
// show the header and the switches.
void DebugOverlay_HandleInput();
// A left-button release at surface position (x, y) of a surface of that size.
void DebugOverlay_Release(int32_t x, int32_t y, int32_t width, int32_t height);

// The frame-rate line: fps, then this frame's texture changes and draw calls so far.
std::string DebugOverlay_FrameRateLine(int32_t fps);
// The header band's game line: the game's name and version; empty when the package names no game.
std::string DebugOverlay_GameLine();
// The overlay of one frame: fps and the two counters, the markers of the frame.
void DebugOverlay_Draw(int32_t fps, const FrameMarker* markers, int32_t count, int64_t frameStart);
