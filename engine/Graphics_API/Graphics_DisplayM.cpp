#include "Graphics_API/Graphics_DisplayM.h"

#include "Runner/Console.h"
#include "Runner/Vellmark.h"
#include "Runner/VellmarkM.h"
#include "host/window/Window.h"

bool WindowDestroyed = false;
bool WindowActive = true;

namespace {
bool s_DisplayUp = false;
bool s_InFrame = false;
int64_t s_PresentedFrames = 0;
int64_t s_ResetCount = 0;
const void* s_EmbeddedImages = nullptr;
} // namespace

void Window_Create(int width, int height) {
    WindowDestroyed = false;
    if (CommandLine.headless || host::Window_BackendIsNone()) return;
    StartupLog->Output("CreateWindowEx\n");
    if (!host::Window_Open(width, height, "")) {
        ErrorConsole->Output("Failed to create mainwindow\n");
        DebugConsole->Output("%s\n", host::Window_LastError());
    }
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

intptr_t Window_Procedure(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case host::WM_DESTROY:
    case host::WM_CLOSE:
        // Closing only asks the main loop to end; the window itself goes at shutdown.
        PostQuit();
        return 0;
    case host::WM_SETFOCUS:
        WindowActive = true;
        return 0;
    case host::WM_KILLFOCUS:
        WindowActive = false;
        return 0;
    default:
        return 0;
    }
}

bool Display_Init(int width, int height, uint32_t infoFlags) {
    // Without a window only the windowless back end can draw.
    s_DisplayUp = Window_Exists() || CommandLine.headless || host::Window_BackendIsNone();
    return s_DisplayUp;
}

void Display_Shutdown() {
    s_DisplayUp = false;
    s_InFrame = false;
}

// A desktop window keeps the desktop's mode: the player's screen is not switched under them.
bool Display_SetMode(int, int, int, int) {
    return false;
}

void Start_Frame() {
    s_InFrame = s_DisplayUp;
}

void End_Frame(bool present) {
    if (!s_InFrame) return;
    s_InFrame = false;
    if (present) ++s_PresentedFrames;
}

int64_t Display_PresentedFrames() {
    return s_PresentedFrames;
}

void Display_Reset() {
    ++s_ResetCount;
}

int64_t Display_ResetCount() {
    return s_ResetCount;
}

// The window keeps the size it was made with until windows can be resized.
void Window_ApplyWindowedSize() {}

void EmbeddedImages_Set(const void* table) {
    s_EmbeddedImages = table;
}
const void* EmbeddedImages_Get() {
    return s_EmbeddedImages;
}

void VertexFormat_FreeAll() {}
