// The keyboard, mouse and joystick built-ins, driven by SDL events through the window procedure and the
// frame's input update, and the family's registration by package version.
#include "Function/Function_Interaction.h"
#include "IO/Gamepad_Class.h"
#include "IO/IO_Gesture.h"
#include "Base/Runner_Package.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/InputDriver.h"
#include "tests/support/PackageFixture.h"
#include "host/dialogs/Dialogs.h"

namespace {

using namespace sdl_events;

// These are not real keys: 0 asks whether no key is active and 1 whether at least one is. The
// mouse constants below work the same way, with -1 for any button and 0 for none.
constexpr int32_t vk_nokey = 0, vk_anykey = 1;
constexpr int32_t mb_any = -1, mb_none = 0, mb_left = 1;

struct InteractionBuiltins : InputDriver {
    // The registration depends on the package flag, so the flag is saved before a test can switch
    // it.
    void SetUp() override {
        savedVersion2_ = PackageIsVersion2;
        BuiltinFunction_FreeAll();
        Function_Interaction_Init();
        InputDriver::SetUp();
    }
    void TearDown() override {
        InputDriver::TearDown();
        // Key mappings outlive a test; one left behind would redirect the keys of the next.
        IO_ResetKeyMap();
        BuiltinFunction_FreeAll();
        PackageIsVersion2 = savedVersion2_;
    }
    // Gives back only the number of the result; for a string result use CallBuiltin with TextOf.
    static double Call(const char* name, std::vector<vel::Value> args = {}) {
        return CallBuiltin(name, std::move(args)).real;
    }

  private:
    bool savedVersion2_ = false;
};

TEST_F(InteractionBuiltins, KeyChecksFollowTheFrameState) {
    EXPECT_EQ(Call("keyboard_check", {vk_nokey}), 1);
    EXPECT_EQ(Call("keyboard_check", {vk_anykey}), 0);
    EXPECT_EQ(Call("keyboard_check_pressed", {vk_nokey}), 1);

    Frame({Key(true, SDL_SCANCODE_UP)});
    struct Case {
        const char* name;
        int32_t key;
        double expected;
    };
    // 38 is the up key. Codes outside the key range, such as -1, 256 and 300, read as 0 instead of
    // reaching past the state arrays.
    const Case pressedFrame[] = {
        {"keyboard_check", 38, 1},           {"keyboard_check", vk_nokey, 0},
        {"keyboard_check", vk_anykey, 1},    {"keyboard_check", 256, 0},
        {"keyboard_check", -1, 0},           {"keyboard_check_pressed", 38, 1},
        {"keyboard_check_pressed", 1, 1},    {"keyboard_check_pressed", 0, 0},
        {"keyboard_check_pressed", -5, 0},   {"keyboard_check_released", 38, 0},
        {"keyboard_check_released", 300, 0},
    };
    for (const Case& c : pressedFrame)
        EXPECT_EQ(Call(c.name, {c.key}), c.expected) << c.name << "(" << c.key << ")";

    // A frame without events ends the press but not the hold: "pressed" and "released" each last
    // for one frame.
    Frame();
    EXPECT_EQ(Call("keyboard_check_pressed", {38}), 0);
    EXPECT_EQ(Call("keyboard_check", {38}), 1);
    Frame({Key(false, SDL_SCANCODE_UP)});
    EXPECT_EQ(Call("keyboard_check_released", {38}), 1);
    EXPECT_EQ(Call("keyboard_check_released", {vk_anykey}), 1);
    EXPECT_EQ(Call("keyboard_check", {38}), 0);
}

TEST_F(InteractionBuiltins, AMappedKeyActsAsItsTarget) {
    // The map redirects the key as it arrives, so while A (65) is held only B (66) counts as down,
    // and the last key is 66 too.
    Call("keyboard_set_map", {65, 66});
    EXPECT_EQ(Call("keyboard_get_map", {65}), 66);
    Frame({Key(true, SDL_SCANCODE_A)});
    EXPECT_EQ(Call("keyboard_check", {66}), 1);
    EXPECT_EQ(Call("keyboard_check_pressed", {66}), 1);
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
    EXPECT_EQ(IO_GetLastKey(), 66);
    // The key is let go while the map still applies, so the release reaches 66, the key that was
    // marked as down.
    Frame({Key(false, SDL_SCANCODE_A)});
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {65}), 65);
    Frame({Key(true, SDL_SCANCODE_A)});
    EXPECT_EQ(Call("keyboard_check", {65}), 1);
}

TEST_F(InteractionBuiltins, AClearedKeyComesBackWithItsRepeatWithoutAPress) {
    Frame({Key(true, SDL_SCANCODE_X)});
    Call("keyboard_clear", {88});
    EXPECT_EQ(Call("keyboard_check", {88}), 0);
    Frame();
    EXPECT_EQ(Call("keyboard_check", {88}), 0) << "until the key sends another key-down";
    // The last argument marks the event as a keyboard repeat. It brings the held state back but
    // does not count as a new press.
    Frame({Key(true, SDL_SCANCODE_X, SDLK_UNKNOWN, 0, true)});
    EXPECT_EQ(Call("keyboard_check", {88}), 1);
    EXPECT_EQ(Call("keyboard_check_pressed", {88}), 0);
}

