// The mushrooms an item block releases: they rise out of the block one tile, then walk, turning at walls
// and falling off ledges; each kind only says what touching it gives.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_base_mushroom, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::state] = 0;
    f.at(1), f[slot::vsp] = 2;
    f.at(2), f[slot::dir] = f.global(global::g_ct_argument)[0];
    f.at(3), f.call(fn::audio_play_sound, game_assets::snd_mushroom_out, 0, false);
    f.at(4), f[slot::can_collide] = 0;
    f.at(5), f[var::alarm][0] = 8;
}

VEL_EVENT(obj_base_mushroom, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::can_collide] = 1;
}

VEL_EVENT(obj_base_mushroom, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::state] == 0) {
        f.at(1), f[var::y] -= 2;
        if (f.at(2), f[var::y] <= f[var::ystart] - 32) {
            f.at(3), f[var::y] = f[var::ystart] - 32;
            f.at(4), f[slot::state] = 1;
            f.at(5), f[slot::vsp] = 0;
            f.at(6), f[var::hspeed] = 2 * f[slot::dir];
        }
    } else {
        f.at(9), f.run(vel_Script_custom_gravity, 0.25, 7);
    }
    f.at(11);
    vel::Value front;
    if (f.at(12), f[var::hspeed] > 0)
        f.at(13), front = f[var::bbox_right];
    else
        f.at(15), front = f[var::bbox_left];
    if (f.at(16), f.call(fn::collision_line, front, f[var::bbox_top] + 1, front, f[var::bbox_bottom] - 1,
                         game_assets::obj_solid, false, false) != noone)
        f.at(17), f[var::hspeed] *= -1;
    if (f.at(18), f.global(global::pause) > 0.5) f.at(19), f.run(vel_Script_make_standin, f[var::id]);
}

// Each kind replaces this with what it gives.
VEL_EVENT(obj_base_mushroom, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::can_collide]) {
    }
}

// Outside Room: a mushroom that walks or falls out of the room is lost.
VEL_EVENT(obj_base_mushroom, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_base_mushroom, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_self);
}

// It scores also at full health.
VEL_EVENT(obj_mushroom, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::can_collide]) {
        if (f.at(1), f.global(global::hp) < f.global(global::max_hp)) f.at(2), f.global(global::hp) += 1;
        f.at(3), f.call(fn::audio_play_sound, game_assets::snd_mushroom, 0, false);
        f.at(4), f.global(global::score_points) += 1000;
        f.at(5), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text,
                       "1000");
        f.at(6), f.call(fn::instance_destroy);
    }
}

// The experience shows its own "500"; the mushroom shows a second.
VEL_EVENT(obj_exp_mushroom, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::can_collide]) {
        f.at(1), f.run(vel_Script_add_exp, 500);
        f.at(2), f.call(fn::audio_play_sound, game_assets::snd_mushroom, 0, false);
        f.at(3), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text,
                       "500");
        f.at(4), f.call(fn::instance_destroy);
    }
}

VEL_EVENT(obj_1up_mushroom, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::can_collide]) {
        f.at(1), f.call(fn::audio_play_sound, game_assets::snd_1up_mushroom, 0, false);
        f.at(2), f.global(global::score_points) += 1000;
        f.at(3), f.global(global::live_count) += 1;
        f.at(4), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text,
                       "1UP");
        f.at(5), f.call(fn::instance_destroy);
    }
}
