// The parent of the walking and flying enemies: their shared values, freezing far from the heroine or in
// the pause, the burn to dust and the hit tint. Each child's Step runs this one first.
#include "game_assets.h"
#include "game_code.h"

VEL_EVENT(obj_basic_enemy, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_enemy_init);
}

VEL_EVENT(obj_basic_enemy, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (vel::And(f[slot::deactivable]) && vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
        f.call(fn::distance_to_object, game_assets::obj_brisella) > f[slot::distance_to_deactivate]) {
        f.at(1), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fake, f[var::id]);
        f.at(2), f.call(fn::instance_deactivate_object, f[var::id]);
    }
    if (f.at(4), f.global(global::pause)) {
        f.at(5), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    if (f.at(8), f[slot::burned]) {
        f.at(9), f[slot::hs] = 0;
        if (f.at(10), f[slot::died_alpha] < 1) {
            f.at(11), f[slot::died_alpha] += 0.04;
            f.at(12), f[var::image_speed] = 0;
        } else if (f.at(13), f[var::sprite_index] != game_assets::spr_dust) {
            f.at(14), f[var::image_yscale] = f.run(vel_Script_approach, f[var::image_yscale], 0, 0.05);
            if (f.at(15), f[var::image_yscale] == 0) {
                f.at(16), f[var::y] -= f.call(fn::sprite_get_yoffset, f[var::sprite_index]);
                f.at(17), f[var::sprite_index] = game_assets::spr_dust;
                f.at(18), f[var::image_yscale] = 1;
                f.at(19), f[var::image_index] = 0;
                f.at(20), f[var::image_speed] = 0.2;
                f.at(21), f.call(fn::show_debug_message, "Dust!");
            }
        }
    }
    if (f.at(25), vel::And(f[slot::damaged]) && vel::And(f[slot::damaged_alarm])) {
        f.at(26), f[slot::damaged_alarm] -= 1;
        if (f.at(27), !f[slot::damaged_alarm]) f.at(28), f[slot::damaged] = 0;
    }
}

// Animation End: the dust cloud of a burned enemy has blown away.
VEL_EVENT(obj_basic_enemy, Other, 7) {
    vel::Frame f(__func__, self, other);
    if (f[var::sprite_index] == game_assets::spr_dust) f.at(1), f.call(fn::instance_destroy);
}

VEL_EVENT(obj_basic_enemy, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_enemy_draw);
}

// Left button: empty, so no child reacts to the mouse.
VEL_EVENT(obj_basic_enemy, Mouse, 0) {
    vel::Frame f(__func__, self, other);
}
