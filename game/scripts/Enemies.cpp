// What every enemy shares: its starting values, its drawing with the hit and burn tints, the walk along
// the ground, and what a stomp, a touch or a fireball does to it.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Gives an enemy the fields that the other scripts read and change, so it has to run before them.
// The walk uses hs with the fraction saved in rhs, and on_floor, which custom_gravity also writes.
// Stomps and fireballs lower hp and set died, falling, burned or damaged; enemy_draw picks the
// tint from burned and damaged, and other walkers stop turning round at an enemy once it has died.
// The collision scripts report their outcome as a number for the caller to act on.
VEL_SCRIPT(enemy_init) {
    vel::Frame f(__func__, self, other, result);
    f[slot::died] = 0;
    f.at(1), f[slot::my_exp] = 50;
    f.at(2), f[slot::my_score] = 50;
    f.at(3), f[slot::falling] = 0;
    f.at(4), f[slot::burned] = 0;
    f.at(5), f[slot::deactivable] = 1;
    f.at(6), f[slot::hp] = 1;
    if (f.at(7), f[var::object_index] == game_assets::obj_mage_clown)
        f.at(8), f[slot::distance_to_deactivate] = 1500;
    else
        f.at(10), f[slot::distance_to_deactivate] = 1000;
    // Makes other walkers turn round at this enemy as long as it has not died.
    f.at(11), f[slot::solid_enemy] = 1;
    // The strength of the grey layer in enemy_draw: at 0 a burned enemy still looks normal, at 1
    // it is fully grey.
    f.at(12), f[slot::died_alpha] = 0;
    f.at(13), f[slot::vsp] = 0;
    // Used as custom_gravity's fall_max and grav, 5 and 0.2 give full speed after 25 steps from
    // rest.
    f.at(14), f[slot::vsp_max] = 5;
    f.at(15), f[slot::vsp_acc] = 0.2;
    // Starts as grounded, since the walk checks for drops only while on_floor is set.
    f.at(16), f[slot::on_floor] = 1;
    f.at(17), f[slot::damaged] = 0;
    f.at(18), f[slot::damaged_alarm] = 0;
}

// A burning enemy greys over, a wounded one glows orange; fog paints a sprite flat in its colour.
VEL_SCRIPT(enemy_draw) {
    vel::Frame f(__func__, self, other, result);
    // Tested before damaged, so an enemy that burns while still glowing from an earlier hit turns
    // grey and not orange.
    if (f[slot::burned]) {
        f.at(1), f.call(fn::draw_set_alpha, 1);
        f.at(2), f.call(fn::draw_sprite_ext, f[var::sprite_index], f[var::image_index], f[var::x], f[var::y],
                        f[var::image_xscale], f[var::image_yscale], f[var::image_angle], c_white,
                        f[var::image_alpha]);
        // The sprite is drawn a second time on top of itself, flat grey, with died_alpha as its
        // opacity.
        f.at(3), f.call(fn::d3d_set_fog, 1, c_gray, 0, 0);
        f.at(4), f.call(fn::draw_sprite_ext, f[var::sprite_index], f[var::image_index], f[var::x], f[var::y],
                        f[var::image_xscale], f[var::image_yscale], f[var::image_angle], c_white,
                        f[slot::died_alpha]);
        // Fog is a setting of the whole drawing state; left on, it would colour whatever is drawn
        // next.
        f.at(5), f.call(fn::d3d_set_fog, 0, 0, 0, 0);
        f.at(6), f.call(fn::draw_set_alpha, 1);
    } else if (f.at(7), f[slot::damaged]) {
        f.at(8), f.call(fn::draw_self);
        f.at(9), f.call(fn::draw_set_alpha, 0.75);
        f.at(10), f.call(fn::d3d_set_fog, 1, c_orange, 0, 0);
        f.at(11), f.call(fn::draw_sprite_ext, f[var::sprite_index], f[var::image_index], f[var::x], f[var::y],
                         f[var::image_xscale], f[var::image_yscale], f[var::image_angle], c_white, 0.75);
        f.at(12), f.call(fn::d3d_set_fog, 0, 0, 0, 0);
        f.at(13), f.call(fn::draw_set_alpha, 1);
    } else {
        f.at(15), f.call(fn::draw_self);
    }
}

