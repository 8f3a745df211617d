// The grass man, whom a stomp only lays down for a while (fire alone defeats him), and the spawner that
// lets grass men emerge one at a time, at most four.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

VEL_EVENT(obj_grass_man, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::hs] = -2;
    f.at(2), f[slot::rhs] = 0;
    // The walking speed is kept here because a stomp sets hs to 0; standing up copies it back,
    // heading included.
    f.at(3), f[slot::old_hs] = f[slot::hs];
    f.at(4), f[var::image_xscale] = -1;
    f.at(5), f[slot::vsp] = 0;
    f.at(6), f[slot::vsp_max] = 5;
    f.at(7), f[slot::vsp_acc] = 0.1;
    f.at(8), f[var::image_speed] = 0.13;
    f.at(9), f[slot::falling] = 0;
    // Counts only while rising is set and it is at least 1: 180 is the time lying down, 0 and -1
    // mean that no countdown runs.
    f.at(10), f[slot::fallen_alarm] = 0;
    f.at(11), f[slot::rising] = 0;
    f.at(12), f[slot::burned] = 0;
    f.at(13), f[slot::my_score] = 50;
}

// While he is down (or emerging) he neither moves nor falls, and neither fire nor a touch reaches him.
VEL_EVENT(obj_grass_man, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    // A stomp sets falling, the end of the falling animation adds rising, and standing up clears
    // both, so this block stays shut for the whole time he is down. A freshly spawned man is kept
    // out by rising alone.
    if (f.at(1), !f[slot::falling] && !f[slot::burned] && !f[slot::rising]) {
        f.at(2), f.run(vel_Script_enemy_generic_movement, true);
        f.at(3), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
        f.at(4), f.run(vel_Script_enemy_check_fire_collision);
        f.at(5);
        vel::Value p = f.run(vel_Script_enemy_collided_with_brisella);
        if (f.at(6), p != noone) {
            f.at(7);
            vel::Value pv = 0;
            // Only a downward speed is taken off her position; standing or moving up counts as 0.
            if (f.at(8), f.of(p, slot::vsp) > 0) f.at(9), pv = f.of(p, slot::vsp);
            // Taking off this step's fall gives roughly where she was before it, so a fast fall
            // into his box still counts as a stomp. With his top at 100, her y at 108 and vsp 6,
            // 102 is within 105 and he goes down; walking into him at y 130 fails the test and
            // hurts her unless she is invulnerable.
            if (f.at(10), f.of(p, var::y) - pv <= f[var::bbox_top] + 5 && f.of(p, slot::vsp) >= 0) {
                f.at(11), f.run(vel_Script_brisella_do_small_jump);
                f.at(12), f.call(fn::audio_play_sound, game_assets::snd_kill_enemy, 0, false);
                f.at(13), f[slot::falling] = 1;
                // Must come before hs is cleared, or he would stand up with speed 0 and never walk
                // again.
                f.at(14), f[slot::old_hs] = f[slot::hs];
                f.at(15), f[slot::hs] = 0;
                f.at(16), f[var::image_index] = 0;
                f.at(17), f[var::sprite_index] = game_assets::spr_grasser_dying;
            } else if (f.at(18), !vel::Value(f.of(p, slot::invulnerable))) {
                f.at(19), f.run(vel_Script_brisella_take_damage);
            }
        }
    }
    if (f.at(23), vel::And(f[slot::rising]) && f[slot::fallen_alarm] >= 1) {
        f.at(24), f[slot::fallen_alarm] -= 1;
        // At 0 the falling animation, held on its last frame, runs backwards and so shows him
        // getting up. Its end raises Animation End a second time, which finishes the rise.
        if (f.at(25), f[slot::fallen_alarm] == 0) f.at(26), f[var::image_speed] = -0.13;
    }
}

