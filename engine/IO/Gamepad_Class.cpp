/*
 * Keeps a table of gamepad slots fed by the host's devices, and raises the older joystick events.
 * The first GAMEPAD_XINPUT_SLOTS slots take Xbox-type pads and the later ones take other devices
 * from a pool of free pads. Gamepad_Init builds the table, ScanDevices ties devices to pads, and
 * Gamepad_Update reads them, moving the current values to the previous ones so that presses and
 * releases can be told by comparison. Changes of connection are posted as system events. The
 * joystick part works apart from the table, with its own presence bits.
 */
#include "IO/Gamepad_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/Gamepad_Mapping.h"
#include "IO/IO_Events.h"
#include "Base/LoadSaveFOpen.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Support/Support_Data_Structures.h"
#include "host/pads/Pads.h"
#include "IO/LoadSaveFOpen_Async.h"

// Owns the pads, which Gamepad_Shutdown deletes; s_FreeDInputPads merely points at some of them.
// Loops by slot stop at count, which the vector's size may exceed.
GamepadSlotTable GamepadSlots;

namespace {

constexpr int32_t kXInputButtons = 16, kXInputAxes = 4;
constexpr int32_t kDInputButtons = 128, kDInputAxes = 40;
// Header feature bit that enables the Xbox-type (XInput) slots.
constexpr uint64_t kFeatureXInput = 4;

bool s_Warned = false;

// Pads of slots 4 up that no device feeds, the most recently freed last (it is taken first).
std::vector<CGamepad*> s_FreeDInputPads;

bool DirectInputEnabled() {
    return !CommandLine.noDirectInput;
}

bool XInputEnabled() {
    return host::Pads_Supported() && (PackageHeader.featureMask & kFeatureXInput) != 0;
}

int32_t SlotOf(const CGamepad* pad) {
    for (int32_t i = 0; i < GamepadSlots.count; ++i)
        if (GamepadSlots.pads[size_t(i)] == pad) return i;
    return -1;
}

void PostConnectionEvent(bool discovered, int32_t slot) {
    const int32_t map = CreateDsMap(2, "event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost",
                                    "pad_index", double(slot), static_cast<const char*>(nullptr));
    Async_PostMapEvent(map, EV_SYSTEM_EVENT);
}

// Turns a button constant into an index counted from GP_FACE1, so GP_FACE1 becomes 0. Codes
// outside the range are returned unchanged.
int32_t DInput_MapButtonCode(int32_t code) {
    return code >= GP_FACE1 && code <= GP_PADR ? code - GP_FACE1 : code;
}

int32_t DInput_MapAxisCode(int32_t code) {
    return code >= GP_AXISLH && code <= GP_AXISRV ? code - GP_AXISLH : code;
}

// The host's button order differs from that of the constants, hence the table: GP_FACE1 reads
// index 12 and GP_PADR index 3. Codes outside the range give index 0.
int32_t XInput_MapButtonCode(int32_t code) {
    // gp_face1 .. gp_padr in constant order.
    static const int32_t kIndex[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    return code >= GP_FACE1 && code <= GP_PADR ? kIndex[code - GP_FACE1] : 0;
}

// The second and fourth axes carry the inverted flag, which makes AxisValue negate them.
int32_t XInput_MapAxisCode(int32_t code) {
    static const int32_t kCode[4] = {0, GP_CODE_INVERTED | 1, 2, GP_CODE_INVERTED | 3};
    return code >= GP_AXISLH && code <= GP_AXISRV ? kCode[code - GP_AXISLH] : 0;
}

// Zero counts as positive, so the result is never 0.
float Sign(float v) {
    return v >= 0 ? 1.0f : -1.0f;
}

// Whether the device is in a slot of the table; which slot family it belongs to decides the slot.
CGamepad* PadOfDevice(int32_t device) {
    for (CGamepad* pad : GamepadSlots.pads)
        if (pad && pad->device == device) return pad;
    return nullptr;
}

// Frees the pad for another device. The lost event goes out only if the pad had been connected, so
// a device that never gave a good read leaves silently. Pads of the later slots return to the
// pool, while Xbox-type ones are found again by their negative device id.
void Disconnect(CGamepad* pad) {
    pad->SetDescription("");
    pad->SetConnected(false);
    pad->device = -1;
    const int32_t slot = SlotOf(pad);
    if (slot >= GAMEPAD_XINPUT_SLOTS) s_FreeDInputPads.push_back(pad);
}

// Prefers the name in the mapping database, looked up by a GUID made from vendor and product, and
// falls back to the host's own name.
std::string DescriptionOf(const host::PadInfo& info) {
    if (info.layout == host::PadLayout::XInput) return "Xbox 360 Controller (XInput STANDARD GAMEPAD)";
    uint8_t guid[16];
    GamepadMapping_ProductGuid(info.vendor, info.product, guid);
    if (const GamepadMapping* mapping = GamepadMapping_FindByGuid(guid)) return mapping->name;
    return info.name;
}

// Takes the lowest free slot, so a returning pad fills the first gap.
CGamepad* FreeXInputPad() {
    for (int32_t slot = 0; slot < GAMEPAD_XINPUT_SLOTS && slot < GamepadSlots.count; ++slot) {
        CGamepad* pad = GamepadSlots.pads[size_t(slot)];
        if (pad && pad->device < 0) return pad;
    }
    return nullptr;
}

// Binds a device to a free pad of its family. A device that gets none, because its family is
// switched off or full, is tried again at each later scan.
void Adopt(const host::PadInfo& info) {
    const bool xinput = info.layout == host::PadLayout::XInput;
    CGamepad* pad = nullptr;
    if (xinput) {
        if (XInputEnabled()) pad = FreeXInputPad();
    } else if (DirectInputEnabled() && !s_FreeDInputPads.empty()) {
        pad = s_FreeDInputPads.back();
        s_FreeDInputPads.pop_back();
    }
    if (!pad) return; // more devices than slots: the extra ones stay unread
    pad->device = info.id;
    pad->SetDescription(DescriptionOf(info).c_str());
    // An Xbox-type pad connects when it is found; the others at their first good read.
    if (xinput) pad->SetConnected(true);
}

// Departures are handled before arrivals, so a slot freed in this scan can go to a device found in
// the same scan.
void ScanDevices() {
    const std::vector<host::PadInfo> attached = host::Pads_Enumerate();
    for (CGamepad* pad : GamepadSlots.pads) {
        if (!pad || pad->device < 0) continue;
        const bool present = std::any_of(attached.begin(), attached.end(),
                                         [&](const host::PadInfo& info) { return info.id == pad->device; });
        if (!present) Disconnect(pad);
    }
    for (const host::PadInfo& info : attached)
        if (!PadOfDevice(info.id)) Adopt(info);
}

// A failed read counts as a disconnection.
void ReadPad(CGamepad* pad, bool isXInputSlot) {
    std::vector<float> buttons, axes;
    if (!host::Pads_Read(pad->device, buttons, axes)) {
        Disconnect(pad);
        return;
    }
    // Other pads take the size of what the device reports; Xbox-type pads keep the counts they
    // were created with.
    if (!isXInputSlot) pad->SetCounts(int32_t(buttons.size()), int32_t(axes.size()));
    // Update copies exactly buttonCount and axisCount values, so shorter readings are filled with
    // zeros and longer ones are cut.
    buttons.resize(size_t(pad->buttonCount), 0.0f);
    axes.resize(size_t(pad->axisCount), 0.0f);
    pad->Update(buttons.data(), axes.data());
    // Posts the discovered event at the first good read; later calls change nothing.
    if (!isXInputSlot) pad->SetConnected(true);
    if (isXInputSlot) host::Pads_Rumble(pad->device, pad->leftMotor, pad->rightMotor);
}

} // namespace

// ---- The pad object ----

CGamepad::CGamepad(int32_t buttons, int32_t axes)
    : buttonCount(buttons), axisCount(axes), previousButtons(size_t(buttons)),
      currentButtons(size_t(buttons)), currentAxes(size_t(axes)), previousAxes(size_t(axes)) {}

// The vectors grow but never shrink, so they may be longer than the counts; readers must check
// against the counts. Current and previous grow together, which keeps one index valid in both.
void CGamepad::SetCounts(int32_t buttons, int32_t axes) {
    if (buttons != buttonCount) {
        if (size_t(buttons) > currentButtons.size()) {
            currentButtons.resize(size_t(buttons));
            previousButtons.resize(size_t(buttons));
        }
        buttonCount = buttons;
    }
    if (axes != axisCount) {
        if (size_t(axes) > currentAxes.size()) {
            currentAxes.resize(size_t(axes));
            previousAxes.resize(size_t(axes));
        }
        axisCount = axes;
    }
}

// Both arrays must hold at least buttonCount and axisCount values. Each call starts a new
// comparison step, so a press is reported until the next call.
void CGamepad::Update(const float* buttons, const float* axes) {
    previousButtons = currentButtons;
    if (axisCount > 0) previousAxes = currentAxes;
    std::copy(buttons, buttons + buttonCount, currentButtons.begin());
    std::copy(axes, axes + axisCount, currentAxes.begin());
}

void CGamepad::ClearState() {
    for (std::vector<float>* values : {&previousButtons, &currentButtons, &currentAxes, &previousAxes})
        std::fill(values->begin(), values->end(), 0.0f);
}

// Posts an event only when the state changes. Losing the connection zeroes the previous values
// along with the current ones, so a button held at that moment does not report a release.
void CGamepad::SetConnected(bool flag) {
    const bool old = connected;
    connected = flag;
    if (old != flag) PostConnectionEvent(flag, SlotOf(this));
    if (!connected) ClearState();
}

void CGamepad::SetDescription(const char* text) {
    if (!text || std::strcmp(text, description) == 0) return;
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand
    // and longer names are cut.
    std::strncpy(description, text, sizeof description - 1);
    description[sizeof description - 1] = '\0';
}

// Only stores the strengths; ReadPad sends them to the device at the next read of an Xbox-type
// slot.
void CGamepad::SetVibration(float left, float right) {
    leftMotor = std::clamp(left, 0.0f, 1.0f);
    rightMotor = std::clamp(right, 0.0f, 1.0f);
}

// Reads one half of an axis as a button value of 0 or more. With a dead zone of 0.2, -0.6 gives
// 0.6 for the negative half and 0 for the positive one. The value is not rescaled past the dead
// zone, unlike in AxisValue.
float CGamepad::AxisAsButton(int32_t code, const std::vector<float>& axes) const {
    code &= ~(GP_CODE_HALF_AXIS | GP_CODE_IGNORED);
    const bool negative = (code & GP_CODE_NEGATIVE) != 0;
    code &= ~GP_CODE_NEGATIVE;
    if (code < 0 || code >= axisCount || size_t(code) >= axes.size()) return 0.0f;
    const float v = axes[size_t(code)];
    if (negative) return v < -axisDeadZone ? std::fabs(v) : 0.0f;
    return v > axisDeadZone ? v : 0.0f;
}

// Shared by the button queries, which pass either the current or the previous vectors. A code with
// the half-axis flag reads an axis, others index the buttons, and invalid codes give 0.
float CGamepad::ValueOf(int32_t code, const std::vector<float>& buttons,
                        const std::vector<float>& axes) const {
    if (code < 0) return 0.0f;
    if (code & GP_CODE_HALF_AXIS) return AxisAsButton(code, axes);
    if (code >= buttonCount) return 0.0f;
    return buttons[size_t(code)];
}

bool CGamepad::ButtonDown(int32_t code) const {
    if (code < 0) return false;
    // Rejected here and not left to ValueOf, whose 0 for a missing button would count as down if
    // the threshold were 0.
    if (!(code & GP_CODE_HALF_AXIS) && code >= buttonCount) return false;
    return ValueOf(code, currentButtons, currentAxes) >= buttonThreshold;
}

// Down now and up at the reading before: with a threshold of 0.5, going from 0.3 to 0.7 is a
// press, and staying at 0.7 is not. A value equal to the threshold counts as down.
bool CGamepad::ButtonPressed(int32_t code) const {
    if (code < 0 || (!(code & GP_CODE_HALF_AXIS) && code >= buttonCount)) return false;
    return ValueOf(code, currentButtons, currentAxes) >= buttonThreshold &&
           ValueOf(code, previousButtons, previousAxes) < buttonThreshold;
}

bool CGamepad::ButtonReleased(int32_t code) const {
    if (code < 0 || (!(code & GP_CODE_HALF_AXIS) && code >= buttonCount)) return false;
    return ValueOf(code, currentButtons, currentAxes) < buttonThreshold &&
           ValueOf(code, previousButtons, previousAxes) >= buttonThreshold;
}

float CGamepad::ButtonValue(int32_t code) const {
    return ValueOf(code, currentButtons, currentAxes);
}

float CGamepad::AxisValue(int32_t code) const {
    if (code < 0) return 0.0f;
    // For an axis query the flag works the other way round: the rest of the code is a button
    // index, and that button's value stands in for the axis.
    if (code & GP_CODE_HALF_AXIS) {
        const int32_t index = code & ~GP_CODE_HALF_AXIS;
        return index < buttonCount ? currentButtons[size_t(index)] : 0.0f;
    }
    float s = 1.0f;
    if (code & GP_CODE_INVERTED) {
        s = -1.0f;
        code &= ~GP_CODE_INVERTED;
    }
    if (code >= axisCount) return 0.0f;
    const float v = currentAxes[size_t(code)];
    const float d = axisDeadZone;
    if (!(d > 0.0f)) return s * v;
    // A full dead zone leaves only the direction: 0.1 reads 1 there.
    if (d >= 1.0f) return s * Sign(v);
    // A value right at the edge passes this test and comes out as 0 below, so the result does not
    // jump there.
    if (std::fabs(v) < d) return 0.0f;
    // Stretches what lies beyond the dead zone over the whole range: with 0.2, a value of 0.6
    // gives 0.4 / 0.8 = 0.5, -0.6 gives -0.5, and 1 stays 1. The inverted flag flips the sign.
    return float(double(s) * double(Sign(v)) * (double(std::fabs(v)) - double(d)) / (1.0 - double(d)));
}

// ---- The slot table ----

CGamepad* Gamepad_Get(int32_t index) {
    if (index < 0 || index >= GamepadSlots.count) return nullptr;
    return GamepadSlots.pads[size_t(index)];
}

// A pad that is not connected reports 0, though its own count may be higher.
int32_t Gamepad_ButtonCount(const CGamepad* pad) {
    return pad && pad->connected ? pad->buttonCount : 0;
}

int32_t Gamepad_AxisCount(const CGamepad* pad) {
    return pad && pad->connected ? pad->axisCount : 0;
}

// Slots gained by a larger count start as null; Gamepad_CreateSlots then fills them.
void Gamepad_SetCount(int32_t count) {
    ErrorConsole->Output("Attempting to set gamepadcount to %d\n", count);
    if (count == GamepadSlots.count || count < 0) return;
    if (size_t(count) > GamepadSlots.pads.size()) GamepadSlots.pads.resize(size_t(count), nullptr);
    for (int32_t i = GamepadSlots.count; i < count; ++i)
        GamepadSlots.pads[size_t(i)] = nullptr;
    GamepadSlots.count = count;
}

// Codes below 32768 are taken as already mapped. For the rest the slot number picks the layout, so
// one constant can mean different indices on different pads.
int32_t Gamepad_MapButtonCode(int32_t pad, int32_t code) {
    if (code < 32768) return code;
    return pad >= GAMEPAD_XINPUT_SLOTS ? DInput_MapButtonCode(code) : XInput_MapButtonCode(code);
}

int32_t Gamepad_MapAxisCode(int32_t pad, int32_t code) {
    if (code < 32768) return code;
    return pad >= GAMEPAD_XINPUT_SLOTS ? DInput_MapAxisCode(code) : XInput_MapAxisCode(code);
}

// Here n counts only the slots after the Xbox-type ones, which are made in any case. The scan
// comes last because it needs both the table and the pool filled.
void Gamepad_CreateSlots(int32_t n) {
    Gamepad_SetCount(n + GAMEPAD_XINPUT_SLOTS);
    for (int32_t slot = 0; slot < GAMEPAD_XINPUT_SLOTS; ++slot)
        GamepadSlots.pads[size_t(slot)] = new CGamepad(kXInputButtons, kXInputAxes);
    s_FreeDInputPads.clear();
    for (int32_t slot = GAMEPAD_XINPUT_SLOTS; slot < n + GAMEPAD_XINPUT_SLOTS; ++slot)
        GamepadSlots.pads[size_t(slot)] = new CGamepad(kDInputButtons, kDInputAxes);
    // The first pad of the pool goes to the first device.
    for (int32_t slot = n + GAMEPAD_XINPUT_SLOTS - 1; slot >= GAMEPAD_XINPUT_SLOTS; --slot)
        s_FreeDInputPads.push_back(GamepadSlots.pads[size_t(slot)]);
    ScanDevices();
}

void Gamepad_Init() {
    Joystick_Reset();                   // a new game has objects of its own
    if (GamepadSlots.count > 0) return; // a restarted game keeps its pads
    host::Pads_Init();
    Gamepad_CreateSlots(DirectInputEnabled() ? GAMEPAD_DINPUT_SLOTS : 0);
}

void Gamepad_Update() {
    host::Pads_Update();
    for (int32_t slot = GAMEPAD_XINPUT_SLOTS; slot < GamepadSlots.count; ++slot) {
        CGamepad* pad = GamepadSlots.pads[size_t(slot)];
        // Asks for a device and not for a connection, since it is the first good read that
        // connects these pads.
        if (pad && pad->device >= 0) ReadPad(pad, false);
    }
    if (!XInputEnabled() || !WindowActive) return; // Xbox-type pads keep their last values meanwhile
    for (int32_t slot = 0; slot < GAMEPAD_XINPUT_SLOTS && slot < GamepadSlots.count; ++slot) {
        CGamepad* pad = GamepadSlots.pads[size_t(slot)];
        if (pad && pad->connected && pad->device >= 0) ReadPad(pad, true);
    }
}

// Before Gamepad_Init the table is empty and there are no pads to match with devices.
void Gamepad_DeviceChange() {
    Joystick_CheckPresence();
    if (GamepadSlots.count > 0) ScanDevices();
}

// Announces pads that are already connected. It posts directly because SetConnected stays silent
// when the state does not change.
void Gamepad_PostDiscoveredEvents() {
    for (int32_t slot = 0; slot < GamepadSlots.count; ++slot) {
        const CGamepad* pad = GamepadSlots.pads[size_t(slot)];
        if (pad && pad->connected) PostConnectionEvent(true, slot);
    }
}

void Gamepad_Shutdown() {
    for (CGamepad*& pad : GamepadSlots.pads) {
        delete pad;
        pad = nullptr;
    }
    // With the count back at 0, a later Gamepad_Init builds the table afresh.
    GamepadSlots.pads.clear();
    GamepadSlots.count = 0;
    s_FreeDInputPads.clear();
    host::Pads_Shutdown();
}

bool Gamepad_IsSupported() {
    return host::Pads_Supported();
}

// Prints once at most, and only where the host has no pad support.
void XInput_WarnMissing() {
    if (Gamepad_IsSupported() || s_Warned) return;
    s_Warned = true;
    DebugConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

// ---- Legacy joystick events ----

namespace {

// Lies above the presence bits (bit 0 for the first joystick, bit 1 for the second) and asks
// HandleJoystick for a check before the first read.
constexpr uint32_t kPresenceRecheck = 0x10000;
uint32_t s_Presence = kPresenceRecheck;
bool s_JoystickInUse = false;
bool s_JoystickUseKnown = false;

constexpr int32_t kJoystickSubtypes[2] = {16, 31}; // left of joystick 1 and of joystick 2

// Counts the four directions and eight buttons of each joystick: subtypes 16 to 19 and 21 to 28,
// then 31 to 34 and 36 to 43. The fifth number of each block is left out.
bool AnyJoystickEvent() {
    int32_t total = 0;
    for (int32_t first : kJoystickSubtypes) {
        for (int32_t subtype = first; subtype <= first + 3; ++subtype)
            total += EventObjectLists[EVENT_MOUSE][subtype].count;
        for (int32_t subtype = first + 5; subtype <= first + 12; ++subtype)
            total += EventObjectLists[EVENT_MOUSE][subtype].count;
    }
    return total > 0;
}

// Raises events at every call for as long as a direction or button is held. On the first joystick,
// x at 10000 with y at 30000 raises only 16, and button 3 (bit 2) raises 16 + 4 + 3 = 23. Axis
// values from 20000 to 44000 count as centred.
void RaiseJoystickEvents(int32_t number) {
    host::JoystickReading reading;
    if (!host::Joystick_Read(number, reading)) return;
    const int32_t left = kJoystickSubtypes[number];
    const uint32_t x = reading.axes[0], y = reading.axes[1];
    if (x < 20000) PerformGlobalMouseEvent(left);
    if (x > 44000) PerformGlobalMouseEvent(left + 1);
    if (y < 20000) PerformGlobalMouseEvent(left + 2);
    if (y > 44000) PerformGlobalMouseEvent(left + 3);
    for (int32_t k = 1; k <= 8; ++k)
        if (reading.buttons & (1u << (k - 1))) PerformGlobalMouseEvent(left + 4 + k);
}

} // namespace

// Skips reading the devices unless some object has a joystick event, as found by HandleJoystick.
void Joystick_CheckPresence() {
    if (!s_JoystickInUse) return;
    host::JoystickReading reading;
    for (int32_t number = 0; number < 2; ++number) {
        if (host::Joystick_Read(number, reading))
            s_Presence |= 1u << number;
        else
            s_Presence &= ~(1u << number);
    }
}

// Makes the next HandleJoystick count the joystick events and check for devices again.
void Joystick_Reset() {
    s_Presence = kPresenceRecheck;
    s_JoystickInUse = s_JoystickUseKnown = false;
}

void HandleJoystick() {
    if (!DirectInputEnabled()) return;
    // The count is taken once and its answer kept until Joystick_Reset, so the event lists are not
    // walked at each call.
    if (!s_JoystickUseKnown) {
        s_JoystickInUse = AnyJoystickEvent();
        s_JoystickUseKnown = true;
    }
    if (!s_JoystickInUse) return;
    if (s_Presence & kPresenceRecheck) {
        s_Presence &= ~kPresenceRecheck;
        Joystick_CheckPresence();
    }
    for (int32_t number = 0; number < 2; ++number)
        if (s_Presence & (1u << number)) RaiseJoystickEvents(number);
}
