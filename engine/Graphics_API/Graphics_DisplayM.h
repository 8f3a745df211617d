#pragma once
// The main window and the display device as the rest of the runner sees them.

#include <cstdint>

// Window flags of the package header.
constexpr uint32_t WINDOW_FLAG_FULL_SCREEN = 0x1;
constexpr uint32_t WINDOW_FLAG_KEEP_ASPECT = 0x10;
constexpr uint32_t WINDOW_FLAG_SHOW_CURSOR = 0x20;
constexpr uint32_t WINDOW_FLAG_RESIZABLE = 0x40;
constexpr uint32_t WINDOW_FLAG_BORDERLESS = 0x4000;

// What the main window keeps between messages.
struct MainWindowState {
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t windowedWidth = 0, windowedHeight = 0; // the size to use when windowed
    int32_t restoreWidth = -1, restoreHeight = -1; // set when the game starts in full screen
    int32_t pendingWidth = -1, pendingHeight = -1; // a user resize waiting to be applied
    bool userIsSizing = false;
    bool userResized = false;
    bool ignoreNextSize = true; // the size message of the first showing
    bool showPending = true;
    bool borderless = false;
    int32_t captureCount = 0; // mouse buttons held inside the window
};
extern MainWindowState MainWindow;

// 0 idle; 1 reset the display at the next frame; above 1 re-apply the windowed size each frame and count
// down. A user resize sets 10.
extern int32_t DisplayResetCountdown;
// The display shows the game full screen.
extern bool DisplayFullscreen;

// What the renderer and the coordinate conversions read of the display each frame.
struct DisplayGeometry {
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0; // read at the start of each frame
    bool keepAspect = false;                   // window flag 0x10, taken when the device is made
};
extern DisplayGeometry DisplayState;

// Creates the main window (hidden until the first frame) with that client size, fitted to the screen.
// Headless runs and machines without a display (VEL_DISPLAY=none) get no window at all.
void Window_Create(int width, int height);
// Destroys the main window; afterwards the window-destroyed flag is set.
void Window_Destroy();
bool Window_Exists();
extern bool WindowDestroyed;
// Cleared when the window loses the focus, set again when it gets it back.
extern bool WindowActive;

// The main window's procedure: what each message means to the runner.
intptr_t Window_Procedure(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Shows the window the first time; true when it was shown now.
bool Window_ShowPending();
// Resizes a windowed window to the pending size.
void Window_ApplyWindowedSize();
void Window_BringToFront();

// Brings up the display for the main window; false when there is nothing to draw into.
bool Display_Init(int width, int height, uint32_t infoFlags);
// Changes the display mode; a value of 0 or less is left as it is. False when the mode was not changed.
bool Display_SetMode(int width, int height, int refreshRate, int bitsPerPixel);
// Applies the full-screen state and the pending size; the user-resized window keeps its place.
void Display_Reset();
// Frees what the display holds (textures, vertex buffers).
void Display_Shutdown();
// Begins and ends a frame; the frame is shown only when present is set.
void Start_Frame();
void End_Frame(bool present);
// Frames presented since the display came up.
int64_t Display_PresentedFrames();

// Remembers the program's embedded image table (count, then {size, offset} pairs).
void EmbeddedImages_Set(const void* table);
const void* EmbeddedImages_Get();

// Frees every vertex format.
void VertexFormat_FreeAll();

// A vertex buffer of the vertex-buffer built-ins.
struct CVertexBuffer;
// The vertex buffer of that id, or null. No vertex buffer can be made yet, so there is none.
CVertexBuffer* VertexBuffer_Get(int32_t id);
