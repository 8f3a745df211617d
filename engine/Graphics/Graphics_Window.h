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
// A room point as a pixel of what is drawn to now, through the view being drawn.
void RoomToWindowPosition(float x, float y, int32_t* px, int32_t* py);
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

// ---- the window as scripts size, place, caption and point at it ----

// Asks for a client size of width x height (both above 0); the display reset applies it. The current size
// asks for nothing.
void Window_SetSize(int32_t width, int32_t height);
// The size last asked for by Window_SetSize (0 x 0 before any).
void Window_GetRequestedSize(int32_t* width, int32_t* height);
// The client area's size (the display's while there is no window).
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// Places the client area's top-left corner at (x, y) of the screen.
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Set once Window_SetRectangle was used.
extern bool WindowRectangleSet;
// Centres the window on the screen.
void Window_Center();
// The client area's top-left corner on the screen.
int32_t Window_GetX();
int32_t Window_GetY();

// Limits of a size the player drags the window to; 0: none.
struct WindowSizeLimits {
    int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};
extern WindowSizeLimits WindowLimits;
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);

// A copy of the text (empty for none) becomes the caption, shown on the window.
void Window_SetCaption(const char* text);
const char* Window_GetCaption();

// Stores the cursor constant; -22 to 0 select one of the preloaded cursors (while the cursor is shown).
void Window_SetCursor(int32_t constant);
int32_t Window_GetCursor();
// The preloaded cursor selected last (an index of the 15-entry table).
int32_t Window_SelectedCursor();
// Shows the selected cursor again, or none when the game hides the cursor.
void Window_ApplyCursor();

// For each display: the part of (x1, y1, x2, y2) on it (zeros when none) and its usable area, 8 values
// per display into `values`; the result is the number of displays. A run without a display has one, the
// size of the display the device reports.
int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, double* values, int32_t capacity);
// Moves the pointer to a point of the client area while the window is active.
void Window_MouseSet(int32_t x, int32_t y);
bool Window_HasFocus();

// Colour conversions shared by several built-in families; colours are script colours (0xBBGGRR).
struct HSVBytes {
    uint8_t h, s, v;
};
uint32_t HSVToColour(HSVBytes hsv);
HSVBytes ColourToHSV(uint32_t colour);
// Per byte the nearest (ties to even) of c1 x (1 - amount) + c2 x amount, kept to 8 bits; the top byte 0.
uint32_t MergeColour(uint32_t colour1, uint32_t colour2, float amount);
