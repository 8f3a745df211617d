/*
 * Answers script calls about keyboard, mouse and legacy joysticks, and registers those calls by
 * name in tables. Key and button queries share one convention: special codes ask for "any" or
 * "none", and other codes ask for a single key or button through an IO function passed in as a
 * pointer. The clearing and waiting calls pump window messages themselves, while the joystick
 * calls read the device afresh each time. Registration runs the dialog part first, then adds
 * either the on-screen keyboard or the joystick table depending on the package version, so a game
 * gets one of the two sets.
 */
#include "Function/Function_Interaction.h"

#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Gesture.h"
#include "IO/IO_Main.h"
#include "Platform/Thread.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/Process.h"
#include "host/pads/Pads.h"
#include "host/window/Window.h"

namespace {

constexpr int32_t MB_ANY = -1;
constexpr uint32_t VK_NUMLOCK = 144;

// Whether any of the 256 bytes is set.
bool AnyKey(int32_t (*state)(uint32_t)) {
    for (uint32_t key = 0; key < uint32_t(IO_KEY_COUNT); ++key)
        if (state(key)) return true;
    return false;
}

// The rule of keyboard_check_pressed and keyboard_check_released.
int32_t KeyEdge(int32_t key, int32_t (*latch)(uint32_t)) {
    // Codes 0 and 1 are questions about the whole keyboard, not keys. In a step where only key 65
    // was latched, key 0 gives 0, key 1 gives 1, key 65 gives its own latch and key 66 gives 0.
    if (key == 0) return AnyKey(latch) ? 0 : 1;
    if (key == 1) return AnyKey(latch) ? 1 : 0;
    // Rejects negative and too large codes before the cast; -1 would otherwise become 4294967295
    // as an index.
    if (key < 2 || key >= IO_KEY_COUNT) return 0;
    return latch(uint32_t(key));
}

// One rule for held, pressed and released, chosen by the state function passed in. With only
// button 2 set, button -1 gives 1, button 0 gives 0, button 2 gives its own state and button 3
// gives 0.
int32_t ButtonRule(int32_t device, int32_t button, int32_t (*state)(int32_t, uint32_t)) {
    // An unknown device acts like one with no button set: "none" is true and everything else,
    // including "any", is 0. The test must come before the cast to unsigned.
    if (device < 0 || device >= IO_DEVICE_COUNT) return button == 0 ? 1 : 0;
    const auto unit = uint32_t(device);
    const bool any = state(1, unit) || state(2, unit) || state(3, unit);
    if (button == MB_ANY) return any ? 1 : 0;
    if (button == 0) return any ? 0 : 1;
    return state(button, unit);
}

// The waits end at once where nobody could answer them: headless, tests, no window.
bool WaitEnded() {
    // Checked again on each turn of the wait loops, so closing the window in the middle of a wait
    // also ends it.
    return CommandLine.headless || WindowDestroyed || !host::Window_IsOpen();
}

VEL_BUILTIN(F_KeyboardCheck) {
    ValueAssignReal(result, KeyboardCheck(ArgInt32(args, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_KeyboardCheckPressed) {
    ValueAssignReal(result, KeyEdge(ArgInt32(args, 0), IO_KeyPressed));
}

VEL_BUILTIN(F_KeyboardCheckReleased) {
    ValueAssignReal(result, KeyEdge(ArgInt32(args, 0), IO_KeyReleased));
}

// Asks the window for the key at this moment instead of the state of the frame step, so two calls
// in one step can differ. Codes 0 and 1 have no special meaning here, and negative codes answer 0
// before the cast.
VEL_BUILTIN(F_KeyboardCheckDirect) {
    const int32_t key = ArgInt32(args, 0);
    ValueAssignReal(result, key >= 0 && host::Window_KeyHeldNow(uint32_t(key)) ? 1 : 0);
}

VEL_BUILTIN(F_KeyboardGetNumlock) {
    ValueAssignReal(result, host::Window_NumLockOn() ? 1 : 0);
}

VEL_BUILTIN(F_KeyboardSetNumlock) {
    // The key toggles, so it is struck only when the wanted state differs from the present one;
    // striking it regardless would switch the lock away from what was asked.
    if (ArgBool(args, 0) == host::Window_NumLockOn()) return;
    // A press and its release together make one full stroke, so the key is not left held down.
    host::Window_SynthesiseKey(VK_NUMLOCK, true);
    host::Window_SynthesiseKey(VK_NUMLOCK, false);
}

// Sends only the press. The script has to call keyboard_key_release itself, or the key stays down.
VEL_BUILTIN(F_KeyboardKeyPress) {
    host::Window_SynthesiseKey(uint32_t(ArgInt32(args, 0)), true);
}

VEL_BUILTIN(F_KeyboardKeyRelease) {
    host::Window_SynthesiseKey(uint32_t(ArgInt32(args, 0)), false);
}

VEL_BUILTIN(F_KeyboardSetMap) {
    const int32_t key = ArgInt32(args, 0);
    const int32_t target = ArgInt32(args, 1);
    IO_SetKeyMap(uint32_t(key), uint32_t(target));
}

VEL_BUILTIN(F_KeyboardGetMap) {
    ValueAssignReal(result, IO_GetKeyMap(uint32_t(ArgInt32(args, 0))));
}

VEL_BUILTIN(F_KeyboardUnsetMap) {
    IO_ResetKeyMap();
}

VEL_BUILTIN(F_MouseCheckButton) {
    ValueAssignReal(result, MouseCheckButton(0, ArgInt32(args, 0)));
}

VEL_BUILTIN(F_MouseCheckButtonPressed) {
    ValueAssignReal(result, MouseCheckButtonPressed(0, ArgInt32(args, 0)));
}

VEL_BUILTIN(F_MouseCheckButtonReleased) {
    ValueAssignReal(result, MouseCheckButtonReleased(0, ArgInt32(args, 0)));
}

VEL_BUILTIN(F_MouseWheelUp) {
    ValueAssignReal(result, IO_WheelUp(0));
}

VEL_BUILTIN(F_MouseWheelDown) {
    ValueAssignReal(result, IO_WheelDown(0));
}

VEL_BUILTIN(F_KeyboardClear) {
    // Messages are taken in before the clear, so that input already waiting is wiped too instead
    // of turning up just after it. The other clearing calls keep the same order.
    ProcessMessages();
    IO_KeyClear(uint32_t(ArgInt32(args, 0)));
}

VEL_BUILTIN(F_MouseClear) {
    ProcessMessages();
    const int32_t button = ArgInt32(args, 0);
    // "Any" has no state of its own to clear, so it is spelled out as each button from 1 up, on
    // device 0.
    if (button == MB_ANY) {
        for (int32_t b = 1; b <= IO_BUTTON_COUNT; ++b)
            IO_MouseClear(b, 0);
    } else {
        IO_MouseClear(button, 0);
    }
}

VEL_BUILTIN(F_IoClear) {
    ProcessMessages();
    IO_Clear();
}

VEL_BUILTIN(F_IoHandle) {
    ProcessMessages();
}

VEL_BUILTIN(F_KeyboardWait) {
    // Forgets the earlier key first; otherwise a key struck before the call would end the wait at
    // once.
    IO_SetLastKey(0);
    ProcessMessages();
    // Watches the window-side state, because IOState changes only at the head of a frame step and
    // no step runs while this loop holds the script.
    while (Win32InputState.lastKey == 0 && !WaitEnded()) {
        // Sleeping keeps the loop from using a whole processor core, at the price of noticing a
        // key up to about 50 ms late.
        Thread_Sleep(50);
        ProcessMessages();
    }
}

VEL_BUILTIN(F_MouseWait) {
    IOState.mouseLastButton[0] = 0; // the setter takes only buttons 1 to 3
    // Both copies are reset, the one scripts see and the window-side one that the loop below
    // watches.
    Win32InputState.mouseLastButton = 0;
    ProcessMessages();
    while (Win32InputState.mouseLastButton == 0 && !WaitEnded()) {
        Thread_Sleep(50);
        ProcessMessages();
    }
}

// ---- Legacy joysticks: 2 names the second, anything else the first ----

int32_t JoystickNumber(ScriptValue* args) {
    return ArgInt32(args, 0) == 2 ? 1 : 0;
}

// Maps an unsigned reading to about -1 to 1: 0 gives -1, 32767 gives 0 and 65534 gives 1. The top
// reading 65535 lands a hair above 1.
double AxisScaled(uint32_t reading) {
    return double(reading) / 32767.0 - 1.0;
}

VEL_BUILTIN(F_JoystickExists) {
    host::JoystickReading reading;
    ValueAssignReal(result, host::Joystick_Read(JoystickNumber(args), reading) ? 1 : 0);
}

VEL_BUILTIN(F_JoystickName) {
    // Kept as a local so that the text behind c_str() is still alive while ValueSetString reads
    // it.
    host::JoystickCaps caps;
    ValueSetString(result, host::Joystick_GetCaps(JoystickNumber(args), caps) ? caps.name.c_str() : "");
}

VEL_BUILTIN(F_JoystickAxes) {
    host::JoystickCaps caps;
    ValueAssignReal(result, host::Joystick_GetCaps(JoystickNumber(args), caps) ? caps.axes : 0);
}

VEL_BUILTIN(F_JoystickButtons) {
    host::JoystickCaps caps;
    ValueAssignReal(result, host::Joystick_GetCaps(JoystickNumber(args), caps) ? caps.buttons : 0);
}

VEL_BUILTIN(F_JoystickHasPov) {
    host::JoystickCaps caps;
    ValueAssignReal(result, host::Joystick_GetCaps(JoystickNumber(args), caps) && caps.anyCapability ? 1 : 0);
}

VEL_BUILTIN(F_JoystickCheckButton) {
    const int32_t number = JoystickNumber(args);
    const int32_t button = ArgInt32(args, 1);
    host::JoystickReading reading;
    // The order matters: the range test keeps the shift within 0 to 31, and the reading is used
    // only after Joystick_Read succeeded. Button 1 tests bit 0 and button 32 tests bit 31.
    const bool held = button >= 1 && button <= 32 && host::Joystick_Read(number, reading) &&
                      (reading.buttons & (1u << (button - 1))) != 0;
    ValueAssignReal(result, held ? 1 : 0);
}

// One function is made for each axis index, 0 to 5 in the table below. A joystick that cannot be
// read gives 0, the same as a centred axis; joystick_exists tells them apart.
template <int Axis> VEL_BUILTIN(F_JoystickAxis) {
    host::JoystickReading reading;
    ValueAssignReal(result,
                    host::Joystick_Read(JoystickNumber(args), reading) ? AxisScaled(reading.axes[Axis]) : 0);
}

VEL_BUILTIN(F_JoystickPov) {
    host::JoystickReading reading;
    // The reading is in hundredths of a degree, so 9000 gives 90. Values above 36000 mean no
    // direction and give -1, as does a failed read.
    if (!host::Joystick_Read(JoystickNumber(args), reading) || reading.pov > 36000)
        ValueAssignReal(result, -1);
    else
        ValueAssignReal(result, reading.pov / 100.0);
}

// Splits an axis into three zones: below 20000 is 0, 20000 to 44000 is the middle 1, above that is
// 2. The wide middle zone keeps a stick that rests slightly off centre from counting as pushed.
int32_t DirectionPart(uint32_t value) {
    if (value < 20000) return 0;
    return value <= 44000 ? 1 : 2;
}

// Answers with a numeric keypad code from 97 to 105. Up and left is 97 + 0 + 6 = 103, centred is
// 97 + 1 + 3 = 101, down and right is 97 + 2 + 0 = 99. An unreadable joystick gives 101 as well,
// so it looks centred.
VEL_BUILTIN(F_JoystickDirection) {
    host::JoystickReading reading;
    if (!host::Joystick_Read(JoystickNumber(args), reading)) {
        ValueAssignReal(result, 101);
        return;
    }
    static const int32_t kRowAdd[3] = {6, 3, 0}; // up, middle, down
    ValueAssignReal(result, 97 + DirectionPart(reading.axes[0]) + kRowAdd[DirectionPart(reading.axes[1])]);
}

const BuiltinRow KeyboardMouseBuiltins[] = {
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, 0},
    {"keyboard_key_press", F_KeyboardKeyPress, 1, 0},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1, 0},
    {"keyboard_set_map", F_KeyboardSetMap, 2, 0},
    {"keyboard_get_map", F_KeyboardGetMap, 1, 0},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0, 0},
    {"keyboard_check", F_KeyboardCheck, 1, 0},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, 0},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1, 0},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1, 0},
    {"mouse_check_button", F_MouseCheckButton, 1, 0},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 0},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, 0},
    {"mouse_wheel_up", F_MouseWheelUp, 0, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0, 0},
};

