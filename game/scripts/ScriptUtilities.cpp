// The small scripts every object calls: approaching a target, the room fade, creation with extra
// arguments, nested containers, and the sound helpers.
#include "game_assets.h"
#include "game_code.h"

VEL_SCRIPT(approach) {
    vel::Frame f(__func__, self, other, result);
    vel::Value value = vel::Arg(argc, args, 0);
    vel::Value target = vel::Arg(argc, args, 1);
    vel::Value step = vel::Arg(argc, args, 2);
    if (value < target) return f.ret(f.call(fn::min, value + step, target));
    return f.at(1), f.ret(f.call(fn::max, value - step, target));
}

VEL_SCRIPT(approach_over_time) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(fade_to_room) {
    vel::Frame f(__func__, self, other, result);
    vel::Value room = vel::Arg(argc, args, 0);
    if (f.call(fn::instance_exists, game_assets::obj_fade_transition)) return;
    return f.at(1), f.ret(f.run(vel_Script_instance_create_v, 0, 0, game_assets::obj_fade_transition, room));
}

// The extra arguments reach the new instance's Create event through g_ct_argument and g_ct_count, and
// only while it runs.
VEL_SCRIPT(instance_create_v) {
    vel::Frame f(__func__, self, other, result);
    vel::Value x = vel::Arg(argc, args, 0);
    vel::Value y = vel::Arg(argc, args, 1);
    vel::Value object = vel::Arg(argc, args, 2);
    vel::Value n = argc - 3;
    f.at(1), f.global(global::g_ct_argument) = vel::Value();
    f.at(2), f.global(global::g_ct_count) = n;
    f.at(3);
    for (vel::Value k = 0; k < n; ++k)
        f.at(4), f.global(global::g_ct_argument)[k] = vel::Arg(argc, args, (k + 3).Int32());
    f.at(5);
    vel::Value id = f.call(fn::instance_create, x, y, object);
    f.at(6), f.global(global::g_ct_argument) = vel::Value();
    f.at(7), f.global(global::g_ct_count) = vel::Value();
    return f.at(8), f.ret(id);
}

VEL_SCRIPT(pack) {
    vel::Frame f(__func__, self, other, result);
    vel::Value packed = f.call(fn::array_create, argc);
    f.at(1);
    for (int32_t i = 0; i < argc; ++i)
        f.at(2), packed[i] = vel::Arg(argc, args, i);
    return f.at(3), f.ret(packed);
}

// A string key selects a map entry, any other key an array element.
VEL_SCRIPT(get) {
    vel::Frame f(__func__, self, other, result);
    vel::Value current = vel::Arg(argc, args, 0);
    f.at(1);
    for (int32_t i = 1; i < argc; ++i) {
        f.at(2);
        vel::Value key = vel::Arg(argc, args, i);
        if (f.at(3), f.call(fn::is_string, key)) {
            f.at(4), current = f.call(fn::ds_map_find_value, current, key);
        } else {
            f.at(6);
            vel::Value element = current[key];
            current = element;
        }
    }
    return f.at(8), f.ret(current);
}

// Stores into the container that `get` reaches with every key but the last; an array is changed in
// place, so every holder of it sees the new element.
VEL_SCRIPT(set) {
    vel::Frame f(__func__, self, other, result);
    // The container and every key but the last are the first arguments, as get takes them.
    vel::Value current = vel::Value::Adopt(vel::Forward(vel_Script_get, self, other, argc - 2, args));
    f.at(1);
    vel::Value key = vel::Arg(argc, args, argc - 2);
    vel::Value value = vel::Arg(argc, args, argc - 1);
    if (f.at(3), f.call(fn::is_string, key))
        f.at(4), f.call(fn::ds_map_replace, current, key, value);
    else
        f.at(6), f.call(fn::array_set, current, key, value);
}

VEL_SCRIPT(play_sound) {
    vel::Frame f(__func__, self, other, result);
    vel::Value sound = vel::Arg(argc, args, 0);
    f.call(fn::audio_play_sound, sound, 0, 0);
}

VEL_SCRIPT(fix_audio_volume) {
    vel::Frame f(__func__, self, other, result);
    f.call(fn::audio_sound_gain, game_assets::snd_kill_enemy, 0.9, 0);
}
