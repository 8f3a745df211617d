/*
 * Owns the one SDL window and turns SDL events into Windows-style messages that the engine takes
 * one at a time. Window_PeekMessage drives this: while its queue is empty it polls SDL, notes the
 * shift keys, translates the event and queues the results, then hands out the front message.
 * Events_Init is enough for messages; Window_Open adds the video subsystem, on which the display,
 * cursor and system clipboard calls depend. State is kept in plain statics without locks, so the
 * calls belong on the thread that opened the window.
 */
#include "host/window/Window.h"

#include "host/gpu/GlContext.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace host {
namespace {

// While this is set, one hold on SDL's video subsystem is kept too; Window_Close gives both back.
SDL_Window* s_Window = nullptr;
bool s_EventsUp = false;
bool s_MouseCaptured = false;
// Left, then right. It follows the events as they are polled, not the keyboard of this instant.
bool s_ShiftHeld[2] = {false, false};
std::string s_LastError;
// The clipboard of a run without a display.
std::string s_OwnClipboard;
// Made on first use by Window_SelectCursor and freed in Window_Close.
SDL_Cursor* s_Cursors[static_cast<int>(SystemCursor::Count)] = {};
// The window shows a display mode of the game's choosing instead of the desktop's.
bool s_ExclusiveMode = false;
// Messages already translated but not yet taken: one SDL event can give several.
std::deque<WindowMessage> s_Pending;

// ---- keys ----

struct ScancodeKey {
    SDL_Scancode scancode;
    uint32_t code;
    // Tells apart two keys that share a code: Enter and keypad Enter are both 13, and only the
    // keypad's is extended.
    bool extended;
};

// Keys found by position. Letters are missing on purpose: they follow the layout.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_RETURN, 13, false},
    {SDL_SCANCODE_ESCAPE, 27, false},
    {SDL_SCANCODE_BACKSPACE, 8, false},
    {SDL_SCANCODE_TAB, 9, false},
    {SDL_SCANCODE_SPACE, 32, false},
    {SDL_SCANCODE_MINUS, 189, false},
    {SDL_SCANCODE_EQUALS, 187, false},
    {SDL_SCANCODE_LEFTBRACKET, 219, false},
    {SDL_SCANCODE_RIGHTBRACKET, 221, false},
    {SDL_SCANCODE_BACKSLASH, 220, false},
    {SDL_SCANCODE_NONUSHASH, 220, false},
    {SDL_SCANCODE_SEMICOLON, 186, false},
    {SDL_SCANCODE_APOSTROPHE, 222, false},
    {SDL_SCANCODE_GRAVE, 192, false},
    {SDL_SCANCODE_COMMA, 188, false},
    {SDL_SCANCODE_PERIOD, 190, false},
    {SDL_SCANCODE_SLASH, 191, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 226, false},
    {SDL_SCANCODE_CAPSLOCK, 20, false},
    {SDL_SCANCODE_PRINTSCREEN, 44, true},
    {SDL_SCANCODE_SCROLLLOCK, 145, false},
    {SDL_SCANCODE_PAUSE, 19, false},
    {SDL_SCANCODE_INSERT, 45, true},
    {SDL_SCANCODE_HOME, 36, true},
    {SDL_SCANCODE_PAGEUP, 33, true},
    {SDL_SCANCODE_DELETE, 46, true},
    {SDL_SCANCODE_END, 35, true},
    {SDL_SCANCODE_PAGEDOWN, 34, true},
    {SDL_SCANCODE_RIGHT, 39, true},
    {SDL_SCANCODE_LEFT, 37, true},
    {SDL_SCANCODE_DOWN, 40, true},
    {SDL_SCANCODE_UP, 38, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144, true},
    {SDL_SCANCODE_KP_DIVIDE, 111, true},
    {SDL_SCANCODE_KP_MULTIPLY, 106, false},
    {SDL_SCANCODE_KP_MINUS, 109, false},
    {SDL_SCANCODE_KP_PLUS, 107, false},
    {SDL_SCANCODE_KP_ENTER, 13, true},
    {SDL_SCANCODE_APPLICATION, 93, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_RALT, VK_MENU, true},
    {SDL_SCANCODE_LGUI, 91, true},
    {SDL_SCANCODE_RGUI, 92, true},
};

