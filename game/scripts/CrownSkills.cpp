// The crowns' skills and jump actions besides the basic form's jump: the fire breath every form shares,
// the fire and ice forms' set-up, and the fire form's glide, jump in the air and spin.
#include "game_assets.h"
#include "game_code.h"

// Runs the fire breath that all three forms share, sets up the fire and ice forms, and handles the
// fire form's jumps. A breath is a small state machine kept in `breath_fire` and
// `breath_fire_time`, advanced by one on each call of the skill script. Its length comes from the
// form's set-up, so the fire and ice skill scripts merely pass the input on. Breath and spin
// exclude each other: each checks the other's flag before it starts.
VEL_SCRIPT(base_crown_handle_skill) {
    vel::Frame f(__func__, self, other, result);
    vel::Value skill_held = vel::Arg(argc, args, 0);
    if (f.at(1), f[slot::breath_fire] == 1) {
        f.at(2), f[slot::breath_fire_time] += 1;
        // Testing for exactly 5 gives one flame per cycle, a few calls after the breath begins; a
        // `breath_fire_time_max` below 5 would never reach it.
        if (f.at(3), f[slot::breath_fire_time] == 5) {
            f.at(4);
            // The flame leaves 42 pixels above her origin in the air, 38 when standing and 26 when
            // crouched.
            vel::Value fire_y = f[var::y] - 42;
            if (f.at(5), f[slot::crunch] == 1)
                f.at(6), fire_y += 16;
            else if (f.at(7), f[slot::on_floor] == 1)
                f.at(8), fire_y += 4;
            f.at(9);
            // One sign serves the offset, the speed and the flame's mirroring, so all three agree
            // with her facing.
            vel::Real dir = f[slot::looking_right] == 1 ? 1 : -1;
            f.at(10);
            // The form at index 1 of `power_up` passes 8 and the others 7; facing left, these
            // become -8 and -7.
            vel::Real speed = f.global(global::current_power_up) == f.global(global::power_up)[1] ? 8 : 7;
            f.at(11);
            vel::Value fire = f.run(vel_Script_instance_create_v, f[var::x] + 15 * dir, fire_y,
                                    game_assets::obj_brisella_fire, speed * dir);
            f.at(12), f.call(fn::audio_play_sound, game_assets::snd_breath_fire, 0, false);
            f.at(13), f.of(fire, var::image_xscale) = dir;
        }
        // A held button starts the next cycle straight away. With a limit of 45, flames come on
        // breathing calls 5, 50 and 95; with the fire form's 25, on 5, 30 and 55.
        if (f.at(15), f[slot::breath_fire_time] >= f[slot::breath_fire_time_max]) {
            f.at(16), f[slot::breath_fire_time] = 0;
            if (f.at(17), skill_held == 0) f.at(18), f[slot::breath_fire] = 0;
        }
    } else if (f.at(21), skill_held == 1 && f.global(global::fire_enabled) == 1 && f[slot::spinning] == 0) {
        f.at(22), f[slot::breath_fire] = 1;
    }
}

// The form's differences lie in data: the shorter cycle and higher `fire_power` from
// `fire_crown_init`, and the faster flame chosen by the shared script.
VEL_SCRIPT(fire_crown_handle_skill) {
    vel::Frame f(__func__, self, other, result);
    vel::Value skill_held = vel::Arg(argc, args, 0);
    f.at(1), f.run(vel_Script_base_crown_handle_skill, skill_held);
}

VEL_SCRIPT(ice_crown_handle_skill) {
    vel::Frame f(__func__, self, other, result);
    vel::Value skill_held = vel::Arg(argc, args, 0);
    f.at(1), f.run(vel_Script_base_crown_handle_skill, skill_held);
}

VEL_SCRIPT(fire_crown_init) {
    vel::Frame f(__func__, self, other, result);
    VEL_WITH(game_assets::obj_brisella) {
        f.at(1), f[slot::max_airtime] = 80;
        f.at(2), f[slot::breath_fire_time] = 0;
        f.at(3), f[slot::breath_fire_time_max] = 25;
        f.at(4), f.global(global::fire_power) = 2;
        f.at(5), f[slot::maximum_vsp] = 12;
        // -1 means that no spin is counting down, and the jump script starts a spin only from that
        // value.
        f.at(6), f[slot::spin_time] = -1;
    }
}

// The ice burst borrows the snow particle type and gives it back its start settings.
VEL_SCRIPT(ice_crown_init) {
    vel::Frame f(__func__, self, other, result);
    VEL_WITH(game_assets::obj_brisella) {
        f.at(1), f[slot::max_airtime] = 60;
        f.at(2), f[slot::breath_fire_time] = 0;
        f.at(3), f[slot::breath_fire_time_max] = 45;
        f.at(4), f.global(global::fire_power) = 1;
        f.at(5), f[slot::maximum_vsp] = 12;
        f.at(6), f[slot::spinning] = 0;
        f.at(7), f[slot::v_accel] = 0.35;
        f.at(8);
        vel::Value ps = f.global(global::snow_particle_system);
        f.at(9);
        // A temporary emitter, destroyed right after its burst so that repeated changes of form do
        // not pile emitters up in the shared snow system.
        vel::Value em = f.call(fn::part_emitter_create, ps);
        f.at(10);
        vel::Value pt = f.global(global::snow_particle);
        // The region reaches 10 pixels beyond her bounding box on each side.
        f.at(11), f.call(fn::part_emitter_region, ps, em, f[var::bbox_left] - 10, f[var::bbox_right] + 10,
                         f[var::bbox_top] - 10, f[var::bbox_bottom] + 10, 2, 0);
        f.at(12), f.call(fn::part_type_color_mix, pt, f.call(fn::make_colour_rgb, 144, 208, 255),
                         f.call(fn::make_colour_rgb, 64, 96, 248));
        f.at(13), f.call(fn::part_type_direction, pt, 265, 275, 0, 3);
        f.at(14), f.call(fn::part_type_speed, pt, 1.5, 3, 0, 1);
        f.at(15), f.call(fn::part_emitter_burst, ps, em, pt, 20);
        f.at(16), f.call(fn::part_emitter_destroy, ps, em);
        // Colour, direction and speed are the three settings changed above; changing another one
        // for the burst needs a matching line here.
        f.at(17), f.call(fn::part_type_color_mix, pt, 16777215, 13672608);
        f.at(18), f.call(fn::part_type_direction, pt, 200, 250, 0, 2);
        f.at(19), f.call(fn::part_type_speed, pt, 1, 1, 0, 0.1);
    }
}

