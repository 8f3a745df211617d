/*
 * Feeds the input library one step of input for a single controller object, bracketed by the
 * refresh begin and end scripts. In between, the actions numbered 0 to 7 are each bound to a
 * gamepad button and to keyboard codes, and 0 to 3 to a stick axis as well. The bindings run only
 * while the controls are unlocked.
 */
#pragma once
// The game controller's begin-step calls of the input library, in the game's order, for the test objects
// that stand in for the controller (its object belongs to the start-up code).

#include "Code/GameCode.h"
#include "game_code.h"

inline void ControllerInputCalls(CInstance* controller) {
    constexpr int32_t gp_face1 = 32769, gp_face2 = 32770, gp_face3 = 32771, gp_start = 32778;
    constexpr int32_t gp_padu = 32781, gp_padd = 32782, gp_padl = 32783, gp_padr = 32784;
    constexpr int32_t gp_axislh = 32785, gp_axislv = 32786;
    // Read once, so the gamepad calls below all use the same device.
    const vel::Value d = vel::Self(controller, slot::gamepad_device);
    auto run = [controller](auto... args) { vel::Run(controller, controller, args...); };
    run(vel_Script_input_refresh_begin);
    // Locked controls skip just the bindings; the refresh pair still runs, so the library's step
    // is opened and closed either way.
    if (!(vel::Global(global::lock_controls) > 0.5)) {
        run(vel_Script_input_handle_gamepad_axis, 0, d, gp_axislv, -0.3);
        run(vel_Script_input_handle_gamepad_button, 0, d, gp_padu);
        run(vel_Script_input_handle_keyboard, 0, 38, 87);
        // Shares gp_axislv with action 0; the sign of the threshold, 0.3 against -0.3, tells the
        // two directions apart.
        run(vel_Script_input_handle_gamepad_axis, 1, d, gp_axislv, 0.3);
        run(vel_Script_input_handle_gamepad_button, 1, d, gp_padd);
        run(vel_Script_input_handle_keyboard, 1, 40, 83);
        run(vel_Script_input_handle_gamepad_axis, 2, d, gp_axislh, -0.3);
        run(vel_Script_input_handle_gamepad_button, 2, d, gp_padl);
        run(vel_Script_input_handle_keyboard, 2, 37, 65);
        run(vel_Script_input_handle_gamepad_axis, 3, d, gp_axislh, 0.3);
        run(vel_Script_input_handle_gamepad_button, 3, d, gp_padr);
        run(vel_Script_input_handle_keyboard, 3, 39, 68);
        run(vel_Script_input_handle_gamepad_button, 6, d, gp_face3);
        run(vel_Script_input_handle_keyboard, 6, 90, 74);
        run(vel_Script_input_handle_gamepad_button, 4, d, gp_face1);
        run(vel_Script_input_handle_keyboard, 4, 88, 75);
        run(vel_Script_input_handle_gamepad_button, 5, d, gp_face2);
        run(vel_Script_input_handle_keyboard, 5, 67, 76);
        run(vel_Script_input_handle_gamepad_button, 7, d, gp_start);
        run(vel_Script_input_handle_keyboard, 7, 13);
    }
    run(vel_Script_input_refresh_end);
}
