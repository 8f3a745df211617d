// The two texts of the courses: the message box that grows in the middle of the screen, waits for jump
// or pause held, shrinks away and ends the pause its creator began; and the balloon over a sign, which
// its creator fades in and out.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_message, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::size] = 0;
    f.at(1), f[slot::state] = 0;
    f.at(2), f[slot::text] = f.global(global::g_ct_argument)[0];
}

// Only the action held while the box is fully open closes it; closed, it wakes what was frozen for it.
VEL_EVENT(obj_message, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::state] == 0) {
        if (f.at(1), f[slot::size] >= 1) {
            if (f.at(2),
                vel::Or(f.run(vel_Script_input_check, 4)) || vel::Or(f.run(vel_Script_input_check, 7)))
                f.at(3), f[slot::state] = 1;
        } else {
            f.at(5), f[slot::size] += 0.04;
            if (f.at(6), f[slot::size] > 1) f.at(7), f[slot::size] = 1;
        }
    }
    if (f.at(10), f[slot::state] == 1) {
        f.at(11), f[slot::size] -= 0.04;
        if (f.at(12), f[slot::size] <= 0) {
            f.at(13), f.call(fn::instance_destroy);
            f.at(14), f.global(global::pause) = 0;
            f.at(15), f.global(global::pause_lock) = 0;
            f.at(16);
            VEL_WITH(game_assets::obj_standin) {
                if (f.at(17), f[slot::created_by_pause]) {
                    f.at(18), f.call(fn::instance_activate_object, f[slot::original]);
                    if (f.at(19), f.of(f[slot::original], var::object_index) == game_assets::obj_brisella)
                        f.at(20), f.of(f[slot::original], slot::jump_lock) = 0;
                    f.at(21), f.call(fn::instance_destroy);
                }
            }
        }
    }
}

// A scale still at the settings' option index 0 (the "1x" choice before the next font set-up) is
// taken as that GUI size's factor, so the box is never drawn at size 0.
VEL_EVENT(obj_message, Draw, 64) {
    vel::Frame f(__func__, self, other);
    vel::Value scale = f.global(global::scale);
    if (!(scale > 0)) scale = 0.5;
    f.at(1), f.call(fn::draw_set_alpha, 1);
    f.at(2), f.call(fn::draw_sprite_ext, game_assets::spr_textbox, 6, f.global(global::screen_width) / 2,
                    f.global(global::screen_height) / 2, f[slot::size] * scale, f[slot::size] * scale, 0,
                    c_white, 1);
    if (f.at(3), f[slot::size] >= 1) {
        f.at(4), f.call(fn::draw_set_font, f.global(global::font_textbox));
        f.at(5), f.call(fn::draw_set_halign, fa_center);
        f.at(6), f.call(fn::draw_set_valign, fa_middle);
        f.at(7), f.call(fn::draw_set_colour, c_white);
        f.at(8), f.call(fn::draw_text_ext, f.global(global::screen_width) / 2,
                        f.global(global::screen_height) / 2, f[slot::text], -1, 465 * scale);
    }
}

VEL_EVENT(obj_info_sign_message, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::creator] = f.global(global::g_ct_argument)[0];
    f.at(1), f[slot::text] = f.global(global::g_ct_argument)[1];
    f.at(2), f[var::image_alpha] = 0;
    f.at(3), f[slot::line_max_width] = 192;
}

// The box above (x, y), its text inside it; the draw alpha is given back.
VEL_EVENT(obj_info_sign_message, Draw, 0) {
    vel::Frame f(__func__, self, other);
    vel::Value kept = f.call(fn::draw_get_alpha);
    f.at(1), f.call(fn::draw_set_alpha, f[var::image_alpha] * 0.8);
    f.at(2), f.call(fn::draw_set_colour, c_black);
    f.at(3), f.call(fn::draw_set_halign, fa_left);
    f.at(4), f.call(fn::draw_set_valign, fa_top);
    f.at(5), f.call(fn::draw_sprite, game_assets::spr_fancybox, 0, f[var::x] + 16, f[var::y] - 106);
    f.at(6), f.call(fn::draw_set_alpha, f[var::image_alpha]);
    f.at(7), f.call(fn::draw_set_font, game_assets::fnt_khrono);
    f.at(8), f.run(vel_Script_draw_text_special, f[var::x] - 80, f[var::y] - 170, f[slot::text],
                   f[slot::line_max_width], c_white);
    f.at(9), f.call(fn::draw_set_alpha, kept);
}