// Keypad 1 to 9, then 0 and the decimal point: the digit code with Num Lock on, else the navigation key.
struct KeypadKey {
    SDL_Scancode scancode;
    uint32_t digit;
    uint32_t navigation;
};
// These are reported without the extended flag, which separates keypad 7 with Num Lock off from
// the Home key: both give 36, but only Home is extended.
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_1, 97, 35},  {SDL_SCANCODE_KP_2, 98, 40},       {SDL_SCANCODE_KP_3, 99, 34},
    {SDL_SCANCODE_KP_4, 100, 37}, {SDL_SCANCODE_KP_5, 101, 12},      {SDL_SCANCODE_KP_6, 102, 39},
    {SDL_SCANCODE_KP_7, 103, 36}, {SDL_SCANCODE_KP_8, 104, 38},      {SDL_SCANCODE_KP_9, 105, 33},
    {SDL_SCANCODE_KP_0, 96, 45},  {SDL_SCANCODE_KP_PERIOD, 110, 46},
};

intptr_t KeyData(const SDL_KeyboardEvent& key, bool extended) {
    // A repeat count of 1 in the low bits and the low byte of SDL's own scan code in bits 16 to
    // 23. For Return, SDL's 40, this is 0x280001.
    intptr_t data = 1 | ((static_cast<intptr_t>(key.keysym.scancode) & 0xFF) << 16);
    if (extended) data |= KEY_EXTENDED;
    if (key.keysym.mod & KMOD_ALT) data |= KEY_ALT_HELD;
    // A key going up was down by definition; a key going down was down already only when it
    // repeats.
    if (key.type == SDL_KEYUP)
        data |= KEY_WAS_DOWN | KEY_GOING_UP;
    else if (key.repeat)
        data |= KEY_WAS_DOWN;
    return data;
}

// The character Windows makes of a key that SDL sends no text for; 0 for none.
uint16_t ControlCharacterFor(const SDL_KeyboardEvent& key, uint32_t virtualKey) {
    // Tested before Ctrl, so a chord of both gives no character either.
    if (key.keysym.mod & KMOD_ALT) return 0;
    if (key.keysym.mod & KMOD_CTRL) {
        const SDL_Keycode letter = key.keysym.sym;
        // Ctrl+C gives 3. SDL's letter keycodes are lower case whatever Shift does, so one range
        // is enough.
        if (letter >= SDLK_a && letter <= SDLK_z) return static_cast<uint16_t>(letter - SDLK_a + 1);
    }
    // These four codes equal their control characters. Printable characters are left out because
    // they come as SDL text events and would arrive twice.
    switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return static_cast<uint16_t>(virtualKey);
    default:
        return 0;
    }
}

// Writes at most two messages: the character needs Alt up and the system command needs Alt held,
// so they never come together.
int TranslateKey(const SDL_KeyboardEvent& key, WindowMessage out[]) {
    const VirtualKey virtualKey =
        VirtualKeyFor(key.keysym.scancode, key.keysym.sym, (key.keysym.mod & KMOD_NUM) != 0);
    // A key with no code gives no message at all.
    if (virtualKey.code == 0) return 0;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool system = alt || virtualKey.code == 121; // F10 opens the menu
    int count = 0;
    if (key.type == SDL_KEYUP) {
        out[count++] = {system ? WM_SYSKEYUP : WM_KEYUP, virtualKey.code, KeyData(key, virtualKey.extended)};
        return count;
    }
    out[count++] = {system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey.code, KeyData(key, virtualKey.extended)};
    // Directly after its key-down, where a Windows program expects the character.
    if (const uint16_t character = ControlCharacterFor(key, virtualKey.code))
        out[count++] = {WM_CHAR, character, 1};
    // Repeats are excluded so that holding Alt+Enter gives one command, not a stream of them.
    if (alt && virtualKey.code == VK_RETURN && !key.repeat) out[count++] = {WM_SYSCOMMAND, SC_KEYMENU, 13};
    return count;
}

// ---- text ----

