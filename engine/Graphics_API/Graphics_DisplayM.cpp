/*
 * Opens, sizes and closes the main window and turns its messages into input calls, activation
 * state and size requests. Messages do not resize the display themselves: they leave a pending
 * size in MainWindow and start a countdown, and Window_ApplyDisplayState, called during a device
 * reset, carries the request to the window. MainWindow, DisplayFullscreen and DisplayState are
 * shared with the device code, which reads the pending size and clears it after a successful
 * reset. Window_Create starts MainWindow afresh, so it has to come before display start-up. Mode
 * changes, pointer position and a table of embedded images are handled here as well.
 */
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/Gamepad_Class.h"

#include "Graphics/Graphics_Texture.h"
#include "Function/Function_Quoll.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/TexturesM.h"
#include "IO/IO_Main.h"
#include "Option/Option_Main.h"
#include "Run/Run_Command.h"
#include "Base/Console.h"
#include "Runner/GameSwitch.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Runner/VellmarkM.h"
#include "host/window/Window.h"

#include <cstring>

bool WindowDestroyed = false;
bool WindowActive = true;
MainWindowState MainWindow;
int32_t DisplayResetCountdown = 0;
bool DisplayFullscreen = false;
DisplayGeometry DisplayState;
bool ViewBoundsDirty = true;

