// The pause screen's four menus, the signal they share and the actions of their options. The actions
// and the signal run as the pause screen instance and switch its menus; the save-file loader also
// signals the saved display settings at start-up.
#include "game_assets.h"
#include "game_code.h"

namespace {

// A menu of the pause screen over its options: it signals to the shared signal, and the back input
// runs `back`.
vel::Value PauseScreenMenu(vel::Frame& f, const vel::Value& options, vel::Slot back) {
    vel::Value menu =
        f.run(vel_Script_ui_menu_create, options, f.global(global::f_brisella_interfaces_signal));
    f.call(fn::array_set, menu, 6, 1);
    f.call(fn::array_set, menu, 8, f.global(back));
    return menu;
}

} // namespace

VEL_SCRIPT(brisella_interfaces_make_pause_menu) {
    vel::Frame f(__func__, self, other, result);
    vel::Value resume = f.run(vel_Script_ui_action_create, "Resume",
                              f.global(global::f_brisella_interfaces_make_pause_menu_resume));
    f.at(1);
    vel::Value libraries = f.run(vel_Script_ui_action_create, "Libraries",
                                 f.global(global::f_brisella_interfaces_library_menu_action));
    f.at(2);
    vel::Value options = f.run(vel_Script_ui_action_create, "Options",
                               f.global(global::f_brisella_interfaces_make_pause_menu_options_menu));
    f.at(3);
    vel::Value quit =
        f.run(vel_Script_ui_action_with_confirmation_create, "Quit",
              f.global(global::f_brisella_interfaces_make_pause_menu_quit), "Are you sure you want to quit?");
    f.at(4);
    vel::Value menu = PauseScreenMenu(f, f.run(vel_Script_pack, resume, libraries, options, quit),
                                      global::f_brisella_interfaces_make_pause_menu_resume);
    return f.at(5), f.ret(menu);
}

VEL_SCRIPT(brisella_interfaces_make_book_menu) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = f.run(vel_Script_ui_multiple_values_create, "Book",
                            f.run(vel_Script_pack, "Land", "Species", "Palace"),
                            f.global(global::g_library_manager_current_book_number), 1);
    f.at(1);
    vel::Value back =
        f.run(vel_Script_ui_action_create, "Back", f.global(global::f_brisella_interfaces_pause_menu_action));
    f.at(2);
    vel::Value menu = PauseScreenMenu(f, f.run(vel_Script_pack, book, back),
                                      global::f_brisella_interfaces_pause_menu_action);
    return f.at(3), f.ret(menu);
}

VEL_SCRIPT(brisella_interfaces_make_page_menu) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = f.run(vel_Script_ui_empty_option_create, "Page");
    f.at(1);
    vel::Value menu =
        PauseScreenMenu(f, f.run(vel_Script_pack, page), global::f_brisella_interfaces_library_menu_action);
    return f.at(2), f.ret(menu);
}

// The "Scale" value is the mode index: 0 "1x" (270p), 1 "2x" (540p), 2 "4x" (1080p).
VEL_SCRIPT(brisella_interfaces_make_settings_menu) {
    vel::Frame f(__func__, self, other, result);
    vel::Value scale = vel::Arg(argc, args, 0);
    vel::Value fullscreen = vel::Arg(argc, args, 1);
    vel::Value volume = vel::Arg(argc, args, 2);
    vel::Value scale_option = f.run(vel_Script_ui_multiple_values_create, "Scale",
                                    f.run(vel_Script_pack, "1x", "2x", "4x"), scale, 0);
    f.at(1);
    vel::Value fullscreen_option = f.run(vel_Script_ui_toggle_create, "Fullscreen Mode", fullscreen);
    f.at(2);
    vel::Value volume_option = f.run(vel_Script_ui_slider_create, "Music Volume", volume);
    f.at(3);
    vel::Value back =
        f.run(vel_Script_ui_action_create, "Back", f.global(global::f_brisella_interfaces_pause_menu_action));
    f.at(4);
    vel::Value menu =
        PauseScreenMenu(f, f.run(vel_Script_pack, scale_option, fullscreen_option, volume_option, back),
                        global::f_brisella_interfaces_pause_menu_action);
    return f.at(5), f.ret(menu);
}