// One whole-pixel step along the ground by hs, climbing up to 8 pixels; turns at walls, enemies, the
// room's sides and, with avoid_pit, at the edge of a drop. Falling is custom_gravity's.
VEL_SCRIPT(enemy_generic_movement) {
    vel::Frame f(__func__, self, other, result);
    vel::Value avoid_pit = vel::Arg(argc, args, 0);
    vel::Value edge;
    vel::Value at_side;
    f.at(2);
    // The leading side depends on the direction; an hs of 0 is handled as walking left.
    if (f[slot::hs] > 0) {
        f.at(3), edge = f[var::bbox_right];
        f.at(4), at_side = f[var::bbox_right] >= f[var::room_width];
    } else {
        f.at(6), edge = f[var::bbox_left];
        f.at(7), at_side = f[var::bbox_left] <= 0;
    }
    f.at(9);
    // Only whole pixels are walked and the rest is saved. With hs 0.6 the first step moves 0 and
    // keeps 0.6, the second has 1.2, moves 1 and keeps 0.2. With hs -0.6 floor gives -1 and keeps
    // 0.4, so the remainder stays from 0 up to 1 in both directions.
    vel::Value t = f[slot::hs] + f[slot::rhs];
    f.at(10), f[slot::_hs2] = f.call(fn::floor, t);
    f.at(11), f[slot::rhs] = t - f[slot::_hs2];
    f.at(12), f[slot::rhs] -= f.call(fn::floor, f[slot::rhs]);
    f.at(13);
    vel::Value new_x = f[var::x] + f[slot::_hs2];
    f.at(14);
    // The last argument leaves out the enemy itself, which its own line could otherwise hit.
    vel::Value ahead =
        f.call(fn::collision_line, edge + f[slot::hs], f[var::bbox_top] + 1, edge + f[slot::hs],
               f[var::bbox_bottom] - 1, game_assets::obj_basic_enemy, 0, 1);
    // Three reasons to turn without moving: a drop of 16 pixels with neither solid nor platform, a
    // living solid enemy ahead, or the room's side. place_free tries the whole mask with its
    // origin at the leading side. hs and image_xscale flip together so that the sprite faces its
    // way.
    if (f.at(15), (vel::And(avoid_pit) && vel::And(f[slot::on_floor]) &&
                   vel::And(f.call(fn::place_free, edge, f[var::y] + 16)) &&
                   !f.call(fn::place_meeting, edge, f[var::y] + 16, game_assets::obj_plat)) ||
                      (ahead != noone && !vel::Value(f.of(ahead, slot::died)) &&
                       vel::Value(f.of(ahead, slot::solid_enemy))) ||
                      vel::Or(at_side)) {
        f.at(16), f[slot::hs] *= -1;
        f.at(17), f[var::image_xscale] *= -1;
        return f.at(18), f.ret(0);
    }
    if (f.at(20), !f.call(fn::place_free, new_x, f[var::y])) {
        f.at(21);
        // Takes the lowest height that is free: a step 3 pixels high fails at 0, 1 and 2 and lifts
        // the enemy by 3.
        for (vel::Real i = 0; i <= 8; i += 1) {
            if (f.at(22), f.call(fn::place_free, new_x, f[var::y] - i)) {
                f.at(23), f[var::x] = new_x;
                f.at(24), f[var::y] -= i;
                return f.at(25), f.ret(0);
            } else if (f.at(26), i == 8 && vel::And(avoid_pit) && vel::And(f[slot::on_floor])) {
                f.at(27), f[slot::hs] *= -1;
                f.at(28), f[var::image_xscale] *= -1;
                return f.at(29), f.ret(0);
            }
        }
    } else {
        f.at(33);
        vel::Value p6 = f.call(fn::collision_point, new_x, f[var::y] + 6, game_assets::obj_plat, 0, 0);
        // Nothing to stand on within 6 pixels below the new place, or only a platform whose y is
        // above the enemy's own.
        if (f.at(34),
            f.call(fn::place_free, new_x, f[var::y] + 6) && (p6 == noone || f.of(p6, var::y) < f[var::y])) {
            // Without avoid_pit the enemy walks out over the edge at its height. With it, a
            // grounded enemy turns, and one in the air does not move sideways.
            if (f.at(35), !avoid_pit) {
                f.at(36), f[var::x] = new_x;
            } else if (f.at(37), f[slot::on_floor]) {
                f.at(38), f[slot::hs] *= -1;
                f.at(39), f[var::image_xscale] *= -1;
                return f.at(40), f.ret(0);
            }
        } else {
            f.at(43);
            // Height 0 was already found free of solids, so only a platform at the point can push
            // the search deeper; otherwise the step is level.
            for (vel::Real i = 0; i <= 5; i += 1) {
                f.at(44);
                vel::Value p = f.call(fn::collision_point, new_x, f[var::y] + i, game_assets::obj_plat, 0, 0);
                if (f.at(45), f.call(fn::place_free, new_x, f[var::y] + i) &&
                                  (p == noone || f.of(p, var::y) <= f[var::y])) {
                    f.at(46), f[var::x] = new_x;
                    f.at(47), f[var::y] += i;
                    return f.at(48), f.ret(0);
                }
            }
        }
    }
    // Reached only by steps that have not returned above, such as a walk over an edge or a climb
    // that failed. edge is still the side from before the move. The last test, for a solid just
    // ahead, also turns an enemy in the air.
    if (f.at(53), (vel::And(f.call(fn::place_free, edge + f[slot::hs], f[var::y] + 12)) &&
                   f.call(fn::collision_point, edge + 4 * f[slot::hs], f[var::bbox_bottom] + 8,
                          game_assets::obj_plat, 0, 0) == noone &&
                   vel::And(f[slot::on_floor]) && vel::And(avoid_pit)) ||
                      (f.call(fn::collision_line, edge, f[var::bbox_top] + 1, edge, f[var::bbox_bottom] - 1,
                              game_assets::obj_solid, 0, 0) != noone &&
                       vel::And(f[slot::on_floor])) ||
                      f.call(fn::collision_line, edge + f[slot::hs], f[var::bbox_top] + 1, edge + f[slot::hs],
                             f[var::bbox_bottom] - 1, game_assets::obj_solid, 1, 0) != noone) {
        f.at(54), f[slot::hs] *= -1;
        f.at(55), f[var::image_xscale] *= -1;
    }
    return f.at(57), f.ret(0);
}

