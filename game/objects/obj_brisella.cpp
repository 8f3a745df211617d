// The heroine: her variables and form set-up at creation, and every step the pause press, the fall out of
// the room, the input (or the knock-back), her gravity and her sprite, in this order.
#include "game_assets.h"
#include "game_code.h"

// Sets the player's starting state and runs her step as a chain of scripts. The Begin Step clears
// a flag; the Step then handles a pause press or a fall out of the room, chooses between
// knock-back and input, and ends with gravity and the sprite, so the sprite is updated after she
// has moved. damaged and looking_right steer the knock-back, and Animation End finishes a spin.
VEL_EVENT(obj_brisella, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::looking_right] = true;
    f.at(1), f[slot::on_floor] = true;
    f.at(2), f[slot::my_speed] = 3;
    f.at(3), f[slot::my_jump] = 9;
    f.at(4), f[slot::walking] = false;
    f.at(5), f[slot::running] = false;
    f.at(6), f[slot::spinning] = false;
    f.at(7), f[slot::airtime] = 0;
    f.at(8), f[slot::max_airtime] = 60;
    f.at(9), f[slot::floating] = false;
    f.at(10), f[slot::breath_fire] = false;
    f.at(11), f[slot::breath_fire_time] = 0;
    f.at(12), f[slot::breath_fire_time_max] = 35;
    f.at(13), f[slot::created_fire_balls] = 0;
    f.at(14), f[slot::crunch] = false;
    f.at(15), f[slot::invulnerable] = false;
    f.at(16), f[slot::invulnerable_time] = 0;
    f.at(17), f[slot::invulnerable_time_max] = 100;
    f.at(18), f[slot::blink_alarm] = 0;
    f.at(19), f[slot::jump_lock] = false;
    f.at(20), f[slot::just_colided] = false;
    f.at(21), f[slot::damaged] = false;
    f.at(22), f[var::vspeed] = 0;
    f.at(23), f[slot::vsp] = 0;
    f.at(24), f[slot::jump_count] = 0;
    f.at(25), f[slot::fric] = 0;
    f.at(26), f[slot::has_fric] = false;
    f.at(27), f.execute(f.global(global::current_power_up)[2]);
    // Runs the set-up held in entry 2 of the current power-up. It comes after the defaults above,
    // so it can replace them, while the assignments below win over it.
    f.at(28), f[slot::rhs] = 0;
    f.at(29), f[slot::spd] = 0;
    f.at(30), f[slot::speed_walking] = 3;
    f.at(31), f[slot::speed_running] = 4;
    f.at(32), f[slot::v_accel] = 0.35;
    f.at(33), f.global(global::combo_count) = 0;
    f.at(34), f.global(global::combo_max_count) = 4;
    f.at(35);
    // Fills indexes 0 to 4, five sounds, so index 4, equal to combo_max_count, has an entry too.
    for (vel::Real i = 0; i <= 4; i += 1)
        f.at(36), f.global(global::combo_sound)[i] = game_assets::snd_kill_enemy;
}

VEL_EVENT(obj_brisella, Step, 1) {
    vel::Frame f(__func__, self, other);
    f[slot::just_colided] = false;
}

VEL_EVENT(obj_brisella, Step, 0) {
    vel::Frame f(__func__, self, other);
    // The press ends the step at once, so she does not move in the step that toggles the pause.
    // After her death it is ignored.
    if (f.run(vel_Script_input_check_pressed, 7) &&
        !vel::Value(f.of(game_assets::obj_controller, slot::brisella_died))) {
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
        f.at(2), f.run(vel_Script_toggle_pause);
        return;
    }
    f.at(5), f[slot::my_jump] = 9;
    // Her full sprite height must be below the room: with a height of 480 and a sprite of 64, y
    // has to pass 544.
    if (f.at(6), f[var::y] - f[var::sprite_height] > f[var::room_height] &&
                     !vel::Value(f.of(game_assets::obj_controller, slot::brisella_died)))
        f.at(7), f.run(vel_Script_brisella_die);
    // The lock stops knock-back as well as input, but gravity and the sprite update still run.
    if (f.at(8), !f.global(global::movement_lock)) {
        if (f.at(9), f[slot::damaged]) {
            // She is pushed away from the side she faces. The test looks my_speed ahead but the
            // move is at most 2: from x 100 with speed 3, 97 must be free and she goes to 98.
            if (f.at(10), vel::And(f[slot::looking_right]) &&
                              vel::And(f.call(fn::place_free, f[var::x] - f[slot::my_speed], f[var::y])) &&
                              f[var::x] - f[slot::my_speed] > 0)
                f.at(11), f[var::x] = f.run(vel_Script_approach, f[var::x], f[var::x] - f[slot::my_speed], 2);
            if (f.at(12), !f[slot::looking_right] &&
                              vel::And(f.call(fn::place_free, f[var::x] + f[slot::my_speed], f[var::y])) &&
                              f[var::x] + f[slot::my_speed] < f[var::room_width])
                f.at(13), f[var::x] = f.run(vel_Script_approach, f[var::x], f[var::x] + f[slot::my_speed], 2);
        } else {
            f.at(15), f.run(vel_Script_brisella_handle_input_v2);
        }
    }
    f.at(18), f.run(vel_Script_brisella_custom_gravity, f[slot::v_accel], f[slot::maximum_vsp]);
    f.at(19), f.run(vel_Script_brisella_update_sprite);
}

VEL_EVENT(obj_brisella, Collision, 57) {
    vel::Frame f(__func__, self, other);
}

VEL_EVENT(obj_brisella, Collision, 6) {
    vel::Frame f(__func__, self, other);
    // Stops only the built-in vspeed; vsp is a separate variable and keeps its value.
    if (f.other(var::solid)) f.at(1), f[var::vspeed] = 0;
}

VEL_EVENT(obj_brisella, Other, 7) {
    vel::Frame f(__func__, self, other);
    // Sprites are known by their index in brisella_sprite, so that table's order must match these
    // numbers. Entry 7 stops on the frame it has reached, while 6 and 13 go back to frame 0.
    if (f[var::sprite_index] == f.global(global::brisella_sprite)[7]) f.at(1), f[var::image_speed] = 0;
    if (f.at(2), f[var::sprite_index] == f.global(global::brisella_sprite)[6] ||
                     f[var::sprite_index] == f.global(global::brisella_sprite)[13]) {
        f.at(3), f[var::image_speed] = 0;
        f.at(4), f[var::image_index] = 0;
    }
    if (f.at(6), f[var::sprite_index] == f.global(global::brisella_sprite)[15]) {
        f.at(7), f[slot::spinning] = false;
        f.at(8), f[slot::maximum_vsp] = 12;
        f.at(9), f[slot::created_fire_balls] = 0;
    }
}

VEL_EVENT(obj_brisella, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_brisella_draw_self);
}