VEL_SCRIPT(fire_crown_handle_jump) {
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
        f.at(10), f[slot::jump_count] = 1;
        // Spends the press, so the air-jump test further down cannot count the same press again.
        f.at(11), pressed = 0;
        f.at(12), f[var::image_index] = 0;
        f.at(13), f[var::image_speed] = 0.1;
        f.at(14), f[slot::jump_lock] = 1;
        f.at(15), f.call(fn::audio_play_sound, game_assets::snd_jump, 0, false);
    }
    if (f.at(17), f[slot::vsp] < 0 && released == 1) f.at(18), f[slot::vsp] = f[slot::vsp] / 2;
    if (f.at(19), f[slot::vsp] >= 0 && f.global(global::float_enabled) == 1) {
        if (f.at(20), held == 1 && f[slot::on_floor] == 0) {
            // Holding the button while falling glides instead of floating: the airtime is used up
            // and `maximum_vsp` drops from 12 to 3.
            f.at(21), f[slot::airtime] = f[slot::max_airtime];
            f.at(22), f[slot::maximum_vsp] = 3;
            f.at(23), f[slot::floating] = 0;
            // Holding runs this on each call, so the check keeps a new glide object from being
            // created every time.
            if (f.at(24), !f.call(fn::instance_exists, game_assets::obj_firecrown_glide))
                f.at(25), f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_firecrown_glide);
        } else {
            // Restores the normal limit as soon as the glide's conditions no longer hold.
            f.at(27), f[slot::maximum_vsp] = 12;
            if (f.at(28), released == 1 || f[slot::floating] == 1) {
                f.at(29), f[slot::airtime] = f[slot::max_airtime];
                f.at(30), f[slot::floating] = 0;
            }
        }
        if (f.at(33), f[slot::floating] == 1) {
            f.at(34), f[slot::vsp] = 0;
            f.at(35), f[slot::airtime] += 1;
            if (f.at(36), f[slot::airtime] >= f[slot::max_airtime]) f.at(37), f[slot::floating] = 0;
        }
    }
    if (f.at(40), pressed == 1 && f[slot::on_floor] == 0) {
        // A press in the air gives the second jump while the count is 0 or 1, and a later one
        // tries the spin. The strength is rounded here, unlike on the ground: 6.4 gives -6 instead
        // of -6.4.
        if (f.at(41), f[slot::jump_count] <= 1) {
            if (f.at(42), f[slot::running] == 1)
                f.at(43), f[slot::vsp] = -1 - f.call(fn::round, f[slot::my_jump]);
            else
                f.at(45), f[slot::vsp] = -f.call(fn::round, f[slot::my_jump]);
            f.at(46), f[slot::jump_count] = 2;
            f.at(47), f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_firecrown_firejump);
        } else if (f.at(48), f[slot::spin_time] == -1 && f[slot::breath_fire] == 0) {
            f.at(49), f[slot::spinning] = 1;
            f.at(50), f[var::image_index] = 0;
            f.at(51), f[slot::created_fire_balls] = 0;
            f.at(52), f.call(fn::audio_play_sound, game_assets::snd_fire_spin, 0, false);
            // A fall is halted when the spin starts, while a rise keeps its speed.
            if (f.at(53), f[slot::vsp] > 0) f.at(54), f[slot::vsp] = 0;
            f.at(55), f[slot::spin_time] = 35;
            f.at(56), f[slot::maximum_vsp] = 1;
        }
    }
    // The spin restarts the animation at 0, and two fireballs leave to either side on frame 3.
    // `image_index` can stay within that frame for several calls, so the flag limits each spin to
    // one pair.
    if (f.at(59), f[slot::spinning] == 1 && f.call(fn::floor, f[var::image_index]) == 3 &&
                      f[slot::created_fire_balls] == 0) {
        f.at(60), f.run(vel_Script_instance_create_v, f[var::x] + 20, f[var::y] - 37,
                        game_assets::obj_firecrown_fireball, 3);
        f.at(61), f.run(vel_Script_instance_create_v, f[var::x] - 20, f[var::y] - 37,
                        game_assets::obj_firecrown_fireball, -3);
        f.at(62), f[slot::created_fire_balls] = 1;
    }
    // Counts in the starting call too, so 35 becomes 34 at once and the thirty-fifth call reaches
    // 0. That is turned into -1, which allows the next spin.
    if (f.at(64), f[slot::spin_time] >= 1) {
        f.at(65), f[slot::spin_time] -= 1;
        if (f.at(66), f[slot::spin_time] == 0) f.at(67), f[slot::spin_time] = -1;
    }
}
