// The per-frame input state: what SDL events do to it through the window procedure, its latch rules, and
// its accessors.
#include "tests/support/InputDriver.h"

#include "Graphics_API/Graphics_DisplayM.h"

#include <string>
#include <vector>

namespace {

using namespace sdl_events;

SDL_Event Down(SDL_Scancode key) {
    return Key(true, key);
}
// The press SDL sends again while a key is held, with its repeat flag set. The tests expect it to
// keep the key down without a new pressed edge.
SDL_Event Repeat(SDL_Scancode key) {
    return Key(true, key, SDLK_UNKNOWN, 0, true);
}
SDL_Event Up(SDL_Scancode key) {
    return Key(false, key);
}

// The order down, pressed, released is also the order of the digits in the strings the tests
// compare with.
struct Edges {
    int down, pressed, released;
    bool operator==(const Edges&) const = default;
};
Edges KeyEdges(uint32_t key) {
    return {IO_KeyDown(key), IO_KeyPressed(key), IO_KeyReleased(key)};
}
// Button 1 is the left one and device 0 the one the events in these tests reach.
Edges LeftButtonEdges() {
    return {IO_MouseCheck(1, 0), IO_MouseCheckPressed(1, 0), IO_MouseCheckReleased(1, 0)};
}
// One digit for each field: "110" is a key that went down in this frame, "100" one still held,
// "001" one just released.
std::string Show(const Edges& e) {
    return std::to_string(e.down) + std::to_string(e.pressed) + std::to_string(e.released);
}

using InputState = InputDriver;

TEST_F(InputState, MessagesReachTheStateAsTheWindowsCodes) {
    // Control and Alt tell their sides by the extended bit; Shift's sides come only from the poll.
    Frame({Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL)});
    // Right Control sets both its general code 17 and its own code 163, but not 162, the left one.
    // The last key is the sided code.
    EXPECT_EQ(IO_KeyDown(17) + IO_KeyDown(163), 2);
    EXPECT_EQ(IO_KeyDown(162), 0);
    EXPECT_EQ(IO_GetLastKey(), 163);
    // Press and release fall into one frame, so the released edges are what is left to look at: 18
    // and 164 for left Alt, not 165.
    Frame({Key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), Key(false, SDL_SCANCODE_LALT)});
    EXPECT_EQ(IO_KeyReleased(18) + IO_KeyReleased(164), 2);
    EXPECT_EQ(IO_KeyReleased(165), 0);

    // Send delivers the message without a poll, so the platform state can be looked at before
    // IO_Update adds the side of Shift.
    Send({Down(SDL_SCANCODE_LSHIFT)});
    EXPECT_EQ(Win32InputState.keyDown[16], 1);
    EXPECT_EQ(Win32InputState.keyDown[160] + Win32InputState.keyDown[161], 0) << "never from messages";
    IO_Update();
    EXPECT_EQ(IO_KeyDown(160), 1);
    EXPECT_EQ(IO_KeyDown(161), 0);

    Frame({Button(true, SDL_BUTTON_MIDDLE), Button(true, SDL_BUTTON_RIGHT)});
    EXPECT_EQ(IO_MouseCheck(3, 0) + IO_MouseCheck(2, 0), 2);
    EXPECT_EQ(IO_MouseCheck(1, 0), 0);
    EXPECT_EQ(IO_MouseLastButton(0), 2);

    Frame({Wheel(1)});
    EXPECT_EQ(IO_WheelUp(0), 1);
    EXPECT_EQ(IO_WheelDown(0), 0);
    // Two notches down still give 1, since the wheel is a flag and not a count. The up flag of the
    // frame before must be gone, so the sum is 0 * 10 + 1.
    Frame({Wheel(-2)});
    EXPECT_EQ(IO_WheelUp(0) * 10 + IO_WheelDown(0), 1);
}

