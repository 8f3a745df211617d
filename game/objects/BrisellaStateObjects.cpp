// The heroine's stand-ins while she is gone from a course: dead (thrown off the screen, or burnt to dust),
// walking off at the course end, and sinking into a pipe.
#include "game_assets.h"
#include "game_code.h"

// Replaces the heroine once she has lost control and plays out what follows. The dead one takes
// one of two paths by its burned flag: thrown up and falling until she is out of view, or greyed,
// flattened and turned to dust; both end in LeaveCourse, which starts the fade and removes her.
// The course-finish one repeats a simple walk to the right until it leaves the room, and the pipe
// one only sets a sprite, plays a sound and draws. Sprites for the last two come from the global
// brisella_sprite table.
VEL_EVENT(obj_brisella_dead, Create, 0) {
    vel::Frame f(__func__, self, other);
    // The flag comes in through the global argument array, so whoever creates her must fill its
    // first entry beforehand.
    f[slot::burned] = f.global(global::g_ct_argument)[0];
    // Only an unburnt death is thrown. At the gravity of 0.5 set in Step, a speed of -12 is used
    // up after 24 steps, and then she falls.
    if (f.at(1), !f[slot::burned]) f.at(2), f[var::vspeed] = -12;
    f.at(3), f[slot::timer] = 0;
    f.at(4), f.call(fn::audio_stop_sound, f.global(global::song));
    // On this course a death puts the diamond count back to the one stored before it.
    if (f.at(5), f.run(vel_Script_course_name_equals, f.global(global::current_course),
                       "Princess in the Sky with Diamonds"))
        f.at(6), f.global(global::diamonds) = f.global(global::diamonds_before_death);
    if (f.at(7), f.run(vel_Script_course_name_equals, f.global(global::current_course), "Frost Parade")) {
        // The night song is stopped only if one has been stored; the variable can still be
        // undefined here.
        if (f.at(8), !f.call(fn::is_undefined, f.of(game_assets::obj_night_transition, slot::night_song)))
            f.at(9), f.call(fn::audio_stop_sound, f.of(game_assets::obj_night_transition, slot::night_song));
    }
    f.at(11), f[slot::died_alpha] = 0;
}

VEL_EVENT(obj_brisella_dead, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (!f[slot::burned]) {
        f.at(1), f[var::gravity] = 0.5;
        if (f.at(2), f[var::vspeed] > 15) f.at(3), f[var::vspeed] = 15;
        // Only unburnt deaths count time. For a burning one the timer stays at 0, so the Outside
        // View event cannot end it early.
        f.at(4), f[slot::timer] += 1;
        return;
    }
    if (f.at(7), f[slot::died_alpha] < 1) {
        // The grey takes about 25 steps to cover her, on a frozen frame. The flattening below
        // waits until it is complete.
        f.at(8), f[slot::died_alpha] += 0.04;
        f.at(9), f[var::image_speed] = 0;
    } else if (f.at(10), f[var::sprite_index] != game_assets::spr_dust) {
        // Flattens her a little each step; the change to dust happens only once the scale is
        // exactly 0.
        f.at(11), f[var::image_yscale] = f.run(vel_Script_approach, f[var::image_yscale], 0, 0.05);
        if (f.at(12), f[var::image_yscale] == 0) {
            // Both shifts of y read the sprite she still has, so they must come before the change
            // to spr_dust.
            f.at(13), f[var::y] -= f.call(fn::sprite_get_yoffset, f[var::sprite_index]);
            f.at(14), f[var::y] += f[var::sprite_height] / 2;
            f.at(15), f[var::sprite_index] = game_assets::spr_dust;
            // Undoes the flattening, which would leave the dust without height. The animation
            // restarts at frame 0 and runs again, because its end is what leaves the course.
            f.at(16), f[var::image_yscale] = 1;
            f.at(17), f[var::image_index] = 0;
            f.at(18), f[var::image_speed] = 0.2;
            f.at(19), f.call(fn::show_debug_message, "Dust!");
        }
    }
}

