// The heroine's vertical movement: landing on solids and one-way platforms, falling, rising into
// ceilings; and the small scripts that platforms, blocks and enemies call about her.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Moves the heroine vertically by her vsp and separates solids from platforms, which hold her from
// above. brisella_custom_gravity looks for ground, then lets her fall, or lifts her and bumps the
// block she hits; its landings go through brisella_touch_floor, which resets the state of the
// jump. Platform searches share one global list that collision_line_list2 empties and refills.
VEL_SCRIPT(brisella_custom_gravity) {
    vel::Frame f(__func__, self, other, result);
    vel::Value grav = vel::Arg(argc, args, 0);
    vel::Value maxv = vel::Arg(argc, args, 1);
    vel::Value bot = f[var::bbox_bottom];
    // Spinning switches off landing and falling, but not the rise further down, which has its own
    // test.
    if (f.at(1), f[slot::vsp] >= 0 && !f[slot::spinning]) {
        f.at(2);
        vel::Value s = f.call(fn::collision_line, f[var::bbox_left], bot + 1, f[var::bbox_right], bot + 1,
                              game_assets::obj_solid, true, false);
        // A hidden block does not hold her: she falls through it until surprise_block_bump has
        // made it visible.
        if (f.at(3), s != noone && !(f.of(s, var::sprite_index) == game_assets::spr_block &&
                                     !vel::Value(f.of(s, var::visible)))) {
            f.at(4), f.run(vel_Script_brisella_touch_floor);
        } else {
            f.at(6);
            // The whole list is needed because collision_line gives back a single instance, which
            // could be a platform she is passing through while another lies under her feet.
            vel::Value n =
                f.run(vel_Script_collision_line_list2, f[var::bbox_left], bot + 1, f[var::bbox_right],
                      bot + 1, game_assets::obj_plat, false, false, f.global(global::brisella_plat_list));
            f.at(7);
            vel::Value ground = false;
            f.at(8);
            for (vel::Value i = 0; i < n; i += 1) {
                f.at(9);
                vel::Value p = f.call(fn::ds_list_find_value, f.global(global::brisella_plat_list), i);
                // With bot at 99 a platform top at 100 holds her, while a top at 90 is already
                // above her feet and does not.
                if (f.at(10), f.of(p, var::bbox_top) >= bot) {
                    f.at(11), ground = true;
                    break;
                }
            }
            if (f.at(14), ground) {
                f.at(15), f.run(vel_Script_brisella_touch_floor);
            } else {
                f.at(17), f[slot::on_floor] = false;
                if (f.at(18), !f[slot::floating]) {
                    if (f.at(19), f[slot::vsp] < maxv) {
                        f.at(20), f[slot::vsp] += grav;
                        if (f.at(21), f[slot::vsp] > maxv) f[slot::vsp] = maxv;
                    }
                    f.at(23);
                    // Finds the largest drop whose row is free. With vsp 5 and thick ground from
                    // bot + 3 down, 5, 4 and 3 are refused and she moves 2; the next call finds
                    // ground at bot + 1 and lands her.
                    for (vel::Value j = f.call(fn::int64, f[slot::vsp]); j >= 0; j -= 1) {
                        f.at(24);
                        vel::Value c =
                            f.call(fn::collision_line, f[var::bbox_left], bot + j, f[var::bbox_right],
                                   bot + j, game_assets::obj_solid, true, false);
                        if (f.at(25), c != noone && !(f.of(c, var::sprite_index) == game_assets::spr_block &&
                                                      !vel::Value(f.of(c, var::visible))))
                            continue;
                        f.at(26);
                        vel::Value p =
                            f.call(fn::collision_line, f[var::bbox_left] + 1, bot + j, f[var::bbox_right] - 1,
                                   bot + j, game_assets::obj_plat, false, false);
                        if (f.at(27), p != noone && f.of(p, var::bbox_top) >= bot) {
                            // This sets vsp to 0, but j keeps its own count, so the search goes on
                            // and still brings her down to the platform.
                            f.at(28), f.run(vel_Script_brisella_touch_floor);
                            continue;
                        }
                        f.at(30), f[var::y] += j;
                        break;
                    }
                }
            }
        }
    }
    if (f.at(36), f[slot::vsp] < 0) {
        f.at(37), f[slot::on_floor] = false;
        f.at(38);
        vel::Value k = f.call(fn::abs, f.call(fn::int64, f[slot::vsp]));
        f.at(39);
        vel::Value c = f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_top] - k, f[var::bbox_right],
                              f[var::bbox_top] - k, game_assets::obj_solid, true, false);
        if (f.at(40), c == noone || (f.of(c, var::sprite_index) == game_assets::spr_block &&
                                     !vel::Value(f.of(c, var::visible)))) {
            f.at(41), f[var::y] -= k;
            f.at(42), f[slot::vsp] += grav;
        } else {
            f.at(44), f[var::y] -= k;
            f.at(45);
            vel::Value c2 = f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_top],
                                   f[var::bbox_right], f[var::bbox_top], game_assets::obj_solid, true, false);
            if (f.at(46), c2 != noone) {
                // Takes back the part of the rise that went into the solid: a lower edge at 100
                // puts her origin at 163.
                f.at(47), f[var::y] = f.of(c2, var::bbox_bottom) + 1 + 62;
                // Matches obj_block and its direct children; an object further down the family is
                // not bumped.
                if (f.at(48), f.of(c2, var::object_index) == game_assets::obj_block ||
                                  f.call(fn::object_get_parent, f.of(c2, var::object_index)) ==
                                      game_assets::obj_block) {
                    f.at(49);
                    VEL_WITH(c2) {
                        f.at(50), f.run(vel_Script_surprise_block_bump);
                    }
                }
                f.at(52), f[slot::vsp] = 0;
            }
        }
    }
}