TEST_F(InputState, TypedCharacters) {
    Frame({Text("\xC3\xA9")});
    EXPECT_EQ(IO_GetLastChar(), 0x00E9);
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9");
    Frame({Down(SDL_SCANCODE_RETURN)});
    EXPECT_EQ(IO_GetLastChar(), 13);
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9") << "Return is not appended";
    // The first Backspace removes the whole character, both of its UTF-8 bytes; the second finds
    // the string empty.
    Frame({Down(SDL_SCANCODE_BACKSPACE), Down(SDL_SCANCODE_BACKSPACE)});
    EXPECT_STREQ(IO_GetKeyboardString(), "") << "Backspace on an empty string leaves it empty";
    EXPECT_EQ(IO_KeyboardStringLength, 0);

    // The 1,024th character after 1,023: the 1,023rd and the new one.
    for (int i = 0; i < 1022; ++i)
        Win32Input_Char('a');
    Win32Input_Char('b');
    Win32Input_Char('c');
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "bc");
    EXPECT_EQ(IO_KeyboardStringLength, 2);
}

TEST_F(InputState, WindowEventsClearOrQuit) {
    Frame({Down(SDL_SCANCODE_A), Button(true, SDL_BUTTON_LEFT), Text("x")});
    ASSERT_EQ(IO_KeyDown('A'), 1);
    Send({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_FALSE(WindowActive);
    IO_Update();
    // Losing the focus drops the keys and buttons without a released edge, so "000" and not "001".
    EXPECT_EQ(Show(KeyEdges('A')), "000");
    EXPECT_EQ(Show(LeftButtonEdges()), "000");
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    Send({Window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_TRUE(WindowActive);

    // Set beforehand so that the check at the end can tell whether closing destroyed the window.
    WindowDestroyed = false;
    Send({Window(SDL_WINDOWEVENT_CLOSE)});
    ProcessMessages(); // SDL hands out what was posted during a pump at the next one
    EXPECT_FALSE(Run_Running) << "closing posts the quit";
    EXPECT_TRUE(QuitReceived);
    EXPECT_FALSE(WindowDestroyed) << "the window is kept";
}

// Events before each frame's update, then the key's (down, pressed, released) in that frame.
struct LatchCase {
    const char* label;
    uint32_t key;
    // One inner list for each polled frame; an empty one is a frame without events.
    std::vector<std::vector<SDL_Event>> frames;
    // Needs as many entries as frames, because the test reads both with the same index.
    std::vector<const char*> edges;
    // Counts frames from 0, so 0 clears after the first one; -1 matches no frame.
    int clearAfterFrame = -1; // IO_Clear after that frame
};

// An edge shows in exactly one polled frame, even when press and release both came before that
// poll ("011"). After IO_Clear a repeat brings the key back as held ("100"), not as newly pressed.
// Shift is tried under both codes because its left code 160 comes from the poll and 16 from the
// message.
TEST_F(InputState, LatchesHoldTheEdgesSinceTheLastPoll) {
    const LatchCase cases[] = {
        {"held over frames",
         'A',
         {{Down(SDL_SCANCODE_A)}, {Repeat(SDL_SCANCODE_A)}, {}},
         {"110", "100", "100"}},
        {"pressed and released between polls",
         'A',
         {{Down(SDL_SCANCODE_A), Up(SDL_SCANCODE_A)}, {}},
         {"011", "000"}},
        {"released later", 'A', {{Down(SDL_SCANCODE_A)}, {Up(SDL_SCANCODE_A)}, {}}, {"110", "001", "000"}},
        {"auto-repeat after IO_Clear",
         'A',
         {{Down(SDL_SCANCODE_A)}, {Repeat(SDL_SCANCODE_A)}, {Up(SDL_SCANCODE_A)}},
         {"110", "100", "001"},
         0},
        {"left Shift held",
         160,
         {{Down(SDL_SCANCODE_LSHIFT)}, {Repeat(SDL_SCANCODE_LSHIFT)}, {Up(SDL_SCANCODE_LSHIFT)}, {}},
         {"110", "100", "001", "000"}},
        {"Shift itself",
         16,
         {{Down(SDL_SCANCODE_LSHIFT)}, {}, {Up(SDL_SCANCODE_LSHIFT)}},
         {"110", "100", "001"}},
    };
    for (const LatchCase& c : cases) {
        for (size_t f = 0; f < c.frames.size(); ++f) {
            for (const SDL_Event& event : c.frames[f])
                Push(event);
            Frame();
            EXPECT_EQ(Show(KeyEdges(c.key)), c.edges[f]) << c.label << ", frame " << f + 1;
            // Cleared after the check, so the edges of this frame are seen first and the next
            // frame shows what the clearing did.
            if (static_cast<int>(f) == c.clearAfterFrame) IO_Clear();
        }
        // Clears what a case left behind and polls once more, so the next case starts with no key
        // held and no edge waiting.
        IO_Clear();
        IO_Update();
    }

    // Buttons differ from keys here: a key tapped between two polls shows both edges, a button its
    // release alone.
    Frame({Button(true, SDL_BUTTON_LEFT), Button(false, SDL_BUTTON_LEFT)});
    EXPECT_EQ(Show(LeftButtonEdges()), "001") << "a click between polls shows only its release";
    Frame({Button(true, SDL_BUTTON_LEFT)});
    EXPECT_EQ(Show(LeftButtonEdges()), "110");
    Frame();
    EXPECT_EQ(Show(LeftButtonEdges()), "100");
}

// Releasing the current key falls back to a key still held: A after B was tapped. A repeat of B in
// between loses that, and the result is 0 although A is still down. Releasing a key that is not
// the current one changes nothing, so B stays.
TEST_F(InputState, CurrentKeyFollowsTheKeysStillHeld) {
    struct Case {
        const char* label;
        std::vector<SDL_Event> events;
        int currentKey;
    } cases[] = {
        {"hold A, tap B", {Down(SDL_SCANCODE_A), Down(SDL_SCANCODE_B), Up(SDL_SCANCODE_B)}, 'A'},
        {"hold A, B repeats before its release",
         {Down(SDL_SCANCODE_A), Down(SDL_SCANCODE_B), Repeat(SDL_SCANCODE_B), Up(SDL_SCANCODE_B)},
         0},
        {"hold A, press B, release A", {Down(SDL_SCANCODE_A), Down(SDL_SCANCODE_B), Up(SDL_SCANCODE_A)}, 'B'},
        {"then release B",
         {Down(SDL_SCANCODE_A), Down(SDL_SCANCODE_B), Up(SDL_SCANCODE_A), Up(SDL_SCANCODE_B)},
         0},
    };
    for (const Case& c : cases) {
        for (const SDL_Event& event : c.events)
            Push(event);
        Frame();
        EXPECT_EQ(IO_GetKey(), c.currentKey) << c.label;
        IO_Clear();
    }
}

// The map is applied as the key arrives, so a press of A shows up as B in the states, the edges
// and the last key, and nothing is left under A.
TEST_F(InputState, KeyMap) {
    IO_SetKeyMap('A', 'B');
    Frame({Down(SDL_SCANCODE_A)});
    EXPECT_EQ(IO_KeyDown('B') + IO_KeyPressed('B'), 2);
    EXPECT_EQ(IO_KeyDown('A'), 0);
    EXPECT_EQ(IO_GetLastKey(), 'B');
    EXPECT_EQ(IO_GetKeyMap('A'), 'B');
    // Without this the last key would still be B and the check for 0 below would fail.
    IO_Clear();

    IO_SetKeyMap('A', 300);
    Frame({Down(SDL_SCANCODE_A), Up(SDL_SCANCODE_A)});
    EXPECT_EQ(IO_GetLastKey(), 0) << "a key mapped above 255 is ignored";
    // Goes through the whole table, so an edge that landed under some other code would be found
    // too.
    for (uint32_t key = 0; key < 256; ++key)
        ASSERT_EQ(IO_KeyPressed(key) + IO_KeyReleased(key), 0) << key;
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap('A'), 'A');
    // A code outside the table is answered unchanged.
    EXPECT_EQ(IO_GetKeyMap(300), 300u);
}

// Keys run from 0 to 255, buttons from 1 to 3 and devices from 0 to 9. Getters answer 0 outside
// these ranges and setters leave the state as it was.
TEST_F(InputState, AccessorsGuardTheirRanges) {
    Frame({Down(SDL_SCANCODE_A), Button(true, SDL_BUTTON_LEFT), Wheel(1)});
    EXPECT_EQ(IO_KeyDown(256), 0);
    EXPECT_EQ(IO_KeyReleased(300), 0);
    EXPECT_EQ(IO_MouseCheck(4, 0), 0);
    EXPECT_EQ(IO_MouseCheck(0, 0), 0);
    EXPECT_EQ(IO_MouseCheck(1, 10), 0);
    EXPECT_EQ(IO_WheelUp(10), 0);
    EXPECT_EQ(IO_MouseButton(10), 0);

    IO_SetKey(300);
    EXPECT_EQ(IO_GetKey(), 'A');
    IO_SetKey(66);
    EXPECT_EQ(IO_GetKey(), 66);
    IO_Update();
    EXPECT_EQ(IO_GetKey(), 'A') << "the poll copies the platform's current key over it";

    // There is no button 5, so the button stays 1, the left one pressed above.
    IO_SetMouseButton(5, 0);
    IO_SetMouseLastButton(2, 12);
    EXPECT_EQ(IO_MouseButton(0), 1);
    IO_SetMouseButton(3, 9);
    EXPECT_EQ(IO_MouseButton(9), 3);

    // Written straight into the state, as the events above went to device 0. Button index 0 is
    // button 1 of the accessors.
    IOState.mouseDown[9][0] = IOState.wheelUp[9] = 1;
    EXPECT_EQ(IO_MouseCheck(1, 9) + IO_WheelUp(9), 2);
    EXPECT_EQ(IO_MouseCheck(1, 10) + IO_WheelUp(10), 0);
    IO_Clear();
    EXPECT_EQ(IO_MouseCheck(1, 9) + IO_WheelUp(9), 2) << "IO_Clear leaves devices 1 to 9";
    EXPECT_EQ(IO_MouseButton(9), 3);
    EXPECT_EQ(IO_MouseCheck(1, 0) + IO_WheelUp(0) + IO_KeyDown('A') + IO_MouseButton(0), 0);
    // IO_Clear does not reach device 9, so the test puts these shared values back itself.
    IOState.mouseDown[9][0] = IOState.wheelUp[9] = 0;
    IOState.mouseButton[9] = 0;
}

// The first poll after IO_Init behaves differently from later ones: it adds the waiting messages
// to the frame state instead of replacing it. That is why A, set by hand and unknown to the
// platform state, is still down afterwards.
TEST_F(InputState, TheFirstFrameTakesTheMessagesThatCameBeforeIt) {
    Win32InputState = PlatformInputState{}; // as a process starts
    IO_Init();
    // What the frame state already holds before the first message is kept as well.
    IOState.keyDown['A'] = 1;
    Frame({Down(SDL_SCANCODE_RIGHT), Button(true, SDL_BUTTON_LEFT), Text("hi")});
    EXPECT_EQ(Show(KeyEdges(39)), "110");
    EXPECT_EQ(Show(LeftButtonEdges()), "110");
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");
    EXPECT_EQ(IO_KeyDown('A'), 1);

    // Starts afresh, because the poll above has already used up the first one.
    Win32InputState = PlatformInputState{};
    IO_Init();
    IOState.lastChar = 'q';
    Frame();
    EXPECT_EQ(IO_GetLastChar(), 'q') << "a first poll without messages";
}

// The length counts characters, not bytes: a three-byte character and an x make 2. Broken or too
// large sequences turn into one U+FFFD each, and a normal character after a cut sequence is kept.
// Unlike typing, which starts over at the 1,024th character, the setter keeps 1,024 and drops the
// rest.
TEST_F(InputState, KeyboardStringSetter) {
    struct Case {
        const char* label;
        std::string text;
        std::string kept;
        int length;
    } cases[] = {
        {"2,000 characters keep 1,024", std::string(2000, 'k'), std::string(1024, 'k'), 1024},
        {"three-byte characters",
         "\xE2\x82\xAC"
         "x",
         "\xE2\x82\xAC"
         "x",
         2},
        {"a character beyond 16 bits is one U+FFFD",
         "a\xF0\x9F\x98\x80"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         3},
        {"a cut sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD", 3},
        {"a cut sequence inside",
         "\xC3"
         "z",
         "\xEF\xBF\xBD"
         "z",
         2},
        {"empty", "", "", 0},
    };
    for (const Case& c : cases) {
        IO_SetKeyboardString(c.text.c_str());
        EXPECT_EQ(IO_GetKeyboardString(), c.kept) << c.label;
        EXPECT_EQ(IO_KeyboardStringLength, c.length) << c.label;
    }
    // Gives the null pointer something to clear; it counts as an empty string.
    IO_SetKeyboardString("abc");
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_KeyboardStringLength, 0);

    // Typing goes on from the text that was set.
    IO_SetKeyboardString("ab");
    // Frame polls, so "abc" shows that the text set reached the string typing appends to, and that
    // the poll did not undo it.
    Frame({Text("c")});
    EXPECT_STREQ(IO_GetKeyboardString(), "abc");
}

} // namespace
