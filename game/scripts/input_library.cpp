// The input library: eight actions folded from keys, pad buttons and stick directions, their state in the
// controller's input_state (8 rows of 12 columns), the per-frame refresh and the queries. The keyboard and
// mouse handlers ask the engine's input state directly, as the compiled game did, not through the
// built-in table.
#include "Function/Function_Interaction.h"
#include "game_assets.h"
#include "game_code.h"

// Columns of a row of input_state.
// 0 pressed, 1 down, 2 released, 3 repeated, 4 long, 5 double, 6 press time, 7 press source, 8 pulse time,
// 9 down this frame, 10 source this frame, 11 value this frame.

VEL_SCRIPT(input_library) {
    vel::Frame f(__func__, self, other, result);
}

// The three delays are in milliseconds, because input_refresh_end compares them with differences
// of current_time. Running input_clear last gives every row numbers to read before the first
// refresh.
VEL_SCRIPT(input_init) {
    vel::Frame f(__func__, self, other, result);
    f[slot::repeat_delay] = 280;
    f.at(1), f[slot::long_delay] = 1500;
    f.at(2), f[slot::double_delay] = 210;
    f.at(3), f[slot::gamepad_device] = -1;
    f.at(4), f.run(vel_Script_input_clear);
}

// Also wipes the press times and sources, so an input held across a clear counts as a new press at
// the next refresh.
VEL_SCRIPT(input_clear) {
    vel::Frame f(__func__, self, other, result);
    for (vel::Value column = 11; column >= 0; column--) {
        f.at(1);
        for (vel::Value row = 7; row >= 0; row--) {
            f.at(2), f[slot::input_state](row, column) = 0;
        }
    }
}

// The handlers report an active input here. When several report the same action in one frame, the
// last one sets the source and value.
VEL_SCRIPT(__input_handle_general) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    vel::Value source = vel::Arg(argc, args, 1);
    vel::Value value = vel::Arg(argc, args, 2);
    // Rows 0 to 7 only: another action would write a row no query reads.
    if (action <= -1 || action >= 8) return;
    f.at(1), f[slot::input_state](action, 9) = 1;
    f.at(2), f[slot::input_state](action, 10) = source;
    f.at(3), f[slot::input_state](action, 11) = value;
}

// Runs before the handlers of a frame. Column 1 is left alone, since input_refresh_end still needs
// last frame's down state to find presses and releases.
VEL_SCRIPT(input_refresh_begin) {
    vel::Frame f(__func__, self, other, result);
    for (vel::Value row = 0; row < 8; row++) {
        f.at(1), f[slot::input_state](row, 9) = 0;
        f.at(2), f[slot::input_state](row, 10) = vel::Value();
        f.at(3), f[slot::input_state](row, 11) = 0;
    }
}

VEL_SCRIPT(input_handle_gamepad_axis) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    vel::Value device = vel::Arg(argc, args, 1);
    vel::Value axis = vel::Arg(argc, args, 2);
    vel::Value threshold = vel::Arg(argc, args, 3);
    if (f.call(fn::gamepad_is_connected, device) > 0.5) {
        f.at(1);
        vel::Value deflection = f.call(fn::gamepad_axis_value, device, axis);
        // The sign of the threshold picks the direction. With -0.3, a deflection of -0.5 gives 0.5
        // - 0.3 = 0.2 and counts, while +0.5 gives -0.8 and does not. Resting exactly on the
        // threshold does not count.
        if (f.at(2), deflection * f.call(fn::sign, threshold) - f.call(fn::abs, threshold) > 0) {
            // The source packs input, kind and device into one number: axis 1 on device 2 is 1.12.
            // Buttons use 0.2, the mouse 0.3 and keys no fraction, which keeps the kinds apart for
            // devices 0 to 9. The value is positive in the chosen direction.
            f.at(3), f.run(vel_Script___input_handle_general, action, (axis + 0.1) + device / 100,
                           f.call(fn::gamepad_axis_value, device, axis) * f.call(fn::sign, threshold));
        }
    }
}

VEL_SCRIPT(input_handle_gamepad_button) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    vel::Value device = vel::Arg(argc, args, 1);
    vel::Value button = vel::Arg(argc, args, 2);
    if (f.call(fn::gamepad_is_connected, device) > 0.5 &&
        f.call(fn::gamepad_button_check, device, button) > 0.5) {
        f.at(1), f.run(vel_Script___input_handle_general, action, (button + 0.2) + device / 100, 1);
    }
}

// Takes any number of keys after the action. If two are held, the one listed later becomes the
// source.
VEL_SCRIPT(input_handle_keyboard) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    for (vel::Value i = 1; i < argc; i++) {
        vel::Value key = vel::Arg(argc, args, i.Int32());
        if (f.at(1), KeyboardCheck(key.Int32())) {
            f.at(2), f.run(vel_Script___input_handle_general, action, key, 1);
        }
    }
}

