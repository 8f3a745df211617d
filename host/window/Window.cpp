#include "host/window/Window.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {
namespace {

SDL_Window* s_Window = nullptr;
bool s_EventsUp = false;
std::string s_LastError;

intptr_t PackSize(int width, int height) {
    return static_cast<intptr_t>((static_cast<uint32_t>(height & 0xFFFF) << 16) | (width & 0xFFFF));
}

// One SDL event as a window message; false for events the window procedure has no use for.
bool Translate(const SDL_Event& event, WindowMessage& out) {
    out = WindowMessage{};
    if (event.type == SDL_QUIT) {
        out.message = WM_QUIT;
        return true;
    }
    if (event.type != SDL_WINDOWEVENT) return false;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out.message = WM_CLOSE;
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.message = WM_SETFOCUS;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.message = WM_KILLFOCUS;
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.message = WM_SIZE;
        out.wParam = SIZE_RESTORED;
        out.lParam = PackSize(event.window.data1, event.window.data2);
        return true;
    case SDL_WINDOWEVENT_MAXIMIZED:
        out.message = WM_SIZE;
        out.wParam = SIZE_MAXIMIZED;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.message = WM_SIZE;
        out.wParam = SIZE_MINIMIZED;
        return true;
    default:
        return false;
    }
}

} // namespace

bool Window_BackendIsNone() {
    const char* backend = std::getenv("VEL_DISPLAY");
    return backend && std::strcmp(backend, "none") == 0;
}

bool Events_Init() {
    if (s_EventsUp) return true;
    // Closing the window is the game's decision (WM_CLOSE), not an automatic quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        s_LastError = SDL_GetError();
        return false;
    }
    s_EventsUp = true;
    return true;
}

void Events_Shutdown() {
    Window_Close();
    if (!s_EventsUp) return;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    s_EventsUp = false;
}

bool Window_Open(int width, int height, const char* caption) {
    if (s_Window) return true;
    if (Window_BackendIsNone()) {
        s_LastError = "no display (VEL_DISPLAY=none)";
        return false;
    }
    if (!Events_Init()) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        s_LastError = SDL_GetError();
        return false;
    }
    s_Window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width > 0 ? width : 1, height > 0 ? height : 1, SDL_WINDOW_SHOWN);
    if (!s_Window) {
        s_LastError = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void Window_Close() {
    if (!s_Window) return;
    SDL_DestroyWindow(s_Window);
    s_Window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window_IsOpen() {
    return s_Window != nullptr;
}

void Window_Raise() {
    if (s_Window) SDL_RaiseWindow(s_Window);
}

void Window_GetClientSize(int* width, int* height) {
    int w = 0, h = 0;
    if (s_Window) SDL_GetWindowSize(s_Window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

const char* Window_LastError() {
    return s_LastError.c_str();
}

bool Window_PeekMessage(WindowMessage& out) {
    if (!s_EventsUp) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (Translate(event, out)) {
            if (out.message == WM_SIZE && out.wParam == SIZE_MAXIMIZED) {
                int w = 0, h = 0;
                Window_GetClientSize(&w, &h);
                out.lParam = PackSize(w, h);
            }
            return true;
        }
    }
    return false;
}

bool Window_PostQuit() {
    if (!s_EventsUp) return false;
    SDL_Event event{};
    event.type = SDL_QUIT;
    return SDL_PushEvent(&event) == 1;
}

void Window_DiscardMessages() {
    if (s_EventsUp) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

} // namespace host
