// The heroine's input turned into movement: speed choice, crouching and dropping through platforms,
// ice, the whole-pixel step with its remainder, slopes up and down; the form's jump and skill scripts.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Turns one call's input into movement and supplies the basic and ice forms' jump. The input
// script either crouches her or runs the current form's jump script, picks a speed, steps her by
// whole pixels and fits her height to the ground; the form's skill script comes last on both
// paths. Jump scripts are reached through entry 4 of `current_power_up` and skill scripts through
// entry 3, so each must keep its argument order. They talk to the input script through fields on
// the instance such as `vsp`, `on_floor`, `floating` and `airtime`, and the jump scripts change
// `vsp` without moving her themselves.
VEL_SCRIPT(brisella_handle_input_v2) {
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
        f.at(10), f[slot::my_speed] = f[slot::speed_running];
        f.at(11), f[slot::running] = 1;
    } else {
        f.at(13), f[slot::my_speed] = f[slot::speed_walking];
        f.at(14), f[slot::running] = 0;
    }
    // Crouching takes the whole branch: while down is held on the floor, neither the jump script
    // nor the sideways step runs, and `spd` keeps its value.
    if (f.at(16), vel::And(down) && vel::And(f[slot::on_floor])) {
        f.at(17), f[slot::crunch] = 1;
        f.at(18), f[var::mask_index] = game_assets::spr_brisella_crunched_mask;
        f.at(19);
        // The mask is switched first because the bbox values depend on it. The line lies one pixel
        // under her feet and is drawn in by a pixel at each end, so ground that only touches her
        // side does not count.
        vel::Value solid_below =
            f.call(fn::collision_line, f[var::bbox_left] + 1, f[var::bbox_bottom] + 1, f[var::bbox_right] - 1,
                   f[var::bbox_bottom] + 1, game_assets::obj_solid, 1, 0);
        f.at(20);
        vel::Value plat_below =
            f.call(fn::collision_line, f[var::bbox_left] + 1, f[var::bbox_bottom] + 1, f[var::bbox_right] - 1,
                   f[var::bbox_bottom] + 1, game_assets::obj_plat, 1, 0);
        // Dropping through needs a platform and no solid ground under the same line; with both
        // present the solid wins and she stays crouched.
        if (f.at(21), solid_below == noone && plat_below != noone && vel::And(jump_pressed)) {
            f.at(22), f[var::y] += 3;
            // A moving platform that is not horizontal gets 3 more pixels, 6 in all.
            if (f.at(23), f.of(plat_below, var::object_index) == game_assets::obj_moving_platform &&
                              !vel::Value(f.of(plat_below, slot::horizontal)))
                f.at(24), f[var::y] += 3;
            f.at(25), f[slot::vsp] = 2;
            f.at(26), f[slot::crunch] = 0;
            f.at(27), f[slot::on_floor] = 0;
            // Spending the whole airtime keeps the basic and ice jump scripts from starting a
            // float while the jump button is still held from the drop.
            f.at(28), f[slot::airtime] = f[slot::max_airtime];
            f.at(29), f[slot::floating] = 0;
        }
    } else {
        // The standing mask has to be back before the ice lines and `place_free` tests below,
        // which all measure with it.
        f.at(32), f[var::mask_index] = game_assets::spr_brisella_mask;
        f.at(33), f[slot::crunch] = 0;
        // The order is held, released, pressed, as the jump scripts read arguments 0, 1 and 2.
        f.at(34), f.execute(f.global(global::current_power_up)[4], jump_held, jump_released, jump_pressed);
        f.at(35);
        vel::Value on_ice =
            f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
                   f[var::bbox_bottom] + 1, game_assets::obj_ice, 1, 0) != noone;
        if (f.at(36), !on_ice)
            f.at(37), on_ice = f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1,
                                      f[var::bbox_right], f[var::bbox_bottom] + 1, game_assets::obj_ice_plat,
                                      1, 0) != noone;
        // The form at index 2 of `power_up` is exempt from ice and takes the direct speeds of the
        // other branch.
        if (f.at(38),
            vel::And(on_ice) && f.global(global::current_power_up) != f.global(global::power_up)[2]) {
            f.at(39), f[slot::has_fric] = 1;
            // Left is tested first here and in the other branch, so it wins when both directions
            // are held.
            if (f.at(40), left) {
                f.at(41), f[slot::spd] = f.run(vel_Script_approach, f[slot::spd], -f[slot::my_speed], 0.05);
                f.at(42), f[slot::looking_right] = 0;
            } else if (f.at(43), right) {
                f.at(44), f[slot::spd] = f.run(vel_Script_approach, f[slot::spd], f[slot::my_speed], 0.05);
                f.at(45), f[slot::looking_right] = 1;
            } else {
                f.at(47), f[slot::spd] = f.run(vel_Script_approach, f[slot::spd], 0, 0.05);
            }
        } else {
            // Off the ice, speed is set afresh from the input on each pass, so nothing carries
            // over once the direction is let go.
            f.at(50), f[slot::has_fric] = 0;
            f.at(51), f[slot::fric] = 0;
            if (f.at(52), left) {
                f.at(53), f[slot::spd] = -f[slot::my_speed];
                f.at(54), f[slot::looking_right] = 0;
            } else if (f.at(55), right) {
                f.at(56), f[slot::spd] = f[slot::my_speed];
                f.at(57), f[slot::looking_right] = 1;
            } else {
                f.at(59), f[slot::spd] = 0;
            }
        }
        f.at(62);
        // `rhs` carries the fraction that whole-pixel steps leave out. At `spd` 1.3 from `rhs` 0
        // the totals are 1.3, 1.6 and 0.9, the steps 1, 2 and 1, and the remainders 0.3, -0.4 and
        // -0.1: 4 pixels for 3.9 asked.
        vel::Value total = f[slot::spd] + f[slot::rhs];
        // Rounding the size and then restoring the sign makes leftward steps mirror rightward
        // ones, ties included.
        if (f.at(63), total >= 0)
            f.at(64), f[slot::rounded_speed] = f.call(fn::round, total);
        else
            f.at(66), f[slot::rounded_speed] = -f.call(fn::round, f.call(fn::abs, total));
        f.at(67), f[slot::rhs] = total - f[slot::rounded_speed];
        f.at(68);
        vel::Value new_x = f[var::x] + f[slot::rounded_speed];
        f.at(69);
        // Kept so that the test after the climb can tell whether she moved at all.
        vel::Value start_x = f[var::x];
        f.at(70);
        vel::Value start_y = f[var::y];
        // Both room edges are excluded: a step that would land on 0 or on `room_width` is dropped
        // whole, not shortened.
        if (f.at(71), f[slot::rounded_speed] != 0 && new_x < f[var::room_width] && new_x > 0) {
            if (f.at(72), f.call(fn::place_free, new_x, f[var::y])) {
                // Six free pixels below the target mean no ground close enough to follow, so she
                // moves sideways at her present height.
                if (f.at(73), f.call(fn::place_free, new_x, f[var::y] + 6)) {
                    f.at(74), f[var::x] = new_x;
                    f.at(75), f[slot::walking] = 1;
                } else {
                    f.at(77);
                    // Tries the deepest drop first to follow a slope down. With ground 3 pixels
                    // lower, 4 is blocked and 3 fits. At 0 it repeats the test already passed, so
                    // the loop ends in a move.
                    for (vel::Real k = 4; k >= 0; k -= 1) {
                        if (f.at(78), f.call(fn::place_free, new_x, f[var::y] + k)) {
                            f.at(79), f[var::x] = new_x;
                            // A floating heroine keeps her height instead of being pulled down to
                            // ground just beneath her.
                            if (f.at(80), !f[slot::floating]) {
                                f.at(81), f[var::y] += k;
                                // Bounded by the room's height: content without ground below stops there.
                                f.at(82);
                                // Closes what the drop of at most 4 leaves: over a gap of 5 pixels
                                // she drops 4 above and 1 here.
                                for (vel::Real settled = 0;
                                     settled < f[var::room_height] &&
                                     f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1,
                                            f[var::bbox_right], f[var::bbox_bottom] + 1,
                                            game_assets::obj_solid, 1, 0) == noone;
                                     settled += 1)
                                    f.at(83), f[var::y] += 1;
                            }
                            f.at(85), f[slot::walking] = 1;
                            break;
                        }
                    }
                }
            } else {
                f.at(90);
                // Declared outside the loop because its final value is tested below: 9 means that
                // no rise from 1 to 8 pixels made room.
                vel::Real k = 1;
                // The smallest rise that fits is taken, so a slope or step up to 8 pixels is
                // climbed and anything higher acts as a wall.
                for (; k <= 8; k += 1) {
                    if (f.at(91), f.call(fn::place_free, new_x, f[var::y] - k)) {
                        f.at(92), f[var::x] = new_x;
                        f.at(93), f[var::y] -= k;
                        f.at(94);
                        for (vel::Real settled = 0;
                             settled < f[var::room_height] &&
                             f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1,
                                    f[var::bbox_right], f[var::bbox_bottom] + 1, game_assets::obj_solid, 1,
                                    0) == noone;
                             settled += 1)
                            f.at(95), f[var::y] += 1;
                        f.at(96), f[slot::walking] = 1;
                        break;
                    }
                }
                // On ice `spd` survives from call to call, so a wall has to clear it or she would
                // keep pushing against it. Off the ice it is rewritten anyway.
                if (f.at(99),
                    vel::And(f[slot::has_fric]) && f[var::x] == start_x && f[var::y] == start_y && k > 8)
                    f.at(100), f[slot::spd] = 0;
            }
        } else if (f.at(102), !(vel::And(on_ice) && (vel::Or(left) || vel::Or(right) || f[slot::spd] != 0))) {
            // Reached when the rounded step is 0 or would leave the room. On ice, a held direction
            // or leftover speed skips this, so `walking` keeps its earlier value.
            f.at(103), f[slot::walking] = 0;
        }
    }
    // Runs last so that the skill sees this call's `crunch`, `on_floor` and facing, which decide
    // where the fire appears.
    f.at(106), f.execute(f.global(global::current_power_up)[3], skill_held);
}

