// Course 6's day and night: the backdrop of both, the sunset that blends one into the other once the
// heroine passes the middle of the room, the night song that replaces the day's music, and the ice
// clowns woken at nightfall.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// Past the checkpoint the course starts at night.
VEL_EVENT(obj_night_transition, Create, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::checkpoint)) {
        f.at(1), f[slot::day_bg_alpha] = 0;
        f.at(2), f.global(global::night) = 1;
    } else {
        f.at(4), f[slot::day_bg_alpha] = 1;
        f.at(5), f.global(global::night) = 0;
    }
    f.at(7), f[slot::transitioning] = 0;
    f.at(8), f[slot::night_song] = vel::Value();
}

VEL_EVENT(obj_night_transition, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::night)) return;
    if (f.at(2), f[slot::transitioning]) {
        f.at(3), f[slot::day_bg_alpha] = f.run(vel_Script_approach, f[slot::day_bg_alpha], 0, 0.0012);
        if (f.at(4),
            f[slot::day_bg_alpha] <= 0.1 && vel::And(f.call(fn::is_undefined, f[slot::night_song]))) {
            f.at(5), f.call(fn::audio_stop_sound, f.global(global::song));
            f.at(6),
                f.global(global::song) = f.call(fn::audio_play_sound, game_assets::song_course6_night, 0, 1);
            f.at(7), f[slot::night_song] = f.global(global::song);
            f.at(8), f.call(fn::audio_sound_gain, f.global(global::song), 0, 0);
            f.at(9), f.call(fn::audio_sound_gain, f.global(global::song),
                            f.global(global::music_volume) / 100, 10000);
        }
        if (f.at(11), f[slot::day_bg_alpha] == 0) {
            f.at(12), f[slot::transitioning] = 0;
            f.at(13), f.global(global::night) = 1;
            f.at(14), f.call(fn::instance_activate_object, game_assets::obj_ice_clown);
        }
    } else if (f.at(16), vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
                             f.of(game_assets::obj_brisella, var::x) >= f[var::room_width] / 2) {
        f.at(17), f[slot::transitioning] = 1;
        f.at(18), f.call(fn::audio_sound_gain, f.global(global::song), 0, 8000);
    }
}

// Draw Begin: the night layers, the day layers over them at their opacity, and while the change runs the
// sunset frame that matches it, repeated every 640 pixels across the room.
VEL_EVENT(obj_night_transition, Draw, 72) {
    vel::Frame f(__func__, self, other);
    vel::Value vx = f[var::view_xview][0];
    f.at(1);
    vel::Value vy = f[var::view_yview][0];
    f.at(2), f.call(fn::draw_background_tiled_ext, game_assets::bg_c6_sky_night, vx, vy, 1, 1, c_white, 1);
    f.at(3), f.call(fn::draw_background_tiled_ext, game_assets::bg_c6_1_night, f.call(fn::floor, vx * 0.8),
                    vy, 1, 1, c_white, 1);
    f.at(4), f.call(fn::draw_background_tiled_ext, game_assets::bg_c6_0_night, f.call(fn::floor, vx * 0.7),
                    vy, 1, 1, c_white, 1);
    f.at(5), f.call(fn::draw_background_tiled_ext, game_assets::bg_c6_sky_day, vx, vy, 1, 1, c_white,
                    f[slot::day_bg_alpha]);
    f.at(6), f.call(fn::draw_background_tiled_ext, game_assets::bg_c6_1_day, f.call(fn::floor, vx * 0.8), vy,
                    1, 1, c_white, f[slot::day_bg_alpha]);
    f.at(7), f.call(fn::draw_background_tiled_ext, game_assets::bg_c6_0_day, f.call(fn::floor, vx * 0.7), vy,
                    1, 1, c_white, f[slot::day_bg_alpha]);
    if (f.at(8), f[slot::transitioning]) {
        f.at(9);
        for (vel::Real i = 0; i < f[var::room_width]; i += 640) {
            f.at(10);
            vel::Value frame = f.call(fn::floor, 99 - f[slot::day_bg_alpha] * 99);
            f.at(11), f.call(fn::draw_sprite, game_assets::spr_c6_transition_sky, frame,
                             f.call(fn::floor, vx * 0.8) + i, vy);
            f.at(12), f.call(fn::draw_sprite, game_assets::spr_c6_transition_1, frame,
                             f.call(fn::floor, vx * 0.8) + i, vy);
            f.at(13), f.call(fn::draw_sprite, game_assets::spr_c6_transition_0, frame,
                             f.call(fn::floor, vx * 0.7) + i, vy);
        }
    }
}