TEST_F(InteractionBuiltins, MouseChecksAndClears) {
    EXPECT_EQ(Call("mouse_check_button", {mb_none}), 1);
    EXPECT_EQ(Call("mouse_check_button", {mb_any}), 0);
    Frame({Button(true, SDL_BUTTON_LEFT), Button(true, SDL_BUTTON_RIGHT)});
    EXPECT_EQ(Call("mouse_check_button", {mb_left}), 1);
    EXPECT_EQ(Call("mouse_check_button", {mb_any}), 1);
    EXPECT_EQ(Call("mouse_check_button", {mb_none}), 0);
    EXPECT_EQ(Call("mouse_check_button", {5}), 0);
    // Button 2 is the right one, pressed in the same frame as the left.
    EXPECT_EQ(Call("mouse_check_button_pressed", {2}), 1);
    EXPECT_EQ(MouseCheckButton(10, mb_none), 1) << "a device past 9 reads as all zero";
    EXPECT_EQ(MouseCheckButton(10, mb_left), 0);

    IOState.mouseDown[3][0] = 1; // a touch device the platform never fills
    // Clears the buttons of device 0 only, both held and pressed; the value planted on device 3
    // shows that the others are left alone.
    Call("mouse_clear", {mb_any});
    EXPECT_EQ(Call("mouse_check_button", {mb_any}), 0);
    EXPECT_EQ(Call("mouse_check_button_pressed", {2}), 0);
    EXPECT_EQ(MouseCheckButton(3, mb_left), 1) << "devices 1 to 9 keep theirs";
    // Nothing else resets this hand-set button, so it is taken back here.
    IOState.mouseDown[3][0] = 0;

    Frame({Wheel(1)});
    EXPECT_EQ(Call("mouse_wheel_up"), 1);
    EXPECT_EQ(Call("mouse_wheel_down"), 0);
}

TEST_F(InteractionBuiltins, WaitsReturnAtOnceWithoutAWindowAndIoClearForgets) {
    // A key and a button are held, so the later checks for "any" would read 1 if io_clear left
    // something behind.
    Frame({Key(true, SDL_SCANCODE_Z), Button(true, SDL_BUTTON_LEFT)});
    Call("keyboard_wait");
    Call("mouse_wait");
    // The Z press had set the last key; after the waits it is forgotten, although Z is still held.
    EXPECT_EQ(IO_GetLastKey(), 0);
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {vk_anykey}), 0);
    EXPECT_EQ(Call("mouse_check_button", {mb_any}), 0);
}

TEST_F(InteractionBuiltins, TheFamilyFollowsThePackageVersion) {
    // This game's package (major version 1): the joysticks, no on-screen keyboard, no gestures.
    int32_t id = -1;
    // Only the found or not found result matters; the id is a required output and is not read.
    EXPECT_TRUE(BuiltinFunction_Find("joystick_direction", &id));
    EXPECT_FALSE(BuiltinFunction_Find("keyboard_virtual_show", &id));
    EXPECT_FALSE(BuiltinFunction_Find("gesture_tap_count", &id));
    EXPECT_EQ(Call("joystick_direction", {1}), 101) << "no joystick";
    EXPECT_EQ(Call("joystick_check_button", {1, 33}), 0);
    EXPECT_EQ(Call("joystick_exists", {2}), 0);
    EXPECT_EQ(Call("joystick_pov", {1}), -1);
    EXPECT_EQ(TextOf(CallBuiltin("joystick_name", {1})), "");

    // The flag is read during registration, so the registry is emptied and filled again after the
    // switch. Without the emptying, joystick_direction would still be found.
    BuiltinFunction_FreeAll();
    PackageIsVersion2 = true;
    Function_Interaction_Init();
    EXPECT_FALSE(BuiltinFunction_Find("joystick_direction", &id));
    EXPECT_TRUE(BuiltinFunction_Find("keyboard_virtual_show", &id));
    Call("gesture_double_tap_time", {0.5});
    EXPECT_EQ(Call("gesture_get_double_tap_time"), 0.5);
    // Zero is accepted and kept as given, not replaced by a default.
    Call("gesture_tap_count", {0});
    EXPECT_EQ(Call("gesture_get_tap_count"), 0);
    // TearDown does not touch the gesture settings, so the changed values are put back here.
    Gesture = GestureSettings{};
}

// Where nobody could answer (tests, headless) a question is logged as the script gave it and answered
// "no" at once; keys held when it closes do not count afterwards.
TEST_F(InteractionBuiltins, AQuestionNobodyCanAnswerIsLoggedAndAnsweredNo) {
    // The rest holds only where no real dialog can open, so stop here if one could.
    ASSERT_TRUE(host::IsNonInteractive());
    ConsoleCapture consoles;
    Frame({Key(true, SDL_SCANCODE_Z)});
    EXPECT_EQ(Call("show_question", {vel::Value("Swap?##Yes or no")}), 0);
    // The hashes are logged unchanged: the conversion to line breaks does not apply to this text.
    EXPECT_EQ(consoles.debug.text, "Swap?##Yes or no\nFinished dialog - IDCANCEL\n");
    EXPECT_EQ(Call("keyboard_check", {vk_anykey}), 0);
    consoles.debug.text.clear();
    // An argument that is not a string is turned into text first, with two decimals: 12.5 becomes
    // "12.50".
    EXPECT_EQ(Call("show_question", {12.5}), 0);
    EXPECT_EQ(consoles.debug.text, "12.50\nFinished dialog - IDCANCEL\n");
}

} // namespace