VEL_SCRIPT(base_crown_init) {
    vel::Frame f(__func__, self, other, result);
    // The limits set here hold until another form's set-up writes them. Clearing `spinning`
    // matters after the fire form, because the shared skill script refuses to start a breath while
    // it is set.
    VEL_WITH(game_assets::obj_brisella) {
        f.at(1), f[slot::max_airtime] = 60;
        f.at(2), f[slot::breath_fire_time] = 0;
        f.at(3), f[slot::breath_fire_time_max] = 45;
        f.at(4), f.global(global::fire_power) = 1;
        f.at(5), f[slot::maximum_vsp] = 12;
        f.at(6), f[slot::spinning] = 0;
        f.at(7), f[slot::v_accel] = 0.35;
    }
}

VEL_SCRIPT(base_crown_handle_jump) {
    vel::Frame f(__func__, self, other, result);
    vel::Value held = vel::Arg(argc, args, 0);
    vel::Value released = vel::Arg(argc, args, 1);
    vel::Value pressed = vel::Arg(argc, args, 2);
    // `jump_lock` is freed by a release only, so holding the button through a landing does not
    // jump again.
    if (f.at(4), released) f[slot::jump_lock] = 0;
    if (f.at(5), f[slot::on_floor] == 1 && held == 1 && !f[slot::jump_lock]) {
        // Upward speed is negative, and running adds one unit: with `my_jump` 6, a running jump
        // starts at -7 and a walking one at -6.
        if (f.at(6), f[slot::running] == 1)
            f.at(7), f[slot::vsp] = -1 - f[slot::my_jump];
        else
            f.at(9), f[slot::vsp] = -f[slot::my_jump];
        f.at(10), f[var::image_index] = 0;
        f.at(11), f[var::image_speed] = 0.1;
        f.at(12), f[slot::jump_lock] = 1;
        f.at(13), f.call(fn::audio_play_sound, game_assets::snd_jump, 0, false);
    }
    // Letting go while rising halves the remaining speed, -6 to -3, which makes short hops
    // possible.
    if (f.at(15), f[slot::vsp] < 0 && released == 1) f.at(16), f[slot::vsp] = f[slot::vsp] / 2;
    // Floating waits until the rise is over. A release during the rise therefore does not reach
    // the code below and leaves the airtime unspent.
    if (f.at(17), f[slot::vsp] >= 0 && f.global(global::float_enabled) == 1) {
        if (f.at(18), held == 1 && f[slot::on_floor] == 0) {
            if (f.at(19), f[slot::airtime] < f[slot::max_airtime])
                f.at(20), f[slot::floating] = 1;
            else
                f.at(22), f[slot::floating] = 0;
        } else if (f.at(24), released == 1 || f[slot::floating] == 1) {
            // Letting go, or landing in mid-float, spends all remaining airtime, so a float cannot
            // be resumed by pressing again.
            f.at(25), f[slot::airtime] = f[slot::max_airtime];
            f.at(26), f[slot::floating] = 0;
        }
        // Holds `vsp` at 0 on each floating call. With a limit of 60 and `airtime` starting at 0,
        // the sixtieth call brings it to 60 and ends the float.
        if (f.at(28), f[slot::floating] == 1) {
            f.at(29), f[slot::vsp] = 0;
            f.at(30), f[slot::airtime] += 1;
            if (f.at(31), f[slot::airtime] >= f[slot::max_airtime]) f.at(32), f[slot::floating] = 0;
        }
    }
}

