#pragma once
// The main window and the main thread's message queue, over SDL2.
// Events reach the engine as the Win32-numbered messages its window procedure expects.

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace host {

// Message numbers as the window procedure knows them.
constexpr uint32_t WM_DESTROY = 2;
constexpr uint32_t WM_SIZE = 5;
constexpr uint32_t WM_ACTIVATE = 6;
constexpr uint32_t WM_SETFOCUS = 7;
constexpr uint32_t WM_KILLFOCUS = 8;
constexpr uint32_t WM_CLOSE = 16;
constexpr uint32_t WM_QUIT = 18;
constexpr uint32_t WM_ACTIVATEAPP = 28;
constexpr uint32_t WM_SETCURSOR = 32;
constexpr uint32_t WM_GETMINMAXINFO = 36;
constexpr uint32_t WM_NCACTIVATE = 134;
constexpr uint32_t WM_NCLBUTTONUP = 162;
constexpr uint32_t WM_NCRBUTTONUP = 165;
constexpr uint32_t WM_NCMBUTTONUP = 168;
constexpr uint32_t WM_KEYDOWN = 256;
constexpr uint32_t WM_KEYUP = 257;
constexpr uint32_t WM_CHAR = 258;
constexpr uint32_t WM_SYSKEYDOWN = 260;
constexpr uint32_t WM_SYSKEYUP = 261;
constexpr uint32_t WM_SYSCOMMAND = 274;
constexpr uint32_t WM_MOUSEMOVE = 512;
constexpr uint32_t WM_LBUTTONDOWN = 513;
constexpr uint32_t WM_LBUTTONUP = 514;
constexpr uint32_t WM_RBUTTONDOWN = 516;
constexpr uint32_t WM_RBUTTONUP = 517;
constexpr uint32_t WM_MBUTTONDOWN = 519;
constexpr uint32_t WM_MBUTTONUP = 520;
constexpr uint32_t WM_MOUSEWHEEL = 522;
constexpr uint32_t WM_SIZING = 532;
constexpr uint32_t WM_DEVICECHANGE = 537;
constexpr uint32_t WM_EXITSIZEMOVE = 562;

// wParam of WM_SIZE.
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;
// wParam of WM_ACTIVATE.
constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;
// wParam of WM_SYSCOMMAND; its lParam is the key that opened the menu (13 for Alt+Return).
constexpr uintptr_t SC_KEYMENU = 0xF100;
// Low word of WM_SETCURSOR's lParam: the pointer is over the client area.
constexpr intptr_t HTCLIENT = 1;

// Key data (lParam) of the key messages.
constexpr intptr_t KEY_EXTENDED = intptr_t{1} << 24;
constexpr intptr_t KEY_ALT_HELD = intptr_t{1} << 29;
constexpr intptr_t KEY_WAS_DOWN = intptr_t{1} << 30;
constexpr intptr_t KEY_GOING_UP = intptr_t{1} << 31;

// Windows virtual-key codes the window layer itself produces or tells apart.
constexpr uint32_t VK_BACK = 8;
constexpr uint32_t VK_TAB = 9;
constexpr uint32_t VK_RETURN = 13;
constexpr uint32_t VK_SHIFT = 16;
constexpr uint32_t VK_CONTROL = 17;
constexpr uint32_t VK_MENU = 18;
constexpr uint32_t VK_ESCAPE = 27;
constexpr uint32_t VK_F4 = 115;
constexpr uint32_t VK_LSHIFT = 160;
constexpr uint32_t VK_RSHIFT = 161;
constexpr uint32_t VK_LCONTROL = 162;
constexpr uint32_t VK_RCONTROL = 163;
constexpr uint32_t VK_LMENU = 164;
constexpr uint32_t VK_RMENU = 165;

// Button bits in the low word of WM_MOUSEWHEEL's wParam.
constexpr uintptr_t MK_LBUTTON = 1;
constexpr uintptr_t MK_RBUTTON = 2;
constexpr uintptr_t MK_SHIFT = 4;
constexpr uintptr_t MK_CONTROL = 8;
constexpr uintptr_t MK_MBUTTON = 0x10;
// One notch of the wheel.
constexpr int32_t WHEEL_DELTA = 120;

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Two signed 16-bit words in one lParam, x low.
intptr_t PackPoint(int32_t x, int32_t y);
int32_t PointX(intptr_t lParam);
int32_t PointY(intptr_t lParam);

// A virtual-key code and whether Windows would mark the key extended; code 0 for keys it has no code for.
struct VirtualKey {
    uint32_t code = 0;
    bool extended = false;
};
// Letters by the layout's key code, every other key by its position (scan code); `numLock` picks the
// keypad's digits or its navigation keys.
VirtualKey VirtualKeyFor(int32_t scancode, int32_t keycode, bool numLock);

// What the translation reads besides the event: the client size (for maximise and restore) and the
// pointer's position on the screen (for the wheel).
struct TranslationContext {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t screenMouseX = 0;
    int32_t screenMouseY = 0;
};
constexpr int kMaxMessagesPerEvent = 4;
// The messages one SDL event becomes, in the order Windows would send them; 0 for events the window
// procedure has no use for.
int TranslateEvent(const SDL_Event& event, const TranslationContext& context,
                   WindowMessage out[kMaxMessagesPerEvent]);

// The window back end, chosen by the environment variable VEL_DISPLAY: "none" means no window at all
// (machines without a display, tests, CI); anything else, or unset, an SDL2 window.
bool Window_BackendIsNone();

// Starts and stops the event queue; safe to call more than once.
bool Events_Init();
void Events_Shutdown();

// Opens the main window hidden, with the given client size and caption (UTF-8), centred; false (see
// Window_LastError) when the back end has no windows, when there is no display to show it on (unless
// SDL_VIDEODRIVER names an off-screen driver) or when the window cannot be made. A game that filters its
// textures asks for depth and stencil in the window: see GlDevice::DepthStencilWanted.
bool Window_Open(int width, int height, const char* caption, bool resizable, bool borderless,
                 bool depthStencil = false);
// The caption the window shows; empty when none is open.
const char* Window_Caption();
void Window_Close();
bool Window_IsOpen();
// The window for the GPU device to draw into (made for OpenGL); null when none is open.
void* Window_Handle();
void Window_Raise();
void Window_Show();
void Window_GetClientSize(int* width, int* height);
// The client area's top-left corner on the screen.
void Window_GetPosition(int* x, int* y);
void Window_SetPosition(int x, int y);
void Window_SetClientSize(int width, int height);
// Full screen at the desktop's own mode, or windowed again.
bool Window_SetFullscreen(bool on);
const char* Window_LastError();

// The primary display's size in pixels; false without a display.
bool Display_GetBounds(int* width, int* height);
// The main screen's pixels per inch, across and down; false when the screen cannot be asked.
bool Display_GetDpi(float* horizontal, float* vertical);
// The frame around the client area; zeros when the window manager does not say.
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};
WindowBorders Window_GetBorders();

