#pragma once
// The main window and the display device as the rest of the runner sees them.

#include <cstdint>

// Creates the main window with that client size. Headless runs and machines without a display
// (VEL_DISPLAY=none) get no window at all.
void Window_Create(int width, int height);
// Destroys the main window; afterwards the window-destroyed flag is set.
void Window_Destroy();
bool Window_Exists();
extern bool WindowDestroyed;
// Cleared when the window loses the focus, set again when it gets it back.
extern bool WindowActive;

// The main window's procedure: what each message means to the runner.
intptr_t Window_Procedure(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Brings up the display for the main window; false when there is nothing to draw into.
bool Display_Init(int width, int height, uint32_t infoFlags);
// Changes the display mode; a value of 0 or less is left as it is. False when the mode was not changed.
bool Display_SetMode(int width, int height, int refreshRate, int bitsPerPixel);
// Frees what the display holds (textures, vertex buffers).
void Display_Shutdown();
// Begins and ends a frame; the frame is shown only when present is set.
void Start_Frame();
void End_Frame(bool present);
// Frames presented since the display came up.
int64_t Display_PresentedFrames();
// Resets the display device: what it holds on the device is made again.
void Display_Reset();
// Device resets since the display came up.
int64_t Display_ResetCount();
// Gives a windowed window its stored client size again.
void Window_ApplyWindowedSize();

// Remembers the program's embedded image table (count, then {size, offset} pairs).
void EmbeddedImages_Set(const void* table);
const void* EmbeddedImages_Get();

// Frees every vertex format.
void VertexFormat_FreeAll();