// Applies a setting and saves the settings, or opens a book. "Scale" keeps its mode index in
// `scale_mode`, which the settings menu and the save file hold; `scale` stays the drawing factor the
// fonts' set-up gives the mode.
VEL_SCRIPT(brisella_interfaces_signal) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value value = vel::Arg(argc, args, 1);
    if (!f.call(fn::is_string, name)) return;
    if (f.at(1), name == "Fullscreen Mode") {
        f.at(2), f.run(vel_Script_trace, "src/brisella/Interfaces:15:",
                       "Switching fullscreen value to " + f.run(vel_Script_ui_Std_string, value));
        f.at(3), f.call(fn::window_set_fullscreen, value);
        f.at(4), f.global(global::fullscreen_mode) = value;
        f.at(5), f.run(vel_Script_save_system_save_config);
    } else if (f.at(6), name == "Scale") {
        f.at(7), f.run(vel_Script_trace, "src/brisella/Interfaces:21:",
                       "Changing scale to " + f.run(vel_Script_ui_Std_string, f.call(fn::int64, value) + 1) +
                           "x" + ".");
        f.at(8), f.run(vel_Script_update_resolution, value);
        f.at(9), f.global(global::scale_mode) = value;
        f.at(10), f.run(vel_Script_save_system_save_config);
    } else if (f.at(11), name == "Book") {
        f.at(12), f.run(vel_Script_library_manager_choose_book_to_view, value);
        f.at(13), f[slot::state] = 2;
        f.at(14), f[slot::current_menu] = f[slot::page_menu];
        f.at(15), f.run(vel_Script_pause_menu_update_page);
        f.at(16), f.run(vel_Script_trace, "src/brisella/Interfaces:31:", "Opening a book.");
    }
}

VEL_SCRIPT(brisella_interfaces_make_pause_menu_resume) {
    vel::Frame f(__func__, self, other, result);
    f.call(fn::audio_play_sound, game_assets::snd_unpause, 0, 0);
    f.at(1), f[var::alarm][0] = 20;
}

VEL_SCRIPT(brisella_interfaces_make_pause_menu_options_menu) {
    vel::Frame f(__func__, self, other, result);
    f[slot::current_menu] = f[slot::options_menu];
    f.at(1), f.run(vel_Script_trace, "src/brisella/Interfaces:44:", "Going to options menu.");
}

VEL_SCRIPT(brisella_interfaces_make_pause_menu_quit) {
    vel::Frame f(__func__, self, other, result);
    f.run(vel_Script_fade_to_room, game_assets::rm_menu);
    f.at(1), f.call(fn::audio_sound_gain, f.global(global::song), 0, 1000);
    f.at(2), f.run(vel_Script_trace, "src/brisella/Interfaces:50:", "Quitting from the pause menu.");
}

// Leaving the settings writes them once, as the end of the pause or of the game does while they show:
// the music volume, which the slider changes step by step, is saved only then.
VEL_SCRIPT(brisella_interfaces_pause_menu_action) {
    vel::Frame f(__func__, self, other, result);
    if (f[slot::current_menu] == f[slot::options_menu]) f.run(vel_Script_save_system_save_config);
    f.at(1), f[slot::current_menu] = f[slot::pause_menu];
    f.at(2), f[slot::state] = 0;
    f.at(3), f.run(vel_Script_trace, "src/brisella/Interfaces:104:", "Going back to pause menu.");
}

VEL_SCRIPT(brisella_interfaces_library_menu_action) {
    vel::Frame f(__func__, self, other, result);
    f[slot::state] = 0;
    f.at(1), f[slot::current_menu] = f[slot::library_menu];
    f.at(2), f.call(fn::audio_play_sound, game_assets::snd_menu_select, 0, 0);
}
