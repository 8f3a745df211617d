// The written hints of the courses: the information block, bumped from below, rises, sinks back and
// pauses the game with its message (again once she has landed); the sign shows its message in a balloon
// while she stands near.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_info_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::dead] = 0;
    f.at(1), f[slot::jumping] = 0;
    f.at(2), f[slot::falling] = 0;
    // Set by a bump and cleared once she is on a floor, so that one jump into the block cannot
    // bump it twice.
    f.at(3), f[slot::colliding] = 0;
    f.at(4), f[slot::message] = "default message";
}

// Any touch of its underside bumps it, falling or not; home again, it opens its message.
VEL_EVENT(obj_info_block, Step, 0) {
    vel::Frame f(__func__, self, other);
    // The line lies one pixel below the block across its full width, so she is noticed when she
    // touches the underside, before any overlap.
    if (f[slot::dead] == 0 && f[slot::jumping] == 0 && f[slot::colliding] == 0 &&
        f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
               f[var::bbox_bottom] + 1, game_assets::obj_brisella, false, false) != noone) {
        f.at(1), f[slot::jumping] = 1;
        f.at(2), f[slot::colliding] = 1;
        f.at(3);
        // Looks one pixel above the top edge for a mushroom resting there and throws it upwards,
        // as the bump would.
        vel::Value mushroom =
            f.call(fn::collision_line, f[var::x], f[var::y] - 1, f[var::x] + f[var::sprite_width],
                   f[var::y] - 1, game_assets::obj_base_mushroom, false, false);
        if (f.at(4), mushroom != noone) {
            f.at(5), f.of(mushroom, slot::vsp) = -6;
            f.at(6), f.call(fn::show_debug_message, "found a mushroom!");
        }
        f.at(8);
        // Pushes her down a pixel at a time until her head is clear of the block. With y 100 and a
        // height of 32, a head at 128 takes four rounds to reach 132. The loop ends only because
        // her bbox_top follows her y. Clearing vsp then stops her rise, so she drops away.
        while (f.of(game_assets::obj_brisella, var::bbox_top) < f[var::y] + f[var::sprite_height])
            f.at(9), f.of(game_assets::obj_brisella, var::y) += 1;
        f.at(11), f.of(game_assets::obj_brisella, slot::vsp) = 0;
    }
    if (f.at(13), f[slot::jumping]) {
        f.at(14), f[var::y] -= 3;
        // At 3 a step the sixth step reaches 18 above the start, the first value past 16. Falling
        // is set before the next block is tested, so the same step already sinks back to 15, and
        // the block is home on the eleventh.
        if (f.at(15), f[var::y] < f[var::ystart] - 16) {
            f.at(16), f[slot::jumping] = 0;
            f.at(17), f[slot::falling] = 1;
        }
    }
    if (f.at(20), f[slot::falling]) {
        f.at(21), f[var::y] += 3;
        if (f.at(22), f[var::y] >= f[var::ystart]) {
            // Set exactly, so that repeated bumps cannot shift the block from its place.
            f.at(23), f[var::y] = f[var::ystart];
            f.at(24), f.global(global::pause) = 1;
            f.at(25), f.call(fn::audio_play_sound, game_assets::snd_level_up, 0, false);
            f.at(26), f.run(vel_Script_instance_create_v, 0, 0, game_assets::obj_message, f[slot::message]);
            // Without this the block would count as just come home in each later step and open
            // another message.
            f.at(27), f[slot::falling] = 0;
            f.at(28), f.run(vel_Script_make_standin, f.of(game_assets::obj_brisella, var::id));
        }
    }
    if (f.at(31), f.call(fn::instance_exists, game_assets::obj_brisella) &&
                      vel::Value(f.of(game_assets::obj_brisella, slot::on_floor)))
        f.at(32), f[slot::colliding] = 0;
}

VEL_EVENT(obj_info_sign, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::message] = "default message";
    // The value -1 means that there is no balloon; any other value is the instance that the fades
    // below work on.
    f.at(1), f[slot::balloon] = -1;
}

// The balloon fades in while she is nearer than 32 px, out when she is not, and goes at alpha 0.
VEL_EVENT(obj_info_sign, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.call(fn::instance_exists, game_assets::obj_brisella) &&
        f.call(fn::distance_to_object, game_assets::obj_brisella) < 32) {
        // The balloon starts at alpha 0 in its own Create and is first faded in the step after, so
        // it is fully there ten steps later.
        if (f.at(1), f[slot::balloon] == -1)
            f.at(2),
                f[slot::balloon] = f.run(vel_Script_instance_create_v, f[var::x], f[var::y],
                                         game_assets::obj_info_sign_message, f[var::id], f[slot::message]);
        else
            f.at(4), f.of(f[slot::balloon], var::image_alpha) =
                         f.run(vel_Script_approach, f.of(f[slot::balloon], var::image_alpha), 1, 0.1);
    } else if (f.at(5), f[slot::balloon] != -1) {
        f.at(6), f.of(f[slot::balloon], var::image_alpha) =
                     f.run(vel_Script_approach, f.of(f[slot::balloon], var::image_alpha), 0, 0.1);
        // Relies on the approach script stopping exactly at 0. If she comes back before that, the
        // same balloon fades in again from where it was.
        if (f.at(7), f.of(f[slot::balloon], var::image_alpha) == 0) {
            f.at(8);
            // Inside the block the frame acts as the balloon, so the destroy removes that and not
            // the sign. The handle is reset after the block, where the frame is the sign again.
            VEL_WITH(f[slot::balloon]) {
                f.at(9), f.call(fn::instance_destroy);
            }
            f.at(11), f[slot::balloon] = -1;
        }
    }
}

VEL_EVENT(obj_info_sign, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, 1);
    f.at(1), f.call(fn::draw_self);
}