namespace {

// Both ways out of a death: the course card, or the game-over room with no lives left; while a fade is
// already running she stays and tries again.
void LeaveCourse(vel::Frame& f) {
    if (f.at(1), !f.call(fn::instance_exists, game_assets::obj_fade_transition)) {
        if (f.at(2), f.global(global::live_count) > 0) {
            f.at(3), f.run(vel_Script_fade_to_room, game_assets::rm_show_course);
        } else {
            f.at(5), f.run(vel_Script_fade_to_room, game_assets::rm_game_over);
            f.at(6), f.global(global::game_over) = 1;
        }
        // Reached only after a fade has been started here, so one death starts one fade.
        f.at(8), f.call(fn::instance_destroy);
    }
}

} // namespace

// Outside View 0: an ordinary death ends once she is off the screen after step 135.
VEL_EVENT(obj_brisella_dead, Other, 40) {
    vel::Frame f(__func__, self, other);
    if (f[slot::timer] > 135) LeaveCourse(f);
}

// Animation End: a burning death ends with the dust.
VEL_EVENT(obj_brisella_dead, Other, 7) {
    vel::Frame f(__func__, self, other);
    // The sprite check keeps the end of any earlier animation from leaving the course before the
    // dust has played.
    if (f[var::sprite_index] == game_assets::spr_dust) LeaveCourse(f);
}

// A burning death draws a grey silhouette over her, fading in.
VEL_EVENT(obj_brisella_dead, Draw, 0) {
    vel::Frame f(__func__, self, other);
    if (!f[slot::burned]) {
        f.at(1), f.call(fn::draw_self);
        return;
    }
    f.at(4), f.call(fn::draw_set_alpha, 1);
    // The first pass draws her in her own colours; the second lays the silhouette over it at
    // died_alpha.
    f.at(5), f.call(fn::draw_sprite_ext, f[var::sprite_index], f[var::image_index], f[var::x], f[var::y],
                    f[var::image_xscale], f[var::image_yscale], f[var::image_angle], 16777215,
                    f[var::image_alpha]);
    // The fog turns every pixel of the sprite into the flat grey 8421504. As died_alpha stays at
    // its full value, the dust is grey as well.
    f.at(6), f.call(fn::d3d_set_fog, 1, 8421504, 0, 0);
    f.at(7), f.call(fn::draw_sprite_ext, f[var::sprite_index], f[var::image_index], f[var::x], f[var::y],
                    f[var::image_xscale], f[var::image_yscale], f[var::image_angle], 16777215,
                    f[slot::died_alpha]);
    // The fog has to be switched off again, or whatever is drawn next would be grey too.
    f.at(8), f.call(fn::d3d_set_fog, 0, 0, 0, 0);
    f.at(9), f.call(fn::draw_set_alpha, 1);
}

VEL_EVENT(obj_brisella_course_finish, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::looking_right] = 1;
    f.at(1), f[slot::breath_fire_time_max] = 30;
    f.at(2), f[slot::on_floor] = 1;
    // Pixels moved to the right in each step.
    f.at(3), f[slot::my_speed] = 4;
    f.at(4), f[slot::crunch] = 0;
    f.at(5), f[slot::my_jump] = 12;
    f.at(6), f[slot::invulnerable] = 0;
    f.at(7), f[slot::walking] = 0;
    f.at(8), f[slot::invulnerable_time] = 0;
    f.at(9), f[slot::running] = 0;
    f.at(10), f[slot::invulnerable_time_max] = 100;
    f.at(11), f[slot::airtime] = 0;
    f.at(12), f[slot::blink_alarm] = 0;
    f.at(13), f[slot::max_airtime] = 60;
    f.at(14), f[slot::jump_lock] = 0;
    f.at(15), f[slot::floating] = 0;
    f.at(16), f[slot::breath_fire] = 0;
    f.at(17), f[slot::damaged] = 0;
    f.at(18), f[slot::breath_fire_time] = 0;
    f.at(19), f[var::vspeed] = 0;
    f.at(20), f[slot::vsp] = 0;
}