namespace {
const void* s_EmbeddedImages = nullptr;

// Only the frame's height is recorded here; CentreWindow reads the side borders itself.
host::ScreenMetrics ReadScreenMetrics() {
    host::ScreenMetrics screen;
    host::Display_GetBounds(&screen.width, &screen.height);
    const host::WindowBorders borders = host::Window_GetBorders();
    screen.frameExtraHeight = borders.top + borders.bottom;
    return screen;
}

// Centres a frame around the client area on the screen.
void CentreWindow(host::WindowSize client, const host::ScreenMetrics& screen) {
    const host::WindowBorders borders = host::Window_GetBorders();
    const host::WindowSize frame{client.width + borders.left + borders.right,
                                 client.height + borders.top + borders.bottom};
    const host::WindowPosition corner = host::CentreOnScreen(frame, screen);
    // The position set is that of the client area, while the corner is that of the whole frame, so
    // the borders are added back. With an 8-pixel left border, a frame corner at 312 puts the
    // client area at 320.
    host::Window_SetPosition(corner.x + borders.left, corner.y + borders.top);
}

// ---- input messages ----

void KeyDown(uint32_t key, intptr_t keyData) {
    const bool repeat = (keyData & host::KEY_WAS_DOWN) != 0;
    const bool extended = (keyData & host::KEY_EXTENDED) != 0;
    Win32Input_KeyDown(key, repeat);
    if (key == host::VK_MENU) Win32Input_KeyDown(extended ? host::VK_RMENU : host::VK_LMENU, repeat);
    if (key == host::VK_CONTROL) Win32Input_KeyDown(extended ? host::VK_RCONTROL : host::VK_LCONTROL, repeat);
}

// Mirrors KeyDown: both codes have to be released, or one of them would stay held.
void KeyUp(uint32_t key, intptr_t keyData) {
    const bool extended = (keyData & host::KEY_EXTENDED) != 0;
    Win32Input_KeyUp(key);
    if (key == host::VK_MENU) Win32Input_KeyUp(extended ? host::VK_RMENU : host::VK_LMENU);
    if (key == host::VK_CONTROL) Win32Input_KeyUp(extended ? host::VK_RCONTROL : host::VK_LCONTROL);
}

// The capture is taken with the first button and kept until the last is released, so a drag that
// leaves the window still delivers its release. With left and right down, letting go of left
// brings the count from 2 to 1 and keeps the capture.
void MouseDown(int32_t button, intptr_t lParam) {
    if (++MainWindow.captureCount == 1) host::Window_CaptureMouse(true);
    Win32Input_MouseDown(button, host::PointX(lParam), host::PointY(lParam));
}

void MouseUp(int32_t button, intptr_t lParam) {
    // A release can arrive without its press, for instance when the button went down on the frame.
    // Without the return to 0 the count would be -1, the next press would make it 0 instead of 1,
    // and the mouse would not be captured.
    if (--MainWindow.captureCount <= 0) {
        MainWindow.captureCount = 0;
        host::Window_CaptureMouse(false);
    }
    Win32Input_MouseUp(button, host::PointX(lParam), host::PointY(lParam));
}

// True when a handler took the message.
bool MouseWheel(uintptr_t wParam) {
    // The upper half of wParam is a signed step: 0xFF88 becomes -120, a turn downwards. Without
    // the 16-bit cast it would read as a large positive number.
    const int16_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
    bool handled = false;
    if (delta > 0) Win32Input_WheelUp(&handled);
    if (delta < 0) Win32Input_WheelDown(&handled);
    return handled;
}

// Records the size without touching the window or device. Each call starts the countdown over at
// 10.
void TakePendingSize(int32_t width, int32_t height) {
    MainWindow.userResized = true;
    MainWindow.pendingWidth = width;
    MainWindow.pendingHeight = height;
    DisplayResetCountdown = 10;
}

void OnSize(uintptr_t kind, intptr_t lParam) {
    // While the user drags the border the sizes are passed over, and OnExitSizeMove takes the
    // final one. In full screen the desktop decides the size.
    if (MainWindow.userIsSizing || DisplayFullscreen) return;
    // Minimising is left out, so it asks for no new size.
    if (kind != host::SIZE_RESTORED && kind != host::SIZE_MAXIMIZED) return;
    if (MainWindow.ignoreNextSize) {
        MainWindow.ignoreNextSize = false;
        return;
    }
    // The mask makes each half unsigned, so a size above 32767 does not turn negative.
    const int32_t width = host::PointX(lParam) & 0xFFFF, height = host::PointY(lParam) & 0xFFFF;
    // An empty client area withdraws the request: -1 means none pending, and
    // Window_ApplyDisplayState then falls back on the remembered windowed size.
    if (width == 0 || height == 0)
        TakePendingSize(-1, -1);
    else
        TakePendingSize(width, height);
}

void OnExitSizeMove() {
    // The same message ends a plain move. Only a WM_SIZING before it sets the flag, so moving the
    // window causes no reset.
    if (!MainWindow.userIsSizing) return;
    MainWindow.userIsSizing = false;
    int width = 0, height = 0;
    host::Window_GetClientSize(&width, &height);
    // Raised to at least 1 in each direction, which also covers a client size that reads as 0.
    TakePendingSize(width > 1 ? width : 1, height > 1 ? height : 1);
}

// A system key-down of F4: left to the system unless this game was switched to, which ends it first.
bool SystemF4ReportedAsKey() {
    if (!RunnerLaunchedGame) return false;
    Run_EndGame();
    return true;
}

} // namespace

bool Window_Wanted() {
    return !CommandLine.headless && !host::Window_BackendIsNone();
}

namespace {
// The package's display name, or its project name when it gives none.
const char* PackageCaption() {
    return PackageHeader.displayName.empty() ? PackageHeader.projectName.c_str()
                                             : PackageHeader.displayName.c_str();
}
} // namespace

