#pragma once
// Raw game pads and joysticks, over SDL2's game-controller and joystick subsystems.
// Xbox-type controllers are read in the XInput layout, other game controllers in the mapped layout (the
// standard pad's 17 buttons and 4 axes, then the device's unmapped buttons and axes), plain joysticks in
// their raw layout (buttons, then up, right, down, left of each hat; axes).

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class PadLayout : int32_t { XInput, Mapped, Raw };

struct PadInfo {
    int32_t id = -1; // the device's instance id, stable while it stays attached
    PadLayout layout = PadLayout::Raw;
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string name;
};

// Starts the joystick and game-controller subsystems; true when the game-controller subsystem started.
bool Pads_Init();
void Pads_Shutdown();
bool Pads_Supported();
// Opens the devices attached since the last call and closes those gone; the attached ones in the order
// the system lists them.
std::vector<PadInfo> Pads_Enumerate();
// Takes the devices' newest state (once per frame, before reading).
void Pads_Update();
// The device's button values (0 to 1) and axis values (-1 to 1) in its layout; false when it is gone.
bool Pads_Read(int32_t id, std::vector<float>& buttons, std::vector<float>& axes);
// Motor strengths 0 to 1; sent only when they change, lasting until the next change.
void Pads_Rumble(int32_t id, float left, float right);
// Hands a mapping line to SDL's own table; false when SDL refuses it.
bool Pads_AddMapping(const char* line);

// The pad layout's pure pieces, exposed for tests.
// A trigger of 0 to 32767 as the byte XInput reports, over 256.
float Pads_TriggerValue(int16_t axis);
// A stick axis of SDL (positive right and down) as XInput's (positive right and up), over 32768.
float Pads_StickValue(int16_t axis, bool vertical);

// The two legacy joysticks, the first two devices the system lists (number 0 or 1).
struct JoystickReading {
    uint32_t axes[6] = {32767, 32767, 32767, 32767, 32767, 32767}; // x, y, z, r, u, v: 0 to 65535
    uint32_t buttons = 0;                                          // bit k - 1 for button k
    uint32_t pov = 65535;                                          // hundredths of a degree; 65535 centred
};
bool Joystick_Read(int32_t number, JoystickReading& out);
struct JoystickCaps {
    std::string name;
    uint32_t axes = 0;
    uint32_t buttons = 0;
    bool anyCapability = false; // any axis beyond x and y, or a point of view
};
bool Joystick_GetCaps(int32_t number, JoystickCaps& out);
// An SDL hat (bits up 1, right 2, down 4, left 8) as a point-of-view reading.
uint32_t Joystick_HatToPov(uint8_t hat);

} // namespace host