// Runs right on her own, sticking to a drop of up to 6 px and climbing up to 5 px a step.
VEL_EVENT(obj_brisella_course_finish, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_custom_gravity, 0.6, 12);
    if (f.at(1), f.call(fn::place_free, f[var::x] + f[slot::my_speed], f[var::y])) {
        // With free space 6 px further down she is in the air or past a deeper drop, so she only
        // moves across and leaves the fall to the gravity script.
        if (f.at(2), f.call(fn::place_free, f[var::x] + f[slot::my_speed], f[var::y] + 6)) {
            f.at(3), f[var::x] += f[slot::my_speed];
        } else {
            f.at(5);
            // The deepest drop is tried first, which keeps her feet on a downward slope. At 0 the
            // place is the one tested above, so the loop always moves her.
            for (vel::Real i = 6; i >= 0; i -= 1) {
                if (f.at(6), f.call(fn::place_free, f[var::x] + f[slot::my_speed], f[var::y] + i)) {
                    f.at(7), f[var::x] += f[slot::my_speed];
                    f.at(8), f[var::y] += i;
                    break;
                }
            }
        }
    } else {
        f.at(13);
        // The try at 0 repeats the test that failed above; real climbing starts at 1. Against
        // anything higher than 5 px she stays in place but keeps her running sprite.
        for (vel::Real i = 0; i <= 5; i += 1) {
            if (f.at(14), f.call(fn::place_free, f[var::x] + f[slot::my_speed], f[var::y] - i)) {
                f.at(15), f[var::x] += f[slot::my_speed];
                f.at(16), f[var::y] -= i;
                break;
            }
        }
    }
    f.at(20), f[slot::looking_right] = 1;
    f.at(21), f[slot::walking] = 1;
    f.at(22), f[slot::running] = 1;
    if (f.at(23), f[slot::on_floor]) {
        f.at(24), f[var::sprite_index] = f.global(global::brisella_sprite)[2];
        f.at(25), f[var::image_speed] = 0.25;
    } else {
        f.at(27), f[var::image_speed] = 0.2;
        // In the air, entry 4 is for falling, 3 for rising and 5 for the moment when vsp is 0.
        if (f.at(28), f[slot::vsp] > 0)
            f.at(29), f[var::sprite_index] = f.global(global::brisella_sprite)[4];
        else if (f.at(30), f[slot::vsp] < 0)
            f.at(31), f[var::sprite_index] = f.global(global::brisella_sprite)[3];
        else
            f.at(33), f[var::sprite_index] = f.global(global::brisella_sprite)[5];
    }
    f.at(35), f[var::image_xscale] = f[slot::looking_right] ? 1 : -1;
}

// Her feet one pixel above a platform she reaches from above; the 12-px contact move uses her direction.
VEL_EVENT(obj_brisella_course_finish, Collision, 57) {
    vel::Frame f(__func__, self, other);
    // Coming from below, or while still rising, she passes through the platform.
    if (f[var::y] <= f.other(var::y) && f[var::vspeed] >= 0) {
        f.at(1), f.call(fn::move_contact_solid, f[var::direction], 12);
        f.at(2), f[var::vspeed] = 0;
        // Set last, so it overrides the height the contact move left her at.
        f.at(3), f[var::y] = f.other(var::y) - 1;
    }
}

VEL_EVENT(obj_brisella_course_finish, Collision, 47) {
    vel::Frame f(__func__, self, other);
    // Only a solid one stops her vertical speed; she passes others unchanged.
    if (f.other(var::solid)) f.at(1), f[var::vspeed] = 0;
}

VEL_EVENT(obj_brisella_course_finish, Collision, 6) {
    vel::Frame f(__func__, self, other);
    if (f.other(var::solid)) f.at(1), f[var::vspeed] = 0;
}

// Outside Room.
VEL_EVENT(obj_brisella_course_finish, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_brisella_course_finish, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_brisella_draw_self);
}

VEL_EVENT(obj_brisella_pipe, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.1;
    f.at(1), f.call(fn::audio_play_sound, game_assets::snd_pipe, 0, 0);
    // The first entry of the table, taken once on creation; no later event here changes it.
    f.at(2), f[var::sprite_index] = f.global(global::brisella_sprite)[0];
}

VEL_EVENT(obj_brisella_pipe, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_brisella_draw_self);
}
