/*
 * Records where each view was drawn and converts points between the window, the application
 * surface, views and the room. Window_SetVisibleRect fills VisibleViews; the mouse functions then
 * go through WindowToRoom, which picks a view and converts the point with Window_ToView, using the
 * margins around the game image. The rest carries out script requests for the window's size,
 * place, caption and cursor through the host layer, and converts colours. Changes of size or full
 * screen are only noted here, with DisplayResetCountdown set for the display reset.
 */
#include "Graphics/Graphics_Window.h"
#include "Support/Support_Angles.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_Draw.h"
#include "Graphics/Graphics_Surface.h"
#include "Base/Runner_Package.h"
#include "host/window/Window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

VisibleView VisibleViews[VISIBLE_VIEW_COUNT];
// Equals the number of used entries in VisibleViews: setting a used entry again or clearing an
// unused one leaves it as it is.
int32_t VisibleViewCount = 0;
bool WindowVisibleFlag = true;

namespace {

// Truncation and rounding that give 0 for a result that is not a number and stay inside 32 bits, so a
// window or surface of size 0 never makes undefined arithmetic.
int32_t ToInt(double value) {
    // This test must come first: a NaN fails both comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
int32_t Trunc(float value) {
    return ToInt(value);
}
int32_t Round(float value) {
    // In the default rounding mode rint sends halves to the even neighbour, so 2.5 gives 2 and 3.5
    // gives 4.
    return ToInt(std::rint(value));
}

bool ViewDrawn(int32_t i) {
    // The range test guards the index, so callers may pass -1 for "no view".
    return i >= 0 && i < VISIBLE_VIEW_COUNT && VisibleViews[i].used;
}

// A view on screen: drawn this frame, one of the room's eight, still visible in the room (a script may
// hide it after it was drawn), not into a surface of its own.
bool ViewOnScreen(int32_t i) {
    return ViewDrawn(i) && i < ROOM_VIEW_COUNT && Run_Room && Run_Room->views[i].visible &&
           VisibleViews[i].surfaceId == -1;
}

bool AnyViewOnScreen() {
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i)
        if (ViewOnScreen(i)) return true;
    return false;
}

struct Margins {
    int32_t left = 0, top = 0;
};
// Only the left and top bars are kept. The image is centred, so callers take off twice the margin
// to get its size.
Margins GameMargins() {
    Margins margins;
    int32_t right = 0, bottom = 0;
    Window_GetGameRect(&margins.left, &margins.top, &right, &bottom);
    return margins;
}

// Application-surface pixels per window pixel inside the game image, divided by the port scale.
float SurfaceScaleX(const Margins& margins) {
    // With a surface 640 wide, a client area 1280 wide, no margin and a port scale of 1 this is
    // 0.5. A client area of size 0 gives an infinity or a NaN, which Trunc absorbs later.
    return static_cast<float>(g_ApplicationSurfaceWidth) /
           static_cast<float>(DisplayState.clientWidth - 2 * margins.left) / g_PortScaleX;
}
float SurfaceScaleY(const Margins& margins) {
    return static_cast<float>(g_ApplicationSurfaceHeight) /
           static_cast<float>(DisplayState.clientHeight - 2 * margins.top) / g_PortScaleY;
}

// Without a view on screen the room fills the game image.
void WindowToWholeRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    // For a room 320 wide in a client area of 1000 with a left margin of 20, the image is 960
    // wide, and window x 500 becomes 480 * 320 / 960 = 160.
    const Margins margins = GameMargins();
    const int32_t ix = wx - margins.left, iy = wy - margins.top;
    if (!Run_Room) {
        *x = ix;
        *y = iy;
        return;
    }
    *x = Trunc(static_cast<float>(ix) * static_cast<float>(Run_Room->width) /
               static_cast<float>(DisplayState.clientWidth - 2 * margins.left));
    *y = Trunc(static_cast<float>(iy) * static_cast<float>(Run_Room->height) /
               static_cast<float>(DisplayState.clientHeight - 2 * margins.top));
}

