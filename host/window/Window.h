#pragma once
// The main window and the main thread's message queue, over SDL2.
// Events reach the engine as the Win32-numbered messages its window procedure expects.

#include <cstdint>

namespace host {

// Message numbers as the window procedure knows them.
constexpr uint32_t WM_DESTROY = 2;
constexpr uint32_t WM_SIZE = 5;
constexpr uint32_t WM_SETFOCUS = 7;
constexpr uint32_t WM_KILLFOCUS = 8;
constexpr uint32_t WM_CLOSE = 16;
constexpr uint32_t WM_QUIT = 18;
constexpr uint32_t WM_ACTIVATEAPP = 28;

// wParam of WM_SIZE.
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The window back end, chosen by the environment variable VEL_DISPLAY: "none" means no window at all
// (machines without a display, tests, CI); anything else, or unset, an SDL2 window.
bool Window_BackendIsNone();

// Starts and stops the event queue; safe to call more than once.
bool Events_Init();
void Events_Shutdown();

// Opens the main window with the given client size; false (see Window_LastError) when the back end has
// no windows or the window cannot be made.
bool Window_Open(int width, int height, const char* caption);
void Window_Close();
bool Window_IsOpen();
void Window_Raise();
void Window_GetClientSize(int* width, int* height);
const char* Window_LastError();

// Takes the next message from the queue; false when the queue is empty.
bool Window_PeekMessage(WindowMessage& out);
// Puts WM_QUIT at the end of the queue.
bool Window_PostQuit();
// Drops everything still queued (the window's messages go with the window).
void Window_DiscardMessages();

} // namespace host