// Fills MainWindow even when no window is wanted or opening fails, so the rest of the program
// finds the requested size there. Callers learn of a failed opening through Window_Exists, as
// nothing is returned.
void Window_Create(int width, int height) {
    WindowDestroyed = false;
    // Clears pending sizes, the capture count and the sizing flag left by an earlier window.
    MainWindow = MainWindowState{};
    const uint32_t flags = PackageHeader.infoFlags;
    MainWindow.borderless = (flags & WINDOW_FLAG_BORDERLESS) != 0;
    MainWindow.windowedWidth = width;
    MainWindow.windowedHeight = height;
    if (flags & WINDOW_FLAG_FULL_SCREEN) {
        MainWindow.restoreWidth = width;
        MainWindow.restoreHeight = height;
    }
    // The pads come with the window, also without one: a headless run still reads them.
    Gamepad_Init();
    if (!Window_Wanted()) return;
    StartupLog->Output("AdjustWindowRectEx\n");
    StartupLog->Output("RegisterClassEx\n");
    StartupLog->Output("CreateWindowEx\n");
    // The screen and the window's frame are known only once a window exists: it opens hidden at the
    // package's size and is fitted and centred before it is first shown.
    if (!host::Window_Open(width, height, PackageCaption(), (flags & WINDOW_FLAG_RESIZABLE) != 0,
                           MainWindow.borderless, (flags & WINDOW_FLAG_INTERPOLATE) != 0)) {
        // The start then fails (InitGraphics): a game nobody can see must not run on.
        ErrorConsole->Output("Failed to create mainwindow\n");
        ErrorConsole->Output("%s\n", host::Window_LastError());
        return;
    }
    const host::ScreenMetrics screen = ReadScreenMetrics();
    host::WindowSize client{width, height};
    // Without a known screen size there is nothing to fit to or centre on, and the window keeps
    // the package's size.
    if (screen.width > 0 && screen.height > 0)
        client =
            host::FitToScreen(client, (flags & WINDOW_FLAG_KEEP_ASPECT) != 0, MainWindow.borderless, screen);
    host::Window_SetClientSize(client.width, client.height);
    // Display_Init limits its render size to these values, so they must hold the fitted size and
    // not the requested one.
    MainWindow.clientWidth = client.width;
    MainWindow.clientHeight = client.height;
    if (screen.width > 0 && screen.height > 0) CentreWindow(client, screen);
    host::Window_ShowCursor(Window_CursorShown());
}

void Window_Destroy() {
    host::Window_Close();
    // Messages still queued for the window go with it.
    host::Window_DiscardMessages();
    WindowDestroyed = true;
}

bool Window_Exists() {
    return host::Window_IsOpen();
}

// Returns true only on the call that actually shows the window. Messages are pumped right away,
// ten rounds for a framed window and one for a borderless one, so that those caused by showing it
// are dealt with before the caller goes on.
bool Window_ShowPending() {
    if (!MainWindow.showPending) return false;
    host::Window_Show();
    const int pumps = MainWindow.borderless ? 1 : 10;
    for (int i = 0; i < pumps; ++i)
        ProcessMessages();
    MainWindow.showPending = false;
    return true;
}

// Leaves the pending size in place, because Display_ResetD3DDevice reads it next for the back
// buffer and clears it only on success.
void Window_ApplyWindowedSize() {
    if (DisplayFullscreen || MainWindow.pendingWidth == -1 || MainWindow.pendingHeight == -1) return;
    if (!host::Window_IsOpen()) {
        // Without a window the client area is the size asked for at once, as a window's would be.
        MainWindow.clientWidth = DisplayState.clientWidth = MainWindow.pendingWidth;
        MainWindow.clientHeight = DisplayState.clientHeight = MainWindow.pendingHeight;
        return;
    }
    int left = 0, top = 0;
    // The position is read before the size changes and set again after it, so the window grows or
    // shrinks from its top left corner.
    host::Window_GetPosition(&left, &top);
    host::Window_SetClientSize(MainWindow.pendingWidth, MainWindow.pendingHeight);
    host::Window_SetPosition(left, top);
    MainWindow.clientWidth = MainWindow.pendingWidth;
    MainWindow.clientHeight = MainWindow.pendingHeight;
}

// Both the package's flag and the current option have to allow the cursor.
bool Window_CursorShown() {
    return (PackageHeader.infoFlags & WINDOW_FLAG_SHOW_CURSOR) && Options.showCursor;
}

