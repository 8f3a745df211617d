// The pause screen: it builds the four menus, turns the input actions into menu moves on the menu
// current at the start of the step, turns the pages of an open library book, lets the music follow the
// volume slider, and draws the menus, the quit question, the book choice or the open page over the
// dimmed course.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {

constexpr int gap = 16;

// What every layout places by: the menu, its line height and block height, the view's centre and the
// top of the block.
struct Layout {
    vel::Value menu, h, total, cx, top;
};

vel::Value Highlight(bool current) {
    return current ? c_yellow : c_white;
}

void DrawPage(vel::Frame& f, Layout& l) {
    vel::Value view_x = f[var::view_xview][0];
    vel::Value view_y = f[var::view_yview][0];
    vel::Value px = view_x + 290;
    vel::Value py = view_y + 42;
    f.call(fn::draw_sprite, game_assets::spr_page, 0, view_x - 1, view_y);
    f.call(fn::draw_set_halign, fa_left);
    f.run(vel_Script_draw_text_outlined, view_x + 800, view_y + 450, f[slot::page_number], c_white, c_black,
          1);
    if (f[slot::unlocked_page]) {
        f.call(fn::draw_set_font, game_assets::fnt_khrono);
        f.call(fn::draw_set_halign, fa_left);
        f.call(fn::draw_set_colour, c_black);
        f.call(fn::draw_text_ext, px, py, f[slot::title], -1, 380);
        f.call(fn::draw_sprite, f[slot::asset], 0, l.cx, py + 160);
        f.call(fn::draw_text_ext, px - 10, py + 278, f[slot::content], -1, 400);
    } else {
        f.call(fn::draw_sprite, game_assets::spr_page_question_mark, 0, view_x, view_y);
    }
}

void DrawQuestion(vel::Frame& f, Layout& l) {
    f.call(fn::draw_set_halign, fa_center);
    f.run(vel_Script_draw_text_outlined, l.cx, l.top + 26, l.menu[5], c_white, c_black, 2);
    const bool yes = vel::Value(l.menu[4]) > 0.5;
    f.run(vel_Script_draw_text_outlined, l.cx - 64, l.top + 50, "YES", Highlight(yes), c_black, 2);
    f.run(vel_Script_draw_text_outlined, l.cx + 64, l.top + 50, "NO", Highlight(!yes), c_black, 2);
}

void DrawBookMenu(vel::Frame& f, Layout& l) {
    vel::Value names = f[slot::book_names];
    vel::Value option = f.run(vel_Script_ui_menu_get_current_option, l.menu);
    vel::Value position = f.run(vel_Script_ui_menu_get_current_position, l.menu);
    for (int i = 0; i < 3; ++i) {
        vel::Value bx = f[var::view_xview][0] + 180 + 300 * i;
        const bool chosen = position == 0 && vel::Value(option[1]) == i;
        if (chosen) {
            f.call(fn::draw_set_colour, c_white);
            f.call(fn::draw_rectangle, bx - 80, l.top + 98 - 5, bx + 80, l.top + 98 + 5 + l.h, 0);
        }
        f.call(fn::draw_sprite, game_assets::spr_books, i, bx, l.top + l.total / 2 - 22);
        f.call(fn::draw_set_halign, fa_center);
        f.run(vel_Script_draw_text_outlined, bx, l.top + 98, names[i], Highlight(chosen), c_black, 2);
    }
    const bool on_back = position == 1;
    if (on_back) {
        f.call(fn::draw_set_colour, c_white);
        f.call(fn::draw_rectangle, l.cx - 60, l.top + 208 - 5, l.cx + 60, l.top + 208 + 5 + l.h, 0);
    }
    f.run(vel_Script_draw_text_outlined, l.cx, l.top + 208, "Back", Highlight(on_back), c_black, 2);
}

// A caption left of the centre and its value right of it.
void DrawSetting(vel::Frame& f, Layout& l, const vel::Value& y, const vel::Value& name,
                 const vel::Value& value, const vel::Value& col) {
    f.call(fn::draw_set_halign, fa_right);
    f.run(vel_Script_draw_text_outlined, l.cx - gap, y, name, col, c_black, 2);
    f.call(fn::draw_set_halign, fa_left);
    f.run(vel_Script_draw_text_outlined, l.cx + gap, y, value, col, c_black, 2);
}

