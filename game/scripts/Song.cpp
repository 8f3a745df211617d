// song: a piece of course music. Fields: 0 name (its key in the song table), 1 perfect_loop (the engine
// loops the whole sound), 2 loop_start and 3 loop_end (kept only for a song that is no perfect loop),
// 4 the sound asset.
#include "game_code.h"

VEL_SCRIPT(song_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value asset_name = vel::Arg(argc, args, 1);
    vel::Value song;
    f.at(1), song(1, 0) = f.global(global::mt_song);
    f.at(2), f.call(fn::array_copy, song, 0, f.global(global::mq_song), 0, 5);
    f.at(3);
    vel::Value perfect_loop = 1;
    if (argc > 2) perfect_loop = vel::Arg(argc, args, 2);
    f.at(4);
    vel::Value loop_start;
    if (argc > 3) loop_start = vel::Arg(argc, args, 3);
    f.at(5);
    vel::Value loop_end;
    if (argc > 4) loop_end = vel::Arg(argc, args, 4);
    f.at(6), f.call(fn::array_set, song, 0, name);
    f.at(7), f.call(fn::array_set, song, 4, f.call(fn::asset_get_index, asset_name));
    f.at(8), f.call(fn::array_set, song, 1, perfect_loop);
    if (f.at(9), !perfect_loop) {
        f.at(10), f.call(fn::array_set, song, 2, loop_start);
        f.at(11), f.call(fn::array_set, song, 3, loop_end);
    }
    return f.at(13), f.ret(song);
}

VEL_SCRIPT(song_get_name) {
    vel::Frame f(__func__, self, other, result);
    vel::Value song = vel::Arg(argc, args, 0);
    return f.ret(song[0]);
}

VEL_SCRIPT(song_get_perfect_loop) {
    vel::Frame f(__func__, self, other, result);
    vel::Value song = vel::Arg(argc, args, 0);
    return f.ret(song[1]);
}

VEL_SCRIPT(song_get_loop_start) {
    vel::Frame f(__func__, self, other, result);
    vel::Value song = vel::Arg(argc, args, 0);
    return f.ret(song[2]);
}

VEL_SCRIPT(song_get_loop_end) {
    vel::Frame f(__func__, self, other, result);
    vel::Value song = vel::Arg(argc, args, 0);
    return f.ret(song[3]);
}

VEL_SCRIPT(song_get_asset) {
    vel::Frame f(__func__, self, other, result);
    vel::Value song = vel::Arg(argc, args, 0);
    return f.ret(song[4]);
}
