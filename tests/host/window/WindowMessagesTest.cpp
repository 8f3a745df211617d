// SDL events become the Win32-numbered messages the window procedure expects, in Windows' order.
#include "host/window/Window.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sdl_events;
using host::WindowMessage;

std::vector<WindowMessage> Translate(const SDL_Event& event, host::TranslationContext context = {}) {
    WindowMessage out[host::kMaxMessagesPerEvent];
    const int count = host::TranslateEvent(event, context, out);
    return {out, out + count};
}

std::string Describe(const std::vector<WindowMessage>& messages) {
    std::string text;
    for (const WindowMessage& m : messages)
        text += std::to_string(m.message) + ":" + std::to_string(m.wParam) + " ";
    return text;
}

TEST(WindowMessages, KeysAndTheCharactersWindowsMakesOfThem) {
    struct Case {
        const char* label;
        SDL_Event event;
        const char* messages; // message:wParam, in order
        intptr_t keyBits;     // bits of the first message's key data that must be set
    } cases[] = {
        {"right Ctrl", Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL), "256:17 ", host::KEY_EXTENDED},
        {"left Ctrl", Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL), "256:17 ", 0},
        {"left Alt", Key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), "260:18 ", host::KEY_ALT_HELD},
        {"right Alt", Key(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT), "260:18 ", host::KEY_EXTENDED},
        {"right Shift", Key(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT), "256:16 ", 0},
        {"left Alt up", Key(false, SDL_SCANCODE_LALT, SDLK_LALT), "257:18 ", host::KEY_GOING_UP},
        {"auto-repeat", Key(true, SDL_SCANCODE_A, SDLK_a, 0, true), "256:65 ", host::KEY_WAS_DOWN},
        {"letter by the layout", Key(true, SDL_SCANCODE_Q, SDLK_a), "256:65 ", 0},
        {"digit by position", Key(true, SDL_SCANCODE_1, '&'), "256:49 ", 0},
        {"keypad with Num Lock", Key(true, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), "256:103 ", 0},
        {"keypad without", Key(true, SDL_SCANCODE_KP_7, SDLK_KP_7), "256:36 ", 0},
        {"arrow", Key(true, SDL_SCANCODE_LEFT), "256:37 ", host::KEY_EXTENDED},
        {"F10 is a system key", Key(true, SDL_SCANCODE_F10), "260:121 ", 0},
        {"Return", Key(true, SDL_SCANCODE_RETURN), "256:13 258:13 ", 0},
        {"keypad Enter", Key(true, SDL_SCANCODE_KP_ENTER), "256:13 258:13 ", host::KEY_EXTENDED},
        {"Backspace", Key(true, SDL_SCANCODE_BACKSPACE), "256:8 258:8 ", 0},
        {"Tab", Key(true, SDL_SCANCODE_TAB), "256:9 258:9 ", 0},
        {"Escape repeated", Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, true), "256:27 258:27 ", 0},
        {"Ctrl+C", Key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), "256:67 258:3 ", 0},
        {"Ctrl+Z", Key(true, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL), "256:90 258:26 ", 0},
        {"Alt+Return", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), "260:13 274:61696 ", 0},
        {"Alt+Return repeated", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true), "260:13 ", 0},
        {"Return up", Key(false, SDL_SCANCODE_RETURN), "257:13 ", host::KEY_WAS_DOWN},
        {"a key Windows has no code for", Key(true, SDL_SCANCODE_MUTE), "", 0},
    };
    for (const Case& c : cases) {
        const std::vector<WindowMessage> messages = Translate(c.event);
        EXPECT_EQ(Describe(messages), c.messages) << c.label;
        if (!messages.empty()) {
            EXPECT_EQ(messages[0].lParam & c.keyBits, c.keyBits) << c.label;
        }
    }
    EXPECT_EQ(Translate(Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT))[1].lParam, 13);
}

