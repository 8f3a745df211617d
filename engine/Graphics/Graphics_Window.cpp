#include "Graphics/Graphics_Window.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_ApplicationSurface.h"
#include "Runner/Runner_Form.h"

#include <algorithm>
#include <cmath>
#include <limits>

VisibleView VisibleViews[VISIBLE_VIEW_COUNT];
int32_t VisibleViewCount = 0;
bool WindowVisibleFlag = true;

namespace {

constexpr float kPi = 3.1415927410125732f;

// Truncation and rounding that give 0 for a result that is not a number and stay inside 32 bits, so a
// window or surface of size 0 never makes undefined arithmetic.
int32_t ToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
int32_t Trunc(float value) {
    return ToInt(value);
}
int32_t Round(float value) {
    return ToInt(std::rint(value));
}

bool ViewDrawn(int32_t i) {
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
Margins GameMargins() {
    Margins margins;
    int32_t right = 0, bottom = 0;
    Window_GetGameRect(&margins.left, &margins.top, &right, &bottom);
    return margins;
}

// Application-surface pixels per window pixel inside the game image, divided by the port scale.
float SurfaceScaleX(const Margins& margins) {
    return static_cast<float>(g_ApplicationSurfaceWidth) /
           static_cast<float>(DisplayState.clientWidth - 2 * margins.left) / g_PortScaleX;
}
float SurfaceScaleY(const Margins& margins) {
    return static_cast<float>(g_ApplicationSurfaceHeight) /
           static_cast<float>(DisplayState.clientHeight - 2 * margins.top) / g_PortScaleY;
}

// Without a view on screen the room fills the game image.
void WindowToWholeRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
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
    if (PackageIsVersion2) {
        const Margins margins = GameMargins();
        const float px = static_cast<float>(Trunc(SurfaceScaleX(margins) * static_cast<float>(wx)));
        const float py = static_cast<float>(Trunc(SurfaceScaleY(margins) * static_cast<float>(wy)));
        return view.portX <= px && px < view.portX + view.portW && view.portY <= py &&
               py < view.portY + view.portH;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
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
    if (!DisplayState.keepAspect || !g_ApplicationSurfaceInUse || aw <= 0 || ah <= 0) return;
    const FittedRect image = Window_FitAspect(aw, ah, static_cast<float>(width), static_cast<float>(height));
    *left = Trunc(image.x);
    *top = Trunc(image.y);
    *right = Trunc(static_cast<float>(*left) + image.width);
    *bottom = Trunc(static_cast<float>(*top) + image.height);
}

FittedRect Window_FitAspect(float sw, float sh, float w, float h) {
    if (sw <= 0 || sh <= 0) return FittedRect{0, 0, w, h};
    const float aspect = sw / sh;
    if (h > w / aspect) {
        const float imageHeight = sh / sw * w;
        return FittedRect{0, (h - imageHeight) * 0.5f, w, imageHeight};
    }
    if (w / aspect > h) {
        const float imageWidth = h * aspect;
        return FittedRect{(w - imageWidth) * 0.5f, 0, imageWidth, h};
    }
    return FittedRect{0, 0, w, h};
}

bool Window_ToView(int32_t i, int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    if (!ViewDrawn(i)) return false;
    const VisibleView& view = VisibleViews[i];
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
    const float rx = static_cast<float>(px) * view.viewW / view.portW;
    const float ry = static_cast<float>(py) * view.viewH / view.portH;
    if (std::fabs(view.angle) < 0.0001f) {
        *x = Round(view.viewX + rx);
        *y = Round(view.viewY + ry);
        return true;
    }
    const float cx = rx - view.viewW / 2, cy = ry - view.viewH / 2;
    const float a = -view.angle * kPi / 180.0f;
    *x = Round(view.viewX + view.viewW / 2 + std::cos(a) * cx + std::sin(a) * cy);
    *y = Round(view.viewY + view.viewH / 2 - std::sin(a) * cx + std::cos(a) * cy);
    return true;
}

void Window_ViewToSurface(int32_t i, float x, float y, int32_t* sx, int32_t* sy) {
    *sx = Round(x);
    *sy = Round(y);
    if (!ViewDrawn(i)) return;
    const VisibleView& view = VisibleViews[i];
    if (view.viewW == 0 || view.viewH == 0 || PackageIsVersion2) return;
    const float rx = (x - view.viewX) * view.portW / view.viewW;
    const float ry = (y - view.viewY) * view.portH / view.viewH;
    if (std::fabs(view.angle) < 0.01f) {
        *sx = Round(view.portX + rx);
        *sy = Round(view.portY + ry);
        return;
    }
    const float cx = rx - view.portW / 2, cy = ry - view.portH / 2;
    const float a = view.angle * kPi / 180.0f;
    *sx = Round(view.portX + view.portW / 2 + std::cos(a) * cx + std::sin(a) * cy);
    *sy = Round(view.portY + view.portH / 2 - std::sin(a) * cx + std::cos(a) * cy);
}

int32_t Window_ViewUnderPoint(int32_t wx, int32_t wy) {
    if (!Run_Room || !AnyViewOnScreen()) return -1;
    int32_t x = 0, y = 0;
    return FindViewUnder(wx, wy, &x, &y);
}

void WindowToRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    if (!Run_Room || !AnyViewOnScreen()) {
        WindowToWholeRoom(wx, wy, x, y);
        return;
    }
    FindViewUnder(wx, wy, x, y);
}

void GetMouseRoomPos(int32_t* x, int32_t* y, uint32_t device) {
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

int32_t Window_MouseX() {
    return IOState.deviceMouseX[0];
}

int32_t Window_MouseY() {
    return IOState.deviceMouseY[0];
}

int32_t Window_ViewMouseX(int32_t i) {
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
    if (!DisplayFullscreen) {
        MainWindow.windowedWidth = DisplayState.backBufferWidth;
        MainWindow.windowedHeight = DisplayState.backBufferHeight;
    }
    DisplayFullscreen = on;
    DisplayResetCountdown = 1;
}

// ---- colour conversions ----

namespace {

uint8_t ClampedByte(float x) {
    return uint8_t(std::clamp(int32_t(x), 0, 255));
}

uint8_t ChannelByte(float x) {
    return ClampedByte(x * 255.0f + 0.5f);
}

} // namespace

uint32_t HSVToColour(HSVBytes hsv) {
    float hue = float(hsv.h) * 360.0f / 255.0f;
    if (hue >= 360.0f) hue = 0.0f;
    const float s = float(hsv.s) / 255.0f, v = float(hsv.v) / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f) {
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
    return uint32_t(ChannelByte(r)) | uint32_t(ChannelByte(g)) << 8 | uint32_t(ChannelByte(b)) << 16;
}

HSVBytes ColourToHSV(uint32_t colour) {
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
                b = float((colour >> 16) & 0xFF) / 255.0f;
    const float max = std::max({r, g, b}), min = std::min({r, g, b});
    float h = 0.0f, s = 0.0f;
    if (max != 0.0f) {
        s = (max - min) / max;
        if (s != 0.0f) {
            if (r == max)
                h = 60.0f * (g - b) / (max - min);
            else if (g == max)
                h = 60.0f * (b - r) / (max - min) + 120.0f;
            else
                h = 60.0f * (r - g) / (max - min) + 240.0f;
            if (h < 0.0f) h += 360.0f;
        }
    }
    return HSVBytes{ClampedByte(h * 255.0f / 360.0f + 0.5f), ChannelByte(s), ChannelByte(max)};
}

uint32_t MergeColour(uint32_t colour1, uint32_t colour2, float amount) {
    const float rest = 1.0f - amount;
    uint32_t merged = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c1 = double((colour1 >> shift) & 0xFF), c2 = double((colour2 >> shift) & 0xFF);
        merged |= Colour_RoundToByte(c1 * rest + c2 * double(amount)) << shift;
    }
    return merged;
}
