// The bunny of the sixth course hops along the ground and, after one to three hops, throws its hat
// straight ahead; the hat glides out, stops, flies back and is caught. A stomped hat leaves the bunny
// hatless for good; a fireball meeting the hat head-on is sent back at the heroine.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {

// The end of an attack: back to waiting with a new number of hops before the next.
void EndAttack(vel::Frame& f, int line, int32_t sprite) {
    f.at(line), f[slot::attacking] = 0;
    f.at(line + 1), f[slot::hat_came_back] = 0;
    f.at(line + 2), f[slot::timer] = 0;
    f.at(line + 3), f[var::sprite_index] = sprite;
    f.at(line + 4), f[var::image_index] = 0;
    f.at(line + 5), f[slot::jump_threshold] = f.call(fn::irandom, 2) + 1;
    f.at(line + 6), f[slot::jump_count] = 0;
}

void Wait(vel::Frame& f) {
    if (f.at(38), f[slot::jumping_alarm] >= 1) {
        f.at(39), f[slot::jumping_alarm] -= 1;
        if (f.at(40), !f[slot::jumping_alarm]) {
            f.at(41), f[slot::jumping] = 1;
            f.at(42), f[slot::vsp] = -10;
            f.at(43), f[slot::jump_count] += 1;
        }
    }
    f.at(46), f[var::image_index] = f.run(vel_Script_approach, f[var::image_index], 0, 0.2);
}

// Sideways in whole pixels, the fraction dropped toward zero and carried; a hop that would end in a solid
// or at a side of the room turns the bunny instead.
void Hop(vel::Frame& f) {
    f.at(49), f[var::image_index] = f.run(vel_Script_approach, f[var::image_index], 2, 0.2);
    f.at(50), f[slot::_hs2] = f.call(fn::int64, f[slot::hs] + f[slot::rhs]);
    f.at(51), f[slot::rhs] = f[slot::hs] + f[slot::rhs] - f[slot::_hs2];
    f.at(52);
    vel::Value nx = f[var::x] + f[slot::_hs2];
    if (f.at(53), f.call(fn::place_free, nx, f[var::y]) && nx > 0 && nx < f[var::room_width]) {
        f.at(54), f[var::x] = nx;
    } else {
        f.at(56), f[slot::hs] *= -1;
        f.at(57), f[slot::rhs] *= -1;
        f.at(58), f[var::image_xscale] *= -1;
    }
    if (f.at(60), f[slot::on_floor]) {
        f.at(61), f[slot::jumping] = 0;
        f.at(62), f[slot::jumping_alarm] = f[slot::jumping_alarm_max];
        if (f.at(63), f[slot::jump_count] >= f[slot::jump_threshold] && !f[slot::hatless])
            f.at(64), f[slot::attacking] = 1;
    }
}

// Wind up at 30, throw at 50, hold the pose until the hat is back and 140 is reached.
void Attack(vel::Frame& f) {
    f.at(67), f[slot::timer] += 1;
    if (f.at(68), f[slot::timer] == 30) {
        f.at(69), f[var::sprite_index] = game_assets::spr_bunny_attacking;
        f.at(70), f[var::image_index] = 0;
    }
    if (f.at(72), f[slot::timer] == 50) {
        f.at(73), f[var::image_index] = 1;
        f.at(74), f[slot::hat_object] = f.run(vel_Script_instance_create_v, f[var::x], f[var::y] - 26,
                                              game_assets::obj_bunny_hat, f[var::id]);
        f.at(75);
        vel::Value hat = f[slot::hat_object];
        if (f.at(76), f[var::image_xscale] == 1) {
            f.at(77), f.of(hat, var::x) += 22;
            f.at(78), f.of(hat, slot::hsp) = 5;
        } else {
            f.at(80), f.of(hat, var::x) -= 22;
            f.at(81), f.of(hat, slot::hsp) = -5;
        }
        f.at(83), f.of(hat, slot::original_hsp) = f.of(hat, slot::hsp);
    }
    if (f.at(85), f[slot::hat_came_back]) {
        f.at(86), f[var::image_index] = 0;
        if (f.at(87), f[slot::timer] >= 140) EndAttack(f, 88, game_assets::spr_bunny);
    }
    if (f.at(97), f[slot::hatless]) EndAttack(f, 98, game_assets::spr_bunny_hatless);
}

} // namespace