bool PassesHitTest(int32_t i, int32_t wx, int32_t wy, int32_t x, int32_t y) {
    const VisibleView& view = VisibleViews[i];
    // For a version-2 package Window_ToView stops at port coordinates, so x and y cannot be
    // compared with the view's room rectangle; the window point is scaled to surface pixels and
    // tested against the port instead.
    if (PackageIsVersion2) {
        const Margins margins = GameMargins();
        const float px = static_cast<float>(Trunc(SurfaceScaleX(margins) * static_cast<float>(wx)));
        const float py = static_cast<float>(Trunc(SurfaceScaleY(margins) * static_cast<float>(wy)));
        return view.portX <= px && px < view.portX + view.portW && view.portY <= py &&
               py < view.portY + view.portH;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // The right and bottom edges are outside, so two views side by side never both claim a point:
    // with viewX 0 and viewW 320, 319 passes and 320 does not.
    return view.viewX <= fx && fx < view.viewX + view.viewW && view.viewY <= fy &&
           fy < view.viewY + view.viewH;
}

// The view under the point, highest number first, with the point converted through it; -1 when none
// passes, the point then converted by the last view tried.
int32_t FindViewUnder(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    for (int32_t i = ROOM_VIEW_COUNT - 1; i >= 0; --i) {
        if (!ViewOnScreen(i) || !Window_ToView(i, wx, wy, x, y)) continue;
        if (PassesHitTest(i, wx, wy, *x, *y)) return i;
    }
    return -1;
}

} // namespace

void Window_ResetVisibleRects() {
    g_ApplicationSurfaceEnabled = g_ApplicationSurfaceInUse = 1;
    for (VisibleView& view : VisibleViews)
        view = VisibleView{};
    VisibleViewCount = 0;
}

void Window_ClearVisibleRect(int32_t i) {
    if (i < 0 || i >= VISIBLE_VIEW_COUNT) return;
    if (VisibleViews[i].used) --VisibleViewCount;
    VisibleViews[i].used = false;
}

void Window_SetVisibleRect(int32_t i, float portX, float portY, float portW, float portH, float viewX,
                           float viewY, float viewW, float viewH, float angle, int32_t surfaceId,
                           int32_t cameraId) {
    if (i < 0 || i >= VISIBLE_VIEW_COUNT) return;
    VisibleView& view = VisibleViews[i];
    // This has to look at the old entry, since the assignment below marks it used.
    if (!view.used) ++VisibleViewCount;
    view =
        VisibleView{true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surfaceId, cameraId};
}

void Window_GetGameRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const int32_t width = DisplayState.backBufferWidth, height = DisplayState.backBufferHeight;
    *left = *top = 0;
    *right = width;
    *bottom = height;
    const float aw = static_cast<float>(g_ApplicationSurfaceWidth),
                ah = static_cast<float>(g_ApplicationSurfaceHeight);
    // The image covers the whole back buffer unless the aspect ratio is kept and the application
    // surface is in use with a real size.
    if (!DisplayState.keepAspect || !g_ApplicationSurfaceInUse || aw <= 0 || ah <= 0) return;
    // A 640x480 surface in a 1920x1080 back buffer gives an image 1440 wide at x 240, so left is
    // 240 and right is 1680.
    const FittedRect image = Window_FitAspect(aw, ah, static_cast<float>(width), static_cast<float>(height));
    *left = Trunc(image.x);
    *top = Trunc(image.y);
    *right = Trunc(static_cast<float>(*left) + image.width);
    *bottom = Trunc(static_cast<float>(*top) + image.height);
}

// Finds the largest rectangle of the source's aspect ratio that fits in w x h, centred. A source
// without a size has no ratio, and the whole area is returned.
FittedRect Window_FitAspect(float sw, float sh, float w, float h) {
    if (sw <= 0 || sh <= 0) return FittedRect{0, 0, w, h};
    const float aspect = sw / sh;
    // The area is too tall, so bars go above and below: 640x480 in 600x800 gives a height of 450
    // at y 175.
    if (h > w / aspect) {
        const float imageHeight = sh / sw * w;
        return FittedRect{0, (h - imageHeight) * 0.5f, w, imageHeight};
    }
    // The area is too wide, so the height is filled and the bars go left and right.
    if (w / aspect > h) {
        const float imageWidth = h * aspect;
        return FittedRect{(w - imageWidth) * 0.5f, 0, imageWidth, h};
    }
    return FittedRect{0, 0, w, h};
}

