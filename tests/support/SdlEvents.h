/*
 * Builds SDL events by value and puts them on SDL's queue with Push. A builder starts from a
 * zeroed event, so a field it does not set, such as the window id, is 0. Nothing reaches the queue
 * until a test pushes the event.
 */
#pragma once
// SDL events as a keyboard, a mouse and a window manager would send them, for tests that drive input
// without a window: SDL's event queue works without a display.

#include <SDL2/SDL.h>
#include <cstring>

namespace sdl_events {

// The key code a US layout gives the key.
inline SDL_Keycode UsKeycode(SDL_Scancode scancode) {
    // Letters run in the same order in both enumerations, so the distance from A carries over: the
    // scancode of C gives SDLK_a + 2, 'c'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return SDLK_a + (scancode - SDL_SCANCODE_A);
    return SDL_SCANCODE_TO_KEYCODE(scancode);
}

inline SDL_Event Key(bool down, SDL_Scancode scancode, SDL_Keycode keycode = SDLK_UNKNOWN, uint16_t mod = 0,
                     bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    // SDLK_UNKNOWN stands for no key code given, so the event then gets the US one.
    event.key.keysym.sym = keycode == SDLK_UNKNOWN ? UsKeycode(scancode) : keycode;
    event.key.keysym.mod = mod;
    return event;
}

inline SDL_Event Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // At most 31 bytes are copied and the zeroed event supplies the terminator; longer text is
    // cut.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

inline SDL_Event Button(bool down, uint8_t button, int x = 0, int y = 0) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.type = event.type;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

inline SDL_Event Motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

inline SDL_Event Wheel(int y, bool flipped = false) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

inline SDL_Event Window(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

inline void Push(SDL_Event event) {
    // SDL copies the event; the result is ignored, so a full queue or an event filter drops it
    // silently.
    SDL_PushEvent(&event);
}

} // namespace sdl_events
