// The fairies: the blue and the red walker (the red one turns at ledges), the blue one flying back and
// forth and the red one flying up and down. Stomped, they drop out of the room.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {

// The walkers' Create, each as its own event; only the animation speed differs.
void CreateWalker(vel::Frame& f, double image_speed) {
    f.call(fn::event_inherited);
    f.at(1), f[slot::hs] = -2;
    f.at(2), f[slot::rhs] = 0;
    f.at(3), f[var::image_xscale] = -1;
    f.at(4), f[slot::vsp] = 0;
    f.at(5), f[slot::vsp_max] = 5;
    f.at(6), f[slot::vsp_acc] = 0.2;
    f.at(7), f[var::image_speed] = image_speed;
    f.at(8), f[slot::falling] = 0;
    f.at(9), f[slot::burned] = 0;
    f.at(10), f[slot::my_exp] = 50;
    f.at(11), f[slot::my_score] = 50;
}

// The far freeze the flying fairies repeat on their own: a fixed distance, whatever deactivable says.
void FreezeWhenFar(vel::Frame& f, int line) {
    if (f.at(line), f.call(fn::instance_exists, game_assets::obj_brisella) &&
                        f.call(fn::distance_to_object, game_assets::obj_brisella) > 1000) {
        f.at(line + 1),
            f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fake, f[var::id]);
        f.at(line + 2), f.call(fn::instance_deactivate_object, f[var::id]);
    }
}

// Animation End of all four: a burned fairy's dust has blown away.
void EndDust(vel::Frame& f) {
    if (f[slot::burned] && f[var::sprite_index] == game_assets::spr_dust)
        f.at(1), f.call(fn::instance_destroy);
}

} // namespace

VEL_EVENT(obj_enemy, Create, 0) {
    vel::Frame f(__func__, self, other);
    CreateWalker(f, 0.2);
}

VEL_EVENT(obj_enemy, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), !f[slot::falling] && !f[slot::burned]) {
        f.at(2), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
        f.at(3), f.run(vel_Script_enemy_generic_movement, false);
        f.at(4), f.run(vel_Script_enemy_handle_brisella_collision);
        f.at(5), f.run(vel_Script_enemy_check_fire_collision);
    }
}

VEL_EVENT(obj_enemy, Other, 7) {
    vel::Frame f(__func__, self, other);
    EndDust(f);
}

// Outside Room.
VEL_EVENT(obj_enemy, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_red_enemy, Create, 0) {
    vel::Frame f(__func__, self, other);
    CreateWalker(f, 0.13);
}

// Walks before its gravity, so that it still stands on the ledge it turns at.
VEL_EVENT(obj_red_enemy, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), !f[slot::falling] && !f[slot::burned]) {
        f.at(2), f.run(vel_Script_enemy_generic_movement, true);
        f.at(3), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
        f.at(4), f.run(vel_Script_enemy_handle_brisella_collision);
        f.at(5), f.run(vel_Script_enemy_check_fire_collision);
    }
}

VEL_EVENT(obj_red_enemy, Other, 7) {
    vel::Frame f(__func__, self, other);
    EndDust(f);
}

VEL_EVENT(obj_red_enemy, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_fairy, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::hspeed] = -2;
    f.at(2), f[var::image_xscale] = -1;
    f.at(3), f[slot::vsp] = 0;
    f.at(4), f[slot::vsp_max] = 5;
    f.at(5), f[slot::vsp_acc] = 0.2;
    f.at(6), f[var::image_speed] = 0.2;
    f.at(7), f[slot::falling] = 0;
    f.at(8), f[slot::burned] = 0;
    f.at(9), f[slot::max_distance] = 128;
    f.at(10), f[slot::my_exp] = 75;
    f.at(11), f[slot::my_score] = 75;
}

// Flies between xstart - max_distance and xstart; walls and other enemies turn it, and it turns the
// enemy it meets (its own box is on the line too, and turning itself twice cancels).
VEL_EVENT(obj_fairy, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), f[slot::falling] || f[slot::burned]) return;
    FreezeWhenFar(f, 2);
    f.at(6);
    vel::Value edge;
    if (f.at(7), f[var::hspeed] > 0) {
        f.at(8), edge = f[var::bbox_right];
        if (f.at(9), f[var::x] >= f[var::xstart]) {
            f.at(10), f[var::hspeed] *= -1;
            f.at(11), f[var::image_xscale] *= -1;
        }
    } else {
        f.at(14), edge = f[var::bbox_left];
        if (f.at(15), f[var::x] < f[var::xstart] - f[slot::max_distance]) {
            f.at(16), f[var::hspeed] *= -1;
            f.at(17), f[var::image_xscale] *= -1;
        }
    }
    if (f.at(20), f.call(fn::collision_line, edge, f[var::bbox_top] + 1, edge, f[var::bbox_bottom] - 1,
                         game_assets::obj_solid, 0, 0) != noone) {
        f.at(21), f[var::hspeed] *= -1;
        f.at(22), f[var::image_xscale] *= -1;
    }
    f.at(24);
    vel::Value c = f.call(fn::collision_line, edge, f[var::bbox_top] + 1, edge, f[var::bbox_bottom] - 1,
                          game_assets::obj_basic_enemy, 0, 0);
    if (f.at(25), c != noone) {
        f.at(26), f[var::hspeed] *= -1;
        f.at(27), f[var::image_xscale] *= -1;
        f.at(28), f.of(c, var::hspeed) *= -1;
        f.at(29), f.of(c, var::image_xscale) *= -1;
    }
    f.at(31), f.run(vel_Script_enemy_handle_brisella_collision);
    f.at(32), f.run(vel_Script_enemy_check_fire_collision);
}

VEL_EVENT(obj_fairy, Other, 7) {
    vel::Frame f(__func__, self, other);
    EndDust(f);
}

VEL_EVENT(obj_fairy, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_red_fairy, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::vspeed] = -2;
    f.at(2), f[slot::vsp] = 0;
    f.at(3), f[slot::vsp_max] = 5;
    f.at(4), f[slot::vsp_acc] = 0.2;
    f.at(5), f[var::image_speed] = 0.2;
    f.at(6), f[slot::falling] = 0;
    f.at(7), f[slot::burned] = 0;
    f.at(8), f[slot::max_distance] = 128;
    f.at(9), f[slot::my_exp] = 75;
    f.at(10), f[slot::my_score] = 75;
}

// Flies between ystart - max_distance and ystart, through walls and other enemies.
VEL_EVENT(obj_red_fairy, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), f[slot::burned]) {
        f.at(2), f[var::vspeed] = 0;
        return;
    }
    if (f.at(5), f[slot::falling]) return;
    FreezeWhenFar(f, 6);
    if (f.at(10), f[var::vspeed] > 0) {
        if (f.at(11), f[var::y] >= f[var::ystart]) f.at(12), f[var::vspeed] *= -1;
    } else {
        if (f.at(14), f[var::y] < f[var::ystart] - f[slot::max_distance]) f.at(15), f[var::vspeed] *= -1;
    }
    f.at(17), f.run(vel_Script_enemy_handle_brisella_collision);
    f.at(18), f.run(vel_Script_enemy_check_fire_collision);
}

VEL_EVENT(obj_red_fairy, Other, 7) {
    vel::Frame f(__func__, self, other);
    EndDust(f);
}

VEL_EVENT(obj_red_fairy, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}
