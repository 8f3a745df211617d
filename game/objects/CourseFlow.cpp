// The course's beginning and its second chance: the spawn point creates the heroine, at the checkpoint
// flag once it has been touched; touching the flag raises it, heals one hit point and scores 1000.
#include "game_assets.h"
#include "game_code.h"

// A flag that is not (yet) in the room leaves her at the spawn point rather than at no position at all.
VEL_EVENT(obj_spawn_point, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::from_checkpoint] = 0;
    if (f.at(1), f.of(game_assets::obj_controller, slot::brisella_died) == 0 && f.global(global::pipe) == 0) {
        if (f.at(2), f.global(global::checkpoint) == 1 &&
                         vel::And(f.call(fn::instance_exists, game_assets::obj_checkpoint))) {
            f.at(3), f[var::x] = f.of(game_assets::obj_checkpoint, var::x);
            f.at(4), f[var::y] = f.of(game_assets::obj_checkpoint, var::y);
            f.at(5), f[slot::from_checkpoint] = 1;
        }
        f.at(7), f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_brisella);
        if (f.at(8), f[slot::from_checkpoint] == 1)
            f.at(9), f.of(game_assets::obj_checkpoint, var::depth) =
                         f.of(game_assets::obj_brisella, var::depth) + 1;
    }
    f.at(11), f.call(fn::instance_destroy);
}

VEL_EVENT(obj_checkpoint, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    if (f.at(1), f.global(global::checkpoint) == 1)
        f.at(2), f[var::image_index] = f.call(fn::sprite_get_number, f[var::sprite_index]) - 1;
}

VEL_EVENT(obj_checkpoint, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::checkpoint) == 1) return;
    f.at(1), f[var::image_speed] = 0.2;
    f.at(2), f.global(global::checkpoint) = 1;
    f.at(3), f.call(fn::audio_play_sound, game_assets::snd_checkpoint, 0, false);
    if (f.at(4), f.global(global::hp) < f.global(global::max_hp)) f.at(5), f.global(global::hp) += 1;
    f.at(6), f.global(global::score_points) += 1000;
    f.at(7);
    vel::Value text =
        f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text, "GAOO!");
    f.at(8), f.of(text, slot::my_font) = 3;
    if (f.at(9), f.run(vel_Script_course_name_equals, f.global(global::current_course),
                       "Princess in the Sky with Diamonds"))
        f.at(10), f.global(global::diamonds_before_death) = f.global(global::diamonds);
}

// Animation End: the flag stays raised.
VEL_EVENT(obj_checkpoint, Other, 7) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    f.at(1), f[var::image_index] = f.call(fn::sprite_get_number, f[var::sprite_index]) - 1;
}