void Window_BringToFront() {
    host::Window_Show();
    host::Window_Raise();
}

// A case that breaks goes on to the default procedure and then returns 0; one that returns by
// itself keeps the message from the default handling. Which of the two a new case uses therefore
// decides whether the system still acts on it.
intptr_t Window_Procedure(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace host;
    switch (message) {
    case WM_DEVICECHANGE:
        Gamepad_DeviceChange();
        return 0;
    case WM_DESTROY:
        PostQuit();
        break;
    case WM_SIZE:
        OnSize(wParam, lParam);
        break;
    case WM_ACTIVATE:
        // No window of this program takes the activation: the player switched to another application.
        if ((wParam & 0xFFFF) == WA_INACTIVE && lParam == 0) PauseEvent_SetPending();
        break;
    case WM_SETFOCUS:
        WindowActive = true;
        return 0;
    case WM_KILLFOCUS:
        WindowActive = false;
        return 0;
    case WM_CLOSE:
        // Closing only asks the main loop to end; the window itself goes at shutdown.
        PostQuit();
        return 0;
    case WM_ACTIVATEAPP:
        // Runs on both losing and gaining activation. Keys released while another application is
        // in front are not reported here, so held input would otherwise stick.
        IO_Clear();
        WindowActive = wParam != 0;
        break;
    case WM_SETCURSOR:
        // Over the frame the default procedure picks the cursor, such as the resize arrows.
        // Returning 1 below tells the system that the cursor has been set.
        if ((lParam & 0xFFFF) != HTCLIENT) break;
        Window_ApplyCursor();
        return 1;
    case WM_NCACTIVATE:
        if (!WindowActive && wParam) WindowActive = true;
        break;
    // Releases over the frame are counted too; otherwise a press inside the client area that ends
    // on the frame would keep the capture count up.
    case WM_NCLBUTTONUP:
        MouseUp(1, lParam);
        break;
    case WM_NCRBUTTONUP:
        MouseUp(2, lParam);
        break;
    case WM_NCMBUTTONUP:
        MouseUp(3, lParam);
        break;
    case WM_SYSKEYDOWN:
        // Breaking here hands Alt+F4 to the default procedure, which turns it into a close
        // request. Other system keys are reported like ordinary ones.
        if (wParam == VK_F4 && !SystemF4ReportedAsKey()) break;
        KeyDown(static_cast<uint32_t>(wParam), lParam);
        return 0;
    case WM_KEYDOWN:
        KeyDown(static_cast<uint32_t>(wParam), lParam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        KeyUp(static_cast<uint32_t>(wParam), lParam);
        return 0;
    case WM_CHAR:
        Win32Input_Char(static_cast<uint16_t>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // SC_KEYMENU carries the character typed with Alt, and 13 is Enter. The leading :: selects
        // the program's own functions, because the using directive also brings in a host function
        // of the same name.
        if (wParam == SC_KEYMENU && lParam == 13 && Options.altEnterFullScreen)
            ::Window_SetFullscreen(!::Window_GetFullscreen());
        break;
    case WM_MOUSEMOVE:
        Win32Input_MouseMove(PointX(lParam), PointY(lParam));
        break;
    case WM_LBUTTONDOWN:
        MouseDown(1, lParam);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(2, lParam);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(3, lParam);
        break;
    case WM_LBUTTONUP:
        MouseUp(1, lParam);
        break;
    case WM_RBUTTONUP:
        MouseUp(2, lParam);
        break;
    case WM_MBUTTONUP:
        MouseUp(3, lParam);
        break;
    case WM_MOUSEWHEEL:
        return MouseWheel(wParam) ? 0 : 1;
    case WM_SIZING:
        // Stays set until WM_EXITSIZEMOVE, so the sizes reported during a drag are held back by
        // OnSize.
        MainWindow.userIsSizing = true;
        return 0;
    case WM_EXITSIZEMOVE:
        OnExitSizeMove();
        return 0;
    default:
        break;
    }
    host::Window_DefaultProcedure({message, wParam, lParam});
    return 0;
}

// The device reset calls this before it reads the pending size. The full-screen state is applied
// first, so that the client size below is set on a window that is already windowed.
void Window_ApplyDisplayState() {
    host::Window_SetFullscreen(DisplayFullscreen);
    // Leaving full screen without a size of the player's restores the windowed size.
    if (!DisplayFullscreen && MainWindow.pendingWidth == -1) {
        MainWindow.pendingWidth = MainWindow.windowedWidth;
        MainWindow.pendingHeight = MainWindow.windowedHeight;
    }
    if (!DisplayFullscreen) Window_ApplyWindowedSize();
}

// Only a full-screen window changes the display's mode, and closing it gives the desktop its own mode
// back: the player's desktop is never left changed.
bool Display_SetMode(int width, int height, int refreshRate, int bitsPerPixel) {
    if (!DisplayFullscreen) return false;
    return host::Window_SetExclusiveMode(width, height, refreshRate, bitsPerPixel);
}

bool Display_SetSize(int width, int height) {
    return Display_SetMode(width, height, 0, 0);
}

bool Display_SetFrequency(int refreshRate) {
    return Display_SetMode(0, 0, refreshRate, 0);
}

bool Display_SetColourDepth(int bitsPerPixel) {
    return Display_SetMode(0, 0, 0, bitsPerPixel);
}

bool Display_GetDpi(float* x, float* y) {
    return host::Display_GetDpi(x, y);
}

int32_t Display_MouseGetX() {
    int x = 0, y = 0;
    host::Window_GetCursorPosition(&x, &y);
    return x;
}

int32_t Display_MouseGetY() {
    int x = 0, y = 0;
    host::Window_GetCursorPosition(&x, &y);
    return y;
}

void Display_MouseSet(int32_t x, int32_t y) {
    // An inactive window leaves the pointer alone, so it is not pulled away from another
    // application.
    if (WindowActive) host::Mouse_WarpGlobal(x, y);
}

// The device draws without multisampling.
int32_t Display_AALevels() {
    return 0;
}

// Keeps only the pointer, so the table must stay in memory as long as entries are read or images
// loaded from it.
void EmbeddedImages_Set(const void* table) {
    s_EmbeddedImages = table;
}
const void* EmbeddedImages_Get() {
    return s_EmbeddedImages;
}

// The table starts with a 32-bit count, followed by pairs of 32-bit size and offset, the offset
// counted from the table's start. Entry 2 is thus read at byte 4 + 8 * 2 = 20. An index out of
// range or a size of 0 returns false and leaves both outputs untouched.
bool EmbeddedImages_Entry(int32_t index, const uint8_t** bytes, uint32_t* size) {
    const auto* table = static_cast<const uint8_t*>(s_EmbeddedImages);
    if (!table || index < 0) return false;
    uint32_t count, entry[2];
    // Copied out with memcpy because the table is plain bytes with no promise of alignment.
    memcpy(&count, table, 4);
    if (uint32_t(index) >= count) return false;
    memcpy(entry, table + 4 + 8 * size_t(index), 8);
    if (entry[0] == 0) return false;
    *size = entry[0];
    *bytes = table + entry[1];
    return true;
}

// An entry that is missing, or that would be converted in place, goes through the loader with no
// data, so the caller gets the loader's result for an empty image.
CNativeTexture* NativeTexture_LoadEmbedded(int32_t index) {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!EmbeddedImages_Entry(index, &bytes, &size) || NativeTexture_ConvertsInPlace(bytes, int32_t(size)))
        return NativeTexture_LoadFromMemory(nullptr, 0, nullptr, 0, 0);
    // The program's table is read-only: only images that are not converted where they lie are taken.
    return NativeTexture_LoadFromMemory(const_cast<uint8_t*>(bytes), int32_t(size), nullptr, 0, 0);
}
