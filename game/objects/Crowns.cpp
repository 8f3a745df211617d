// The crowns: out of their block they rise 32 px, then fall and lie until the heroine takes one, which
// gives her its form, 1000 points and a floating "1000".
#include "game_assets.h"
#include "game_code.h"

// Moves a crown through two states: in state 0 each step lifts it by vsp, and at full height state
// 1 takes over and leaves the motion to custom_gravity. A touch is ignored until Alarm 0 sets
// can_collide, 8 steps after creation. Whichever form my_power_up holds is what Collision passes
// to powerup_switch, so the ice crown differs only in that field.
VEL_EVENT(obj_power_crown, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::state] = 0;
    f.at(1), f[slot::vsp] = 1;
    f.at(2), f[var::image_speed] = 0.15;
    f.at(3), f.call(fn::audio_play_sound, game_assets::snd_mushroom_out, 0, 0);
    f.at(4), f[slot::my_power_up] = f.global(global::power_up)[1];
    f.at(5), f[slot::can_collide] = 0;
    f.at(6), f[var::alarm][0] = 8;
}

VEL_EVENT(obj_power_crown, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::can_collide] = 1;
}

VEL_EVENT(obj_power_crown, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::state] == 0) {
        f.at(1), f[var::y] -= f[slot::vsp];
        if (f.at(2), f[var::y] <= f[var::ystart] - 32) {
            // The height is set exactly, whatever the last step overshot, and vsp is cleared so
            // that the fall starts from rest.
            f.at(3), f[var::y] = f[var::ystart] - 32;
            f.at(4), f[slot::state] = 1;
            f.at(5), f[slot::vsp] = 0;
        }
    } else {
        f.at(8), f.run(vel_Script_custom_gravity, 0.25, 7);
    }
    if (f.at(10), f.global(global::pause)) f.at(11), f.run(vel_Script_make_standin, f[var::id]);
}

VEL_EVENT(obj_power_crown, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::can_collide]) {
        f.at(1), f.run(vel_Script_powerup_switch, f[slot::my_power_up]);
        f.at(2), f.call(fn::audio_play_sound, game_assets::snd_mushroom, 0, 0);
        f.at(3), f.global(global::score_points) += 1000;
        f.at(4), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text,
                       "1000");
        f.at(5), f.call(fn::instance_destroy);
    }
}

// Outside Room.
VEL_EVENT(obj_power_crown, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_ice_crown, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    // Set after the inherited Create, so that entry 2 is the value that remains.
    f.at(1), f[slot::my_power_up] = f.global(global::power_up)[2];
}
