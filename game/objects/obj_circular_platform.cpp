// A one-way platform that circles round a fixed centre without pause and carries the heroine standing on
// it; it outlines the circle its centre runs along.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_circular_platform, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::angle] = 0;
    f.at(1), f[slot::radius] = 80;
    f.at(2), f[slot::origin_x] = f[var::x] + 48;
    f.at(3), f[slot::origin_y] = f[var::y] + 16;
    if (f.at(4), f[var::room] == game_assets::rm_course3) {
        f.at(5), f[var::image_speed] = 0.05;
        f.at(6), f[var::sprite_index] = game_assets::spr_circular_platform_sky;
    }
}

// The position is worked out from the angle each step, so it never drifts; the rider is carried by the
// whole-pixel displacement, walls or not.
VEL_EVENT(obj_circular_platform, Step, 1) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) {
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    f.at(4), f.call(fn::event_inherited);
    f.at(5);
    vel::Real carried = 0;
    if (f.at(6), f.call(fn::instance_exists, game_assets::obj_brisella)) {
        if (f.at(7), f.call(fn::collision_line, f[var::x], f[var::y] - 1, f[var::x] + 96, f[var::y] - 1,
                            game_assets::obj_brisella, false, false) != noone &&
                         f.of(game_assets::obj_brisella, slot::on_floor) >= 1) {
            f.at(8), carried = 1;
        } else if (f.at(9), f.of(game_assets::obj_brisella, slot::vsp) > 0 &&
                                f.call(fn::collision_line, f[var::x],
                                       f[var::y] - f.of(game_assets::obj_brisella, slot::vsp), f[var::x] + 96,
                                       f[var::y] - f.of(game_assets::obj_brisella, slot::vsp),
                                       game_assets::obj_brisella, false, false) != noone) {
            f.at(10), carried = 1;
            // Her y is the first row below her feet: caught on the top row itself, so that her own gravity
            // finds the platform under her and she stands on it from the next step on.
            f.at(11), f.of(game_assets::obj_brisella, var::y) = f[var::y];
            f.at(12);
            VEL_WITH(game_assets::obj_brisella) {
                f.run(vel_Script_brisella_touch_floor);
            }
        }
    }
    f.at(15), f[slot::angle] += 0.02;
    f.at(16);
    vel::Value old_x = f[var::x];
    f.at(17);
    vel::Value old_y = f[var::y];
    f.at(18),
        f[var::x] = f[slot::origin_x] + f.call(fn::floor, f.call(fn::cos, f[slot::angle]) * f[slot::radius]);
    f.at(19),
        f[var::y] = f[slot::origin_y] + f.call(fn::floor, f.call(fn::sin, f[slot::angle]) * f[slot::radius]);
    if (f.at(20), carried) {
        f.at(21), f.of(game_assets::obj_brisella, var::x) += f[var::x] - old_x;
        f.at(22), f.of(game_assets::obj_brisella, var::y) += f[var::y] - old_y;
    }
}

VEL_EVENT(obj_circular_platform, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_colour, 0);
    f.at(1), f.call(fn::draw_circle, f[slot::origin_x] + 48, f[slot::origin_y] + 16, f[slot::radius], true);
    f.at(2),
        f.call(fn::draw_circle, f[slot::origin_x] + 48, f[slot::origin_y] + 16, f[slot::radius] + 1, true);
    f.at(3), f.call(fn::draw_self);
}
