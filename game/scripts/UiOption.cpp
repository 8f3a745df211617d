// ui_option: an entry of a menu, and its six kinds. Fields: 0 name (the label, also the name the menu
// signals with), 1 value, 2 maxValue, 3 question, 4 signalOnSelect, 5 action (a script index), and for
// ui_multiple_values 6 values (the labels its value indexes).
#include "game_code.h"

namespace {

// A new instance of an option class: its class record and a copy of its prototype row.
vel::Value NewOption(vel::Frame& f, vel::Slot record, vel::Slot prototype, int fields) {
    vel::Value option;
    option(1, 0) = f.global(record);
    f.call(fn::array_copy, option, 0, f.global(prototype), 0, fields);
    return option;
}

} // namespace

// A callback of the module layer whose index ui_init looks up; no option of the game runs it, so it only
// gives 0.
VEL_SCRIPT(ui_option_action) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(ui_option_new) {
    vel::Frame f(__func__, self, other, result);
    vel::Value option = vel::Arg(argc, args, 0);
    vel::Value name = vel::Arg(argc, args, 1);
    f.call(fn::array_set, option, 0, name);
}

VEL_SCRIPT(ui_option_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value option = NewOption(f, global::mt_ui_option, global::mq_ui_option, 6);
    f.at(1), f.run(vel_Script_ui_option_new, option, name);
    return f.at(2), f.ret(option);
}

VEL_SCRIPT(ui_toggle_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value value = vel::Arg(argc, args, 1);
    vel::Value option = NewOption(f, global::mt_ui_toggle, global::mq_ui_toggle, 6);
    f.at(1), f.run(vel_Script_ui_option_new, option, name);
    f.at(2), f.call(fn::array_set, option, 1, value);
    return f.at(3), f.ret(option);
}

VEL_SCRIPT(ui_slider_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value value = vel::Arg(argc, args, 1);
    vel::Value option = NewOption(f, global::mt_ui_slider, global::mq_ui_slider, 6);
    f.at(1), f.run(vel_Script_ui_option_new, option, name);
    f.at(2), f.call(fn::array_set, option, 1, value);
    f.at(3), f.call(fn::array_set, option, 2, 100);
    return f.at(4), f.ret(option);
}

VEL_SCRIPT(ui_action_new) {
    vel::Frame f(__func__, self, other, result);
    vel::Value option = vel::Arg(argc, args, 0);
    vel::Value name = vel::Arg(argc, args, 1);
    vel::Value action = vel::Arg(argc, args, 2);
    f.run(vel_Script_ui_option_new, option, name);
    f.at(1), f.call(fn::array_set, option, 5, action);
}

VEL_SCRIPT(ui_action_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value action = vel::Arg(argc, args, 1);
    vel::Value option = NewOption(f, global::mt_ui_action, global::mq_ui_action, 6);
    f.at(1), f.run(vel_Script_ui_action_new, option, name, action);
    return f.at(2), f.ret(option);
}

VEL_SCRIPT(ui_action_with_confirmation_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value action = vel::Arg(argc, args, 1);
    vel::Value question = vel::Arg(argc, args, 2);
    vel::Value option =
        NewOption(f, global::mt_ui_action_with_confirmation, global::mq_ui_action_with_confirmation, 6);
    f.at(1), f.run(vel_Script_ui_action_new, option, name, action);
    f.at(2), f.call(fn::array_set, option, 3, question);
    return f.at(3), f.ret(option);
}

// Without a fourth argument left and right signal at once; with a true one only select signals.
VEL_SCRIPT(ui_multiple_values_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value values = vel::Arg(argc, args, 1);
    vel::Value index = vel::Arg(argc, args, 2);
    vel::Value signal_on_select = 0;
    if (argc > 3) signal_on_select = vel::Arg(argc, args, 3);
    f.at(1);
    vel::Value option = NewOption(f, global::mt_ui_multiple_values, global::mq_ui_multiple_values, 7);
    f.at(2), f.run(vel_Script_ui_option_new, option, name);
    f.at(3), f.call(fn::array_set, option, 6, values);
    f.at(4), f.call(fn::array_set, option, 1, index);
    f.at(5), f.call(fn::array_set, option, 4, signal_on_select);
    f.at(6), f.call(fn::array_set, option, 2, f.call(fn::array_length_1d, values) - 1);
    return f.at(7), f.ret(option);
}

VEL_SCRIPT(ui_empty_option_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value option = NewOption(f, global::mt_ui_empty_option, global::mq_ui_empty_option, 6);
    f.at(1), f.run(vel_Script_ui_option_new, option, name);
    return f.at(2), f.ret(option);
}

// Only a value of 1 turns off; anything else (0, 2, a text, undefined) turns on.
VEL_SCRIPT(ui_option_toggle) {
    vel::Frame f(__func__, self, other, result);
    vel::Value option = vel::Arg(argc, args, 0);
    vel::Value value = option[1];
    if (f.at(1), f.call(fn::is_real, value) && value == 1)
        f.at(2), f.call(fn::array_set, option, 1, 0);
    else
        f.at(4), f.call(fn::array_set, option, 1, 1);
}

// Steps of one, stopping at maxValue and at 0: no wrap.
VEL_SCRIPT(ui_option_increase) {
    vel::Frame f(__func__, self, other, result);
    vel::Value option = vel::Arg(argc, args, 0);
    vel::Value value = option[1];
    if (f.at(1), value < option[2]) f.at(2), f.call(fn::array_set, option, 1, value + 1);
}

VEL_SCRIPT(ui_option_decrease) {
    vel::Frame f(__func__, self, other, result);
    vel::Value option = vel::Arg(argc, args, 0);
    vel::Value value = option[1];
    if (f.at(1), value > 0) f.at(2), f.call(fn::array_set, option, 1, value - 1);
}

VEL_SCRIPT(ui_option_get_name) {
    vel::Frame f(__func__, self, other, result);
    vel::Value option = vel::Arg(argc, args, 0);
    return f.ret(option[0]);
}

// The module code's text of a value: "null" for undefined, a number without trailing zeros.
VEL_SCRIPT(ui_Std_string) {
    vel::Frame f(__func__, self, other, result);
    vel::Value value = vel::Arg(argc, args, 0);
    if (f.call(fn::is_undefined, value)) return f.at(1), f.ret("null");
    if (f.at(2), f.call(fn::is_string, value)) return f.at(3), f.ret(value);
    if (f.at(4), !f.call(fn::is_real, value)) return f.at(5), f.ret(f.call(fn::string, value));
    f.at(6);
    vel::Value text = f.call(fn::string_format, value, 0, 16);
    if (f.at(7), f.call(fn::string_pos, ".", text) == 0) return f.at(8), f.ret(text);
    f.at(9);
    while (f.call(fn::string_char_at, text, f.call(fn::string_length, text)) == "0")
        f.at(10), text = f.call(fn::string_delete, text, f.call(fn::string_length, text), 1);
    if (f.at(11), f.call(fn::string_char_at, text, f.call(fn::string_length, text)) == ".")
        f.at(12), text = f.call(fn::string_delete, text, f.call(fn::string_length, text), 1);
    return f.at(13), f.ret(text);
}
