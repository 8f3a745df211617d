// The weather of the courses: the snow emitter fills the view with flakes of the global snow system and
// feeds more in from its edges; the leaf emitter drops a leaf above the view whenever one of its four
// alarms rings; a leaf drifts down, turning, until it is below the room or lands on the ground.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_snow_emitter, Create, 0) {
    vel::Frame f(__func__, self, other);
    for (vel::Real i = 0; i < 400; i += 1)
        f.at(1), f.call(fn::part_particles_create, f.global(global::snow_particle_system),
                        f[var::view_xview][0] + f.call(fn::irandom, 960),
                        f[var::view_yview][0] + f.call(fn::irandom, 540), f.global(global::snow_particle), 1);
    f.at(2), f[slot::spam] = 10;
}

// Every 15 steps, the first after 10: one flake left of the view, one above it, one right of it.
VEL_EVENT(obj_snow_emitter, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (vel::Value(f[slot::spam]).Int64() > 0) {
        f.at(1), f[slot::spam] -= 1;
        if (f.at(2), !f[slot::spam]) {
            f.at(3),
                f.call(fn::part_particles_create, f.global(global::snow_particle_system),
                       f[var::view_xview][0] - f.call(fn::irandom, 300),
                       f[var::view_yview][0] + f.call(fn::irandom, 540), f.global(global::snow_particle), 1);
            f.at(4), f.call(fn::part_particles_create, f.global(global::snow_particle_system),
                            f[var::view_xview][0] + f.call(fn::irandom, 960), f[var::view_yview][0] - 10,
                            f.global(global::snow_particle), 1);
            f.at(5),
                f.call(fn::part_particles_create, f.global(global::snow_particle_system),
                       f[var::view_xview][0] + 960 + f.call(fn::irandom, 300),
                       f[var::view_yview][0] + f.call(fn::irandom, 540), f.global(global::snow_particle), 1);
            f.at(6), f[slot::spam] = 15;
        }
    }
}

// Room End.
VEL_EVENT(obj_snow_emitter, Other, 5) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_particle_emitter, Create, 0) {
    vel::Frame f(__func__, self, other);
    for (vel::Real n = 0; n < 4; n += 1)
        f.at(1), f[var::alarm][n] = f[var::room_speed] * (f.call(fn::random, 1) + 0.1);
}

VEL_EVENT(obj_particle_emitter, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_create, f[var::view_xview][0] - 164 + f.call(fn::irandom, 1424),
           f[var::view_yview][0] - 32, game_assets::obj_leaf_particle);
    f.at(1), f[var::alarm][0] = f[var::room_speed] * (f.call(fn::random, 5) + 1);
}

VEL_EVENT(obj_particle_emitter, Alarm, 1) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_create, f[var::view_xview][0] - 164 + f.call(fn::irandom, 1424),
           f[var::view_yview][0] - 32, game_assets::obj_leaf_particle);
    f.at(1), f[var::alarm][1] = f[var::room_speed] * (f.call(fn::random, 5) + 1);
}

VEL_EVENT(obj_particle_emitter, Alarm, 2) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_create, f[var::view_xview][0] - 164 + f.call(fn::irandom, 1424),
           f[var::view_yview][0] - 32, game_assets::obj_leaf_particle);
    f.at(1), f[var::alarm][2] = f[var::room_speed] * (f.call(fn::random, 5) + 1);
}

VEL_EVENT(obj_particle_emitter, Alarm, 3) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_create, f[var::view_xview][0] - 164 + f.call(fn::irandom, 1424),
           f[var::view_yview][0] - 32, game_assets::obj_leaf_particle);
    f.at(1), f[var::alarm][3] = f[var::room_speed] * (f.call(fn::random, 5) + 1);
}

// Room End.
VEL_EVENT(obj_particle_emitter, Other, 5) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_leaf_particle, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.05;
    f.at(1), f[var::direction] = 200 + f.call(fn::irandom, 75);
    f.at(2), f[var::speed] = f.call(fn::random, 1) + 1;
    f.at(3), f[var::image_angle] = f.call(fn::choose, 0, 45, 90);
    f.at(4), f[slot::timer] = 0;
    f.at(5), f[slot::timer_speed] = f[var::speed] / 2 * 0.1 + f[var::speed] / 20;
    // Leaves fall from the trees under the open sky: one dropped above a view inside the caves would fall
    // over their rock.
    if (f.at(6), f.call(fn::collision_line, f[var::x], 0, f[var::x], f[var::y], game_assets::obj_solid, false,
                        false) != noone)
        f.at(7), f.call(fn::instance_destroy);
}

VEL_EVENT(obj_leaf_particle, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::timer] += f[slot::timer_speed];
    f.at(1), f[var::image_angle] += f.call(fn::sin, f.call(fn::floor, f[slot::timer]));
    if (f.at(2), f[var::y] > f[var::room_height]) f.at(3), f.call(fn::instance_destroy);
    // A leaf is gone once it lands, rather than drifting on through the ground.
    if (f.at(4), f.call(fn::place_meeting, f[var::x], f[var::y], game_assets::obj_solid)) {
        f.at(5), f.call(fn::instance_destroy);
        return;
    }
    // It holds still with the rest of the course while the game is paused.
    if (f.at(8), f.global(global::pause) > 0.5) f.at(9), f.run(vel_Script_make_standin, f[var::id]);
}