// Decodes one UTF-8 sequence at text[0..length), never reading past its end. A sequence that is cut,
// malformed or outside the 16-bit range gives U+FFFD; `used` is how many bytes it took (at least 1).
uint32_t DecodeUtf8(const unsigned char* text, size_t length, size_t* used) {
    const unsigned char lead = text[0];
    // The count of leading one bits gives the length. A continuation byte or a lead of 0xF8 and up
    // cannot start a sequence and gives 0.
    size_t size = lead < 0x80             ? 1
                  : (lead & 0xE0) == 0xC0 ? 2
                  : (lead & 0xF0) == 0xE0 ? 3
                  : (lead & 0xF8) == 0xF0 ? 4
                                          : 0;
    // One byte is still consumed, so the caller moves on.
    if (size == 0) {
        *used = 1;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text, so all that remains is consumed.
    if (size > length) {
        *used = length;
        return 0xFFFD;
    }
    // Strips the length bits from the lead: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    uint32_t value = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        // Consumes only the bytes before the offending one, which then starts a sequence itself:
        // C3 41 gives U+FFFD and then "A".
        if ((text[i] & 0xC0) != 0x80) {
            *used = i;
            return 0xFFFD;
        }
        // Six more bits per byte. E2 82 AC starts with 2, goes to 130 and ends at 8364, which is
        // U+20AC.
        value = (value << 6) | (text[i] & 0x3F);
    }
    *used = size;
    // A four-byte character is returned whole, above 0xFFFF; QueueText does the splitting.
    return value;
}

// One WM_CHAR per UTF-16 unit; characters beyond the 16-bit range arrive as their surrogate pair.
void QueueText(const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t length = std::strlen(text);
    while (length > 0) {
        size_t used = 1;
        const uint32_t character = DecodeUtf8(bytes, length, &used);
        if (character >= 0x10000 && character <= 0x10FFFF) {
            // U+1F600 leaves 0xF600; its upper ten bits 0x3D make D83D and its lower ten 0x200
            // make DE00.
            const uint32_t offset = character - 0x10000;
            s_Pending.push_back({WM_CHAR, 0xD800 + (offset >> 10), 1});
            s_Pending.push_back({WM_CHAR, 0xDC00 + (offset & 0x3FF), 1});
        } else {
            // Four bytes can spell values past the end of Unicode, so those are replaced too.
            s_Pending.push_back({WM_CHAR, character > 0x10FFFF ? 0xFFFD : character, 1});
        }
        // `used` is at least 1 and at most `length`, so the loop ends and the unsigned length
        // cannot wrap.
        bytes += used;
        length -= used;
    }
}

// ---- mouse ----

uint32_t ButtonMessage(uint8_t sdlButton, bool down) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_MIDDLE:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case SDL_BUTTON_RIGHT:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
        return 0; // the side buttons have no message
    }
}

// Used for the wheel alone; moves and clicks are sent with no held buttons in wParam.
uintptr_t HeldButtonBits(uint32_t buttons, uint16_t modifiers) {
    uintptr_t bits = 0;
    if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) bits |= MK_LBUTTON;
    if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) bits |= MK_RBUTTON;
    if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) bits |= MK_MBUTTON;
    if (modifiers & KMOD_SHIFT) bits |= MK_SHIFT;
    if (modifiers & KMOD_CTRL) bits |= MK_CONTROL;
    return bits;
}

int TranslateWheel(const SDL_MouseWheelEvent& wheel, const TranslationContext& context, WindowMessage out[]) {
    // With a flipped ("natural") scroll direction SDL reverses the sign, and this turns it back.
    int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    // Purely sideways scrolling has no y and gives no message.
    if (notches == 0) return 0;
    int32_t delta = notches * WHEEL_DELTA;
    // The delta has to fit a signed 16-bit half.
    if (delta > 32767) delta = 32767;
    if (delta < -32768) delta = -32768;
    const uintptr_t held = HeldButtonBits(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState());
    // The mask keeps a negative delta in its half: -120 travels as 0xFF88. The position is in
    // screen coordinates, where the other mouse messages carry window ones.
    out[0] = {WM_MOUSEWHEEL, (static_cast<uintptr_t>(delta & 0xFFFF) << 16) | held,
              PackPoint(context.screenMouseX, context.screenMouseY)};
    return 1;
}

// ---- window ----

