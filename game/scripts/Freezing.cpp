// Freezing movers behind still look-alikes, and the pause switch that asks them to freeze.
#include "game_assets.h"
#include "game_code.h"

// Copies the look of `inst` onto a new instance and returns it, or returns 0 when `inst` does not
// exist. With one argument the original is then deactivated, so the copy takes its place; with a
// second argument, the object to create, the original stays active, even if that object is
// obj_standin.
VEL_SCRIPT(make_standin) {
    vel::Frame f(__func__, self, other, result);
    vel::Value inst = vel::Arg(argc, args, 0);
    vel::Value obj = game_assets::obj_standin;
    if (argc > 1) obj = vel::Arg(argc, args, 1);
    if (f.at(2), !f.call(fn::instance_exists, inst)) return f.ret(0);
    f.at(3);
    vel::Value is_player = 0;
    if (f.at(4), f.of(inst, var::object_index) == game_assets::obj_brisella) is_player = 1;
    f.at(5);
    vel::Value copy =
        f.run(vel_Script_instance_create_v, f.of(inst, var::x), f.of(inst, var::y), obj, inst, is_player);
    f.at(6), f.of(copy, var::sprite_index) = f.of(inst, var::sprite_index);
    f.at(7), f.of(copy, var::image_index) = f.of(inst, var::image_index);
    f.at(8), f.of(copy, var::image_alpha) = f.of(inst, var::image_alpha);
    f.at(9), f.of(copy, var::image_angle) = f.of(inst, var::image_angle);
    f.at(10), f.of(copy, var::image_blend) = f.of(inst, var::image_blend);
    f.at(11), f.of(copy, var::image_xscale) = f.of(inst, var::image_xscale);
    f.at(12), f.of(copy, var::image_yscale) = f.of(inst, var::image_yscale);
    f.at(13), f.of(copy, var::depth) = f.of(inst, var::depth);
    f.at(14), f.of(copy, var::visible) = f.of(inst, var::visible);
    // The copied image_index is the frame to hold; a speed of 0 keeps the animation from moving
    // on.
    f.at(15), f.of(copy, var::image_speed) = 0;
    if (f.at(16), argc == 1) f.call(fn::instance_deactivate_object, inst);
    return f.at(17), f.ret(copy);
}

// While pause_lock is set a call does nothing. This script sets the lock and does not clear it.
VEL_SCRIPT(toggle_pause) {
    vel::Frame f(__func__, self, other, result);
    if (f.global(global::pause_lock)) return;
    f.at(1), f.global(global::pause_lock) = true;
    f.at(2);
    VEL_WITH(game_assets::obj_controller) {
        f.at(3), f[var::alarm][1] = 20;
    }
    // `pause` still holds the old state until the last line flips it, so true means unpausing.
    // With music_volume at 80 the gain goes to 0.8 on unpausing and to 0.4 on pausing, over 100
    // ms.
    if (f.at(5), f.global(global::pause)) {
        f.at(6), f.call(fn::audio_sound_gain, f.global(global::song),
                        1 * f.global(global::music_volume) / 100, 100);
        f.at(7), f.call(fn::show_debug_message, "Unpausing...");
        f.at(8), f.call(fn::instance_destroy, game_assets::obj_pause);
    } else {
        f.at(10), f.call(fn::instance_create, 0, 0, game_assets::obj_pause);
        f.at(11), f.call(fn::audio_sound_gain, f.global(global::song),
                         0.5 * f.global(global::music_volume) / 100, 100);
        f.at(12), f.run(vel_Script_play_sound, game_assets::snd_pause);
        f.at(13), f.call(fn::show_debug_message, "Pausing...");
    }
    f.at(15), f.global(global::pause) = !f.global(global::pause);
}