// Animation End: the dust is gone, he has fallen, or he has stood up (after lying or emerging).
VEL_EVENT(obj_grass_man, Other, 7) {
    vel::Frame f(__func__, self, other);
    f.at(0);
    vel::Real stand_up = 0;
    // The sprite tells which animation has ended. Ordinary walking has no case here, so its loops
    // change nothing.
    switch (vel::Value(f[var::sprite_index]).Int32()) {
    case game_assets::spr_dust:
        f.at(3), f.call(fn::instance_destroy);
        break;
    case game_assets::spr_grasser_dying:
        // This sprite ends twice. The first time, with rising still 0, he is held on the last
        // frame and the 180 steps begin; the second time, after the backward run, rising is 1 and
        // he stands up.
        if (f.at(6), !f[slot::rising]) {
            f.at(7), f[var::image_index] = f[var::image_number] - 1;
            f.at(8), f[var::image_speed] = 0;
            f.at(9), f[slot::rising] = 1;
            f.at(10), f[slot::fallen_alarm] = 180;
        } else {
            f.at(12), stand_up = 1;
        }
        break;
    case game_assets::spr_grasser_spawning:
        f.at(16), stand_up = 1;
        break;
    }
    // Shared end of lying and emerging. Clearing rising and falling together lets Step move him
    // again; a man who has just emerged gets the -2 that Create stored in old_hs.
    if (f.at(19), stand_up) {
        f.at(20), f[var::sprite_index] = game_assets::spr_grasser;
        f.at(21), f[var::image_speed] = 0.13;
        f.at(22), f[slot::hs] = f[slot::old_hs];
        f.at(23), f[slot::rising] = 0;
        f.at(24), f[slot::falling] = 0;
        f.at(25), f[slot::fallen_alarm] = -1;
    }
}

// Outside Room.
VEL_EVENT(obj_grass_man, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_grasser_spawner, Create, 0) {
    vel::Frame f(__func__, self, other);
    // The value -4 means that no grass man is being waited for, and only in that state does the
    // timer run.
    f[slot::my_enemy] = -4;
    f.at(1), f[slot::timer] = 5;
    f.at(2), f[slot::spawn_count] = 4;
    f.at(3), f[var::image_speed] = 0.05;
    f.at(4), f[slot::spawned] = 0;
}

// The first grass man comes with the first turn of the animation wherever she is; each later one waits
// until the last is gone and she is near.
VEL_EVENT(obj_grasser_spawner, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) f.at(1), f.run(vel_Script_make_standin, f[var::id]);
    // Both the countdown and the check for a vanished man need her within 1100, so the 90 steps
    // stand still while she is away and go on when she returns.
    if (f.at(2), vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
                     f.call(fn::distance_to_object, game_assets::obj_brisella) < 1100) {
        if (f.at(3), f[slot::my_enemy] == -4) {
            if (f.at(4), f[slot::timer] >= 1) {
                f.at(5), f[slot::timer] -= 1;
                if (f.at(6), f[slot::timer] == 0) {
                    // Restarting the animation and clearing spawned belong together: the first
                    // brings frame 1 round again, the second lets that frame spawn.
                    f.at(7), f[var::image_speed] = 0.05;
                    f.at(8), f[slot::spawned] = 0;
                }
            }
        } else if (f.at(11), !f.call(fn::instance_exists, f[slot::my_enemy])) {
            f.at(12), f[slot::my_enemy] = -4;
            f.at(13), f[slot::timer] = 90;
        }
    }
    // At 0.05 a step, frame 1 comes up after about 20 steps and stays as long, so spawned is
    // needed to get one man from it and not one in each of those steps.
    if (f.at(16), !f[slot::spawned] && f.call(fn::floor, f[var::image_index]) == 1) {
        f.at(17),
            f[slot::my_enemy] = f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_grass_man);
        // An enemy deactivated for distance no longer counts as existing, and the spawner would
        // take him for gone and send the next. These values are set after the creation because his
        // own Create has just given them others.
        f.at(18), f.of(vel::Value(f[slot::my_enemy]), slot::deactivable) = 0;
        f.at(19), f.of(vel::Value(f[slot::my_enemy]), slot::rising) = 1;
        f.at(20), f.of(vel::Value(f[slot::my_enemy]), var::image_speed) = 0.13;
        f.at(21), f.of(vel::Value(f[slot::my_enemy]), var::sprite_index) = game_assets::spr_grasser_spawning;
        f.at(22), f.of(vel::Value(f[slot::my_enemy]), var::image_index) = 1;
        f.at(23), f[slot::spawn_count] -= 1;
        f.at(24), f[slot::spawned] = 1;
        // The count goes from 4 to 0 with the fourth man, who lives on without the spawner.
        if (f.at(25), f[slot::spawn_count] <= 0) f.at(26), f.call(fn::instance_destroy);
        f.at(27), f.run(vel_Script_trace, "Object is being created!");
    }
}

// Animation End: it rests on its first frame.
VEL_EVENT(obj_grasser_spawner, Other, 7) {
    vel::Frame f(__func__, self, other);
    // Frame 1 cannot come round again until the timer sets the speed back.
    f[var::image_speed] = 0;
    f.at(1), f[var::image_index] = 0;
}