int TranslateWindowEvent(const SDL_WindowEvent& window, const TranslationContext& context,
                         WindowMessage out[]) {
    const intptr_t client = PackPoint(context.clientWidth, context.clientHeight);
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out[0] = {WM_CLOSE, 0, 0};
        return 1;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The application is told before the window and the focus comes last; on losing focus the
        // window is told before the application. These four messages are the most one event gives,
        // so kMaxMessagesPerEvent must not fall below 4.
        out[0] = {WM_ACTIVATEAPP, 1, 0};
        out[1] = {WM_NCACTIVATE, 1, 0};
        out[2] = {WM_ACTIVATE, WA_ACTIVE, 0};
        out[3] = {WM_SETFOCUS, 0, 0};
        return 4;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out[0] = {WM_NCACTIVATE, 0, 0};
        out[1] = {WM_ACTIVATE, WA_INACTIVE, 0};
        out[2] = {WM_ACTIVATEAPP, 0, 0};
        out[3] = {WM_KILLFOCUS, 0, 0};
        return 4;
    // Windows sizes a window when it is first shown; the procedure expects that size message.
    case SDL_WINDOWEVENT_SHOWN:
        out[0] = {WM_SIZE, SIZE_RESTORED, client};
        return 1;
    case SDL_WINDOWEVENT_ENTER:
        out[0] = {WM_SETCURSOR, 0, HTCLIENT};
        return 1;
    // Only a resize from outside: our own size changes must not start another one.
    case SDL_WINDOWEVENT_RESIZED:
        // The event's own size is used because the window may have changed again since the event
        // was queued.
        out[0] = {WM_SIZE, SIZE_RESTORED, PackPoint(window.data1, window.data2)};
        return 1;
    case SDL_WINDOWEVENT_MAXIMIZED:
        out[0] = {WM_SIZE, SIZE_MAXIMIZED, client};
        return 1;
    case SDL_WINDOWEVENT_MINIMIZED:
        out[0] = {WM_SIZE, SIZE_MINIMIZED, 0};
        return 1;
    case SDL_WINDOWEVENT_RESTORED:
        out[0] = {WM_SIZE, SIZE_RESTORED, client};
        return 1;
    default:
        return 0;
    }
}

// Needed because both shift keys translate to VK_SHIFT without the extended flag, so the messages
// cannot tell the sides apart.
void NoteShift(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    const SDL_Scancode scancode = event.key.keysym.scancode;
    if (scancode == SDL_SCANCODE_LSHIFT) s_ShiftHeld[0] = event.type == SDL_KEYDOWN;
    if (scancode == SDL_SCANCODE_RSHIFT) s_ShiftHeld[1] = event.type == SDL_KEYDOWN;
}

// Taken afresh for each event; without a window all four values are 0.
TranslationContext CurrentContext() {
    TranslationContext context;
    Window_GetClientSize(&context.clientWidth, &context.clientHeight);
    Window_GetCursorPosition(&context.screenMouseX, &context.screenMouseY);
    return context;
}

} // namespace

// Both halves are masked first, so a negative x cannot spill into y: (-1, 5) packs to 0x0005FFFF.
// Coordinates beyond 16 bits lose their upper part.
intptr_t PackPoint(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(x & 0xFFFF));
}
int32_t PointX(intptr_t lParam) {
    // The cast to 16 bits brings the sign back: 0xFFFF reads as -1.
    return static_cast<int16_t>(lParam & 0xFFFF);
}
int32_t PointY(intptr_t lParam) {
    return static_cast<int16_t>((lParam >> 16) & 0xFFFF);
}

// Letters go by what the key types and everything after them by position. On a French layout the
// key right of Tab therefore gives "A", while the top row gives the digits though it types other
// characters unshifted.
VirtualKey VirtualKeyFor(int32_t scancode, int32_t keycode, bool numLock) {
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return {static_cast<uint32_t>('A' + (keycode - SDLK_a)), false};
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return {static_cast<uint32_t>('1' + (scancode - SDL_SCANCODE_1)), false};
    // SDL places 0 after 9, so it cannot share the sum above.
    if (scancode == SDL_SCANCODE_0) return {'0', false};
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return {static_cast<uint32_t>(112 + (scancode - SDL_SCANCODE_F1)), false};
    // SDL's scan codes for F13 and up do not follow F12 directly, though the key codes do: 123 is
    // F12 and 124 is F13.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return {static_cast<uint32_t>(124 + (scancode - SDL_SCANCODE_F13)), false};
    for (const KeypadKey& key : kKeypadKeys)
        if (key.scancode == scancode) return {numLock ? key.digit : key.navigation, false};
    for (const ScancodeKey& key : kScancodeKeys)
        if (key.scancode == scancode) return {key.code, key.extended};
    return {};
}

