// The closing iris at the end of a course: a black picture with a hole shrinks around a point while the
// song fades out, then hands over to the fading room switch.
#include "game_assets.h"
#include "game_code.h"

// Whoever creates this must fill g_ct_argument with the destination room and the sprite
// beforehand, because Create reads both at once. Step takes a growing amount off both scales, and
// the step that takes them below zero stops the song and starts the room change. Draw lays four
// black rectangles from the bounding box out to the room's edges, so the cover grows as the
// picture shrinks.
VEL_EVENT(obj_close_screen_effect, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_xscale] = 20;
    f.at(1), f[var::image_yscale] = 20;
    f.at(2), f[slot::close_speed] = 0.05;
    f.at(3), f[slot::close_accel] = 0.001;
    f.at(4), f[slot::destiny] = f.global(global::g_ct_argument)[0];
    f.at(5), f[var::sprite_index] = f.global(global::g_ct_argument)[1];
    f.at(6), f.call(fn::audio_sound_gain, f.global(global::song), 0, 2000);
    // With this sprite the scale goes from 10 to 0 in about 150 steps; the settings above take 157
    // steps from 20.
    if (f.at(7), f[var::sprite_index] == game_assets::spr_close_screen_effect2) {
        f.at(8), f[var::image_xscale] = 10;
        f.at(9), f[var::image_yscale] = 10;
        f.at(10), f[slot::close_speed] = 0.065;
        f.at(11), f[slot::close_accel] = 0.000025;
    }
}

VEL_EVENT(obj_close_screen_effect, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[var::image_xscale] > 0) {
        f.at(1), f[var::image_xscale] -= f[slot::close_speed];
        f.at(2), f[var::image_yscale] -= f[slot::close_speed];
        f.at(3), f[slot::close_speed] += f[slot::close_accel];
        // A negative scale would mirror the picture, so both are set to 0. The outer test then
        // fails, which keeps the hand-over from running twice.
        if (f.at(4), f[var::image_xscale] < 0) {
            f.at(5), f[var::image_xscale] = 0;
            f.at(6), f[var::image_yscale] = 0;
            f.at(7), f.call(fn::audio_stop_sound, f.global(global::song));
            if (f.at(8), f.global(global::current_course) == "Ending")
                f.at(9), f.run(vel_Script_fade_to_room, game_assets::rm_game_finished);
            else
                f.at(11), f.run(vel_Script_fade_to_room, f[slot::destiny]);
        }
    }
}

// Black over everything outside the picture's bounding box.
VEL_EVENT(obj_close_screen_effect, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_self);
    f.at(1), f.call(fn::draw_set_colour, 0);
    f.at(2), f.call(fn::draw_set_alpha, 1);
    f.at(3), f.call(fn::draw_rectangle, 0, 0, f[var::bbox_left], f[var::room_height], 0);
    f.at(4), f.call(fn::draw_rectangle, f[var::room_width], 0, f[var::bbox_right], f[var::room_height], 0);
    f.at(5), f.call(fn::draw_rectangle, 0, 0, f[var::room_width], f[var::bbox_top], 0);
    f.at(6), f.call(fn::draw_rectangle, 0, f[var::room_height], f[var::room_width], f[var::bbox_bottom], 0);
}