VEL_SCRIPT(input_handle_mouse) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    vel::Value button = vel::Arg(argc, args, 1);
    vel::Value given = vel::Arg(argc, args, 2);
    vel::Value device = 0;
    // The device is optional: left out or undefined, it stays 0.
    if (f.at(3), argc >= 3 && ValueKind(&given) != VALUE_UNDEFINED) {
        f.at(4), device = given;
    }
    if (f.at(5), MouseCheckButton(device.Int32(), button.Int32()) > 0.5) {
        f.at(6), f.run(vel_Script___input_handle_general, action, (button + 0.3) + device / 100, 1);
    }
}

// Runs after the handlers and compares column 9, this frame, with column 1, last frame. The event
// columns are cleared first, so a press or release lasts for one refresh.
VEL_SCRIPT(input_refresh_end) {
    vel::Frame f(__func__, self, other, result);
    for (vel::Value row = 0; row < 8; row++) {
        f.at(1), f[slot::input_state](row, 0) = 0;
        f.at(2), f[slot::input_state](row, 2) = 0;
        f.at(3), f[slot::input_state](row, 3) = 0;
        f.at(4), f[slot::input_state](row, 4) = 0;
        f.at(5), f[slot::input_state](row, 5) = 0;
        if (f.at(6), f[slot::input_state](row, 9) > 0.5) {
            if (f.at(7), f[slot::input_state](row, 1) > 0.5) {
                // Pulses count from the last pulse, not from the press. Pressed at 1000, the first
                // comes at the first refresh from 1280 on, and the next at least 280 after that
                // refresh.
                if (f.at(8), f[var::current_time] - f[slot::input_state](row, 8) >= f[slot::repeat_delay]) {
                    f.at(9), f[slot::input_state](row, 3) = 1;
                    f.at(10), f[slot::input_state](row, 8) = f[var::current_time];
                }
                // Stays 1 on every refresh once the hold reaches the long delay, unlike the
                // one-refresh pulse above.
                f.at(12), f[slot::input_state](row, 4) =
                              f[var::current_time] - f[slot::input_state](row, 6) >= f[slot::long_delay];
            } else {
                f.at(14), f[slot::input_state](row, 0) = 1;
                f.at(15), f[slot::input_state](row, 3) = 1;
                // A double press needs the same source twice. A different source is only
                // remembered here, so pressing a key and then a pad button is no double.
                if (f.at(16), f[slot::input_state](row, 7) != f[slot::input_state](row, 10)) {
                    f.at(17), f[slot::input_state](row, 7) = f[slot::input_state](row, 10);
                } else {
                    // Column 6 still holds the previous press time, so this must come before it is
                    // overwritten below. Presses at 1000 and 1200 are 200 apart, within 210, and
                    // count as double.
                    f.at(19),
                        f[slot::input_state](row, 5) =
                            f[var::current_time] - f[slot::input_state](row, 6) <= f[slot::double_delay];
                }
                f.at(21), f[slot::input_state](row, 6) = f[var::current_time];
                f.at(22), f[slot::input_state](row, 8) = f[var::current_time];
            }
        } else if (f.at(25), f[slot::input_state](row, 1) > 0.5) {
            f.at(26), f[slot::input_state](row, 2) = 1;
        }
        // Must stay last in the row's pass: copied earlier, it would hide the change that marks a
        // press or release.
        f.at(28), f[slot::input_state](row, 1) = f[slot::input_state](row, 9);
    }
}

// The queries: one column of the action's row in the controller.

VEL_SCRIPT(input_check) {
    // Reads from obj_controller, so any instance may ask, and sees the state as of the last
    // input_refresh_end.
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    return f.ret(f.of(game_assets::obj_controller, slot::input_state)(action, 1));
}

VEL_SCRIPT(input_check_pressed) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    return f.ret(f.of(game_assets::obj_controller, slot::input_state)(action, 0));
}

VEL_SCRIPT(input_check_released) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    return f.ret(f.of(game_assets::obj_controller, slot::input_state)(action, 2));
}

// Also 1 on the initial press, so a caller needs no separate pressed test.
VEL_SCRIPT(input_check_repeated) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    return f.ret(f.of(game_assets::obj_controller, slot::input_state)(action, 3));
}

VEL_SCRIPT(input_check_long) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    return f.ret(f.of(game_assets::obj_controller, slot::input_state)(action, 4));
}

VEL_SCRIPT(input_check_double) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    return f.ret(f.of(game_assets::obj_controller, slot::input_state)(action, 5));
}

// Column 11 is written by the handlers directly: 0 when nothing reported the action, 1 for keys
// and buttons, the deflection for a stick.
VEL_SCRIPT(input_check_analogue) {
    vel::Frame f(__func__, self, other, result);
    vel::Value action = vel::Arg(argc, args, 0);
    return f.ret(f.of(game_assets::obj_controller, slot::input_state)(action, 11));
}