// Goes from window pixels to surface pixels, then to a point relative to the view's port, then to
// the room by the ratio of view size to port size and the view's angle. When it returns false, x
// and y are untouched, so callers must have set them beforehand.
bool Window_ToView(int32_t i, int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    if (!ViewDrawn(i)) return false;
    const VisibleView& view = VisibleViews[i];
    // The port's size is the divisor below.
    if (view.portW == 0 || view.portH == 0) return false;
    const Margins margins = GameMargins();
    // The difference of two 32-bit values is taken wide and kept inside 32 bits.
    const int32_t px = ToInt(double(Trunc(SurfaceScaleX(margins) * static_cast<float>(wx - margins.left))) -
                             double(Trunc(view.portX)));
    const int32_t py = ToInt(double(Trunc(SurfaceScaleY(margins) * static_cast<float>(wy - margins.top))) -
                             double(Trunc(view.portY)));
    *x = px;
    *y = py;
    // With cameras the camera's inverse matrix would map on; this game's rooms have none, so a
    // version-2 package finds no camera and the port point stands.
    if (PackageIsVersion2) return true;
    // A view 320 wide shown in a port 640 wide halves the distance: 100 port pixels are 50 room
    // units.
    const float rx = static_cast<float>(px) * view.viewW / view.portW;
    const float ry = static_cast<float>(py) * view.viewH / view.portH;
    if (std::fabs(view.angle) < 0.0001f) {
        *x = Round(view.viewX + rx);
        *y = Round(view.viewY + ry);
        return true;
    }
    // A turned view is undone about its centre, with the angle negated. At 90 degrees a point 10
    // to the right of the centre in the port lies 10 below the centre in the room.
    const float cx = rx - view.viewW / 2, cy = ry - view.viewH / 2;
    const float a = -view.angle * kPiFloat / 180.0f;
    *x = Round(view.viewX + view.viewW / 2 + std::cos(a) * cx + std::sin(a) * cy);
    *y = Round(view.viewY + view.viewH / 2 - std::sin(a) * cx + std::cos(a) * cy);
    return true;
}

// The opposite of Window_ToView, ending in surface pixels. The rounded input is written first and
// stays as the answer when the view is not drawn, has no size, or the package is version 2.
void Window_ViewToSurface(int32_t i, float x, float y, int32_t* sx, int32_t* sy) {
    *sx = Round(x);
    *sy = Round(y);
    if (!ViewDrawn(i)) return;
    const VisibleView& view = VisibleViews[i];
    if (view.viewW == 0 || view.viewH == 0 || PackageIsVersion2) return;
    // Here the port size is over the view size: 50 room units in a view 320 wide with a port 640
    // wide are 100 pixels.
    const float rx = (x - view.viewX) * view.portW / view.viewW;
    const float ry = (y - view.viewY) * view.portH / view.viewH;
    if (std::fabs(view.angle) < 0.01f) {
        *sx = Round(view.portX + rx);
        *sy = Round(view.portY + ry);
        return;
    }
    // The turn is about the port's centre with the angle as it stands. At 90 degrees a point 10
    // below the centre in the room appears 10 to the right of it.
    const float cx = rx - view.portW / 2, cy = ry - view.portH / 2;
    const float a = view.angle * kPiFloat / 180.0f;
    *sx = Round(view.portX + view.portW / 2 + std::cos(a) * cx + std::sin(a) * cy);
    *sy = Round(view.portY + view.portH / 2 - std::sin(a) * cx + std::cos(a) * cy);
}

int32_t Window_ViewUnderPoint(int32_t wx, int32_t wy) {
    if (!Run_Room || !AnyViewOnScreen()) return -1;
    // The converted point is not wanted here; only the view's number is returned.
    int32_t x = 0, y = 0;
    return FindViewUnder(wx, wy, &x, &y);
}

void WindowToRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    if (!Run_Room || !AnyViewOnScreen()) {
        WindowToWholeRoom(wx, wy, x, y);
        return;
    }
    // The result is ignored on purpose. A point outside every view keeps the conversion of the
    // last view that could convert it, so the mouse still has a room position beyond a view's
    // edge.
    FindViewUnder(wx, wy, x, y);
}

void GetMouseRoomPos(int32_t* x, int32_t* y, uint32_t device) {
    // The index is unsigned, so a negative device passed by a caller becomes a huge number and is
    // refused here too.
    if (device >= static_cast<uint32_t>(IO_DEVICE_COUNT)) {
        *x = *y = 0;
        return;
    }
    const int32_t wx = IOState.deviceMouseX[device], wy = IOState.deviceMouseY[device];
    // Without a room, or where no view converts the point, the window position stands.
    *x = wx;
    *y = wy;
    if (Run_Room) WindowToRoom(wx, wy, x, y);
}