VEL_EVENT(obj_bunny, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_enemy_init);
    f.at(1), f[slot::hs] = -2.5;
    f.at(2), f[slot::rhs] = 0;
    f.at(3), f[var::image_xscale] = -1;
    f.at(4), f[slot::vsp] = 0;
    f.at(5), f[slot::vsp_max] = 10;
    f.at(6), f[slot::vsp_acc] = 0.3;
    f.at(7), f[var::image_speed] = 0;
    f.at(8), f[slot::falling] = 0;
    f.at(9), f[slot::burned] = 0;
    f.at(10), f[slot::my_exp] = 100;
    f.at(11), f[slot::my_score] = 100;
    f.at(12), f[slot::hp] = 1;
    f.at(13), f[slot::jumping] = 0;
    f.at(14), f[slot::jumping_alarm_max] = 50;
    f.at(15), f[slot::jumping_alarm] = f[slot::jumping_alarm_max];
    f.at(16), f[slot::jump_count] = 0;
    f.at(17), f[slot::jump_threshold] = f.call(fn::irandom, 2) + 1;
    f.at(18), f[slot::attacking] = 0;
    f.at(19), f[slot::timer] = 0;
    f.at(20), f[slot::hat_object] = vel::Value();
    f.at(21), f[slot::hat_came_back] = 0;
    f.at(22), f[slot::hatless] = 0;
}

// No parent: the bunny freezes, pauses and burns by its own copy of the enemies' opening stages, each of
// which ends its step.
VEL_EVENT(obj_bunny, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (vel::And(f[slot::deactivable]) && vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
        f.call(fn::distance_to_object, game_assets::obj_brisella) > f[slot::distance_to_deactivate]) {
        f.at(1), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fake, f[var::id]);
        f.at(2), f.call(fn::instance_deactivate_object, f[var::id]);
        return;
    }
    if (f.at(5), f.global(global::pause)) {
        f.at(6), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    if (f.at(9), f[slot::burned]) {
        f.at(10), f[slot::hs] = 0;
        if (f.at(11), f[slot::died_alpha] < 1) {
            f.at(12), f[slot::died_alpha] += 0.04;
            f.at(13), f[var::image_speed] = 0;
            return;
        }
        if (f.at(16), f[var::sprite_index] == game_assets::spr_dust) return;
        f.at(17), f[var::image_yscale] = f.run(vel_Script_approach, f[var::image_yscale], 0, 0.05);
        if (f.at(18), f[var::image_yscale] == 0) {
            f.at(19), f[var::y] -= f.call(fn::sprite_get_yoffset, f[var::sprite_index]);
            f.at(20), f[var::sprite_index] = game_assets::spr_dust;
            f.at(21), f[var::image_yscale] = 1;
            f.at(22), f[var::image_index] = 0;
            f.at(23), f[var::image_speed] = 0.2;
            f.at(24), f.call(fn::show_debug_message, "Dust!");
        }
        return;
    }
    if (f.at(28), f[slot::falling]) return;
    f.at(29), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
    f.at(30), f.run(vel_Script_enemy_handle_brisella_collision);
    f.at(31), f.run(vel_Script_enemy_check_fire_collision);
    if (f.at(32), f[slot::attacking])
        Attack(f);
    else if (f.at(34), !f[slot::jumping])
        Wait(f);
    else
        Hop(f);
}