// A second walking script the game keeps in its table; no object calls it and its walk is not known, so it
// only gives 0.
VEL_SCRIPT(enemy_generic_custom_movement) {
    vel::Frame f(__func__, self, other, result);
}

// Gives the heroine's instance, or noone, so that the caller can read and change her fields
// through the result.
VEL_SCRIPT(enemy_collided_with_brisella) {
    vel::Frame f(__func__, self, other, result);
    return f.ret(f.call(fn::collision_rectangle, f[var::bbox_left], f[var::bbox_top], f[var::bbox_right],
                        f[var::bbox_bottom], game_assets::obj_brisella, 0, 0));
}

// 0 nothing, 1 stomped (the enemy drops out upside down, the heroine bounces), 2 she was hurt.
VEL_SCRIPT(enemy_handle_brisella_collision) {
    vel::Frame f(__func__, self, other, result);
    vel::Value b = f.run(vel_Script_enemy_collided_with_brisella);
    if (f.at(1), b == noone) return f.ret(0);
    // The stomp is tested before invulnerable, so she can still stomp while she cannot be hurt.
    if (f.at(2), f.run(vel_Script_brisella_jumped_on_top, b)) {
        f.at(3), f[slot::falling] = 1;
        f.at(4), f.run(vel_Script_brisella_handle_combo);
        f.at(5), f.run(vel_Script_brisella_do_small_jump);
        f.at(6), f.of(b, slot::just_colided) = 1;
        f.at(7), f.of(b, var::y) = f[var::bbox_top] - 1;
        f.at(8), f[slot::hp] -= 1;
        // Set only when hp lands exactly on 0: 1 becomes 0 and sets died, 2 becomes 1 and does
        // not. The fall below starts in either case.
        if (f.at(9), f[slot::hp] == 0) f[slot::died] = 1;
        f.at(10), f[var::image_yscale] = -1;
        // The built-in vspeed moves the enemy by itself, 6 pixels down per step, apart from vsp
        // and the floor tests of custom_gravity.
        f.at(11), f[var::vspeed] = 6;
        f.at(12), f[var::hspeed] = 0;
        return f.at(13), f.ret(1);
    } else if (f.at(14), !vel::Value(f.of(b, slot::invulnerable))) {
        f.at(15), f.run(vel_Script_brisella_take_damage);
        return f.at(16), f.ret(2);
    }
    return f.at(18), f.ret(0);
}