// What fitting a window to the screen reads of the system.
struct ScreenMetrics {
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameExtraHeight = 0; // caption and sizing frames of a bordered window
};
struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
};
// Shrinks a client size that does not fit the screen, keeping its aspect ratio when asked.
WindowSize FitToScreen(WindowSize client, bool keepAspect, bool borderless, const ScreenMetrics& screen);
struct WindowPosition {
    int32_t x = 0;
    int32_t y = 0;
};
// The top-left corner that centres a frame of that size on the screen.
WindowPosition CentreOnScreen(WindowSize frame, const ScreenMetrics& screen);

// Mouse capture while buttons are held inside the window.
void Window_CaptureMouse(bool capture);
bool Window_MouseCaptured();
// The pointer in screen coordinates.
void Window_GetCursorPosition(int* x, int* y);
void Window_ShowCursor(bool show);
// Whether the left or right Shift key is held, as of the messages taken from the queue so far.
bool Window_ShiftHeld(bool right);

// Limits of the size the player can drag the client area to; 0 for none.
void Window_SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
// The caption of the main window (UTF-8).
void Window_SetTitle(const char* text);
// Whether the main window has the keyboard focus.
bool Window_HasInputFocus();
// Moves the pointer to a point of the client area, or of the screen.
void Window_WarpMouse(int x, int y);
void Mouse_WarpGlobal(int x, int y);

// The system cursors a window can show, in the order the runner preloads them.
enum class SystemCursor {
    Arrow,
    None,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    UpArrow,
    Wait,
    Hand,
    No,
    AppStarting,
    Help,
    SizeAll,
    Count
};
// Shows that cursor over the window; nothing happens without a window.
void Window_SelectCursor(SystemCursor cursor);

// The clipboard's text. Without a display the clipboard is this process's own.
bool Clipboard_HasText();
std::string Clipboard_GetText();
// An empty text empties the clipboard.
void Clipboard_SetText(const char* text);

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The part of each display that windows may use, primary display first; empty without a display.
std::vector<ScreenRect> Display_UsableAreas();
// Shows the window full screen in the display mode nearest to the one asked for (a value of 0 keeps the
// desktop's); false when there is no window or no such mode. Closing the window gives the desktop its
// own mode back.
bool Window_SetExclusiveMode(int width, int height, int refreshRate, int bitsPerPixel);
// Whether the display offers a mode of that size, rate and depth (0: any).
bool Display_HasMode(int width, int height, int refreshRate, int bitsPerPixel);
// Whether the key of that virtual-key code is held at this moment, not as of the queue: the system's
// keyboard state (160 to 165 tell the sides of Shift, Control and Alt apart).
bool Window_KeyHeldNow(uint32_t code);
// Whether Num Lock is on.
bool Window_NumLockOn();
// Puts a key-down or key-up of that virtual-key code at the end of the queue, as if the key was used;
// a code no key has is dropped. Num Lock's key also turns Num Lock over.
void Window_SynthesiseKey(uint32_t code, bool down);

// Takes the next message from the queue; false when the queue is empty.
bool Window_PeekMessage(WindowMessage& out);
// Puts WM_QUIT at the end of the queue.
bool Window_PostQuit();
// Drops everything still queued (the window's messages go with the window).
void Window_DiscardMessages();
// What the system does with a message the window procedure leaves to it: Alt+F4 closes the window.
void Window_DefaultProcedure(const WindowMessage& message);

} // namespace host