int32_t GetMouseRoomX(uint32_t device) {
    int32_t x = 0, y = 0;
    GetMouseRoomPos(&x, &y, device);
    return x;
}

int32_t GetMouseRoomY(uint32_t device) {
    int32_t x = 0, y = 0;
    GetMouseRoomPos(&x, &y, device);
    return y;
}

void RoomToWindowPosition(float x, float y, int32_t* px, int32_t* py) {
    // A script's own surface is drawn to in its own pixels.
    const int32_t target = Surface_CurrentTarget(0);
    // View -1 counts as not drawn, so for a script's own surface Window_ViewToSurface just rounds
    // the point.
    const int32_t view = target == -1 || target == ApplicationSurfaceId ? CurrentView : -1;
    Window_ViewToSurface(view, x, y, px, py);
}

int32_t Window_MouseX() {
    return IOState.deviceMouseX[0];
}

int32_t Window_MouseY() {
    return IOState.deviceMouseY[0];
}

int32_t Window_ViewMouseX(int32_t i) {
    // These zeros are the answer when the view is not drawn or its port has no size.
    int32_t x = 0, y = 0;
    Window_ToView(i, IOState.deviceMouseX[0], IOState.deviceMouseY[0], &x, &y);
    return x;
}

int32_t Window_ViewMouseY(int32_t i) {
    int32_t x = 0, y = 0;
    Window_ToView(i, IOState.deviceMouseX[0], IOState.deviceMouseY[0], &x, &y);
    return y;
}

namespace {
uint32_t g_WindowColour = 0xFF000000u;
} // namespace

void Window_SetColour(uint32_t colour) {
    // The colour is stored opaque and handed back without alpha: 0x123456 is kept as 0xFF123456
    // and read as 0x123456.
    g_WindowColour = colour | 0xFF000000u;
}

uint32_t Window_GetColour() {
    return g_WindowColour & 0xFFFFFFu;
}

bool Window_GetFullscreen() {
    return DisplayFullscreen;
}

void Window_SetFullscreen(bool on) {
    if (on == DisplayFullscreen) return;
    // The windowed size is saved only on the way into full screen, while the back buffer still has
    // it. On the way out the saved size is left alone, including one that Window_SetSize stored in
    // the meantime.
    if (!DisplayFullscreen) {
        MainWindow.windowedWidth = DisplayState.backBufferWidth;
        MainWindow.windowedHeight = DisplayState.backBufferHeight;
    }
    DisplayFullscreen = on;
    // A countdown of 1 also makes Window_SetSize hold back its own resize, so it does not postpone
    // this change.
    DisplayResetCountdown = 1;
}

// ---- the window as scripts size, place, caption and point at it ----

bool WindowRectangleSet = false;
WindowSizeLimits WindowLimits;

namespace {

// The last size asked for with both sides above 0, kept even when no resize follows.
int32_t g_RequestedWidth = 0, g_RequestedHeight = 0;
std::string g_Caption;
int32_t g_CursorConstant = 0;
// The entry last selected by a valid constant. It can differ from g_CursorConstant, which takes
// whatever the script passed.
int32_t g_CursorEntry = 0;

// The preloaded cursor of each constant from 0 down to -22; -1 where a constant selects nothing.
constexpr int8_t kCursorEntries[23] = {0,  1,  0,  2,  3,  -1, 4,  5,  6,  7,  8, 9,
                                       10, 11, 11, 11, 11, 11, 11, 12, 13, 10, 14};

} // namespace

void Window_SetSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    g_RequestedWidth = width, g_RequestedHeight = height;
    if (width == Window_GetClientWidth() && height == Window_GetClientHeight()) return;
    if (DisplayFullscreen) {
        // Leaving full screen brings the window back at this size.
        MainWindow.windowedWidth = width, MainWindow.windowedHeight = height;
        return;
    }
    // A resize is not queued while the countdown is at 1 or at 11 and above. From 2 to 10 a new
    // size replaces the pending one and the count starts again at 10, so after a run of calls the
    // last size is the one left pending.
    if (DisplayResetCountdown >= 11 || DisplayResetCountdown == 1) return;
    MainWindow.pendingWidth = width, MainWindow.pendingHeight = height;
    DisplayResetCountdown = 10;
}

void Window_GetRequestedSize(int32_t* width, int32_t* height) {
    *width = g_RequestedWidth, *height = g_RequestedHeight;
}

