// The tanooki: a big walker that is also a platform. It patrols, leaps at the heroine ahead of it, carries
// her on its back and takes harm only from fire. It keeps its own copies of the enemy parent's freezes,
// burn and hit tint, in its End Step, since it is a platform and not an enemy child.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Drives a walking platform enemy, mostly from its Begin Step and End Step. The Begin Step records
// in brisella_is_over whether the heroine stands on its back. The End Step remembers its position,
// turns at obstacles, walks, applies gravity, perhaps leaps, and then moves her by the same
// distance. That order matters, because the carry uses the displacement of the whole step. While
// it is paused, falling or burned, the walk and the contact tests are skipped. A burned one fades,
// flattens and turns to dust, and Animation End removes it.
VEL_EVENT(obj_tanooki, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_enemy_init);
    f.at(1), f[var::image_xscale] = -1;
    f.at(2), f[slot::vsp] = 0;
    f.at(3), f[slot::vsp_max] = 5;
    f.at(4), f[slot::vsp_acc] = 0.3;
    f.at(5), f[var::image_speed] = 0.09;
    f.at(6), f[slot::falling] = 0;
    f.at(7), f[slot::burned] = 0;
    f.at(8), f[slot::my_score] = 200;
    f.at(9), f[slot::hp] = 6;
    f.at(10), f[slot::hs] = -1.5;
    f.at(11), f[slot::rhs] = 0;
    f.at(12), f[var::hspeed] = 0;
    f.at(13), f[slot::jumping_alarm] = -1;
    f.at(14), f[slot::direction_cooldown] = 0;
    f.at(15), f[slot::brisella_is_over] = 0;
}

// Notes whether she stands on its back before her own Step moves her; the End Step carries her.
VEL_EVENT(obj_tanooki, Step, 1) {
    vel::Frame f(__func__, self, other);
    // While falling or burned the flag keeps its last value, but the End Step returns in both
    // cases before reading it.
    if (!f[slot::falling] && !f[slot::burned]) {
        f.at(1), f[slot::brisella_is_over] = 0;
        f.at(2);
        // The probe runs one pixel above its box, so feet resting on its back are found without
        // overlapping it.
        vel::Value b = f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_top] - 1, f[var::bbox_right],
                              f[var::bbox_top] - 1, game_assets::obj_brisella, false, false);
        // The line can also touch her when she is lower down and merely beside it, so her y has to
        // be above its own too.
        if (f.at(3), b != noone && f.of(b, var::y) < f[var::y]) {
            f.at(4), f[slot::brisella_is_over] = 1;
            f.at(5), f.call(fn::show_debug_message, "Brisella is over!");
        }
    }
    if (f.at(8), f.global(global::pause)) f.at(9), f.run(vel_Script_make_standin, f[var::id]);
}