// Fills `out` and returns how many messages it wrote, 0 for an event of no interest. Typed text is
// not handled here, since one text event can give more messages than `out` holds;
// Window_PeekMessage queues it directly.
int TranslateEvent(const SDL_Event& event, const TranslationContext& context,
                   WindowMessage out[kMaxMessagesPerEvent]) {
    switch (event.type) {
    case SDL_QUIT:
        out[0] = {WM_QUIT, 0, 0};
        return 1;
    case SDL_WINDOWEVENT:
        return TranslateWindowEvent(event.window, context, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return TranslateKey(event.key, out);
    case SDL_MOUSEMOTION:
        out[0] = {WM_MOUSEMOVE, 0, PackPoint(event.motion.x, event.motion.y)};
        return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const uint32_t message = ButtonMessage(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        if (message == 0) return 0;
        out[0] = {message, 0, PackPoint(event.button.x, event.button.y)};
        return 1;
    }
    case SDL_MOUSEWHEEL:
        return TranslateWheel(event.wheel, context, out);
    // SDL can announce one pad both as a joystick and as a controller, so a single plug-in may
    // give this message twice.
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        out[0] = {WM_DEVICECHANGE, 0, 0};
        return 1;
    default:
        return 0;
    }
}

bool Window_BackendIsNone() {
    const char* backend = std::getenv("VEL_DISPLAY");
    return backend && std::strcmp(backend, "none") == 0;
}

bool Events_Init() {
    if (s_EventsUp) return true;
    // Closing the window is the game's decision (WM_CLOSE), not an automatic quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        // Copied at once, because later SDL calls may overwrite SDL's own error text.
        s_LastError = SDL_GetError();
        return false;
    }
    s_EventsUp = true;
    return true;
}

void Events_Shutdown() {
    // Comes first because the window has to go before the subsystems under it.
    Window_Close();
    s_Pending.clear();
    if (!s_EventsUp) return;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    s_EventsUp = false;
}

namespace {
// Without a display SDL falls back to a driver whose windows nobody sees. Only a run that names such a
// driver itself (tests name "offscreen") gets one.
bool ShowsOnScreen(const char* driver) {
    // A missing driver name counts as visible; only these two drivers are held back.
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && std::strcmp(asked, driver) == 0;
}
} // namespace

