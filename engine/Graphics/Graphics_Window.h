#pragma once
// Where the game image lies in the window, the views drawn this frame, and the conversions between
// window pixels, view ports and room coordinates that the mouse reads through. Also the window's
// full-screen state.

#include <cstdint>

constexpr int32_t VISIBLE_VIEW_COUNT = 32;
// Rooms have eight views; only those can be on screen.
constexpr int32_t ROOM_VIEW_COUNT = 8;

// One view as room drawing drew it this frame.
struct VisibleView {
    bool used = false;
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0; // the room rectangle the view shows
    float portX = 0, portY = 0, portW = 0, portH = 0; // where, in application-surface pixels
    float angle = 0;                                  // degrees
    int32_t surfaceId = -1;                           // -1: drawn to the screen
    int32_t cameraId = -1;
};
extern VisibleView VisibleViews[VISIBLE_VIEW_COUNT];
extern int32_t VisibleViewCount;

// Application surface on, every entry unused.
void Window_ResetVisibleRects();
// Room drawing: each view before it is drawn, and each view drawn. Indices of 32 or more are ignored.
void Window_ClearVisibleRect(int32_t i);
void Window_SetVisibleRect(int32_t i, float portX, float portY, float portW, float portH, float viewX,
                           float viewY, float viewW, float viewH, float angle, int32_t surfaceId,
                           int32_t cameraId);

// An image of sw x sh fitted into a w x h area keeping its aspect, centred on the axis it does not fill.
struct FittedRect {
    float x = 0, y = 0, width = 0, height = 0;
};
FittedRect Window_FitAspect(float sw, float sh, float w, float h);

// The rectangle of the back buffer that the game image fills (letterboxed when the aspect is kept).
void Window_GetGameRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Window point to room point through view i; false (nothing written) when view i was not drawn.
bool Window_ToView(int32_t i, int32_t wx, int32_t wy, int32_t* x, int32_t* y);
// Room point to application-surface pixel through view i (the point rounded when view i was not drawn).
void Window_ViewToSurface(int32_t i, float x, float y, int32_t* sx, int32_t* sy);
// The view on screen under a window point, or -1.
int32_t Window_ViewUnderPoint(int32_t wx, int32_t wy);
// Window point to room point through the view under it (or the whole room without views).
void WindowToRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y);
// A mouse device's position in the room: (0, 0) for a device above 9, its window position without a room.
void GetMouseRoomPos(int32_t* x, int32_t* y, uint32_t device);
int32_t GetMouseRoomX(uint32_t device);
int32_t GetMouseRoomY(uint32_t device);
// Device 0's position in window pixels, and through view i (0 when view i was not drawn).
int32_t Window_MouseX();
int32_t Window_MouseY();
int32_t Window_ViewMouseX(int32_t i);
int32_t Window_ViewMouseY(int32_t i);

// The window is shown (window_get_visible); mouse events are raised only while it is.
extern bool WindowVisibleFlag;

// The colour around the game image (0xBBGGRR); the alpha byte is kept opaque.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();

bool Window_GetFullscreen();
// Remembers the windowed size, stores the state and asks for a display reset before the next frame.
void Window_SetFullscreen(bool on);

// Colour conversions shared by several built-in families; colours are script colours (0xBBGGRR).
struct HSVBytes {
    uint8_t h, s, v;
};
uint32_t HSVToColour(HSVBytes hsv);
HSVBytes ColourToHSV(uint32_t colour);
// Per byte the nearest (ties to even) of c1 x (1 - amount) + c2 x amount, kept to 8 bits; the top byte 0.
uint32_t MergeColour(uint32_t colour1, uint32_t colour2, float amount);
