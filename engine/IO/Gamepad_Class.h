#pragma once
// Game pads: the pad object, the slot table the gamepad_* built-ins read, the translation of the
// script's gp_ constants, the connection events, and the legacy joystick events. Slots 0 to 3 hold
// Xbox-type controllers in the XInput layout; slots 4 to 11 the other controllers (mapped layout) and
// plain joysticks (raw layout). The devices are read through host/pads.

#include <cstdint>
#include <vector>

// Bits of a translated button or axis code.
constexpr int32_t GP_CODE_HALF_AXIS =
    0x1000; // button: an axis read as a button; axis: a button read as an axis
constexpr int32_t GP_CODE_NEGATIVE = 0x2000; // with the half-axis bit: the axis's negative half
constexpr int32_t GP_CODE_IGNORED = 0x4000;
constexpr int32_t GP_CODE_INVERTED = 0x8000; // axis: times -1

// The script's constants.
constexpr int32_t GP_FACE1 = 32769;
constexpr int32_t GP_PADR = 32784;
constexpr int32_t GP_AXISLH = 32785;
constexpr int32_t GP_AXISRV = 32788;

constexpr int32_t GAMEPAD_XINPUT_SLOTS = 4;
constexpr int32_t GAMEPAD_DINPUT_SLOTS = 8;
// Async other-event subtype of the connection events.
constexpr int32_t EV_SYSTEM_EVENT = 75;

class CGamepad {
  public:
    CGamepad(int32_t buttons, int32_t axes);
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    // Grows the arrays of a kind whose count changes (never shrinking them) and stores the count.
    void SetCounts(int32_t buttons, int32_t axes);
    // Current values become previous ones; the given count-long arrays become current.
    void Update(const float* buttons, const float* axes);
    void ClearState();
    // A change posts "gamepad discovered" or "gamepad lost"; a pad that is not connected reads zeros.
    void SetConnected(bool connected);
    void SetDescription(const char* text);
    void SetVibration(float left, float right);

    bool ButtonDown(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;
    float ButtonValue(int32_t code) const;
    float AxisValue(int32_t code) const;
    float AxisAsButton(int32_t code, const std::vector<float>& axes) const;

    bool connected = false;
    int32_t buttonCount = 0;
    int32_t axisCount = 0;
    std::vector<float> previousButtons, currentButtons;
    std::vector<float> currentAxes, previousAxes;
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float leftMotor = 0.0f;
    float rightMotor = 0.0f;
    char description[512] = {};
    int32_t device = -1; // the host device feeding the pad, -1 for none

  private:
    float ValueOf(int32_t code, const std::vector<float>& buttons, const std::vector<float>& axes) const;
};

// The slot table; its count is what gamepad_get_device_count reports.
struct GamepadSlotTable {
    int32_t count = 0;
    std::vector<CGamepad*> pads;
};
extern GamepadSlotTable GamepadSlots;

// The pad of a slot, or null for a bad index.
CGamepad* Gamepad_Get(int32_t index);
int32_t Gamepad_ButtonCount(const CGamepad* pad);
int32_t Gamepad_AxisCount(const CGamepad* pad);
void Gamepad_SetCount(int32_t count);
int32_t Gamepad_MapButtonCode(int32_t pad, int32_t code);
int32_t Gamepad_MapAxisCode(int32_t pad, int32_t code);
// Slots 0 to 3 and, unless "-nodirectinput", n slots from 4, each with a pad of its own.
void Gamepad_CreateSlots(int32_t n);

// Window creation: starts the devices, makes the slots and connects what is attached.
void Gamepad_Init();
// Reads every connected pad once per frame (the input update).
void Gamepad_Update();
// A device came or went: the joysticks are looked for again and the pads matched to the devices.
void Gamepad_DeviceChange();
// After a game restart: every connected pad is announced again.
void Gamepad_PostDiscoveredEvents();
// Deletes every pad and empties the table.
void Gamepad_Shutdown();
// The game-controller subsystem started.
bool Gamepad_IsSupported();
// Prints once that pads are not supported here, when they are not.
void XInput_WarnMissing();

// ---- Legacy joysticks: the first two devices, read as two classic joysticks ----
// Which of the two joysticks answer; only while some object has a joystick event.
void Joystick_CheckPresence();
// The events are looked for again at the next frame (a new game's objects).
void Joystick_Reset();
