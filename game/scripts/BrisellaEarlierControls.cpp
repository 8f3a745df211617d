// Two controls of the heroine that the game keeps but never runs: a keyboard-only control for the
// engine's built-in motion, and the earlier version of her movement control (whole steps, no remainder,
// ice only flagged). Both run with the heroine as self.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Turns the player's input into the heroine's crouch, walk, jump, float and attack. Both controls
// read the input, choose the speed, then either crouch or move, and deal with the attack last,
// whichever branch ran before. brisella_update_input carries out jump and flame itself and works
// on the built-in vspeed and gravity. brisella_handle_input passes the jump and skill input to
// scripts held in the current power-up and uses vsp, which brisella_custom_gravity turns into
// movement. Flags and counters such as airtime, floating and crunch stay in her slots from one
// call to the next.
VEL_SCRIPT(brisella_update_input) {
    vel::Frame f(__func__, self, other, result);
    vel::Value run_held = f.call(fn::keyboard_check, f.call(fn::ord, "Z"));
    f.at(1);
    vel::Value jump_held = f.call(fn::keyboard_check, f.call(fn::ord, "X"));
    f.at(2);
    // 88 is the key code of X, the same key that ord gives for jump_held, so the two have to be
    // changed together.
    vel::Value jump_released = f.call(fn::keyboard_check_released, 88);
    f.at(3);
    vel::Value left = f.call(fn::keyboard_check, vk_left);
    f.at(4);
    vel::Value right = f.call(fn::keyboard_check, vk_right);
    f.at(5);
    vel::Value down = f.call(fn::keyboard_check, vk_down);
    f.at(6);
    vel::Value fire_held = f.call(fn::keyboard_check, f.call(fn::ord, "C"));
    if (f.at(8), run_held) {
        f.at(9), f[slot::my_speed] = 4;
        f.at(10), f[slot::running] = 1;
    } else {
        f.at(12), f[slot::my_speed] = 3;
        f.at(13), f[slot::running] = 0;
    }
    // Crouching shuts out the whole else branch: walking, jumping, cutting a jump short and
    // floating. Each branch sets its own mask first, so the collision tests that follow use the
    // matching shape.
    if (f.at(15), vel::And(down) && vel::And(f[slot::on_floor])) {
        f.at(16), f[slot::crunch] = 1;
        f.at(17), f[var::mask_index] = game_assets::spr_brisella_crunched_mask;
    } else {
        f.at(19), f[var::mask_index] = game_assets::spr_brisella_mask;
        f.at(20), f[slot::crunch] = 0;
        if (f.at(21), jump_released) f.at(22), f[slot::jump_lock] = 0;
        // The room's edge is tested against the step to come: at speed 4 she needs an x above 4 to
        // go left.
        if (f.at(24), vel::And(left) && f[var::x] - f[slot::my_speed] > 0) {
            f.at(25);
            vel::Value new_x = f[var::x] - f[slot::my_speed];
            if (f.at(26), f.call(fn::place_free, new_x, f[var::y])) {
                // If the place 6 pixels lower is free too, there is no slope or low step to
                // follow, so she moves level and any fall is left to the vertical motion.
                if (f.at(27), f.call(fn::place_free, new_x, f[var::y] + 6)) {
                    f.at(28), f[var::x] = new_x;
                    f.at(29), f[slot::walking] = 1;
                } else {
                    // Ground lies within 6 pixels below, so she is set down towards it in the same
                    // step instead of walking off into the air. The search runs from deep to
                    // shallow and takes the first free offset: if 3 to 6 are blocked, she goes
                    // down 2. Offset 0 was found free above, so one offset fits at the latest
                    // there.
                    for (vel::Real i = 6; i >= 0; i -= 1) {
                        if (f.at(32), f.call(fn::place_free, new_x, f[var::y] + i)) {
                            f.at(33), f[var::x] = new_x;
                            f.at(34), f[var::y] += i;
                            f.at(35), f[slot::walking] = 1;
                            break;
                        }
                    }
                }
            } else {
                // Something stands in the way at her height, so she tries to climb it, smallest
                // lift first: a rise of 3 pixels is taken at i = 3. If even 5 pixels are not
                // enough it acts as a wall and she stays where she is.
                for (vel::Real i = 0; i <= 5; i += 1) {
                    if (f.at(41), f.call(fn::place_free, new_x, f[var::y] - i)) {
                        f.at(42), f[var::x] = new_x;
                        f.at(43), f[var::y] -= i;
                        f.at(44), f[slot::walking] = 1;
                        break;
                    }
                    // Where the climb is blocked: a red point for every height tried.
                    f.at(47), f.call(fn::draw_set_colour, c_red);
                    f.at(48), f[var::depth] = -200;
                    f.at(49), f.call(fn::draw_point, new_x, f[var::y] - i);
                }
            }
            // Set whether or not she could move, so she also turns to face a wall.
            f.at(52), f[slot::looking_right] = 0;
        } else if (f.at(53), !left && vel::And(right) && f[var::x] + f[slot::my_speed] < f[var::room_width]) {
            // Left is up here. With both keys held the left branch wins, or neither runs when she
            // is at the left edge.
            f.at(54);
            vel::Value new_x = f[var::x] + f[slot::my_speed];
            if (f.at(55), f.call(fn::place_free, new_x, f[var::y])) {
                if (f.at(56), f.call(fn::place_free, new_x, f[var::y] + 6)) {
                    f.at(57), f[var::x] = new_x;
                    f.at(58), f[slot::walking] = 1;
                } else {
                    for (vel::Real i = 6; i >= 0; i -= 1) {
                        if (f.at(61), f.call(fn::place_free, new_x, f[var::y] + i)) {
                            f.at(62), f[var::x] = new_x;
                            f.at(63), f[var::y] += i;
                            f.at(64), f[slot::walking] = 1;
                            break;
                        }
                    }
                }
            } else {
                for (vel::Real i = 0; i <= 5; i += 1) {
                    if (f.at(70), f.call(fn::place_free, new_x, f[var::y] - i)) {
                        f.at(71), f[var::x] = new_x;
                        f.at(72), f[var::y] -= i;
                        f.at(73), f[slot::walking] = 1;
                        break;
                    }
                }
            }
            f.at(77), f[slot::looking_right] = 1;
        } else {
            f.at(79), f[slot::walking] = 0;
        }
        // jump_lock makes one press give one jump: it is set with the jump and cleared by a
        // release, so holding X through a landing does not start another.
        if (f.at(81), vel::And(f[slot::on_floor]) && vel::And(jump_held) && !vel::And(f[slot::jump_lock])) {
            if (f.at(82), !f[slot::running])
                f.at(83), f[var::vspeed] = -f[slot::my_jump];
            else
                f.at(85), f[var::vspeed] = -(f[slot::my_jump] + 1);
            f.at(86), f[var::image_index] = 0;
            f.at(87), f[var::image_speed] = 0.1;
            f.at(88), f[slot::jump_lock] = 1;
            f.at(89), f.call(fn::audio_play_sound, game_assets::snd_jump, 0, false);
        }
        // Letting go while she still rises halves her speed, so a short tap gives a lower jump: -8
        // becomes -4.
        if (f.at(91), f[var::vspeed] < 0 && jump_released) f.at(92), f[var::vspeed] = f[var::vspeed] / 2;
        if (f.at(93), f[var::vspeed] >= 0 && f.global(global::float_enabled)) {
            if (f.at(94), jump_held) {
                if (f.at(95), f[slot::airtime] < f[slot::max_airtime])
                    f.at(96), f[slot::floating] = 1;
                else
                    f.at(98), f[slot::floating] = 0;
            } else if (f.at(100), jump_released || f[slot::floating]) {
                // Marks the airtime as used up. Pressing X again in the same fall then finds
                // airtime at its maximum and cannot start a second float.
                f.at(101), f[slot::airtime] = f[slot::max_airtime];
                f.at(102), f[slot::floating] = 0;
            }
            if (f.at(104), f[slot::floating]) {
                f.at(105), f[var::vspeed] = 0;
                f.at(106), f[var::gravity] = 0;
                // Counts the floated steps. With max_airtime 30 and a start at 0, the 30th step
                // brings it to 30 and clears the flag, so she is held up for 30 steps.
                f.at(107), f[slot::airtime] += 1;
                if (f.at(108), f[slot::airtime] >= f[slot::max_airtime]) f.at(109), f[slot::floating] = 0;
            }
        }
    }
    if (f.at(113), vel::And(f[slot::breath_fire])) {
        f.at(114), f[slot::breath_fire_time] += 1;
        // The equality gives one flame per round of the counter, on its fifth step.
        // breath_fire_time_max has to be at least 5, or the counter returns to 0 before it gets
        // here.
        if (f.at(115), f[slot::breath_fire_time] == 5) {
            f.at(116);
            vel::Value facing = vel::Value(f[slot::looking_right]) ? 1 : -1;
            f.at(117);
            // y grows downwards, so this is above her origin. The flame starts at y - 26 when she
            // crouches, y - 38 when she stands and y - 42 in the air.
            vel::Value fire_y = f[var::y] - 42;
            if (f.at(118), f[slot::crunch])
                f.at(119), fire_y += 16;
            else if (f.at(120), f[slot::on_floor])
                f.at(121), fire_y += 4;
            f.at(122);
            vel::Value fire = f.run(vel_Script_instance_create_v, f[var::x] + 15 * facing, fire_y,
                                    game_assets::obj_brisella_fire, 7 * facing);
            f.at(123), f.call(fn::audio_play_sound, game_assets::snd_breath_fire, 0, false);
            f.at(124), f.of(fire, var::image_xscale) = facing;
        }
        if (f.at(126), f[slot::breath_fire_time] >= f[slot::breath_fire_time_max]) {
            f.at(127), f[slot::breath_fire_time] = 0;
            // The key is looked at when a round is over, so a short press still gives a whole
            // breath. While it is held the count starts again from 0, with the next flame five
            // steps later.
            if (f.at(128), !fire_held) f.at(129), f[slot::breath_fire] = 0;
        }
    } else if (f.at(131), vel::And(fire_held) && vel::And(f.global(global::fire_enabled))) {
        f.at(132), f[slot::breath_fire] = 1;
    }
}

