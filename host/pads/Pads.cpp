/*
 * Keeps a table of open SDL devices, keyed by instance id, and turns their state into button and
 * axis lists in one of three layouts or into the reading of a numbered joystick. Pads_Init has to
 * come first; Pads_Enumerate then makes the table match what SDL lists, and reading or rumbling by
 * id works only on devices in that table. Pads_Update refreshes SDL's state and the reads by id
 * just pick it up. The numbered joystick calls go by list position and enumerate by themselves
 * when the device there is not open yet.
 */
#include "host/pads/Pads.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <map>

namespace host {

namespace {

// With a controller set, `joystick` is borrowed from it and goes away with it; without one,
// `joystick` was opened on its own. Copies share the same handles, so a device must be closed
// through one copy only.
struct OpenDevice {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
    PadLayout layout = PadLayout::Raw;
    // The strengths last sent. They start at 0, so a first request for no rumble sends nothing.
    float rumbleLeft = 0, rumbleRight = 0;
    Uint64 rumbleSent = 0; // SDL's ticks when the strengths went out
};

// Each flag stands for one successful start of its subsystem, so that Pads_Shutdown gives back
// just what was taken.
bool s_JoystickUp = false;
bool s_ControllerUp = false;
// Keyed by instance id because list positions shift when a device leaves.
std::map<SDL_JoystickID, OpenDevice> s_Open;

// A rumble outlasts many frames; a change goes out at once, and steady strengths go out again before
// the last send runs out.
constexpr Uint32 kRumbleMilliseconds = 10000;
// Half the duration above: a steady rumble is renewed by the first Pads_Rumble call at least 5
// seconds after the last send, which leaves the caller another 5 seconds of slack.
constexpr Uint64 kRumbleRenewMilliseconds = 5000;

PadLayout LayoutOf(SDL_GameController* controller) {
    if (!controller) return PadLayout::Raw;
    const SDL_GameControllerType type = SDL_GameControllerGetType(controller);
    if (type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE) return PadLayout::XInput;
    return PadLayout::Mapped;
}

// Closing a controller also releases its joystick, hence the else. The pointers are left as they
// were, so the caller must drop the entry afterwards.
void Close(OpenDevice& device) {
    if (device.controller)
        SDL_GameControllerClose(device.controller);
    else if (device.joystick)
        SDL_JoystickClose(device.joystick);
}

float Digital(bool held) {
    return held ? 1.0f : 0.0f;
}

// SDL's range reaches one step further down than up: -32768 / 32767 is just below -1 and is raised
// to -1.
float RawAxis(Sint16 value) {
    return std::max(-1.0f, float(value) / 32767.0f);
}

void ReadXInput(SDL_GameController* pad, std::vector<float>& buttons, std::vector<float>& axes) {
    // The position is the button number callers see. The two invalid entries hold places 10 and 11
    // for the triggers, which keeps A at 12 and Y at 15.
    static const SDL_GameControllerButton kOrder[16] = {SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                        SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                        SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                                        SDL_CONTROLLER_BUTTON_START,
                                                        SDL_CONTROLLER_BUTTON_BACK,
                                                        SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                        SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                        SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                        SDL_CONTROLLER_BUTTON_INVALID,
                                                        SDL_CONTROLLER_BUTTON_INVALID,
                                                        SDL_CONTROLLER_BUTTON_A,
                                                        SDL_CONTROLLER_BUTTON_B,
                                                        SDL_CONTROLLER_BUTTON_X,
                                                        SDL_CONTROLLER_BUTTON_Y};
    buttons.assign(16, 0.0f);
    for (int i = 0; i < 16; ++i)
        if (kOrder[i] != SDL_CONTROLLER_BUTTON_INVALID)
            buttons[size_t(i)] = Digital(SDL_GameControllerGetButton(pad, kOrder[i]));
    buttons[10] = Pads_TriggerValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    buttons[11] = Pads_TriggerValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // The vertical axes pass true to be turned round, since SDL counts down as positive.
    axes = {Pads_StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX), false),
            Pads_StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), true),
            Pads_StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX), false),
            Pads_StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY), true)};
}