void DrawOptionList(vel::Frame& f, Layout& l) {
    vel::Value position = f.run(vel_Script_ui_menu_get_current_position, l.menu);
    for (vel::Real i = 0; i < f.run(vel_Script_ui_menu_get_option_count, l.menu); i += 1) {
        vel::Value y = l.top + i * l.h;
        const bool current = i == position;
        if (current) {
            f.call(fn::draw_set_colour, c_white);
            f.call(fn::draw_rectangle, l.cx - 264, y - 2, l.cx + 264, y + l.h + 2, 0);
        }
        vel::Value col = Highlight(current);
        vel::Value option = f.run(vel_Script_ui_menu_get_option, l.menu, i);
        vel::Value kind = option(1, 0);
        vel::Value name = option[0];
        vel::Value value = option[1];
        if (kind == f.global(global::mt_ui_action) ||
            kind == f.global(global::mt_ui_action_with_confirmation)) {
            f.call(fn::draw_set_halign, fa_center);
            f.run(vel_Script_draw_text_outlined, l.cx, y, name, col, c_black, 2);
        } else if (kind == f.global(global::mt_ui_toggle)) {
            DrawSetting(f, l, y, name, value == 1 ? "ON" : "OFF", col);
        } else if (kind == f.global(global::mt_ui_slider)) {
            DrawSetting(f, l, y, name, f.call(fn::string, value) + "%", col);
        } else if (kind == f.global(global::mt_ui_multiple_values)) {
            DrawSetting(f, l, y, name, f.run(vel_Script_get, option, 6, value), col);
        }
    }
}

// Whether a long hold of the left or right action moves the menu: only a hold that began with a press
// on the pause screen (a key held since play would otherwise change a setting every step), and only
// where a step-by-step move is what the player wants: the slider and the open page, not a toggle or a
// list of modes, each move of which rebuilds the window and writes the save file.
bool LongHoldMoves(vel::Frame& f, vel::Value& menu, int action) {
    if (!vel::Or(f.run(vel_Script_input_check_long, action))) return false;
    const vel::Value pressed = f.of(game_assets::obj_controller, slot::input_state)(action, 6);
    if (pressed <= f[slot::opened_time]) return false;
    if (f[slot::state] == 2) return true;
    vel::Value option = f.run(vel_Script_get, menu, 1, menu[0]);
    return option(1, 0) == f.global(global::mt_ui_slider);
}

// Leaving the settings writes them: the music volume, which the slider changes step by step, is saved
// then, with the display settings the signal saved as they changed.
void SaveSettingsOnShow(vel::Frame& f) {
    if (f[slot::current_menu] == f[slot::options_menu]) f.run(vel_Script_save_system_save_config);
}

} // namespace

VEL_EVENT(obj_pause, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::depth] = -999999;
    f.at(1), f[slot::pause_menu] = f.run(vel_Script_brisella_interfaces_make_pause_menu);
    // The settings menu shows the scale as its mode index, which `scale_mode` keeps.
    f.at(2), f[slot::options_menu] =
                 f.run(vel_Script_brisella_interfaces_make_settings_menu, f.global(global::scale_mode),
                       f.global(global::fullscreen_mode), f.global(global::music_volume));
    f.at(3), f[slot::library_menu] = f.run(vel_Script_brisella_interfaces_make_book_menu);
    f.at(4), f[slot::page_menu] = f.run(vel_Script_brisella_interfaces_make_page_menu);
    f.at(5), f[slot::current_menu] = f[slot::pause_menu];
    f.at(6), f[slot::book_names] = f.run(vel_Script_pack, "Lands", "Creatures", "Palaces");
    f.at(7), f[slot::unlocked_page] = 0;
    f.at(8), f[slot::state] = 0;
    f.at(9), f[slot::page_number] = "";
    f.at(10), f[slot::content] = "";
    f.at(11), f[slot::title] = "";
    f.at(12), f[slot::asset] = game_assets::spr_1up_mushroom;
    f.at(13), f[slot::opened_time] = f[var::current_time];
}

// "Resume" and then "Options" before the pause ends: a pause that ends on the settings leaves them.
VEL_EVENT(obj_pause, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_toggle_pause);
    if (f.at(1), !f.global(global::pause)) SaveSettingsOnShow(f);
}

