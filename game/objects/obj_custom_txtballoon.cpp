// The speech balloon of the cutscenes: pages typed out with a talking sound, skipped or turned with jump
// or a click on the balloon, turned by themselves after 2.1 seconds when there are several; after the
// last page it fades out and goes, which tells its creator the dialogue is over.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// A balloon given no pages has nothing to show: it fades out as after a last page.
VEL_EVENT(obj_custom_txtballoon, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::timer] = 0;
    f[slot::cutoff] = 0;
    f[slot::kill] = 0;
    // The creator may pass a single string or an array of pages. A single string becomes entry 0,
    // so the rest of the code only deals with arrays.
    if (f.at(1), !f.call(fn::is_array, f.global(global::g_ct_argument)[0]))
        f.at(2), f[slot::text][0] = f.global(global::g_ct_argument)[0];
    else
        f.at(4), f[slot::text] = f.global(global::g_ct_argument)[0];
    f.at(5), f[slot::total_lines] = f.call(fn::array_length_1d, f[slot::text]);
    if (f[slot::total_lines] < 1) f[slot::kill] = 1;
    f.at(6), f[slot::current_line] = 0;
    f.at(7), f[slot::line_max_width] = 256;
    f.at(8), f[slot::spawning] = 1;
    f.at(9), f[var::image_alpha] = 0;
    f.at(10), f.call(fn::draw_set_halign, fa_left);
    f.at(11), f.call(fn::draw_set_valign, fa_top);
    f.at(12), f.call(fn::draw_set_font, game_assets::fnt_khrono);
    // An undefined value marks that no talking sound has been started yet; Step tests for it
    // beside asking whether the sound is playing.
    f.at(13), f[slot::my_audio] = vel::Value();
    f.at(14);
    // The pages are wrapped before typing starts, so a word does not jump to the next line while
    // it is being typed, and the line breaks count in the page's length.
    for (vel::Real i = 0; i < f[slot::total_lines]; i += 1)
        f.at(15), f[slot::text][i] = f.run(vel_Script_string_wordwrap_width, f[slot::text][i],
                                           f[slot::line_max_width], 0, 0);
    f.at(16), f[slot::textbox_sprite] = game_assets::spr_fancybox;
}

VEL_EVENT(obj_custom_txtballoon, Step, 0) {
    vel::Frame f(__func__, self, other);
    // Fading in takes 20 steps of 0.05, and typing, clicks and jump are ignored until it is over.
    // An empty balloon also fades in first.
    if (f[slot::spawning]) {
        f.at(1), f[var::image_alpha] = f.run(vel_Script_approach, f[var::image_alpha], 1, 0.05);
        if (f.at(2), f[var::image_alpha] == 1) f.at(3), f[slot::spawning] = 0;
        return;
    }
    // This returns before a page is read, which matters when there are no pages and entry 0 does
    // not exist.
    if (f.at(6), f[slot::kill]) {
        f.at(7), f[var::image_alpha] = f.run(vel_Script_approach, f[var::image_alpha], 0, 0.05);
        if (f.at(8), f[var::image_alpha] == 0) f.at(9), f.call(fn::instance_destroy);
        return;
    }
    if (f.at(12), f[slot::cutoff] < f.call(fn::string_length, f[slot::text][f[slot::current_line]])) {
        // The timer runs 0, 1, 2 and the third step shows a letter, so a page of 20 letters takes
        // 60 steps.
        if (f.at(13), f[slot::timer] >= 2) {
            f.at(14), f[slot::cutoff] += 1;
            if (f.at(15), vel::Or(f.call(fn::is_undefined, f[slot::my_audio])) ||
                              !f.call(fn::audio_is_playing, f[slot::my_audio]))
                f.at(16),
                    f[slot::my_audio] = f.call(fn::audio_play_sound, game_assets::snd_talking_npc, 0, 0);
            f.at(17), f[slot::timer] = 0;
        } else {
            f.at(19), f[slot::timer] += 1;
        }
    } else if (f.at(21), f[slot::total_lines] > 1) {
        f.at(22), f[slot::timer] += 1;
        if (f.at(23), f[slot::timer] >= f[var::room_speed] * 2.1)
            f.at(24), f.run(vel_Script_text_balloon_new_line);
    }
    // The clickable area reaches one full sprite width and height to each side of the instance's
    // position, measured on its own sprite and not on textbox_sprite.
    if (f.at(26),
        vel::Or(f.run(vel_Script_input_check_pressed, 4)) ||
            (vel::And(f.call(fn::mouse_check_button_pressed, mb_left)) &&
             vel::And(f.call(fn::point_in_rectangle, f[var::mouse_x], f[var::mouse_y],
                             f[var::x] - f[var::sprite_width], f[var::y] - f[var::sprite_height],
                             f[var::x] + f[var::sprite_width], f[var::y] + f[var::sprite_height])))) {
        // The first press completes a page still being typed; a press on a complete page turns it.
        if (f.at(27), f[slot::cutoff] < f.call(fn::string_length, f[slot::text][f[slot::current_line]]))
            f.at(28), f[slot::cutoff] = f.call(fn::string_length, f[slot::text][f[slot::current_line]]);
        else
            f.at(30), f.run(vel_Script_text_balloon_new_line);
    }
}

VEL_EVENT(obj_custom_txtballoon, Draw, 0) {
    vel::Frame f(__func__, self, other);
    // The alpha found here is put back at the end, so the balloon's fade does not spread to what
    // is drawn after it.
    vel::Value alpha = f.call(fn::draw_get_alpha);
    f.at(1), f.call(fn::draw_set_alpha, f[var::image_alpha] * 0.8);
    f.at(2), f.call(fn::draw_set_colour, c_black);
    f.at(3), f.call(fn::draw_set_halign, fa_left);
    f.at(4), f.call(fn::draw_set_valign, fa_top);
    f.at(5), f.call(fn::draw_sprite, f[slot::textbox_sprite], 0, f[var::x] + 16, f[var::y] - 106);
    f.at(6), f.call(fn::draw_set_alpha, f[var::image_alpha]);
    f.at(7), f.call(fn::draw_set_font, game_assets::fnt_khrono);
    // The text column starts 128 pixels left of the point where the box is drawn, half of its 256
    // pixel width. The test keeps a page index past the end from being read.
    if (f[slot::current_line] < f[slot::total_lines])
        f.at(8),
            f.run(vel_Script_draw_text_special, f[var::x] - 112, f[var::y] - 170,
                  f[slot::text][f[slot::current_line]], f[slot::line_max_width], c_white, f[slot::cutoff]);
    f.at(9), f.call(fn::draw_set_alpha, alpha);
}