TEST(WindowMessages, MouseAndWindow) {
    struct Case {
        const char* label;
        SDL_Event event;
        const char* messages;
    } cases[] = {
        {"left", Button(true, SDL_BUTTON_LEFT), "513:0 "},
        {"middle is button 3", Button(true, SDL_BUTTON_MIDDLE), "519:0 "},
        {"right is button 2", Button(false, SDL_BUTTON_RIGHT), "517:0 "},
        {"side button", Button(true, SDL_BUTTON_X1), ""},
        {"wheel away", Wheel(1), "522:7864320 "},
        {"wheel flipped", Wheel(1, true), "522:4287102976 "},
        {"sideways only", Wheel(0), ""},
        {"close", Window(SDL_WINDOWEVENT_CLOSE), "16:0 "},
        {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), "28:1 134:1 6:1 7:0 "},
        {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), "134:0 6:0 28:0 8:0 "},
        {"resized from outside", Window(SDL_WINDOWEVENT_RESIZED, 800, 600), "5:0 "},
        {"our own size change", Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), ""},
        {"first shown", Window(SDL_WINDOWEVENT_SHOWN), "5:0 "},
        {"maximised", Window(SDL_WINDOWEVENT_MAXIMIZED), "5:2 "},
        {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), "5:1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(Translate(c.event)), c.messages) << c.label;

    const WindowMessage move = Translate(Motion(-3, 70000 & 0x7FFF))[0];
    EXPECT_EQ(host::PointX(move.lParam), -3);
    EXPECT_EQ(host::PointY(move.lParam), 70000 & 0x7FFF);
    const WindowMessage resized = Translate(Window(SDL_WINDOWEVENT_RESIZED, 800, 600))[0];
    EXPECT_EQ(host::PointX(resized.lParam), 800);
    EXPECT_EQ(host::PointY(resized.lParam), 600);
    const WindowMessage maximised = Translate(Window(SDL_WINDOWEVENT_MAXIMIZED), {1920, 1017, 0, 0})[0];
    EXPECT_EQ(host::PointX(maximised.lParam), 1920);
    EXPECT_EQ(host::PointY(maximised.lParam), 1017);
    const WindowMessage press = Translate(Button(true, SDL_BUTTON_LEFT, 12, 34))[0];
    EXPECT_EQ(host::PointX(press.lParam), 12);
    EXPECT_EQ(host::PointY(press.lParam), 34);
}

class MessageQueue : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host::Events_Init());
        host::Window_DiscardMessages();
    }
    void TearDown() override { host::Window_DiscardMessages(); }

    std::vector<WindowMessage> Drain() {
        std::vector<WindowMessage> messages;
        WindowMessage message;
        while (host::Window_PeekMessage(message))
            messages.push_back(message);
        return messages;
    }
};

TEST_F(MessageQueue, TypedTextArrivesAsUtf16Units) {
    struct Case {
        const char* text;
        std::vector<uintptr_t> units;
    } cases[] = {
        {"\xC3\xA9", {0xE9}},                   // é
        {"a\xE2\x82\xAC", {'a', 0x20AC}},       // a€
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}}, // beyond 16 bits: a surrogate pair
        {"\xF0\x9F\x98", {0xFFFD}},             // cut short
        {"\xFF"
         "b",
         {0xFFFD, 'b'}}, // not a lead byte
    };
    for (const Case& c : cases) {
        Push(Text(c.text));
        std::vector<uintptr_t> units;
        for (const WindowMessage& m : Drain()) {
            EXPECT_EQ(m.message, host::WM_CHAR);
            units.push_back(m.wParam);
        }
        EXPECT_EQ(units, c.units) << c.text;
    }
}

TEST_F(MessageQueue, AltF4LeftToTheSystemClosesTheWindow) {
    const WindowMessage altF4{host::WM_SYSKEYDOWN, host::VK_F4, host::KEY_ALT_HELD};
    host::Window_DefaultProcedure(altF4);
    const std::vector<WindowMessage> messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, host::WM_CLOSE);
    host::Window_DefaultProcedure({host::WM_SYSKEYDOWN, host::VK_F4, 0}); // F10 menu, then F4: not Alt+F4
    host::Window_DefaultProcedure({host::WM_KEYDOWN, 'A', host::KEY_ALT_HELD});
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueue, ShiftStateFollowsTheMessagesTaken) {
    Push(Key(true, SDL_SCANCODE_LSHIFT));
    Push(Key(true, SDL_SCANCODE_RSHIFT));
    Drain();
    EXPECT_TRUE(host::Window_ShiftHeld(false));
    EXPECT_TRUE(host::Window_ShiftHeld(true));
    Push(Key(false, SDL_SCANCODE_LSHIFT));
    Drain();
    EXPECT_FALSE(host::Window_ShiftHeld(false));
    EXPECT_TRUE(host::Window_ShiftHeld(true));
    Push(Key(false, SDL_SCANCODE_RSHIFT));
    Drain();
}

TEST(WindowFit, ShrinksToTheScreenAndCentres) {
    struct Case {
        const char* label;
        host::WindowSize client;
        bool keepAspect, borderless;
        host::WindowSize fitted;
    } cases[] = {
        {"too wide, aspect kept", {2000, 1000}, true, false, {1920, 960}},
        {"too wide", {2000, 1000}, false, false, {1920, 1000}},
        {"too tall for the frame, aspect kept", {1000, 1100}, true, false, {945, 1040}},
        {"too tall, borderless has no frame", {1000, 1100}, false, true, {1000, 1080}},
        {"fits", {640, 480}, true, false, {640, 480}},
    };
    const host::ScreenMetrics screen{1920, 1080, 40};
    for (const Case& c : cases) {
        const host::WindowSize fitted = host::FitToScreen(c.client, c.keepAspect, c.borderless, screen);
        EXPECT_EQ(fitted.width, c.fitted.width) << c.label;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.label;
    }
    const host::WindowPosition corner = host::CentreOnScreen({1001, 500}, screen);
    EXPECT_EQ(corner.x, 459);
    EXPECT_EQ(corner.y, 290);
}

} // namespace
