// Experience and levels: every point is also a score point; a filled quota raises the level (a third hit
// point at level 3) and what is left over is given again, quietly. The HUD's bar shows the quota filled.
#include "game_assets.h"
#include "game_code.h"

VEL_SCRIPT(add_exp) {
    vel::Frame f(__func__, self, other, result);
    vel::Value amount = vel::Arg(argc, args, 0);
    vel::Value rest = amount;
    f.at(1);
    vel::Value quiet = 0;
    if (f.at(2), argc >= 2) f.at(3), quiet = vel::Arg(argc, args, 1);
    if (f.at(4), !quiet)
        f.at(5), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text,
                       f.call(fn::string, amount));
    if (f.at(6), f.global(global::level) >= 10) {
        f.at(7), f.global(global::score_points) += amount;
        return;
    }
    if (f.at(10), f.global(global::exp_count) + amount < f.global(global::exp_max)) {
        f.at(11), f.global(global::exp_count) += amount;
        f.at(12), f.global(global::score_points) += amount;
        return;
    }
    f.at(15), rest = f.global(global::exp_count) - f.global(global::exp_max) + amount;
    f.at(16), f.global(global::score_points) += amount - rest;
    f.at(17), f.run(vel_Script_level_up);
    f.at(18), f.run(vel_Script_instance_create_v, f.of(game_assets::obj_brisella, var::x),
                    f.of(game_assets::obj_brisella, var::y), game_assets::obj_fluctuating_text, "LEVEL UP!");
    f.at(19), f.call(fn::audio_play_sound, game_assets::snd_message, 0, false);
    f.at(20), f.global(global::exp_count) = 0;
    f.at(21), f.global(global::exp_max) = f.global(global::level) * 1.5 * 1000;
    f.at(22), f.run(vel_Script_add_exp, rest, 1);
}

VEL_SCRIPT(level_up) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::level) += 1;
    if (f.at(1), f.call(fn::floor, f.global(global::level)) == 3) f.at(2), f.global(global::max_hp) = 3;
}

// The bar sits at (x, y) of view 0, in the caller's exp_color over a dark track, so that an empty bar
// still reads as a bar; a black frame inside a pale one keeps its edge on the HUD's dark backing and on
// a light sky alike. The font, alignment and the black it sets stay for what is drawn next.
VEL_SCRIPT(draw_exp_bar) {
    vel::Frame f(__func__, self, other, result);
    vel::Value x = vel::Arg(argc, args, 0);
    vel::Value y = vel::Arg(argc, args, 1);
    vel::Value width = vel::Arg(argc, args, 2);
    vel::Value height = vel::Arg(argc, args, 3);
    vel::Value ratio = 1;
    if (f.at(1), f.global(global::level) < 10)
        f.at(2), ratio = f.global(global::exp_count) / f.global(global::exp_max);
    f.at(3);
    vel::Value vx = f[var::view_xview][0];
    f.at(4);
    vel::Value vy = f[var::view_yview][0];
    f.at(5), f.call(fn::draw_set_colour, f.call(fn::make_colour_rgb, 28, 36, 72));
    f.at(6), f.call(fn::draw_rectangle, vx + x, vy + y, vx + x + width, vy + y + height, false);
    f.at(7), f.call(fn::draw_set_colour, f[slot::exp_color]);
    f.at(8), f.call(fn::draw_rectangle, vx + x, vy + y, vx + x + width * ratio, vy + y + height, false);
    f.at(9), f.call(fn::draw_set_font, f.global(global::ui_font)[0]);
    f.at(10), f.call(fn::draw_set_valign, 1);
    f.at(11), f.call(fn::draw_set_halign, 1);
    f.at(12), f.call(fn::draw_set_colour, f.call(fn::make_colour_rgb, 220, 216, 228));
    f.at(13),
        f.call(fn::draw_rectangle, vx + x - 1, vy + y - 1, vx + x + width + 1, vy + y + height + 1, true);
    f.at(14), f.call(fn::draw_set_colour, 0);
    f.at(15), f.call(fn::draw_rectangle, vx + x, vy + y, vx + x + width, vy + y + height, true);
}