int32_t Window_GetClientWidth() {
    // Until a window is open, the size in DisplayState stands in for it.
    if (!host::Window_IsOpen()) return DisplayState.clientWidth;
    int width = 0;
    host::Window_GetClientSize(&width, nullptr);
    return width;
}

int32_t Window_GetClientHeight() {
    if (!host::Window_IsOpen()) return DisplayState.clientHeight;
    int height = 0;
    host::Window_GetClientSize(nullptr, &height);
    return height;
}

// The window system places the client area itself: no frame arithmetic is needed.
void Window_SetPosition(int32_t x, int32_t y) {
    host::Window_SetPosition(x, y);
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    // Set even when the size was refused or already matched.
    WindowRectangleSet = true;
}

void Window_Center() {
    int32_t screenWidth = 0, screenHeight = 0;
    if (!host::Display_GetBounds(&screenWidth, &screenHeight)) return;
    const host::WindowBorders borders = host::Window_GetBorders();
    // The frame with its borders is what gets centred, while Window_SetPosition places the client
    // area, so the left and top borders are added back below. A 640x480 client area with borders
    // of 8, and 30 on top, is a 656x518 frame; with its corner at 632, 281 the client area goes to
    // 640, 311.
    const host::WindowSize frame{Window_GetClientWidth() + borders.left + borders.right,
                                 Window_GetClientHeight() + borders.top + borders.bottom};
    const host::WindowPosition corner = host::CentreOnScreen(frame, {screenWidth, screenHeight, 0});
    host::Window_SetPosition(corner.x + borders.left, corner.y + borders.top);
}

int32_t Window_GetX() {
    int x = 0;
    host::Window_GetPosition(&x, nullptr);
    return x;
}

int32_t Window_GetY() {
    int y = 0;
    host::Window_GetPosition(nullptr, &y);
    return y;
}

namespace {
// The window system enforces the limits while the player drags.
void ApplySizeLimits() {
    // The host takes all four limits at once, so each setter changes its own and sends the whole
    // set again.
    host::Window_SetSizeLimits(WindowLimits.minWidth, WindowLimits.minHeight, WindowLimits.maxWidth,
                               WindowLimits.maxHeight);
}
} // namespace

void Window_SetMinWidth(int32_t value) {
    WindowLimits.minWidth = value;
    ApplySizeLimits();
}
void Window_SetMaxWidth(int32_t value) {
    WindowLimits.maxWidth = value;
    ApplySizeLimits();
}
void Window_SetMinHeight(int32_t value) {
    WindowLimits.minHeight = value;
    ApplySizeLimits();
}
void Window_SetMaxHeight(int32_t value) {
    WindowLimits.maxHeight = value;
    ApplySizeLimits();
}

void Window_SetCaption(const char* text) {
    // The text is copied, so the caller's buffer may go afterwards; null gives an empty caption.
    g_Caption = text ? text : "";
    host::Window_SetTitle(g_Caption.c_str());
}

// The pointer is into g_Caption, so it must not be kept across a call of Window_SetCaption.
const char* Window_GetCaption() {
    return g_Caption.c_str();
}

void Window_SetCursor(int32_t constant) {
    g_CursorConstant = constant;
    // The range tests must come before the table is indexed. Constant -6 selects entry 4, while -5
    // selects nothing and leaves the earlier cursor, though Window_GetCursor still reports -5.
    if (constant > 0 || constant < -22 || kCursorEntries[-constant] < 0) return;
    g_CursorEntry = kCursorEntries[-constant];
    // While the cursor is hidden the choice is only remembered; a later Window_ApplyCursor uses
    // it.
    if (Window_CursorShown()) Window_ApplyCursor();
}

int32_t Window_GetCursor() {
    return g_CursorConstant;
}

int32_t Window_SelectedCursor() {
    return g_CursorEntry;
}

void Window_ApplyCursor() {
    host::Window_SelectCursor(Window_CursorShown() ? static_cast<host::SystemCursor>(g_CursorEntry)
                                                   : host::SystemCursor::None);
}

