// The course's song, started when a course begins and kept in the global `song` for the screens that
// later change its volume, pause it or stop it.
#include "game_assets.h"
#include "game_code.h"

// "Frost Parade" plays its night song once a checkpoint has been reached.
VEL_SCRIPT(play_course_song) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    f.call(fn::show_debug_message, "Playing a song.");
    f.at(1);
    vel::Value name = f.run(vel_Script_course_get_song_name, course);
    f.at(2), f.call(fn::show_debug_message, "Song name: " + name);
    f.at(3);
    vel::Value record = f.run(vel_Script_game_get_song, name);
    f.at(4);
    vel::Value loop = f.run(vel_Script_song_get_perfect_loop, record);
    f.at(5);
    vel::Value asset = f.run(vel_Script_song_get_asset, record);
    if (f.at(6), f.call(fn::int64, f.global(global::checkpoint)) > 0 &&
                     f.run(vel_Script_course_get_name, course) == "Frost Parade") {
        f.at(7), asset = game_assets::song_course6_night;
        f.at(8), f.run(vel_Script_trace, "Night!");
    }
    if (f.at(10), loop)
        f.at(11), f.global(global::song) = f.call(fn::audio_play_sound, asset, 0, 1);
    else
        f.at(13), f.global(global::song) = f.call(fn::audio_play_sound, asset, 0, 0);
}

// Keeps a song the engine does not loop inside its loop; one check per call.
VEL_SCRIPT(manage_song_loop) {
    vel::Frame f(__func__, self, other, result);
    vel::Value sound = vel::Arg(argc, args, 0);
    vel::Value loop_start = vel::Arg(argc, args, 1);
    vel::Value loop_end = vel::Arg(argc, args, 2);
    if (loop_start == -1) return;
    if (f.at(2), f.call(fn::audio_is_playing, sound)) {
        f.at(3);
        vel::Value position = f.call(fn::audio_sound_get_track_position, sound);
        if (f.at(4), position >= loop_end)
            f.at(5), f.call(fn::audio_sound_set_track_position, sound, loop_start);
    }
}
