// The offensive araikuma's missile: thrown up and to the left at a random speed, it falls through all
// terrain; touching the heroine uses it up, and one she lands on drops out of the course harmlessly.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

VEL_EVENT(obj_sheer_heart_attack, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::hspd] = -3 - f.call(fn::irandom, 3);
    f.at(1), f[slot::vsp] = -3 - f.call(fn::irandom, 4);
    f.at(2), f[slot::falling] = 0;
    f.at(3), f[var::image_speed] = 0;
}

VEL_EVENT(obj_sheer_heart_attack, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) {
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    f.at(3), f[slot::hspd] = f.run(vel_Script_approach, f[slot::hspd], 0, 0.025);
    f.at(4), f[slot::vsp] = f.run(vel_Script_approach, f[slot::vsp], 10, 0.1);
    f.at(5), f[var::x] += f[slot::hspd];
    f.at(6), f[var::y] += f[slot::vsp];
    if (f.at(7), f[slot::falling]) return;
    f.at(8);
    vel::Value b = f.run(vel_Script_enemy_collided_with_brisella);
    if (f.at(9), b == noone) return;
    if (f.at(10), f.run(vel_Script_brisella_jumped_on_top, b)) {
        f.at(11), f[slot::falling] = 1;
        f.at(12), f[slot::hspd] = 0;
        f.at(13), f[slot::vsp] = 0;
        f.at(14), f.run(vel_Script_brisella_do_small_jump);
        f.at(15), f[var::image_yscale] = -1;
        f.at(16), f[var::vspeed] = 6;
        f.at(17), f[var::hspeed] = 0;
    } else {
        f.at(19), f.run(vel_Script_brisella_take_damage);
        f.at(20), f.call(fn::instance_destroy);
    }
}

// Outside Room.
VEL_EVENT(obj_sheer_heart_attack, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}