// 1 when a fireball hit: it wounds (orange for 6 steps) or, at no hit points left or with always_burn,
// burns the enemy. Every hit uses the fireball up.
VEL_SCRIPT(enemy_check_fire_collision) {
    vel::Frame f(__func__, self, other, result);
    // The argument may be left out; then hit points decide.
    vel::Value always_burn = false;
    if (f.at(1), argc > 0) f.at(2), always_burn = vel::Arg(argc, args, 0);
    f.at(3);
    vel::Value defeated = false;
    f.at(4);
    vel::Value fire = f.call(fn::collision_rectangle, f[var::bbox_left], f[var::bbox_top], f[var::bbox_right],
                             f[var::bbox_bottom], game_assets::obj_brisella_fire, 0, 0);
    if (f.at(5), fire == noone) return f.ret(0);
    // An enemy without an hp field burns at the first hit. With always_burn the hit points are
    // neither read nor lowered.
    if (f.at(6), f.call(fn::variable_instance_exists, f[var::id], "hp") && !always_burn) {
        f.at(7), f[slot::hp] -= f.of(fire, slot::damage);
        // With hp 3 and a damage of 1, two hits wound and the third burns. A damage above the
        // remaining hp gives a negative value, which burns as well.
        if (f.at(8), f[slot::hp] > 0) {
            f.at(9), f[slot::damaged] = 1;
            f.at(10), f.call(fn::show_debug_message, "Make it orange!!");
            f.at(11), f[slot::damaged_alarm] = 6;
        } else {
            f.at(13), defeated = true;
        }
    } else {
        f.at(16), defeated = true;
    }
    // Nothing here asks whether the enemy already burns, so the caller has to stop calling then,
    // or a further fireball would add the points again.
    if (f.at(18), defeated) {
        f.at(19), f[slot::burned] = 1;
        f.at(20), f.run(vel_Script_add_exp, f[slot::my_score]);
        f.at(21), f[var::hspeed] = 0;
        f.at(22), f[var::vspeed] = 0;
        f.at(23), f[slot::died] = 1;
    }
    f.at(25);
    // Comes after the damage has been read from the fireball.
    VEL_WITH(fire) {
        f.at(26), f.call(fn::instance_destroy);
    }
    // The same 1 stands for a wound and a burn; burned or died tells them apart.
    return f.at(28), f.ret(1);
}