VEL_EVENT(obj_tanooki, Step, 2) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) {
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    // obj_fake is created with this instance's id before the deactivation, because a deactivated
    // instance runs no events and could do nothing for itself afterwards.
    if (f.at(4),
        vel::And(f[slot::deactivable]) && vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
            f.call(fn::distance_to_object, game_assets::obj_brisella) > f[slot::distance_to_deactivate]) {
        f.at(5), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fake, f[var::id]);
        f.at(6), f.call(fn::instance_deactivate_object, f[var::id]);
    }
    f.at(8);
    // The position before this event moves it. Walk, settle and gravity are all measured against
    // it when she is carried.
    vel::Value x0 = f[var::x];
    f.at(9);
    vel::Value y0 = f[var::y];
    if (f.at(10), f[slot::burned]) {
        f.at(11), f[slot::hs] = 0;
        // Burning runs in two stages. died_alpha climbs by 0.04 a step with the frame frozen,
        // about 25 steps if it starts at 0. Only then does the sprite flatten by 0.05 a step,
        // about 20 steps from a scale of 1.
        if (f.at(12), f[slot::died_alpha] < 1) {
            f.at(13), f[slot::died_alpha] += 0.04;
            f.at(14), f[var::image_speed] = 0;
        } else {
            f.at(16), f[var::image_yscale] = f.run(vel_Script_approach, f[var::image_yscale], 0, 0.05);
            // The sprite test makes this happen once, since the dust goes on being flattened too.
            // The y offset must be read while the old sprite is still set, and the scale goes back
            // to 1 or the dust would have no height.
            if (f.at(17), f[var::sprite_index] != game_assets::spr_dust && f[var::image_yscale] == 0) {
                f.at(18), f[var::y] -= f.call(fn::sprite_get_yoffset, f[var::sprite_index]);
                f.at(19), f[var::sprite_index] = game_assets::spr_dust;
                f.at(20), f[var::image_yscale] = 1;
                f.at(21), f[var::image_index] = 0;
                f.at(22), f[var::image_speed] = 0.1;
            }
        }
    }
    if (f.at(26), vel::Or(f[slot::falling]) || vel::Or(f[slot::burned])) return;
    f.at(27);
    vel::Value over = f[slot::brisella_is_over];
    // A turn is considered only at cooldown 0. Turning sets 6, the next six steps count it down
    // and the seventh tests again, which gives it time to walk clear of what turned it.
    if (f.at(29), f[slot::direction_cooldown] == 0) {
        f.at(30);
        // edge is the side of the box it walks towards and back is the trailing side. At hs -1.5
        // they are bbox_left and bbox_right, and dir is -1.
        vel::Value edge = f[var::bbox_left];
        f.at(31);
        vel::Real dir = -1;
        f.at(32);
        vel::Value back = f[var::bbox_right];
        if (f.at(33), f[slot::hs] > 0) {
            f.at(34), edge = f[var::bbox_right];
            f.at(35), dir = 1;
            f.at(36), back = f[var::bbox_left];
        }
        f.at(38);
        vel::Value neighbour = f.call(fn::collision_line, edge, f[var::bbox_top] + 1, edge,
                                      f[var::bbox_bottom] - 1, game_assets::obj_araikuma, false, true);
        // It turns at the room's sides, a ledge, a wall, a living solid_enemy araikuma, or where
        // it does not fit one step ahead with its y at mid-box height. A ledge needs both no
        // ground two steps ahead and no obj_plat 8 pixels ahead: with hs -1.5 and edge 100, those
        // tests are at 97 and 92. Ledge and wall also need on_floor and a free step behind, so
        // neither turns it in the air or into something at its back.
        if (f.at(39), (dir == -1 && edge <= 0) || (dir == 1 && edge >= f[var::room_width]) ||
                          (vel::And(f.call(fn::place_free, edge + 2 * f[slot::hs], f[var::y] + 8)) &&
                           f.call(fn::collision_point, edge + 8 * dir, f[var::bbox_bottom] + 8,
                                  game_assets::obj_plat, false, false) == noone &&
                           vel::And(f[slot::on_floor]) &&
                           vel::And(f.call(fn::place_free, back - f[slot::hs], f[var::y]))) ||
                          (f.call(fn::collision_line, edge, f[var::bbox_top] + 1, edge,
                                  f[var::bbox_bottom] - 1, game_assets::obj_solid, false, false) != noone &&
                           vel::And(f[slot::on_floor]) &&
                           vel::And(f.call(fn::place_free, back - f[slot::hs], f[var::y]))) ||
                          (neighbour != noone && !vel::Value(f.of(neighbour, slot::died)) &&
                           vel::Value(f.of(neighbour, slot::solid_enemy))) ||
                          !f.call(fn::place_free, f[var::x] + f[slot::hs],
                                  f[var::bbox_top] + (f[var::bbox_bottom] - f[var::bbox_top]) / 2)) {
            f.at(40), f[slot::hs] *= -1;
            f.at(41), f[var::image_xscale] *= -1;
            f.at(42), f[slot::direction_cooldown] = 6;
        }
    } else {
        f.at(45), f[slot::direction_cooldown] -= 1;
    }
    // The walk, with the one-pixel settle after a slope step (the araikuma walks the same way).
    f.at(48);
    // Moves in whole pixels and keeps the fraction in rhs, which stays from 0 up to but not
    // including 1. At hs -1.5 the first step moves -2 and keeps 0.5, the next moves -1 and keeps
    // 0, so the average is right.
    vel::Value h = f[slot::hs] + f[slot::rhs];
    f.at(49), f[slot::_hs2] = f.call(fn::floor, h);
    f.at(50), f[slot::rhs] = h - f[slot::_hs2];
    f.at(51);
    vel::Value nx = f[var::x] + f[slot::_hs2];
    f.at(52);
    vel::Real settle = 0;
    if (f.at(53), f.call(fn::place_free, nx, f[var::y])) {
        // If the place 6 pixels lower is free as well, it only moves sideways and gravity does the
        // rest. Otherwise it takes the deepest free drop from 4 down to 0, which follows a slope
        // down. A drop of 0 was already found free, so the loop always moves it.
        if (f.at(54), f.call(fn::place_free, nx, f[var::y] + 6)) {
            f.at(55), f[var::x] = nx;
        } else {
            f.at(57);
            for (vel::Real i = 4; i >= 0; i -= 1) {
                if (f.at(58), f.call(fn::place_free, nx, f[var::y] + i)) {
                    f.at(59), f[var::x] = nx;
                    f.at(60), f[var::y] += i;
                    f.at(61), settle = 1;
                    break;
                }
            }
        }
    } else {
        f.at(66);
        // Blocked ahead, it takes the smallest lift from 1 to 8 pixels that fits, which walks it
        // up a slope or a low step. If none fits, x stays.
        for (vel::Real i = 1; i <= 8; i += 1) {
            if (f.at(67), f.call(fn::place_free, nx, f[var::y] - i)) {
                f.at(68), f[var::x] = nx;
                f.at(69), f[var::y] -= i;
                f.at(70), settle = 1;
                break;
            }
        }
    }
    // Only an obj_solid ends the settle; a solid of another kind must not let it run for ever.
    if (f.at(74), settle) {
        f.at(75);
        vel::Real rows = 0;
        // The row just below the box is tested, so it stops resting on the solid and not inside
        // it.
        while (f.at(76),
               f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
                      f[var::bbox_bottom] + 1, game_assets::obj_solid, true, false) == noone &&
                   rows < f[var::room_height] && f[var::bbox_top] <= f[var::room_height]) {
            f.at(77), f[var::y] += 1;
            f.at(78), rows += 1;
        }
    }
    f.at(81), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
    f.at(82), f.run(vel_Script_enemy_check_fire_collision);
    // vsp is read after the gravity call, so it is this step's value. She must be on the side it
    // is walking towards; it does not turn round to leap.
    if (f.at(83), f[slot::jumping_alarm] == -1 && f[slot::vsp] == 0 &&
                      vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
                      f.call(fn::distance_to_object, game_assets::obj_brisella) < 128 &&
                      ((f[slot::hs] > 0 && f.of(game_assets::obj_brisella, var::x) > f[var::x]) ||
                       (f[slot::hs] < 0 && f.of(game_assets::obj_brisella, var::x) < f[var::x]))) {
        f.at(84), f[slot::vsp] = -8;
        f.at(85), f[slot::jumping_alarm] = 160;
        f.at(86), f[slot::hs] *= 3;
    }
    // The first count is taken in the leap's own step, so 160 is back to -1 at the end of the
    // 160th step and the next leap can come in the step after.
    if (f.at(88), f[slot::jumping_alarm] > 0) {
        f.at(89), f[slot::jumping_alarm] -= 1;
        if (f.at(90), f[slot::jumping_alarm] == 0) f.at(91), f[slot::jumping_alarm] = -1;
    }
    // The leap turns -1.5 into -4.5, and this halves it to -2.25, which is under the limit. It
    // does not go back to 1.5, so the walk stays faster after a leap.
    if (f.at(93), vel::And(f[slot::on_floor]) && (f[slot::hs] > 4 || f[slot::hs] < -4))
        f.at(94), f[slot::hs] = f[slot::hs] / 2;
    f.at(95);
    vel::Value dx = f[var::x] - x0;
    f.at(96);
    vel::Value dy = f[var::y] - y0;
    if (f.at(97), over) {
        f.at(98);
        // Looks for another platform at her feet in the place she would be carried to. The last
        // argument leaves out this tanooki, which she is standing on.
        vel::Value plat = f.call(fn::collision_line, f.of(game_assets::obj_brisella, var::bbox_left) + dx,
                                 f.of(game_assets::obj_brisella, var::bbox_bottom) + dy,
                                 f.of(game_assets::obj_brisella, var::bbox_right) + dx,
                                 f.of(game_assets::obj_brisella, var::bbox_bottom) + dy,
                                 game_assets::obj_plat, false, true);
        // She is carried only if the new place is free, her shifted box meets no obj_solid and no
        // other platform stops a downward move. Otherwise she stays where she is while it moves
        // on.
        if (f.at(99),
            vel::And(f.call(fn::place_free, f.of(game_assets::obj_brisella, var::x) + dx,
                            f.of(game_assets::obj_brisella, var::y) + dy)) &&
                (plat == noone || f[slot::vsp] <= 0 ||
                 f.of(game_assets::obj_brisella, var::y) > f.of(plat, var::y)) &&
                f.call(fn::collision_rectangle, f.of(game_assets::obj_brisella, var::bbox_left) + dx,
                       f.of(game_assets::obj_brisella, var::bbox_top) + dy,
                       f.of(game_assets::obj_brisella, var::bbox_right) + dx,
                       f.of(game_assets::obj_brisella, var::bbox_bottom) + dy, game_assets::obj_solid, true,
                       false) == noone) {
            f.at(100), f.of(game_assets::obj_brisella, var::x) += dx;
            f.at(101), f.of(game_assets::obj_brisella, var::y) += dy;
            // Her Step, gravity included, ran before this End Step, so a fall speed still on her
            // is taken back out of y and cleared. Setting on_floor then marks her as standing.
            if (f.at(102), f.of(game_assets::obj_brisella, slot::vsp) > 0) {
                f.at(103),
                    f.of(game_assets::obj_brisella, var::y) -= f.of(game_assets::obj_brisella, slot::vsp);
                f.at(104), f.of(game_assets::obj_brisella, slot::vsp) = 0;
            }
            f.at(106), f.of(game_assets::obj_brisella, slot::on_floor) = 1;
        }
    } else {
        f.at(109);
        vel::Value player = f.run(vel_Script_enemy_collided_with_brisella);
        if (f.at(110), player != noone) {
            // A landing on its top takes the empty branch, so she is not hurt by it.
            if (f.at(111), f.run(vel_Script_brisella_jumped_on_top, player)) {
            } else if (f.at(112), !vel::Value(f.of(player, slot::invulnerable))) {
                f.at(113), f.run(vel_Script_brisella_take_damage);
            }
        }
    }
    if (f.at(117), vel::And(f[slot::damaged]) && f[slot::damaged_alarm] > 0) {
        f.at(118), f[slot::damaged_alarm] -= 1;
        if (f.at(119), f[slot::damaged_alarm] == 0) f.at(120), f[slot::damaged] = 0;
    }
}

// Animation End: its dust has blown away.
VEL_EVENT(obj_tanooki, Other, 7) {
    vel::Frame f(__func__, self, other);
    // The walking sprite raises this event at the end of its loops too, so both the burned flag
    // and the dust sprite are required.
    if (vel::And(f[slot::burned]) && vel::Value(f[var::sprite_index]).Int32() == game_assets::spr_dust)
        f.at(1), f.call(fn::instance_destroy);
}

// Outside Room.
VEL_EVENT(obj_tanooki, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_tanooki, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_enemy_draw);
}