// Animation End: the dust of a burned bunny has blown away.
VEL_EVENT(obj_bunny, Other, 7) {
    vel::Frame f(__func__, self, other);
    if (f[slot::burned] && f[var::sprite_index] == game_assets::spr_dust)
        f.at(1), f.call(fn::instance_destroy);
}

// Outside Room.
VEL_EVENT(obj_bunny, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_bunny, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_enemy_draw);
}

VEL_EVENT(obj_bunny_hat, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::my_bunny] = f.global(global::g_ct_argument)[0];
    f.at(1), f[slot::hsp] = 0;
    f.at(2), f[slot::original_hsp] = 0;
    f.at(3), f[slot::state] = 0;
    f.at(4), f[slot::timer] = 0;
    f.at(5), f[slot::falling] = 0;
    f.at(6), f[var::image_speed] = 0.3;
}

// Out until it stops, then back until its bunny's box holds its middle. Stomped it tumbles away
// harmlessly; any other touch hurts the heroine and uses it up.
VEL_EVENT(obj_bunny_hat, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::timer] += 1;
    if (f.at(1), f.global(global::pause)) {
        f.at(2), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    if (f.at(5), f[slot::falling]) return;
    f.at(6), f[var::x] += f.call(fn::int64, f[slot::hsp]);
    if (f.at(7), f[slot::state] == 0) {
        f.at(8), f[slot::hsp] = f.run(vel_Script_approach, f[slot::hsp], 0, 0.05);
        if (f.at(9), f[slot::hsp] == 0) {
            f.at(10), f[slot::timer] += 1;
            if (f.at(11), f[slot::timer] > 30) f.at(12), f[slot::state] = 1;
        }
    }
    if (f.at(15), f[slot::state] == 1) {
        f.at(16), f[slot::hsp] = f.run(vel_Script_approach, f[slot::hsp], -f[slot::original_hsp], 0.05);
        if (f.at(17),
            f.call(fn::instance_exists, f[slot::my_bunny]) &&
                f.call(fn::collision_point, f[var::x], f[var::y], f[slot::my_bunny], false, false) != noone) {
            f.at(18), f.call(fn::instance_destroy);
            f.at(19), f.of(f[slot::my_bunny], slot::hat_came_back) = 1;
            f.at(20), f.of(f[slot::my_bunny], slot::timer) = 100;
        }
    }
    f.at(23);
    vel::Value b = f.run(vel_Script_enemy_collided_with_brisella);
    if (f.at(24), b != noone) {
        if (f.at(25), f.run(vel_Script_brisella_jumped_on_top, b)) {
            f.at(26), f[slot::falling] = 1;
            if (f.at(27), f.call(fn::instance_exists, f[slot::my_bunny]))
                f.at(28), f.of(f[slot::my_bunny], slot::hatless) = 1;
            f.at(29), f.run(vel_Script_brisella_do_small_jump);
            f.at(30), f[var::image_yscale] = -1;
            f.at(31), f[var::vspeed] = 6;
            f.at(32), f[var::hspeed] = 0;
        } else {
            f.at(34), f.run(vel_Script_brisella_take_damage);
            f.at(35), f.call(fn::instance_destroy);
        }
    }
}

// A fireball meeting the hat head-on sends it back and is itself turned back at the heroine.
VEL_EVENT(obj_bunny_hat, Collision, 1) {
    vel::Frame f(__func__, self, other);
    if ((f[slot::hsp] > 0 && f.other(var::hspeed) < 0) || (f[slot::hsp] < 0 && f.other(var::hspeed) > 0)) {
        f.at(1), f[slot::hsp] *= -1;
        f.at(2), f[slot::state] = 1;
        f.at(3), f.other(var::hspeed) *= -1;
        f.at(4), f.other(var::image_xscale) *= -1;
        f.at(5);
        VEL_WITH(f.other(var::id)) {
            f.at(6), f.call(fn::instance_change, game_assets::obj_turned_fire, false);
        }
    }
}