// The names are registered with a function that has no effect, so scripts which call them still
// find them.
const BuiltinRow OnScreenKeyboardBuiltins[] = {
    {"keyboard_virtual_show", F_NoEffect, 4, 0},
    {"keyboard_virtual_hide", F_NoEffect, 0, 0},
    {"keyboard_virtual_status", F_NoEffect, 0, 0},
    {"keyboard_virtual_height", F_NoEffect, 0, 0},
};

const BuiltinRow JoystickBuiltins[] = {
    {"joystick_exists", F_JoystickExists, 1, 0},
    {"joystick_name", F_JoystickName, 1, 0},
    {"joystick_axes", F_JoystickAxes, 1, 0},
    {"joystick_buttons", F_JoystickButtons, 1, 0},
    {"joystick_has_pov", F_JoystickHasPov, 1, 0},
    {"joystick_direction", F_JoystickDirection, 1, 0},
    {"joystick_check_button", F_JoystickCheckButton, 2, 0},
    {"joystick_xpos", F_JoystickAxis<0>, 1, 0},
    {"joystick_ypos", F_JoystickAxis<1>, 1, 0},
    {"joystick_zpos", F_JoystickAxis<2>, 1, 0},
    {"joystick_rpos", F_JoystickAxis<3>, 1, 0},
    {"joystick_upos", F_JoystickAxis<4>, 1, 0},
    {"joystick_vpos", F_JoystickAxis<5>, 1, 0},
    {"joystick_pov", F_JoystickPov, 1, 0},
};