// The standard pad's buttons in the mapped order, then the device's buttons no standard button uses;
// the four stick axes, then the device's axes no standard axis uses. Triggers are buttons here.
void ReadMapped(SDL_GameController* pad, std::vector<float>& buttons, std::vector<float>& axes) {
    // `which` is an axis or a button number depending on `isAxis`; SDL numbers both from 0, so the
    // number alone would be ambiguous.
    struct Field {
        bool isAxis;
        int which;
    };
    // The order fixes the button numbers: triggers at 6 and 7, guide at 8, the d-pad at 12 to 15,
    // back at 16.
    static const Field kButtons[17] = {{false, SDL_CONTROLLER_BUTTON_A},
                                       {false, SDL_CONTROLLER_BUTTON_B},
                                       {false, SDL_CONTROLLER_BUTTON_X},
                                       {false, SDL_CONTROLLER_BUTTON_Y},
                                       {false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
                                       {false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
                                       {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
                                       {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
                                       {false, SDL_CONTROLLER_BUTTON_GUIDE},
                                       {false, SDL_CONTROLLER_BUTTON_START},
                                       {false, SDL_CONTROLLER_BUTTON_LEFTSTICK},
                                       {false, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
                                       {false, SDL_CONTROLLER_BUTTON_DPAD_UP},
                                       {false, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                                       {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                                       {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                                       {false, SDL_CONTROLLER_BUTTON_BACK}};
    static const SDL_GameControllerAxis kAxes[4] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                                    SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
    SDL_Joystick* raw = SDL_GameControllerGetJoystick(pad);
    // SDL answers a failed count with a negative number, which would become an enormous vector
    // size below.
    const int rawButtons = std::max(0, SDL_JoystickNumButtons(raw));
    const int rawAxes = std::max(0, SDL_JoystickNumAxes(raw));
    std::vector<bool> buttonUsed(size_t(rawButtons), false), axisUsed(size_t(rawAxes), false);
    // Marks by the kind of the device's own input, not of the standard control, because a trigger
    // may be wired to a plain button and a d-pad direction to an axis. Hat bindings mark nothing,
    // as hats are not appended in this layout.
    auto markBound = [&](SDL_GameControllerButtonBind bind) {
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON && bind.value.button >= 0 &&
            bind.value.button < rawButtons)
            buttonUsed[size_t(bind.value.button)] = true;
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_AXIS && bind.value.axis >= 0 &&
            bind.value.axis < rawAxes)
            axisUsed[size_t(bind.value.axis)] = true;
    };
    buttons.clear();
    for (const Field& field : kButtons) {
        if (field.isAxis) {
            const auto axis = SDL_GameControllerAxis(field.which);
            // Scaled to a full 1.0 at 32767, unlike the XInput layout, whose triggers stop at
            // 255/256.
            buttons.push_back(std::max(0.0f, float(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f));
            markBound(SDL_GameControllerGetBindForAxis(pad, axis));
        } else {
            const auto button = SDL_GameControllerButton(field.which);
            buttons.push_back(Digital(SDL_GameControllerGetButton(pad, button)));
            markBound(SDL_GameControllerGetBindForButton(pad, button));
        }
    }
    axes.clear();
    for (SDL_GameControllerAxis axis : kAxes) {
        axes.push_back(RawAxis(SDL_GameControllerGetAxis(pad, axis)));
        markBound(SDL_GameControllerGetBindForAxis(pad, axis));
    }
    // Must follow both loops above, since stick axes can mark buttons too. With 20 device buttons
    // of which 0 to 14 are bound, 15 to 19 become buttons 17 to 21.
    for (int b = 0; b < rawButtons; ++b)
        if (!buttonUsed[size_t(b)]) buttons.push_back(Digital(SDL_JoystickGetButton(raw, b)));
    for (int a = 0; a < rawAxes; ++a)
        if (!axisUsed[size_t(a)]) axes.push_back(RawAxis(SDL_JoystickGetAxis(raw, a)));
}

// Each hat becomes four buttons after the real ones. With 10 buttons and one hat, up is 10, right
// 11, down 12 and left 13; a diagonal holds two of them. A negative count from SDL just skips its
// loop.
void ReadRaw(SDL_Joystick* stick, std::vector<float>& buttons, std::vector<float>& axes) {
    buttons.clear();
    for (int b = 0; b < SDL_JoystickNumButtons(stick); ++b)
        buttons.push_back(Digital(SDL_JoystickGetButton(stick, b)));
    for (int h = 0; h < SDL_JoystickNumHats(stick); ++h) {
        const Uint8 hat = SDL_JoystickGetHat(stick, h);
        for (Uint8 bit : {SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT})
            buttons.push_back(Digital(hat & bit));
    }
    axes.clear();
    for (int a = 0; a < SDL_JoystickNumAxes(stick); ++a)
        axes.push_back(RawAxis(SDL_JoystickGetAxis(stick, a)));
}

SDL_Joystick* JoystickNumber(int32_t number) {
    if (!s_JoystickUp || number < 0 || number >= SDL_NumJoysticks()) return nullptr;
    // Taken before enumerating, because the id still names the same device if the list shifts
    // meanwhile.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(number);
    if (SDL_Joystick* open = SDL_JoystickFromInstanceID(id)) return open;
    // Opens every listed device, not just this one; the look-up after it gives null if this one
    // could not be opened.
    Pads_Enumerate();
    return SDL_JoystickFromInstanceID(id);
}

// SDL's -32768 to 32767 as the classic 0 to 65535 whose rest is 32767, so a centred stick reads 0.
uint32_t AxisReading(SDL_Joystick* stick, int axis) {
    // An axis the device lacks reads as one at rest.
    if (axis >= SDL_JoystickNumAxes(stick)) return 32767;
    // -32768 gives -1 and is raised to 0, 0 gives 32767, and 32767 gives 65534.
    return uint32_t(std::max(0, int32_t(SDL_JoystickGetAxis(stick, axis)) + 32767));
}

} // namespace

float Pads_TriggerValue(int16_t axis) {
    const int32_t clamped = std::clamp(int32_t(axis), 0, 32767);
    // The integer division comes first, to get whole byte steps: 16384 * 255 / 32767 is 127, so
    // the result is 127/256. A full pull gives 255/256, never 1.
    return float(clamped * 255 / 32767) / 256.0f;
}

float Pads_StickValue(int16_t axis, bool vertical) {
    // Negated in 32 bits, because the opposite of -32768 does not fit in 16. Full up becomes
    // 32768, held to 32767; full down becomes -32767.
    const int32_t value = vertical ? std::min(-int32_t(axis), 32767) : int32_t(axis);
    return float(value) / 32768.0f;
}

// Angles run clockwise from up. Since up is 0, the centre needs a value of its own; impossible
// pairs such as up with down share it.
uint32_t Joystick_HatToPov(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return 65535;
    }
}

bool Pads_Init() {
    // The engine decides by its own window's focus whether a reading counts; SDL keeps every reading.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A subsystem already up is not started again, so one shutdown balances any number of calls;
    // one that failed is tried anew.
    if (!s_JoystickUp) s_JoystickUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (!s_ControllerUp) s_ControllerUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // False may still leave plain joysticks working, as enumeration depends on s_JoystickUp.
    return s_ControllerUp;
}

void Pads_Shutdown() {
    // The handles belong to the subsystems, so they are closed before those quit.
    for (auto& [id, device] : s_Open)
        Close(device);
    s_Open.clear();
    if (s_ControllerUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (s_JoystickUp) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    s_ControllerUp = s_JoystickUp = false;
}

bool Pads_Supported() {
    return s_ControllerUp;
}

// Moves each device still listed from s_Open to `still`; whatever stays behind in s_Open is gone
// and gets closed.
std::vector<PadInfo> Pads_Enumerate() {
    std::vector<PadInfo> attached;
    if (!s_JoystickUp) return attached;
    // Lets SDL notice arrivals and removals before its list is read.
    SDL_JoystickUpdate();
    std::map<SDL_JoystickID, OpenDevice> still;
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id < 0) continue;
        OpenDevice device;
        if (auto found = s_Open.find(id); found != s_Open.end()) {
            // Keeps the handles and the rumble state of a device that is already open.
            device = found->second;
            s_Open.erase(found);
        } else {
            if (s_ControllerUp && SDL_IsGameController(index))
                device.controller = SDL_GameControllerOpen(index);
            // If the controller does not open, the device is tried as a plain joystick and so gets
            // the raw layout.
            device.joystick = device.controller ? SDL_GameControllerGetJoystick(device.controller)
                                                : SDL_JoystickOpen(index);
            // Left out of the result and of the table, so the next call tries it again.
            if (!device.joystick) continue;
            device.layout = LayoutOf(device.controller);
        }
        PadInfo info;
        info.id = id;
        info.layout = device.layout;
        info.vendor = SDL_JoystickGetVendor(device.joystick);
        info.product = SDL_JoystickGetProduct(device.joystick);
        const char* name =
            device.controller ? SDL_GameControllerName(device.controller) : SDL_JoystickName(device.joystick);
        info.name = name ? name : "";
        attached.push_back(info);
        still[id] = device;
    }
    for (auto& [id, device] : s_Open)
        Close(device);
    s_Open = std::move(still);
    return attached;
}

void Pads_Update() {
    if (s_JoystickUp) SDL_JoystickUpdate();
}

bool Pads_Read(int32_t id, std::vector<float>& buttons, std::vector<float>& axes) {
    const auto found = s_Open.find(id);
    // An unplugged device stays in the table until the next enumeration, hence the second test. On
    // false the vectors are untouched.
    if (found == s_Open.end() || !SDL_JoystickGetAttached(found->second.joystick)) return false;
    const OpenDevice& device = found->second;
    // The first two layouts imply a controller, because LayoutOf gives Raw without one.
    switch (device.layout) {
    case PadLayout::XInput:
        ReadXInput(device.controller, buttons, axes);
        break;
    case PadLayout::Mapped:
        ReadMapped(device.controller, buttons, axes);
        break;
    case PadLayout::Raw:
        ReadRaw(device.joystick, buttons, axes);
        break;
    }
    return true;
}

void Pads_Rumble(int32_t id, float left, float right) {
    const auto found = s_Open.find(id);
    if (found == s_Open.end()) return;
    OpenDevice& device = found->second;
    const Uint64 now = SDL_GetTicks64();
    const bool steady = device.rumbleLeft == left && device.rumbleRight == right;
    // Stillness needs no renewal. For 0.5 and 0.5 asked every frame, the first call sends, and the
    // next send comes once 5000 ms have passed.
    if (steady && ((left == 0 && right == 0) || now - device.rumbleSent < kRumbleRenewMilliseconds)) return;
    device.rumbleLeft = left;
    device.rumbleRight = right;
    device.rumbleSent = now;
    // The strengths must lie within 0 to 1, so that 1 becomes 65535 and nothing exceeds 16 bits.
    SDL_JoystickRumble(device.joystick, Uint16(left * 65535.0f), Uint16(right * 65535.0f),
                       kRumbleMilliseconds);
}

bool Pads_AddMapping(const char* line) {
    // SDL answers 1 for a new mapping and 0 for an updated one; both count as accepted.
    return s_ControllerUp && line && SDL_GameControllerAddMapping(line) >= 0;
}

bool Joystick_Read(int32_t number, JoystickReading& out) {
    SDL_Joystick* stick = JoystickNumber(number);
    if (!stick) return false;
    for (int axis = 0; axis < 6; ++axis)
        out.axes[axis] = AxisReading(stick, axis);
    out.buttons = 0;
    // The mask has 32 bits, so further buttons are left out.
    const int buttons = std::min(SDL_JoystickNumButtons(stick), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(stick, b)) out.buttons |= 1u << b;
    // Only the first hat counts; a device without one reads as centred.
    out.pov = SDL_JoystickNumHats(stick) > 0 ? Joystick_HatToPov(SDL_JoystickGetHat(stick, 0)) : 65535;
    return true;
}

bool Joystick_GetCaps(int32_t number, JoystickCaps& out) {
    SDL_Joystick* stick = JoystickNumber(number);
    if (!stick) return false;
    const char* name = SDL_JoystickName(stick);
    out.name = name ? name : "";
    // A failed count of -1 would otherwise wrap to over four billion.
    out.axes = uint32_t(std::max(0, SDL_JoystickNumAxes(stick)));
    out.buttons = uint32_t(std::max(0, SDL_JoystickNumButtons(stick)));
    // A Z, R, U or V axis or a point of view is a capability beyond the plain x and y stick.
    out.anyCapability = SDL_JoystickNumAxes(stick) > 2 || SDL_JoystickNumHats(stick) > 0;
    return true;
}

} // namespace host
