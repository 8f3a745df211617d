/*
 * Lets scripts query and configure gamepads by slot number. Most handlers resolve the slot through
 * PadArgument, which also sets the default answer of 0; the button and axis queries go on through
 * PadQuery, which translates the script's code for that slot before asking the pad. The mapping
 * built-ins pass text or a file name to the mapping code. Gamepad_InitFunctions adds the table of
 * names and handlers to the built-ins and then loads the mappings, so it has to run before scripts
 * use any of them.
 */
#include "Function/Function_Gamepad.h"

#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "IO/Gamepad_Class.h"
#include "IO/Gamepad_Mapping.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"

namespace {

// The pad named by the first argument; the result is the number 0 first, and stays so for a bad pad.
CGamepad* PadArgument(ScriptValue* result, ScriptValue* args, int32_t* index = nullptr) {
    ValueSetReal(result, 0);
    const int32_t slot = ArgInt32(args, 0);
    // The slot is handed back even when no pad is found for it; PadQuery needs it later for the
    // code translation.
    if (index) *index = slot;
    return Gamepad_Get(slot);
}

VEL_BUILTIN(F_GamepadIsSupported) {
    ValueAssignReal(result, Gamepad_IsSupported() ? 1 : 0);
}

VEL_BUILTIN(F_GamepadGetDeviceCount) {
    // Counts slots, and a pad in a slot need not be connected: F_GamepadIsConnected reads that
    // from the pad itself.
    ValueAssignReal(result, GamepadSlots.count);
}

VEL_BUILTIN(F_GamepadIsConnected) {
    if (const CGamepad* pad = PadArgument(result, args)) ValueAssignReal(result, pad->connected ? 1 : 0);
}

VEL_BUILTIN(F_GamepadGetDescription) {
    const CGamepad* pad = PadArgument(result, args);
    // The string replaces the 0 that PadArgument wrote, so the answer is text for a bad pad as
    // well.
    ValueSetString(result, pad ? pad->description : "");
}

VEL_BUILTIN(F_GamepadGetButtonThreshold) {
    if (const CGamepad* pad = PadArgument(result, args)) ValueAssignReal(result, pad->buttonThreshold);
}

VEL_BUILTIN(F_GamepadGetAxisDeadzone) {
    if (const CGamepad* pad = PadArgument(result, args)) ValueAssignReal(result, pad->axisDeadZone);
}

// Both setters take 0 to 1 inclusive and report anything else without changing the pad.
void SetUnitSetting(ScriptValue* result, ScriptValue* args, float CGamepad::*setting, const char* message) {
    CGamepad* pad = PadArgument(result, args);
    if (!pad) return;
    const float value = ArgFloat(args, 1);
    // A NaN fails both comparisons and is therefore reported like a value out of range. The result
    // stays 0 whether or not the setting was changed.
    if (value >= 0.0f && value <= 1.0f)
        pad->*setting = value;
    else
        ReportError(message, false);
}

VEL_BUILTIN(F_GamepadSetButtonThreshold) {
    // The pointer to member picks the field to write, so both settings share one range check.
    SetUnitSetting(result, args, &CGamepad::buttonThreshold,
                   "Button threshold is outside the accepted range");
}

VEL_BUILTIN(F_GamepadSetAxisDeadzone) {
    SetUnitSetting(result, args, &CGamepad::axisDeadZone, "Axis dead zone is outside the accepted range");
}

VEL_BUILTIN(F_GamepadButtonCount) {
    if (const CGamepad* pad = PadArgument(result, args)) ValueAssignReal(result, Gamepad_ButtonCount(pad));
}

VEL_BUILTIN(F_GamepadAxisCount) {
    if (const CGamepad* pad = PadArgument(result, args)) ValueAssignReal(result, Gamepad_AxisCount(pad));
}

// A button or axis query: warns once when pads are not supported, then asks the pad with the code
// translated for its slot.
template <typename Query> void PadQuery(ScriptValue* result, ScriptValue* args, bool axis, Query query) {
    // Comes before the pad lookup, so the warning doesn't depend on whether the slot is good.
    XInput_WarnMissing();
    int32_t slot = -1;
    const CGamepad* pad = PadArgument(result, args, &slot);
    if (!pad) return;
    const int32_t code = ArgInt32(args, 1);
    // Codes are mapped per slot, so the same script code can reach different buttons on two pads.
    // Buttons and axes have separate translations, and the axis flag has to agree with what the
    // query asks.
    ValueAssignReal(result,
                    query(*pad, axis ? Gamepad_MapAxisCode(slot, code) : Gamepad_MapButtonCode(slot, code)));
}

VEL_BUILTIN(F_GamepadButtonCheck) {
    PadQuery(result, args, false,
             [](const CGamepad& pad, int32_t code) { return pad.ButtonDown(code) ? 1 : 0; });
}

VEL_BUILTIN(F_GamepadButtonCheckPressed) {
    PadQuery(result, args, false,
             [](const CGamepad& pad, int32_t code) { return pad.ButtonPressed(code) ? 1 : 0; });
}

VEL_BUILTIN(F_GamepadButtonCheckReleased) {
    PadQuery(result, args, false,
             [](const CGamepad& pad, int32_t code) { return pad.ButtonReleased(code) ? 1 : 0; });
}

VEL_BUILTIN(F_GamepadButtonValue) {
    // Answers a double, where the three checks above answer only 1 or 0; the template takes
    // either.
    PadQuery(result, args, false,
             [](const CGamepad& pad, int32_t code) { return double(pad.ButtonValue(code)); });
}

VEL_BUILTIN(F_GamepadAxisValue) {
    PadQuery(result, args, true,
             [](const CGamepad& pad, int32_t code) { return double(pad.AxisValue(code)); });
}

VEL_BUILTIN(F_GamepadSetVibration) {
    XInput_WarnMissing();
    if (CGamepad* pad = PadArgument(result, args)) pad->SetVibration(ArgFloat(args, 1), ArgFloat(args, 2));
}

VEL_BUILTIN(F_GamepadAddHardwareMappingFromString) {
    // The script always gets undefined, so a line that can't be parsed shows up only in the error
    // console.
    ValueSetUndefined(result);
    const char* line = ArgString(args, 0);
    if (!GamepadMapping_ParseLine(line))
        ErrorConsole->Output("Unable to parse mapping string - %s\n", line ? line : "");
}

VEL_BUILTIN(F_GamepadAddHardwareMappingFromFile) {
    const char* name = ArgString(args, 0);
    // Without a name no load is tried and the answer is 0.
    ValueAssignReal(result, name ? GamepadMapping_LoadFile(name) : 0);
}

VEL_BUILTIN(F_GamepadGetHardwareMappings) {
    ValueSetString(result, GamepadMapping_PrintAll().c_str());
}

VEL_BUILTIN(F_GamepadSetColour) {
    XInput_WarnMissing();
    if (!PadArgument(result, args)) return;
    const uint32_t colour = uint32_t(ArgInt32(args, 1));
    // Swaps the lowest and third bytes, keeps the middle one, and sets the top byte to 01 whatever
    // the script passed there: 0x332211 becomes 0x01112233. The result is used only for the
    // console line below.
    const uint32_t rgb = 0x01000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    DebugConsole->Output("setting pad color to 0x%x\n", rgb);
    // No platform hook: pads here have no light to set.
}

// The handlers read their arguments without looking at argc, so the number after each handler has
// to cover the highest index it reads: F_GamepadSetVibration reads up to args[2] and needs 3. Both
// spellings of colour lead to the same handler.
const BuiltinRow GamepadBuiltins[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0, 1},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 1},
    {"gamepad_is_connected", F_GamepadIsConnected, 1, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, 1},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, 1},
    {"gamepad_button_count", F_GamepadButtonCount, 1, 1},
    {"gamepad_button_check", F_GamepadButtonCheck, 2, 1},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, 1},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, 1},
    {"gamepad_button_value", F_GamepadButtonValue, 2, 1},
    {"gamepad_axis_count", F_GamepadAxisCount, 1, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2, 1},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3, 1},
    {"gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, 1},
    {"gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, 1},
    {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, 1},
    {"gamepad_set_color", F_GamepadSetColour, 2, 1},
    {"gamepad_set_colour", F_GamepadSetColour, 2, 1},
};

} // namespace

void Gamepad_InitFunctions() {
    BuiltinRows_Add(GamepadBuiltins);
    GamepadMapping_LoadAll();
}