const BuiltinRow HousekeepingBuiltins[] = {
    {"keyboard_clear", F_KeyboardClear, 1, 0},
    {"mouse_clear", F_MouseClear, 1, 0},
    {"io_clear", F_IoClear, 0, 0},
    {"io_handle", F_IoHandle, 0, 0},
    {"device_mouse_dbclick_enable", F_NoEffect, 0, 0},
    {"keyboard_wait", F_KeyboardWait, 0, 0},
    {"mouse_wait", F_MouseWait, 0, 0},
    {"browser_input_capture", F_NoEffect, 1, 0},
    {"gpio_set", F_NoEffect, 2, 0},
    {"gpio_clear", F_NoEffect, 1, 0},
    {"gpio_get", F_NoEffect, 1, 0},
    {"gpio_set_mode", F_NoEffect, 2, 0},
    {"F_GPIO_Set_Function", F_NoEffect, 2, 0},
};

} // namespace

// Follows the same rule as KeyEdge but on held keys. Key 0 or 1 scans the whole keyboard, so codes
// 0 and 1 cannot be asked about singly.
bool KeyboardCheck(int32_t key) {
    if (key == 0) return !AnyKey(IO_KeyDown);
    if (key == 1) return AnyKey(IO_KeyDown);
    if (key < 0 || key >= IO_KEY_COUNT) return false;
    return IO_KeyDown(uint32_t(key)) != 0;
}

int32_t MouseCheckButton(int32_t device, int32_t button) {
    return ButtonRule(device, button, IO_MouseCheck);
}

int32_t MouseCheckButtonPressed(int32_t device, int32_t button) {
    return ButtonRule(device, button, IO_MouseCheckPressed);
}

int32_t MouseCheckButtonReleased(int32_t device, int32_t button) {
    return ButtonRule(device, button, IO_MouseCheckReleased);
}

// The order of the calls is the order of the names in the built-in table. PackageIsVersion2 must
// already be settled, since it picks the tables here and is not looked at again.
void Function_Interaction_Init() {
    Function_Interaction_Dialog_Init();
    BuiltinRows_Add(KeyboardMouseBuiltins);
    if (PackageIsVersion2)
        BuiltinRows_Add(OnScreenKeyboardBuiltins);
    else
        BuiltinRows_Add(JoystickBuiltins);
    BuiltinRows_Add(HousekeepingBuiltins);
    if (PackageIsVersion2) Gesture_InitFunctions();
}
