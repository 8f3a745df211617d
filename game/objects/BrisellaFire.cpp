// The heroine's fires and flames: the breath's shot, the shot a hat turned back at her, the spin's
// bouncing fireballs, and the flames shown at the jump in the air and while gliding.
#include "game_assets.h"
#include "game_code.h"

namespace {

// The breath's shot and the turned shot share their Create, each as its own event.
void CreateFire(vel::Frame& f) {
    f[var::image_speed] = 0.2;
    f.at(1), f[var::hspeed] = f.global(global::g_ct_argument)[0];
    f.at(2), f[var::depth] = f.of(game_assets::obj_brisella, var::depth) - 1;
    f.at(3), f[slot::damage] = f.global(global::fire_power);
    f.at(4);
    vel::Real power = f.call(fn::floor, f[slot::damage]);
    if (f.at(5), power == 2)
        f.at(6), f[var::sprite_index] = game_assets::spr_brisella_fireball2;
    else if (f.at(7), power == 3)
        f.at(8), f[var::sprite_index] = game_assets::spr_brisella_fireball3;
}

} // namespace

VEL_EVENT(obj_brisella_fire, Create, 0) {
    vel::Frame f(__func__, self, other);
    CreateFire(f);
}

VEL_EVENT(obj_brisella_fire, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) f.at(1), f.run(vel_Script_make_standin, f[var::id]);
}

// Outside View 0.
VEL_EVENT(obj_brisella_fire, Other, 40) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

// Outside Room.
VEL_EVENT(obj_brisella_fire, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_turned_fire, Create, 0) {
    vel::Frame f(__func__, self, other);
    CreateFire(f);
}

VEL_EVENT(obj_turned_fire, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) f.at(1), f.run(vel_Script_make_standin, f[var::id]);
}

// Run by the turned fire itself, so that a killing hit is a burning death.
VEL_EVENT(obj_turned_fire, Collision, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_brisella_take_damage);
    f.at(1), f.call(fn::instance_destroy);
}

VEL_EVENT(obj_turned_fire, Other, 40) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_turned_fire, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_firecrown_fireball, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.2;
    f.at(1), f[slot::h_spd] = f.global(global::g_ct_argument)[0];
    f.at(2), f[var::depth] = f.of(game_assets::obj_brisella, var::depth) - 1;
    f.at(3), f[slot::damage] = f.global(global::fire_power);
    f.at(4), f[slot::on_floor] = 0;
    f.at(5), f[slot::vsp] = 0;
    if (f.at(6), f[slot::h_spd] < 0) f.at(7), f[var::image_xscale] = -1;
}

// Bounces along the ground, follows a drop of up to 6 px and climbs a step of up to 6 px in two moves a
// step; with no room for either it bursts into a puff.
VEL_EVENT(obj_firecrown_fireball, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) f.at(1), f.run(vel_Script_make_standin, f[var::id]);
    f.at(2), f.run(vel_Script_custom_gravity, 0.15, 7);
    if (f.at(3), f[slot::on_floor]) f.at(4), f[slot::vsp] = -4;
    f.at(5);
    bool blocked = true;
    if (f.at(6), f.call(fn::place_free, f[var::x] + f[slot::h_spd], f[var::y])) {
        if (f.at(7), f.call(fn::place_free, f[var::x] + f[slot::h_spd], f[var::y] + 6)) {
            f.at(8), f[var::x] += f[slot::h_spd];
            f.at(9), blocked = false;
        } else if (f.at(10), f[slot::vsp] >= 0) {
            f.at(11);
            for (vel::Real i = 6; i >= 0; i -= 1) {
                if (f.at(12), f.call(fn::place_free, f[var::x] + f[slot::h_spd], f[var::y] + i)) {
                    f.at(13), f[var::x] += f[slot::h_spd];
                    f.at(14), f[var::y] += i;
                    f.at(15), blocked = false;
                    break;
                }
            }
        }
    }
    f.at(20);
    for (vel::Real i = 0; i <= 6; i += 1) {
        if (f.at(21), f.call(fn::place_free, f[var::x] + f[slot::h_spd], f[var::y] - i)) {
            f.at(22), f[var::x] += f[slot::h_spd];
            f.at(23), f[var::y] -= i;
            f.at(24), blocked = false;
            break;
        }
    }
    if (f.at(27), blocked) {
        f.at(28);
        vel::Value puff = f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_poof);
        f.at(29), f.of(puff, var::depth) = f[var::depth];
        f.at(30), f.call(fn::instance_destroy);
    }
}

VEL_EVENT(obj_firecrown_fireball, Other, 40) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_firecrown_fireball, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_firecrown_firejump, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.2;
}

// Placed after every instance has moved, so the flame sits at her position of the same step.
VEL_EVENT(obj_firecrown_firejump, Draw, 72) {
    vel::Frame f(__func__, self, other);
    if (f.call(fn::instance_exists, game_assets::obj_brisella)) {
        f.at(1);
        vel::Value s = f.of(game_assets::obj_brisella, var::image_xscale);
        f.at(2), f[var::x] = f.of(game_assets::obj_brisella, var::x) + 3 * s;
        f.at(3), f[var::y] = f.of(game_assets::obj_brisella, var::y) - 12;
        f.at(4), f[var::depth] = f.of(game_assets::obj_brisella, var::depth) - 1;
        f.at(5), f[var::image_xscale] = s;
    } else {
        f.at(7), f.call(fn::instance_destroy);
    }
}

// Animation End.
VEL_EVENT(obj_firecrown_firejump, Other, 7) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_firecrown_firejump, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_self);
}

VEL_EVENT(obj_firecrown_glide, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.2;
}

VEL_EVENT(obj_firecrown_glide, Draw, 72) {
    vel::Frame f(__func__, self, other);
    if (f.call(fn::instance_exists, game_assets::obj_brisella) &&
        f.of(game_assets::obj_brisella, slot::maximum_vsp) == 3) {
        f.at(1);
        vel::Value s = f.of(game_assets::obj_brisella, var::image_xscale);
        if (f.at(2), vel::Value(f.of(game_assets::obj_brisella, slot::spinning)))
            f.at(3), f.call(fn::instance_destroy);
        f.at(4), f[var::x] = f.of(game_assets::obj_brisella, var::x) + 2 * s;
        f.at(5), f[var::y] = f.of(game_assets::obj_brisella, var::y) - 10;
        f.at(6), f[var::depth] = f.of(game_assets::obj_brisella, var::depth) - 1;
        f.at(7), f[var::image_xscale] = s;
    } else {
        f.at(9), f.call(fn::instance_destroy);
    }
}

VEL_EVENT(obj_firecrown_glide, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_self);
}
