#pragma once
// The main window and the display device as the rest of the runner sees them.

#include <cstdint>
#include <memory>
#include <string>

namespace host::gpu {
class Device;
class System;
} // namespace host::gpu

// Window flags of the package header.
constexpr uint32_t WINDOW_FLAG_FULL_SCREEN = 0x1;
constexpr uint32_t WINDOW_FLAG_KEEP_ASPECT = 0x10;
constexpr uint32_t WINDOW_FLAG_SHOW_CURSOR = 0x20;
constexpr uint32_t WINDOW_FLAG_RESIZABLE = 0x40;
constexpr uint32_t WINDOW_FLAG_BORDERLESS = 0x4000;
constexpr uint32_t WINDOW_FLAG_INTERPOLATE = 0x8; // textures are drawn filtered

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

// Creates the main window (hidden until the first frame) with that client size, fitted to the screen,
// captioned with the package's display name. Headless runs and runs told there is no display
// (VEL_DISPLAY=none) get no window at all.
void Window_Create(int width, int height);
// Whether this run has a main window: neither headless nor told there is no display.
bool Window_Wanted();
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
// The game shows the mouse pointer over the window (package flag and option).
bool Window_CursorShown();
// Puts the window into the full-screen state and, when windowed, the pending (or windowed) size.
void Window_ApplyDisplayState();

// The one device; null before Display_Init and after Display_Shutdown.
extern host::gpu::Device* GraphicsDevice;
// The system devices are made from; the window's back end unless a test set another.
void Display_SetSystem(std::unique_ptr<host::gpu::System> system);
host::gpu::System* Display_System();

// Brings up the device for the main window; false when the display cannot be used. A device that cannot
// be made at all ends the process.
bool Display_Init(int width, int height, uint32_t infoFlags);
bool Display_CreateD3DDevice(void* window, int width, int height, uint32_t flags);
// Changes the display mode of the full-screen window; a value of 0 or less is left as it is. False when
// the mode was not changed (always while windowed or without a window).
bool Display_SetMode(int width, int height, int refreshRate, int bitsPerPixel);
bool Display_SetSize(int width, int height);
bool Display_SetFrequency(int refreshRate);
bool Display_SetColourDepth(int bitsPerPixel);
// Whether the first display offers such a mode (a value of 0 or less matches any).
bool Display_TestMode(int width, int height, int refreshRate, int bitsPerPixel);
// The pointer on the screen; moved only while the window is active.
int32_t Display_MouseGetX();
int32_t Display_MouseGetY();
void Display_MouseSet(int32_t x, int32_t y);
// Anti-aliasing (2, 4, 8 or 16 samples; anything else: none) and vsync for the next device reset.
void Display_SetAA(int32_t level);
int32_t Display_GetAA();
void Display_SetVSync(bool on);
// The display adapters the renderer found, and the texts that name the driver and the device.
int32_t Display_AdapterCount();
void Display_AdapterIdentifier(int32_t adapter, std::string& driver, std::string& description);
// Dots per inch of the screen; false (and nothing written) when the system does not say.
bool Display_GetDpi(float* x, float* y);
// Applies the full-screen state and the pending size, resets the device and restores the drawing state.
bool Display_Reset();
bool Display_ResetD3DDevice();
// Frees what the display holds and releases the device.
void Display_Shutdown();
void Display_ApplyDrawDefaults();
// The pool textures and write-only vertex buffers are made in.
uint32_t Display_TexturePool();
// Bound render targets at once (1 to 4).
int Display_RenderTargetsAtOnce();
// The back buffer's size.
void Display_GetScreenSize(int32_t& width, int32_t& height);
void Display_GetPrimaryScreenSize(int32_t& width, int32_t& height);
// Texture id of the 1x1 white texture; -1 when none.
int32_t Display_WhiteTexture();

struct DisplayModeEntry {
    int16_t width, height;
    uint8_t bitsPerPixel, refreshRate;
    int16_t mode;
    int32_t adapter;
};
// The mode of the first adapter that fits the request best; null when it has no modes.
const DisplayModeEntry* Display_PickMode(int width, int height);
int32_t Display_GetWidth();
int32_t Display_GetHeight();
int32_t Display_GetFrequency();
int32_t Display_GetColourDepth();

// Flags the device parts keep (set from the command line and by the vendor check).
struct DisplayDeviceFlags {
    bool vsync = true;
    bool alternateSync = false;
    bool manualClear = false;
    bool smallVertexBuffers = false;
};
extern DisplayDeviceFlags DisplayFlags;

// Begins and ends a frame; the frame is shown only when present is set. False without a device.
bool Start_Frame();
bool End_Frame(bool present);
// The next End_Frame writes the finished back buffer, window-sized, as a PNG file at the path as given
// (a folder of the tester's, not the save area) before it presents; an empty path captures nothing.
void Display_CaptureAtFrameEnd(std::string path);
// Whether the frames from now on colour pixels: off for a test's frames that nobody looks at.
void Display_Rasterise(bool on);
void Display_BeginScene();
void Display_EndScene();
bool Display_Present();
void Display_WaitForVBlank();
// The frame rate the frame loop aims at; the vertical-blank wait paces to it.
extern int32_t Display_FramesPerSecond;
bool Display_SceneOpen();
// Counts no scene open and no present made (device released).
void Display_ForgetScene();
// colour: the script's BGR with alpha on top; flags: 1 colour, 2 depth, 4 stencil.
void Graphics_Clear(uint32_t colour, float z, uint32_t stencil, uint32_t flags);
// Frames presented since the display came up.
int64_t Display_PresentedFrames();
// Microseconds the last frame's wait and present took.
int64_t Display_LastPresentTime();
// The anti-aliasing levels the device offers, as a bit set (2, 4, 8 and 16 for those sample counts).
int32_t Display_AALevels();
// Set when a view's rectangle, port or angle changed: the view bounds are worked out again.
extern bool ViewBoundsDirty;

// Reads a rectangle of the back buffer (or of the surface being drawn to) as B, G, R, A rows from the
// top; the size is cut to what exists. Null when nothing is left. The caller frees it with
// MemoryManager_Free.
uint8_t* Graphics_ReadScreenPixels(int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y,
                                   int32_t& width, int32_t& height);
// A 32-bit bitmap of the rectangle, cut to the view's bounds and to what the target holds; null when
// nothing of it could be read.
class IBitmap;
IBitmap* Graphics_ScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height);
// The pixel at (x, y) of the drawing area in the script's colour order with alpha on top; 0 on failure.
uint32_t Graphics_GetScreenPixel(int32_t x, int32_t y);

// Remembers the program's embedded image table (count, then {size, offset} pairs).
void EmbeddedImages_Set(const void* table);
const void* EmbeddedImages_Get();
// The bytes of entry `index` of the remembered table; false when there is no such entry or it is empty.
bool EmbeddedImages_Entry(int32_t index, const uint8_t** bytes, uint32_t* size);
// A texture made from that entry (created at once unless textures are made on demand); null for an
// entry that is missing or empty.
class CNativeTexture;
CNativeTexture* NativeTexture_LoadEmbedded(int32_t index);
// The program's own table, generated at build time.
extern const uint8_t EmbeddedImageTable[];
// Entry 15: the debug font's image.
constexpr int32_t EMBEDDED_IMAGE_DEBUG_FONT = 15;
