// A short text ("1UP!", a score) that rises from where something happened, lingers and fades away; it
// stands still and does not age while the game is paused.
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_fluctuating_text, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::vspeed] = -0.6;
    f.at(1), f[slot::timer] = 0;
    f.at(2), f[slot::text] = f.global(global::g_ct_argument)[0];
    f.at(3), f[var::depth] = -5;
    f.at(4), f[slot::my_font] = f.global(global::ui_font)[1];
    f.at(5), f[slot::my_color] = 16777215;
}

VEL_EVENT(obj_fluctuating_text, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::timer] > 70) {
        if (f.at(1), !f.global(global::pause)) f[var::image_alpha] -= 0.01;
        if (f.at(2), f[var::image_alpha] <= 0) f.call(fn::instance_destroy);
    }
    if (f.at(4), f.global(global::pause)) {
        f.at(5), f[var::vspeed] = 0;
    } else {
        f.at(7), f[slot::timer] += 1;
        f.at(8), f[var::vspeed] = -0.6;
    }
}

VEL_EVENT(obj_fluctuating_text, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_halign, fa_center);
    f.at(1), f.call(fn::draw_set_valign, fa_middle);
    f.at(2), f.call(fn::draw_set_font, f[slot::my_font]);
    f.at(3), f.call(fn::draw_set_alpha, f[var::image_alpha]);
    f.at(4), f.call(fn::draw_set_colour, f[slot::my_color]);
    f.at(5), f.call(fn::draw_text, f[var::x], f[var::y], f[slot::text]);
    f.at(6), f.call(fn::draw_set_alpha, 1);
}
