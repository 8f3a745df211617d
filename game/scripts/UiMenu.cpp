// ui_menu: a vertical list of options with a cursor, a yes/no question and two callbacks. It draws
// nothing and reads no device: its holder moves it and draws it from its fields. Fields (a plain array
// of nine, no class record): 0 currentPosition, 1 options, 2 optionCount (as made), 3 showingQuestion,
// 4 questionAnswer (true = yes), 5 question, 6 hasBack, 7 signal (script index, run with the option's
// name and value), 8 back_singal (script index).
#include "game_assets.h"
#include "game_code.h"

namespace {

// Class ids of the option kinds.
constexpr int kToggle = 16;
constexpr int kSlider = 17;
constexpr int kAction = 18;
constexpr int kActionWithConfirmation = 19;
constexpr int kMultipleValues = 20;
constexpr int kEmptyOption = 21;

vel::Value CurrentOption(vel::Value menu) {
    vel::Value options = menu[1];
    return options[vel::Value(menu[0])];
}

vel::Value ClassId(vel::Value option) {
    vel::Value record = option(1, 0);
    return record[0];
}

// Left and right: while the question shows they flip the answer; otherwise a toggle flips, a slider or a
// list of values steps, and the menu signals the option's name and value (a list that signals on select
// does not).
void MoveSideways(vel::Frame& f, vel::Value menu, vel::ScriptFunction step) {
    vel::Value option = CurrentOption(menu);
    if (vel::Value(menu[3])) {
        f.call(fn::array_set, menu, 4, vel::Value(menu[4]) ? 0 : 1);
        return;
    }
    vel::Value id = ClassId(option);
    if (id == kToggle) f.run(vel_Script_ui_option_toggle, option);
    if (id == kSlider || id == kMultipleValues) f.run(step, option);
    if (id == kEmptyOption) return;
    if (id == kMultipleValues && vel::Value(option[4])) return;
    f.execute(menu[7], f.run(vel_Script_ui_option_get_name, option), option[1]);
}

} // namespace

// Two callbacks of the module layer whose indices ui_init looks up; no menu of the game runs them, so they
// only give 0.
VEL_SCRIPT(ui_menu_signal) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(ui_menu_back_singal) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(ui_menu_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value options = vel::Arg(argc, args, 0);
    vel::Value signal = vel::Arg(argc, args, 1);
    vel::Value menu = f.call(fn::array_create, 9);
    f.at(1), f.call(fn::array_set, menu, 0, 0);
    f.at(2), f.call(fn::array_set, menu, 1, options);
    f.at(3), f.call(fn::array_set, menu, 2, f.call(fn::array_length_1d, options));
    f.at(4), f.call(fn::array_set, menu, 3, 0);
    f.at(5), f.call(fn::array_set, menu, 4, 0);
    f.at(6), f.call(fn::array_set, menu, 5, "");
    f.at(7), f.call(fn::array_set, menu, 6, 0);
    f.at(8), f.call(fn::array_set, menu, 7, signal);
    f.at(9), f.call(fn::array_set, menu, 8, 0);
    return f.at(10), f.ret(menu);
}

VEL_SCRIPT(ui_menu_is_showing_question) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    return f.ret(menu[3]);
}

VEL_SCRIPT(ui_menu_show_question) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    vel::Value text = vel::Arg(argc, args, 1);
    f.call(fn::array_set, menu, 5, text);
    f.at(1), f.call(fn::array_set, menu, 3, 1);
}

VEL_SCRIPT(ui_menu_get_question) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    return f.ret(menu[5]);
}

VEL_SCRIPT(ui_menu_get_option) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    vel::Value i = vel::Arg(argc, args, 1);
    vel::Value options = menu[1];
    return f.ret(options[i]);
}

VEL_SCRIPT(ui_menu_get_current_position) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    return f.ret(menu[0]);
}

VEL_SCRIPT(ui_menu_get_current_option) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    return f.ret(CurrentOption(menu));
}

VEL_SCRIPT(ui_menu_get_option_count) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    return f.ret(menu[2]);
}

// Up from the first option wraps to the last, by the options' current count.
VEL_SCRIPT(ui_menu_move_up) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    vel::Value position = menu[0];
    if (position > 0)
        f.at(1), f.call(fn::array_set, menu, 0, position - 1);
    else
        f.at(3), f.call(fn::array_set, menu, 0, f.call(fn::array_length_1d, menu[1]) - 1);
    f.at(4), f.call(fn::audio_play_sound, game_assets::snd_menu_move, 0, 0);
}

VEL_SCRIPT(ui_menu_move_down) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    vel::Value position = menu[0];
    if (position < f.call(fn::array_length_1d, menu[1]) - 1)
        f.at(1), f.call(fn::array_set, menu, 0, position + 1);
    else
        f.at(3), f.call(fn::array_set, menu, 0, 0);
    f.at(4), f.call(fn::audio_play_sound, game_assets::snd_menu_move, 0, 0);
}

VEL_SCRIPT(ui_menu_move_right) {
    vel::Frame f(__func__, self, other, result);
    MoveSideways(f, vel::Arg(argc, args, 0), vel_Script_ui_option_increase);
}

VEL_SCRIPT(ui_menu_move_left) {
    vel::Frame f(__func__, self, other, result);
    MoveSideways(f, vel::Arg(argc, args, 0), vel_Script_ui_option_decrease);
}

// While the question shows, select answers it: yes runs the action of the option under the cursor and
// leaves the question up, no hides it.
VEL_SCRIPT(ui_menu_select) {
    vel::Frame f(__func__, self, other, result);
    vel::Value menu = vel::Arg(argc, args, 0);
    vel::Value option = CurrentOption(menu);
    if (f.at(1), vel::Value(menu[3])) {
        if (f.at(2), vel::Value(menu[4])) {
            f.at(3), f.execute(option[5]);
        } else {
            f.at(5), f.call(fn::array_set, menu, 3, 0);
            f.at(6), f.call(fn::array_set, menu, 5, "");
        }
        return;
    }
    f.at(9);
    vel::Value id = ClassId(option);
    if (f.at(10), id == kAction) {
        f.at(11), f.execute(option[5]);
        f.at(12), f.run(vel_Script_trace, "src/ui/Menu:106:",
                        "Selected a normal action. The current value of currentPosition is " +
                            f.run(vel_Script_ui_Std_string, menu[0]) + ".");
        f.at(13), f.call(fn::audio_play_sound, game_assets::snd_menu_select, 0, 0);
    } else if (f.at(14), id == kActionWithConfirmation) {
        f.at(15), f.call(fn::array_set, menu, 3, 1);
        f.at(16), f.run(vel_Script_trace, "src/ui/Menu:110:", "Action with confirmation coming.");
        f.at(17), f.call(fn::array_set, menu, 5, option[3]);
        f.at(18), f.call(fn::audio_play_sound, game_assets::snd_menu_select, 0, 0);
    } else if (f.at(19), id == kMultipleValues && vel::Value(option[4])) {
        f.at(20), f.run(vel_Script_trace, "src/ui/Menu:115:",
                        "Selecting " + f.call(fn::string, option[1]) + " from a multiple value option.");
        f.at(21), f.execute(menu[7], f.run(vel_Script_ui_option_get_name, option), option[1]);
    }
}