// Writes eight values per display: first the part of the given rectangle that lies on it, then the
// display's usable area, each as left, top, right, bottom. Returns the number of displays written.
int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, double* values, int32_t capacity) {
    std::vector<host::ScreenRect> displays = host::Display_UsableAreas();
    // With no display reported and no window open, one display of the full display size is
    // assumed.
    if (displays.empty() && !host::Window_IsOpen())
        displays.push_back({0, 0, Display_GetWidth(), Display_GetHeight()});
    // Only whole groups of eight are written: a capacity of 20 has room for two displays.
    const int32_t count = std::min(static_cast<int32_t>(displays.size()), capacity / 8);
    for (int32_t i = 0; i < count; ++i) {
        const host::ScreenRect& area = displays[size_t(i)];
        double* out = values + 8 * i;
        std::fill(out, out + 8, 0.0);
        out[4] = area.left, out[5] = area.top, out[6] = area.right, out[7] = area.bottom;
        // The comparisons are strict, so rectangles that merely touch leave the four zeros. On a
        // 1920x1080 display at 0, 0, the rectangle 1800, 100, 2100, 500 gives 1800, 100, 1920,
        // 500.
        if (x2 > area.left && area.right > x1 && y2 > area.top && area.bottom > y1) {
            out[0] = std::max<double>(area.left, x1);
            out[1] = std::max<double>(area.top, y1);
            out[2] = std::min<double>(area.right, x2);
            out[3] = std::min<double>(area.bottom, y2);
        }
    }
    return count;
}

void Window_MouseSet(int32_t x, int32_t y) {
    // The pointer is moved only while the window is active, so it is not pulled away from another
    // program.
    if (WindowActive) host::Window_WarpMouse(x, y);
}

bool Window_HasFocus() {
    return host::Window_HasInputFocus();
}

// ---- colour conversions ----

namespace {

uint8_t ClampedByte(float x) {
    // The cast comes before the clamp, so the value must already fit in an int32_t.
    return uint8_t(std::clamp(int32_t(x), 0, 255));
}

uint8_t ChannelByte(float x) {
    // Adding a half makes the truncation round to nearest: 0.5 gives 128.
    return ClampedByte(x * 255.0f + 0.5f);
}

} // namespace

uint32_t HSVToColour(HSVBytes hsv) {
    float hue = float(hsv.h) * 360.0f / 255.0f;
    // Hue byte 255 works out to the full circle, which is the same red as 0.
    if (hue >= 360.0f) hue = 0.0f;
    const float s = float(hsv.s) / 255.0f, v = float(hsv.v) / 255.0f;
    float r = v, g = v, b = v;
    // Without saturation the three channels stay equal to the value, a grey.
    if (s != 0.0f) {
        // i is the 60-degree sector and f the place within it; p is the lowest channel, q falls
        // and t rises across the sector. Hue byte 85 is 120 degrees, so i is 2 and f is 0; at full
        // saturation and value that is 0x00FF00.
        const int i = int(hue / 60.0f);
        const float f = hue / 60.0f - float(i);
        const float p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
        switch (i) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
        }
    }
    // Red goes in the lowest byte and blue in the third, the order ColourToHSV reads.
    return uint32_t(ChannelByte(r)) | uint32_t(ChannelByte(g)) << 8 | uint32_t(ChannelByte(b)) << 16;
}

HSVBytes ColourToHSV(uint32_t colour) {
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
                b = float((colour >> 16) & 0xFF) / 255.0f;
    const float max = std::max({r, g, b}), min = std::min({r, g, b});
    float h = 0.0f, s = 0.0f;
    // Black has no saturation and a grey has no hue. Both tests also keep the divisions from
    // dividing by zero.
    if (max != 0.0f) {
        s = (max - min) / max;
        if (s != 0.0f) {
            if (r == max)
                h = 60.0f * (g - b) / (max - min);
            else if (g == max)
                h = 60.0f * (b - r) / (max - min) + 120.0f;
            else
                h = 60.0f * (r - g) / (max - min) + 240.0f;
            // With red highest and blue above green the hue is negative. Red and blue at 255 with
            // green 0 give -60, which becomes 300 degrees and hue byte 213.
            if (h < 0.0f) h += 360.0f;
        }
    }
    return HSVBytes{ClampedByte(h * 255.0f / 360.0f + 0.5f), ChannelByte(s), ChannelByte(max)};
}

// Blends channel by channel: amount 0 gives colour1 and 1 gives colour2, and channels of 0 and 200
// at 0.25 give 50. The loop stops before bit 24, so the top byte of the inputs is not carried
// over.
uint32_t MergeColour(uint32_t colour1, uint32_t colour2, float amount) {
    const float rest = 1.0f - amount;
    uint32_t merged = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c1 = double((colour1 >> shift) & 0xFF), c2 = double((colour2 >> shift) & 0xFF);
        merged |= Colour_RoundToByte(c1 * rest + c2 * double(amount)) << shift;
    }
    return merged;
}
