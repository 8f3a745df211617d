// The fading room switch: darkens to black, changes room at full black, and clears again in the new room,
// which it reaches by making itself persistent.
#include "game_code.h"

// Create takes the target room and, if a second argument was passed, the alpha step from the
// shared argument array, so that array must be filled before the instance is made. Step reads type
// as the phase: 0 adds to alpha, 1 takes from it until the instance destroys itself. Draw GUI
// turns alpha into a black cover.
VEL_EVENT(obj_fade_transition, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::depth] = -999999;
    f.at(1), f[slot::type] = 0;
    f.at(2), f[slot::alpha] = 0;
    f.at(3), f[slot::destiny] = f.global(global::g_ct_argument)[0];
    if (f.at(4), f.global(global::g_ct_count) > 1)
        f.at(5), f[slot::transition_speed] = f.global(global::g_ct_argument)[1];
    else
        f.at(7), f[slot::transition_speed] = 0.03;
}

VEL_EVENT(obj_fade_transition, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::type] == 0) {
        f.at(1), f[slot::alpha] += f[slot::transition_speed];
        if (f.at(2), f[slot::alpha] >= 1) {
            f.at(3), f[var::persistent] = 1;
            f.at(4), f[slot::type] = 1;
            // Cut back to exactly 1, so the overshoot is not carried into the clearing: with 0.03
            // the rise ends at about 1.02 after 34 steps.
            f.at(5), f[slot::alpha] = 1;
            f.at(6), f.call(fn::room_goto, f[slot::destiny]);
        }
    } else {
        f.at(9), f[slot::alpha] -= f[slot::transition_speed];
        if (f.at(10), f[slot::alpha] <= 0) f.call(fn::instance_destroy);
    }
}

// Draw GUI.
VEL_EVENT(obj_fade_transition, Draw, 64) {
    vel::Frame f(__func__, self, other);
    // Draw alpha is shared state; it is put back below so that whatever is drawn next keeps its
    // own opacity.
    vel::Value kept = f.call(fn::draw_get_alpha);
    f.at(1), f.call(fn::draw_set_alpha, f[slot::alpha]);
    f.at(2), f.call(fn::draw_set_colour, 0);
    f.at(3), f.call(fn::draw_rectangle, 0, 0, f[var::room_width] + 1000, f[var::room_height] + 1000, 0);
    f.at(4), f.call(fn::draw_set_alpha, kept);
}
