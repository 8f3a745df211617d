// The heroine's look: the sprite her state shows, her facing and blinking, and her drawing through the
// form's palette on the shared surface.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Chooses how the heroine looks and then draws her. The update script picks a sprite from the
// `brisella_sprite` array by priority: damage, fire breath, on the floor, in the air. It then sets
// facing and the blink of invulnerability. It reads fields that the movement and skill scripts
// write, so it shows their newest state only when run after them. The draw script takes the
// resulting sprite, scale and alpha, and recolours her on a small surface before putting her on
// screen.
VEL_SCRIPT(brisella_update_sprite) {
    vel::Frame f(__func__, self, other, result);
    vel::Value bs = f.global(global::brisella_sprite);
    if (f.at(1), f[slot::damaged]) {
        f.at(2), f[var::sprite_index] = bs[14];
    } else if (f.at(3), f[slot::breath_fire]) {
        // Serves as the fallback: in the air with `vsp` 0 and no float, none of the tests below
        // replaces it.
        f.at(4), f[var::sprite_index] = bs[7];
        if (f.at(5), f[slot::on_floor]) {
            // Crouching leaves `image_speed` as it was, here and in the branch without breath.
            if (f.at(6), f[slot::crunch]) {
                f.at(7), f[var::sprite_index] = bs[13];
            } else if (f.at(8), vel::And(f[slot::walking]) && vel::And(f[slot::running])) {
                f.at(9), f[var::sprite_index] = bs[9];
                f.at(10), f[var::image_speed] = 0.25;
            } else if (f.at(11), f[slot::walking]) {
                f.at(12), f[var::sprite_index] = bs[8];
                f.at(13), f[var::image_speed] = 0.2;
            } else {
                f.at(15), f[var::sprite_index] = bs[7];
                f.at(16), f[var::image_speed] = 0.1;
            }
        } else {
            f.at(19), f[var::image_speed] = 0.2;
            // `floating` is tested last, since a float holds `vsp` at 0 and fails both speed
            // tests.
            if (f.at(20), f[slot::vsp] > 0)
                f.at(21), f[var::sprite_index] = bs[11];
            else if (f.at(22), f[slot::vsp] < 0)
                f.at(23), f[var::sprite_index] = bs[10];
            else if (f.at(24), f[slot::floating])
                f.at(25), f[var::sprite_index] = bs[12];
        }
    } else if (f.at(28), f[slot::on_floor]) {
        if (f.at(29), f[slot::crunch]) {
            f.at(30), f[var::sprite_index] = bs[6];
        } else if (f.at(31), vel::And(f[slot::walking]) && vel::And(f[slot::running])) {
            f.at(32), f[var::sprite_index] = bs[2];
            f.at(33), f[var::image_speed] = 0.25;
        } else if (f.at(34), f[slot::walking]) {
            f.at(35), f[var::sprite_index] = bs[1];
            f.at(36), f[var::image_speed] = 0.2;
        } else {
            f.at(38), f[var::sprite_index] = bs[0];
            f.at(39), f[var::image_speed] = 0.1;
        }
    } else {
        f.at(42), f[var::image_speed] = 0.2;
        // Spinning goes before the speed tests so that rising or falling does not break off its
        // animation. With `vsp` 0 and neither flag set, the previous sprite stays.
        if (f.at(43), f[slot::spinning]) {
            f.at(44), f[var::sprite_index] = bs[15];
            f.at(45), f[var::image_speed] = 0.3;
        } else if (f.at(46), f[slot::vsp] > 0) {
            f.at(47), f[var::sprite_index] = bs[4];
        } else if (f.at(48), f[slot::vsp] < 0) {
            f.at(49), f[var::sprite_index] = bs[3];
        } else if (f.at(50), f[slot::floating]) {
            f.at(51), f[var::sprite_index] = bs[5];
        }
    }
    if (f.at(54), f[slot::looking_right])
        f.at(55), f[var::image_xscale] = 1;
    else
        f.at(57), f[var::image_xscale] = -1;
    if (f.at(58), f[slot::invulnerable]) {
        // Reloading 5 and counting down once per call switches the alpha between 1 and 0.5 on each
        // fifth call. A negative alarm is neither reloaded nor counted.
        if (f.at(59), f[slot::blink_alarm] == 0) f[slot::blink_alarm] = 5;
        if (f.at(60), f.call(fn::int64, f[slot::blink_alarm]) > 0) {
            f.at(61), f[slot::blink_alarm] -= 1;
            if (f.at(62), f[slot::blink_alarm] == 0) {
                if (f.at(63), f[var::image_alpha] == 1)
                    f.at(64), f[var::image_alpha] = 0.5;
                else
                    f.at(66), f[var::image_alpha] = 1;
            }
        }
        f.at(69), f[slot::invulnerable_time] += 1;
        if (f.at(70), f[slot::invulnerable_time] >= f[slot::invulnerable_time_max]) {
            f.at(71), f[slot::invulnerable_time] = 0;
            f.at(72), f[slot::invulnerable] = false;
            // The blink may stop on its half-transparent phase, so full alpha is put back
            // explicitly.
            f.at(73), f[var::image_alpha] = 1;
        }
    }
}

VEL_SCRIPT(brisella_draw_self) {
    vel::Frame f(__func__, self, other, result);
    // Surfaces are volatile in GameMaker and can vanish between draws, so existence is checked
    // each time.
    if (!f.call(fn::surface_exists, f.global(global::brisella_surface)))
        f.at(1), f.global(global::brisella_surface) = f.call(fn::surface_create, 96, 80);
    f.at(2);
    vel::Value alpha = f.call(fn::draw_get_alpha);
    // She is drawn opaque here; `image_alpha` is applied once, when the surface goes to the
    // screen.
    f.at(3), f.call(fn::draw_set_alpha, 1);
    f.at(4), f.call(fn::surface_set_target, f.global(global::brisella_surface));
    // Clears to full transparency, or the previous frame would show through behind her.
    f.at(5), f.call(fn::draw_clear_alpha, c_white, 0);
    f.at(6), f.call(fn::shader_set, game_assets::shader_colorchar);
    // The form's colours come from the texture of the sprite in entry 1 of `current_power_up`.
    f.at(7), f.call(fn::texture_set_stage,
                    f.call(fn::shader_get_sampler_index, game_assets::shader_colorchar, "texColmap"),
                    f.call(fn::sprite_get_texture, f.global(global::current_power_up)[1], 0));
    // Her origin sits at (48, 80) on the 96 by 80 surface, and the surface is placed at the same
    // offset back. At x 200, y 300 it lands at (152, 220), which puts the origin on (200, 300)
    // again. Whatever reaches past the surface is cut off.
    f.at(8), f.call(fn::draw_sprite_ext, f[var::sprite_index], f[var::image_index], 48, 80,
                    f[var::image_xscale], f[var::image_yscale], f[var::image_angle], c_white, 1);
    // Shader and target are both reset before the surface is drawn, so that it goes to the screen
    // and is not recoloured a second time.
    f.at(9), f.call(fn::shader_reset);
    f.at(10), f.call(fn::surface_reset_target);
    f.at(11), f.call(fn::draw_surface_ext, f.global(global::brisella_surface), f[var::x] - 48, f[var::y] - 80,
                     1, 1, 0, c_white, f[var::image_alpha]);
    f.at(12), f.call(fn::draw_set_alpha, alpha);
}