// Game End: the game ends (its window closed, the system asked it to end, game_end) with the settings
// on show, so it leaves them.
VEL_EVENT(obj_pause, Other, 3) {
    vel::Frame f(__func__, self, other);
    SaveSettingsOnShow(f);
}

// Begin step. An action run here may make another menu current; that menu takes input from the next
// step on.
VEL_EVENT(obj_pause, Step, 1) {
    vel::Frame f(__func__, self, other);
    vel::Value menu = f[slot::current_menu];
    if (f.at(1), f.run(vel_Script_input_check_pressed, 0)) f.run(vel_Script_ui_menu_move_up, menu);
    if (f.at(2), f.run(vel_Script_input_check_pressed, 1)) f.run(vel_Script_ui_menu_move_down, menu);
    if (f.at(3), vel::Or(f.run(vel_Script_input_check_pressed, 2)) || LongHoldMoves(f, menu, 2)) {
        f.at(4), f.run(vel_Script_ui_menu_move_left, menu);
        if (f.at(5), f[slot::state] == 2) {
            f.at(6),
                f.run(vel_Script_library_book_go_left, f.run(vel_Script_library_manager_get_current_book));
            f.at(7), f.run(vel_Script_pause_menu_update_page);
        }
    }
    if (f.at(10), vel::Or(f.run(vel_Script_input_check_pressed, 3)) || LongHoldMoves(f, menu, 3)) {
        f.at(11), f.run(vel_Script_ui_menu_move_right, menu);
        if (f.at(12), f[slot::state] == 2) {
            f.at(13),
                f.run(vel_Script_library_book_go_right, f.run(vel_Script_library_manager_get_current_book));
            f.at(14), f.run(vel_Script_pause_menu_update_page);
        }
    }
    if (f.at(17), vel::Or(f.run(vel_Script_input_check_pressed, 4)) ||
                      vel::Or(f.run(vel_Script_input_check_pressed, 7)))
        f.run(vel_Script_ui_menu_select, menu);
    if (f.at(18), (vel::Or(f.run(vel_Script_input_check_pressed, 6)) ||
                   vel::Or(f.run(vel_Script_input_check_pressed, 5))) &&
                      vel::And(menu[6]))
        f.execute(menu[8]);
    f.at(19);
    vel::Value option = f.run(vel_Script_get, menu, 1, menu[0]);
    if (f.at(20), f.call(fn::is_string, option[0]) && vel::Value(option[0]) == "Music Volume" &&
                      vel::Value(option[1]) != f.global(global::music_volume)) {
        f.at(21), f.global(global::music_volume) = option[1];
        if (f.at(22), f.call(fn::audio_is_playing, f.global(global::song)))
            f.at(23), f.call(fn::audio_sound_gain, f.global(global::song),
                             0.5 * f.global(global::music_volume) / 100, 700);
    }
}

VEL_EVENT(obj_pause, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, 0.8);
    f.at(1), f.call(fn::draw_set_colour, c_black);
    f.at(2), f.call(fn::draw_rectangle, 0, 0, f[var::room_width], f[var::room_height], 0);
    f.at(3), f.call(fn::draw_set_alpha, 1);
    f.at(4), f.call(fn::draw_set_font, game_assets::fnt_grapesoda);
    f.at(5), f.call(fn::draw_set_colour, c_black);
    f.at(6), f.call(fn::draw_set_valign, fa_top);
    f.at(7);
    Layout l;
    l.menu = f[slot::current_menu];
    l.h = f.call(fn::string_height, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    l.total = f.run(vel_Script_ui_menu_get_option_count, l.menu) * l.h;
    l.cx = f[var::view_xview][0] + f[var::view_wview][0] / 2;
    l.top = f[var::view_yview][0] + f[var::view_hview][0] / 2 - l.total / 2;
    if (f.at(13), f[slot::state] == 2)
        DrawPage(f, l);
    else if (f.at(14), f.run(vel_Script_ui_menu_is_showing_question, l.menu))
        DrawQuestion(f, l);
    else if (f.at(15), l.menu == f[slot::library_menu])
        DrawBookMenu(f, l);
    else
        f.at(17), DrawOptionList(f, l);
}