// Runs on each gravity call that finds ground, not just at the landing, so these values stay reset
// while she stands.
VEL_SCRIPT(brisella_touch_floor) {
    vel::Frame f(__func__, self, other, result);
    f[slot::vsp] = 0;
    f.at(1), f[slot::on_floor] = true;
    f.at(2), f[slot::airtime] = 0;
    f.at(3), f[slot::floating] = false;
    f.at(4), f[slot::damaged] = false;
    // Ends the stomp chain: brisella_handle_combo multiplies by this count, so the next stomp pays
    // the plain experience again.
    f.at(5), f.global(global::combo_count) = 0;
    f.at(6), f[slot::spin_time] = -1;
    f.at(7), f[slot::created_fire_balls] = 0;
    f.at(8), f[slot::spinning] = false;
}

VEL_SCRIPT(collision_line_list2) {
    vel::Frame f(__func__, self, other, result);
    vel::Value x1 = vel::Arg(argc, args, 0);
    vel::Value y1 = vel::Arg(argc, args, 1);
    vel::Value x2 = vel::Arg(argc, args, 2);
    vel::Value y2 = vel::Arg(argc, args, 3);
    vel::Value obj = vel::Arg(argc, args, 4);
    vel::Value prec = vel::Arg(argc, args, 5);
    vel::Value leave_self_out = vel::Arg(argc, args, 6);
    vel::Value list = vel::Arg(argc, args, 7);
    f.call(fn::ds_list_clear, list);
    f.at(1);
    VEL_WITH(obj) {
        // Inside the loop self is the candidate and other is the caller, so this is how the caller
        // is left out.
        if (f.at(2), vel::And(leave_self_out) && f[var::id] == f.other(var::id)) continue;
        if (f.at(3), f.call(fn::collision_line, x1, y1, x2, y2, f[var::id], prec, false) != noone)
            f.at(4), f.call(fn::ds_list_add, list, f[var::id]);
    }
    return f.at(6), f.ret(f.call(fn::ds_list_size, list));
}

VEL_SCRIPT(brisella_test_collision) {
    vel::Frame f(__func__, self, other, result);
    vel::Value px = vel::Arg(argc, args, 0);
    vel::Value py = vel::Arg(argc, args, 1);
    VEL_WITH(game_assets::obj_brisella) {
        // The point is tested against solids, not against her; she just has to exist, or the
        // answer is false.
        return f.at(1),
               f.ret(f.call(fn::collision_point, px, py, game_assets::obj_solid, true, false) != noone);
    }
    return f.at(3), f.ret(false);
}

VEL_SCRIPT(brisella_jumped_on_top) {
    vel::Frame f(__func__, self, other, result);
    vel::Value b = vel::Arg(argc, args, 0);
    vel::Value fall = 0;
    if (f.at(1), f.of(b, slot::vsp) > 0) fall = f.of(b, slot::vsp);
    f.at(2);
    vel::Value rise = 0;
    if (f.at(3), f[slot::vsp] < 0) rise = -f[slot::vsp];
    // Takes her fall back out of her height to see where she came from. With a top at 200, y 212
    // and vsp 8, 204 <= 205 counts as on top; with vsp 4, 208 does not, unless self rises by 3 or
    // more.
    return f.at(4), f.ret(f.of(b, var::y) - fall <= f[var::bbox_top] + 5 + rise &&
                          (vel::Value(f.of(b, slot::just_colided)) || f.of(b, slot::vsp) >= 0));
}

VEL_SCRIPT(brisella_do_small_jump) {
    vel::Frame f(__func__, self, other, result);
    VEL_WITH(game_assets::obj_brisella) {
        // Gives -5, or -10 while the jump input is held, as the check then counts as 1.
        f.at(1), f[slot::vsp] = -5 - 5 * f.run(vel_Script_input_check, 4);
        f.at(2), f[slot::floating] = false;
        f.at(3), f[slot::airtime] = 0;
        f.at(4), f[slot::jump_count] = 1;
    }
}