// Follows the same course as brisella_update_input, but she can also drop through platforms, and
// walking downhill settles her on the ground.
VEL_SCRIPT(brisella_handle_input) {
    vel::Frame f(__func__, self, other, result);
    vel::Value run_held = f.run(vel_Script_input_check, 6);
    f.at(1);
    vel::Value jump_held = f.run(vel_Script_input_check, 4);
    f.at(2);
    vel::Value jump_pressed = f.run(vel_Script_input_check_pressed, 4);
    f.at(3);
    vel::Value jump_released = f.run(vel_Script_input_check_released, 4);
    f.at(4);
    vel::Value left = f.run(vel_Script_input_check, 2);
    f.at(5);
    vel::Value right = f.run(vel_Script_input_check, 3);
    f.at(6);
    vel::Value down = f.run(vel_Script_input_check, 1);
    f.at(7);
    vel::Value skill_held = f.run(vel_Script_input_check, 5);
    if (f.at(9), run_held) {
        f.at(10), f[slot::my_speed] = 4;
        f.at(11), f[slot::running] = 1;
    } else {
        f.at(13), f[slot::my_speed] = 3;
        f.at(14), f[slot::running] = 0;
    }
    if (f.at(16), vel::And(down) && vel::And(f[slot::on_floor])) {
        f.at(17), f[slot::crunch] = 1;
        f.at(18), f[var::mask_index] = game_assets::spr_brisella_crunched_mask;
        f.at(19);
        // Both lines run one pixel under her box and one pixel in from each side, so a wall she
        // merely brushes does not count as ground.
        vel::Value solid_below =
            f.call(fn::collision_line, f[var::bbox_left] + 1, f[var::bbox_bottom] + 1, f[var::bbox_right] - 1,
                   f[var::bbox_bottom] + 1, game_assets::obj_solid, 1, 0);
        f.at(20);
        vel::Value plat_below =
            f.call(fn::collision_line, f[var::bbox_left] + 1, f[var::bbox_bottom] + 1, f[var::bbox_right] - 1,
                   f[var::bbox_bottom] + 1, game_assets::obj_plat, 1, 0);
        // A solid under her rules the drop out, since moving down would push her into it. The drop
        // also takes a fresh press; holding jump is not enough.
        if (f.at(21), solid_below == noone && plat_below != noone && vel::And(jump_pressed)) {
            // brisella_custom_gravity lets a platform hold her while its top is not above her
            // feet. With feet at 99 and a top at 100, moving the feet to 102 leaves the top above
            // them, so she falls through.
            f.at(22), f[var::y] += 3;
            // A moving platform without the horizontal flag gets 3 pixels more. If it sank by 2 to
            // a top of 102, feet at 102 would be caught again; feet at 105 are not.
            if (f.at(23), f.of(plat_below, var::object_index) == game_assets::obj_moving_platform &&
                              !vel::Value(f.of(plat_below, slot::horizontal)))
                f.at(24), f[var::y] += 3;
            f.at(25), f[slot::vsp] = 2;
            f.at(26), f[slot::crunch] = 0;
            f.at(27), f[slot::on_floor] = 0;
            // The airtime counts as used up until brisella_touch_floor sets it back to 0. floating
            // has to be off as well, because brisella_custom_gravity skips the fall while it is
            // set.
            f.at(28), f[slot::airtime] = f[slot::max_airtime];
            f.at(29), f[slot::floating] = 0;
        }
    } else {
        f.at(32), f[var::mask_index] = game_assets::spr_brisella_mask;
        f.at(33), f[slot::crunch] = 0;
        // Entry 4 of the power-up takes the jump input, in the order held, released, pressed. It
        // runs before the ice test and the walk, so what it changes in on_floor or floating counts
        // in this same call.
        f.at(34), f.execute(f.global(global::current_power_up)[4], jump_held, jump_released, jump_pressed);
        if (f.at(35), vel::And(f[slot::on_floor]) &&
                          f.global(global::current_power_up) != f.global(global::power_up)[2]) {
            if (f.at(36),
                f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
                       f[var::bbox_bottom] + 1, game_assets::obj_ice, 1, 0) != noone) {
                // On ice the flag alone is set and fric keeps its value. Elsewhere, in the air and
                // in the form power_up[2] too, both go to 0, so no old value is carried onto the
                // next ice.
                f.at(37), f[slot::has_fric] = 1;
            } else {
                f.at(39), f[slot::has_fric] = 0;
                f.at(40), f[slot::fric] = 0;
            }
        } else {
            f.at(43), f[slot::fric] = 0;
            f.at(44), f[slot::has_fric] = 0;
        }
        if (f.at(46), vel::And(left) && f[var::x] - f[slot::my_speed] > 0) {
            f.at(47);
            vel::Value new_x = f[var::x] - f[slot::my_speed];
            if (f.at(48), f.call(fn::place_free, new_x, f[var::y])) {
                if (f.at(49), f.call(fn::place_free, new_x, f[var::y] + 6)) {
                    f.at(50), f[var::x] = new_x;
                    f.at(51), f[slot::walking] = 1;
                } else {
                    for (vel::Real k = 6; k >= 0; k -= 1) {
                        if (f.at(54), f.call(fn::place_free, new_x, f[var::y] + k)) {
                            f.at(55), f[var::x] = new_x;
                            // While floating she keeps her height and moves sideways. Otherwise
                            // she goes down by k and then pixel by pixel until a solid lies right
                            // under her box, where the ground test of brisella_custom_gravity
                            // looks for it.
                            if (f.at(56), !f[slot::floating]) {
                                f.at(57), f[var::y] += k;
                                // Bounded by the room's height: content without ground below stops there.
                                f.at(58);
                                for (vel::Real settled = 0;
                                     settled < f[var::room_height] &&
                                     f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1,
                                            f[var::bbox_right], f[var::bbox_bottom] + 1,
                                            game_assets::obj_solid, 1, 0) == noone;
                                     settled += 1)
                                    f.at(59), f[var::y] += 1;
                            }
                            f.at(61), f[slot::walking] = 1;
                            break;
                        }
                    }
                }
            } else {
                // Lifts up to 6 pixels are tried, one more than in brisella_update_input; a higher
                // obstacle stops her.
                for (vel::Real k = 0; k <= 6; k += 1) {
                    if (f.at(67), f.call(fn::place_free, new_x, f[var::y] - k)) {
                        f.at(68), f[var::x] = new_x;
                        f.at(69), f[var::y] -= k;
                        f.at(70), f[var::y] += 1;
                        f.at(71), f[slot::walking] = 1;
                        break;
                    }
                }
            }
            f.at(75), f[slot::looking_right] = 0;
        } else if (f.at(76), !left && vel::And(right) && f[var::x] + f[slot::my_speed] < f[var::room_width]) {
            f.at(77);
            vel::Value new_x = f[var::x] + f[slot::my_speed];
            if (f.at(78), f.call(fn::place_free, new_x, f[var::y])) {
                if (f.at(79), f.call(fn::place_free, new_x, f[var::y] + 6)) {
                    f.at(80), f[var::x] = new_x;
                    f.at(81), f[slot::walking] = 1;
                } else {
                    for (vel::Real k = 6; k >= 0; k -= 1) {
                        if (f.at(84), f.call(fn::place_free, new_x, f[var::y] + k)) {
                            f.at(85), f[var::x] = new_x;
                            if (f.at(86), !f[slot::floating]) {
                                f.at(87), f[var::y] += k;
                                f.at(88);
                                // Ground is sought at the single point below her origin, not
                                // across her width as on the left, so on uneven ground the origin
                                // decides how far she goes down.
                                for (vel::Real settled = 0;
                                     settled < f[var::room_height] &&
                                     f.call(fn::collision_point, f[var::x], f[var::y] + 1,
                                            game_assets::obj_solid, 1, 0) == noone;
                                     settled += 1)
                                    f.at(89), f[var::y] += 1;
                            }
                            f.at(91), f[slot::walking] = 1;
                            break;
                        }
                    }
                }
            } else {
                for (vel::Real k = 0; k <= 6; k += 1) {
                    if (f.at(97), f.call(fn::place_free, new_x, f[var::y] - k)) {
                        f.at(98), f[var::x] = new_x;
                        f.at(99), f[var::y] -= k;
                        f.at(100);
                        // After the lift she is let down until the line under her box meets a
                        // solid. If it does so at once, she keeps the lifted height.
                        for (vel::Real settled = 0;
                             settled < f[var::room_height] &&
                             f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1,
                                    f[var::bbox_right], f[var::bbox_bottom] + 1, game_assets::obj_solid, 1,
                                    0) == noone;
                             settled += 1)
                            f.at(101), f[var::y] += 1;
                        f.at(102), f[slot::walking] = 1;
                        break;
                    }
                }
            }
            f.at(106), f[slot::looking_right] = 1;
        } else {
            f.at(108), f[slot::walking] = 0;
        }
    }
    // Entry 3 takes the skill input. It stands outside the crouch test, so it runs in both cases
    // and with the key up too, and coming last it sees the position and facing of this call.
    f.at(111), f.execute(f.global(global::current_power_up)[3], skill_held);
}