// With a window already open this succeeds and ignores the arguments. Each failure after the video
// subsystem has started stops it again, so it is held only while a window exists. Events stay up
// after a failure, so messages still flow without a window.
bool Window_Open(int width, int height, const char* caption, bool resizable, bool borderless,
                 bool depthStencil) {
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
    // Has to follow the video start, since SDL picks its driver there.
    if (!ShowsOnScreen(SDL_GetCurrentVideoDriver())) {
        s_LastError = "no display to show the window on (VEL_DISPLAY=none or -headless runs without one)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Hidden at first, so the caller can place and size it before Window_Show.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (borderless) flags |= SDL_WINDOW_BORDERLESS;
    auto create = [&](uint32_t extra) {
        return SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width > 0 ? width : 1, height > 0 ? height : 1, flags | extra);
    };
    // The GPU device draws with the window's own GL context. A video driver without GL (SDL's dummy)
    // still gives a window for events and sizes; the device then says it cannot draw into it.
    // The GPU device draws a frame straight into the window when the window's colour is the back
    // buffer's (8-bit channels with alpha); a display without it still gets a GL window, whose frames
    // then go through the back-buffer texture. The device keeps the back buffer's depth and stencil in a
    // surface of its own: a pass into a window without them is the software rasteriser's fast one, and
    // the window's own, when asked for, are never tested but keep that fast path off, as filtered
    // pictures are drawn everywhere else.
    host::gpu::ChooseRasteriserThreads();
    // SDL reads these when it creates the window, so they must be set before that.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthStencil ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthStencil ? 8 : 0);
    s_Window = create(SDL_WINDOW_OPENGL);
    // Falls back in steps: the wanted buffer format, then SDL's default format, then a window
    // without GL.
    if (!s_Window) {
        SDL_GL_ResetAttributes();
        s_Window = create(SDL_WINDOW_OPENGL);
    }
    if (!s_Window) s_Window = create(0);
    if (!s_Window) {
        // Kept before the quit below can disturb SDL's error text.
        s_LastError = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Typed text arrives as SDL text events, which become WM_CHAR.
    SDL_StartTextInput();
    return true;
}

void Window_Close() {
    if (!s_Window) return;
    // Gives the desktop its own mode back before the window goes.
    if (s_ExclusiveMode) SDL_SetWindowFullscreen(s_Window, 0);
    s_ExclusiveMode = false;
    // Freed while the video subsystem that made them is still up.
    for (SDL_Cursor*& cursor : s_Cursors) {
        if (cursor) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    SDL_DestroyWindow(s_Window);
    s_Window = nullptr;
    s_MouseCaptured = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* Window_Caption() {
    return s_Window ? SDL_GetWindowTitle(s_Window) : "";
}

// The SDL_Window as a plain pointer, null when none is open. It stays owned here and must not be
// used after Window_Close.
void* Window_Handle() {
    return s_Window;
}

bool Window_IsOpen() {
    return s_Window != nullptr;
}

void Window_Raise() {
    if (s_Window) SDL_RaiseWindow(s_Window);
}

void Window_Show() {
    if (s_Window) SDL_ShowWindow(s_Window);
}

// Either pointer may be null; without a window both sizes are 0.
void Window_GetClientSize(int* width, int* height) {
    int w = 0, h = 0;
    if (s_Window) SDL_GetWindowSize(s_Window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void Window_GetPosition(int* x, int* y) {
    int left = 0, top = 0;
    if (s_Window) SDL_GetWindowPosition(s_Window, &left, &top);
    if (x) *x = left;
    if (y) *y = top;
}

void Window_SetPosition(int x, int y) {
    if (s_Window) SDL_SetWindowPosition(s_Window, x, y);
}

void Window_SetClientSize(int width, int height) {
    if (s_Window && width > 0 && height > 0) SDL_SetWindowSize(s_Window, width, height);
}

bool Window_SetFullscreen(bool on) {
    if (!s_Window) return false;
    // Desktop fullscreen keeps the desktop's mode, so Window_Close has no mode to undo.
    s_ExclusiveMode = false;
    return SDL_SetWindowFullscreen(s_Window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

const char* Window_LastError() {
    return s_LastError.c_str();
}

bool Display_GetBounds(int* width, int* height) {
    SDL_Rect bounds{};
    // Asks the first display only; the outputs are written just on success and must not be null.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayBounds(0, &bounds) != 0) return false;
    *width = bounds.w;
    *height = bounds.h;
    return true;
}

WindowBorders Window_GetBorders() {
    WindowBorders borders;
    // On failure all four are reset, so that no half-filled set gets out.
    if (s_Window &&
        SDL_GetWindowBordersSize(s_Window, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
        borders = WindowBorders{};
    return borders;
}

// Fits the width, then the height; the second step can only shrink the width further, so the first
// still holds. A borderless 1600x1200 with its aspect kept on a 1280x800 screen becomes 1280x960,
// then 1066x800, fractions being cut.
WindowSize FitToScreen(WindowSize client, bool keepAspect, bool borderless, const ScreenMetrics& screen) {
    WindowSize fitted = client;
    if (fitted.width > screen.width) {
        if (keepAspect)
            fitted.height =
                static_cast<int32_t>(static_cast<float>(screen.width) / static_cast<float>(fitted.width) *
                                     static_cast<float>(fitted.height));
        // Set last, because the ratio above needs the old width.
        fitted.width = screen.width;
    }
    const int32_t usableHeight = screen.height - (borderless ? 0 : screen.frameExtraHeight);
    if (fitted.height > usableHeight) {
        if (keepAspect)
            fitted.width =
                static_cast<int32_t>(static_cast<float>(usableHeight) / static_cast<float>(fitted.height) *
                                     static_cast<float>(fitted.width));
        fitted.height = usableHeight;
    }
    return fitted;
}

// A frame larger than the screen gets a negative position and overhangs both sides about equally.
WindowPosition CentreOnScreen(WindowSize frame, const ScreenMetrics& screen) {
    return {(screen.width - frame.width) / 2, (screen.height - frame.height) / 2};
}

void Window_CaptureMouse(bool capture) {
    // Recorded even without a window, so Window_MouseCaptured tells what was asked for.
    s_MouseCaptured = capture;
    if (s_Window) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool Window_MouseCaptured() {
    return s_MouseCaptured;
}

void Window_GetCursorPosition(int* x, int* y) {
    int sx = 0, sy = 0;
    if (s_Window) SDL_GetGlobalMouseState(&sx, &sy);
    *x = sx;
    *y = sy;
}

void Window_ShowCursor(bool show) {
    if (s_Window) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool Window_ShiftHeld(bool right) {
    return s_ShiftHeld[right ? 1 : 0];
}

namespace {

constexpr uint32_t VK_NUMLOCK = 144;

// The side-specific code of a modifier's scan code, 0 for other keys.
uint32_t SideCode(int32_t scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL:
        return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
        return VK_RCONTROL;
    case SDL_SCANCODE_LALT:
        return VK_LMENU;
    case SDL_SCANCODE_RALT:
        return VK_RMENU;
    default:
        return 0;
    }
}

// A modifier answers to both its codes: left Shift matches VK_LSHIFT and VK_SHIFT. Callers must
// rule out code 0 first, as every key without a side would match it.
bool ScancodeGives(int32_t scancode, uint32_t code) {
    if (SideCode(scancode) == code) return true;
    const auto sc = static_cast<SDL_Scancode>(scancode);
    // Goes by the Num Lock of this moment: keypad 7 gives 103 with it on and 36 with it off.
    return VirtualKeyFor(scancode, SDL_GetKeyFromScancode(sc), Window_NumLockOn()).code == code;
}

} // namespace

bool Display_GetDpi(float* horizontal, float* vertical) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    float diagonal = 0;
    // The outputs are looked at only after SDL has filled them; a zero density counts as failure.
    return SDL_GetDisplayDPI(0, &diagonal, horizontal, vertical) == 0 && *horizontal > 0 && *vertical > 0;
}

bool Window_KeyHeldNow(uint32_t code) {
    if (!s_EventsUp || code == 0) return false;
    int count = 0;
    const Uint8* held = SDL_GetKeyboardState(&count);
    // Walks the keys rather than looking one up, since several keys can give the same code. The
    // state is that of SDL's last event pump.
    for (int scancode = 0; scancode < count; ++scancode)
        if (held[scancode] && ScancodeGives(scancode, code)) return true;
    return false;
}

bool Window_NumLockOn() {
    return (SDL_GetModState() & KMOD_NUM) != 0;
}

// Pushes an event for the first scan code that gives the code, so it is translated like a real key
// press. VK_SHIFT thus becomes the left key and 13 the main Enter. SDL's own keyboard state does
// not change, so Window_KeyHeldNow does not see it.
void Window_SynthesiseKey(uint32_t code, bool down) {
    if (!s_EventsUp || code == 0) return;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (!ScancodeGives(scancode, code)) continue;
        const auto sc = static_cast<SDL_Scancode>(scancode);
        // A pushed event does not toggle SDL's lock state, so it is done here, before the
        // modifiers are copied into the event.
        if (code == VK_NUMLOCK && down)
            SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() ^ KMOD_NUM));
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = sc;
        event.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
        SDL_PushEvent(&event);
        return;
    }
}

// Despite the name, the message is removed from the queue. SDL is polled only while nothing is
// pending, which keeps the order and stops the shift state running ahead of the messages handed
// out; events that translate to nothing are skipped.
bool Window_PeekMessage(WindowMessage& out) {
    if (!s_EventsUp) return false;
    SDL_Event event;
    while (s_Pending.empty() && SDL_PollEvent(&event)) {
        NoteShift(event);
        if (event.type == SDL_TEXTINPUT) {
            QueueText(event.text.text);
            continue;
        }
        WindowMessage messages[kMaxMessagesPerEvent];
        const int count = TranslateEvent(event, CurrentContext(), messages);
        for (int i = 0; i < count; ++i)
            s_Pending.push_back(messages[i]);
    }
    if (s_Pending.empty()) return false;
    out = s_Pending.front();
    s_Pending.pop_front();
    return true;
}

bool Window_PostQuit() {
    if (!s_EventsUp) return false;
    SDL_Event event{};
    event.type = SDL_QUIT;
    // Joins the end of SDL's queue, so earlier input is handed out first. Any result but 1 means
    // the event was filtered or refused.
    return SDL_PushEvent(&event) == 1;
}

void Window_DiscardMessages() {
    // Input waits in two places, translated here and raw in SDL, and both are emptied.
    s_Pending.clear();
    if (s_EventsUp) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void Window_DefaultProcedure(const WindowMessage& message) {
    // Most window managers close on Alt+F4 themselves; where one does not, the system's course is this.
    if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && (message.lParam & KEY_ALT_HELD))
        s_Pending.push_back({WM_CLOSE, 0, 0});
}

void Window_SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    if (!s_Window) return;
    // The window system's own limit stands for "none".
    constexpr int kNoLimit = 65535;
    // SDL refuses a minimum below 1, so "none" becomes 1.
    SDL_SetWindowMinimumSize(s_Window, std::max(minWidth, 1), std::max(minHeight, 1));
    SDL_SetWindowMaximumSize(s_Window, maxWidth > 0 ? maxWidth : kNoLimit,
                             maxHeight > 0 ? maxHeight : kNoLimit);
}

void Window_SetTitle(const char* text) {
    if (s_Window) SDL_SetWindowTitle(s_Window, text ? text : "");
}

bool Window_HasInputFocus() {
    return s_Window && (SDL_GetWindowFlags(s_Window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void Window_WarpMouse(int x, int y) {
    if (s_Window) SDL_WarpMouseInWindow(s_Window, x, y);
}

void Mouse_WarpGlobal(int x, int y) {
    if (s_Window) SDL_WarpMouseGlobal(x, y);
}

namespace {

// The nearest SDL has to each preloaded cursor; it has no up arrow and no help cursor.
constexpr SDL_SystemCursor kSdlCursors[] = {
    SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR,
    SDL_SYSTEM_CURSOR_IBEAM,     SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
    SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_WAIT,      SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEALL,
};
// The table is indexed by SystemCursor, so its order must match too; this checks only the length.
static_assert(std::size(kSdlCursors) == static_cast<size_t>(SystemCursor::Count));

// Zero or less accepts anything for that value. Depth goes by storage size, so a format with 24
// colour bits in 4 bytes counts as 32.
bool ModeMatches(const SDL_DisplayMode& mode, int width, int height, int refreshRate, int bitsPerPixel) {
    return (width <= 0 || mode.w == width) && (height <= 0 || mode.h == height) &&
           (refreshRate <= 0 || mode.refresh_rate == refreshRate) &&
           (bitsPerPixel <= 0 || int(SDL_BYTESPERPIXEL(mode.format)) * 8 == bitsPerPixel);
}

} // namespace

void Window_SelectCursor(SystemCursor cursor) {
    const int index = static_cast<int>(cursor);
    if (!s_Window || index < 0 || index >= static_cast<int>(SystemCursor::Count)) return;
    // Only hides the pointer; its shape stays set.
    if (cursor == SystemCursor::None) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // If SDL cannot make the cursor, the slot stays null, the current shape stays and the next
    // call tries again.
    if (!s_Cursors[index]) s_Cursors[index] = SDL_CreateSystemCursor(kSdlCursors[index]);
    if (s_Cursors[index]) SDL_SetCursor(s_Cursors[index]);
    SDL_ShowCursor(SDL_ENABLE);
}

bool Clipboard_HasText() {
    // SDL's clipboard needs the video subsystem; without it the process's own string serves, and
    // the two are never merged.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return !s_OwnClipboard.empty();
    return SDL_HasClipboardText() == SDL_TRUE;
}

std::string Clipboard_GetText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return s_OwnClipboard;
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    // SDL allocated this text, so SDL frees it, after the copy is made.
    SDL_free(text);
    return copy;
}

void Clipboard_SetText(const char* text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        s_OwnClipboard = text ? text : "";
        return;
    }
    SDL_SetClipboardText(text ? text : "");
}

std::vector<ScreenRect> Display_UsableAreas() {
    std::vector<ScreenRect> areas;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return areas;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        // A display that cannot be asked is left out, so positions in the result need not match
        // display numbers.
        if (SDL_GetDisplayUsableBounds(i, &r) != 0) continue;
        // Right and bottom are one past the last pixel: x 1920 with width 1920 gives 3840.
        areas.push_back({r.x, r.y, r.x + r.w, r.y + r.h});
    }
    return areas;
}

bool Display_HasMode(int width, int height, int refreshRate, int bitsPerPixel) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 &&
            ModeMatches(mode, width, height, refreshRate, bitsPerPixel))
            return true;
    }
    return false;
}

bool Window_SetExclusiveMode(int width, int height, int refreshRate, int bitsPerPixel) {
    if (!s_Window) return false;
    // A failed look-up gives a negative index, which becomes the first display.
    const int display = std::max(SDL_GetWindowDisplayIndex(s_Window), 0);
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return false;
    // Whatever the caller leaves open keeps the desktop's value. The depth is not asked for here,
    // only checked below.
    SDL_DisplayMode wanted = desktop;
    if (width > 0) wanted.w = width;
    if (height > 0) wanted.h = height;
    if (refreshRate > 0) wanted.refresh_rate = refreshRate;
    SDL_DisplayMode closest{};
    if (!SDL_GetClosestDisplayMode(display, &wanted, &closest)) return false;
    // SDL may offer a larger mode than the one asked for; each value the caller named must match
    // or the call fails.
    if (!ModeMatches(closest, width, height, refreshRate, bitsPerPixel)) return false;
    // Must come before the switch to fullscreen, which uses the mode set on the window.
    if (SDL_SetWindowDisplayMode(s_Window, &closest) != 0) return false;
    if (SDL_SetWindowFullscreen(s_Window, SDL_WINDOW_FULLSCREEN) != 0) return false;
    s_ExclusiveMode = true;
    return true;
}

} // namespace host