// The ice form jumps as the basic form does, with a script of its own.
VEL_SCRIPT(ice_crown_handle_jump) {
    // These steps match `base_crown_handle_jump` one for one; a change to either has to be
    // repeated in the other if the two forms are to keep jumping alike.
    vel::Frame f(__func__, self, other, result);
    vel::Value held = vel::Arg(argc, args, 0);
    vel::Value released = vel::Arg(argc, args, 1);
    vel::Value pressed = vel::Arg(argc, args, 2);
    if (f.at(4), released) f[slot::jump_lock] = 0;
    if (f.at(5), f[slot::on_floor] == 1 && held == 1 && !f[slot::jump_lock]) {
        if (f.at(6), f[slot::running] == 1)
            f.at(7), f[slot::vsp] = -1 - f[slot::my_jump];
        else
            f.at(9), f[slot::vsp] = -f[slot::my_jump];
        f.at(10), f[var::image_index] = 0;
        f.at(11), f[var::image_speed] = 0.1;
        f.at(12), f[slot::jump_lock] = 1;
        f.at(13), f.call(fn::audio_play_sound, game_assets::snd_jump, 0, false);
    }
    if (f.at(15), f[slot::vsp] < 0 && released == 1) f.at(16), f[slot::vsp] = f[slot::vsp] / 2;
    if (f.at(17), f[slot::vsp] >= 0 && f.global(global::float_enabled) == 1) {
        if (f.at(18), held == 1 && f[slot::on_floor] == 0) {
            if (f.at(19), f[slot::airtime] < f[slot::max_airtime])
                f.at(20), f[slot::floating] = 1;
            else
                f.at(22), f[slot::floating] = 0;
        } else if (f.at(24), released == 1 || f[slot::floating] == 1) {
            f.at(25), f[slot::airtime] = f[slot::max_airtime];
            f.at(26), f[slot::floating] = 0;
        }
        if (f.at(28), f[slot::floating] == 1) {
            f.at(29), f[slot::vsp] = 0;
            f.at(30), f[slot::airtime] += 1;
            if (f.at(31), f[slot::airtime] >= f[slot::max_airtime]) f.at(32), f[slot::floating] = 0;
        }
    }
}
