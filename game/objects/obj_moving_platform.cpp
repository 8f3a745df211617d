// A one-way platform that shuttles along a straight track and carries the heroine standing on it by its
// own displacement; enemies and items get its floor but are not carried.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// Moves at a fixed speed between its starting place and a limit max_distance away, horizontally or
// vertically. Each Begin Step first decides whether the heroine is standing on it, then moves,
// then adds the same displacement to her, and last of all turns round if an end was reached. The
// sign of spd gives the motion and dir tells which end to test, so the two must always change
// together.
VEL_EVENT(obj_moving_platform, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::horizontal] = 1;
    f.at(1), f[slot::max_distance] = 256;
    f.at(2), f[slot::dir] = 1;
    f.at(3), f[slot::spd] = 2;
    f.at(4), f[slot::invert] = 0;
    if (f.at(5), f[var::room] == game_assets::rm_course5)
        f.at(6), f[var::sprite_index] = game_assets::spr_moving_platform_c5;
    if (f.at(7), f[var::room] == game_assets::rm_course3) {
        f.at(8), f[var::image_speed] = 0.05;
        f.at(9), f[var::sprite_index] = game_assets::spr_moving_platform_sky;
    }
}

// The pick-up runs before the move and the carry after it, so she keeps her place on the platform, also
// on the step it turns.
VEL_EVENT(obj_moving_platform, Step, 1) {
    vel::Frame f(__func__, self, other);
    // Leaving before anything is touched freezes both the platform and its rider.
    if (f.global(global::pause)) return;
    f.at(1);
    vel::Value old_x = f[var::x];
    f.at(2);
    vel::Value old_y = f[var::y];
    f.at(3);
    vel::Real carried = 0;
    // She counts as standing only if she touches the line one pixel above the top, her feet are
    // not below the top and she is not rising; a jump from underneath therefore passes through.
    if (f.at(4), vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
                     f.call(fn::collision_line, f[var::x], f[var::bbox_top] - 1, f[var::x] + 96,
                            f[var::bbox_top] - 1, game_assets::obj_brisella, false, true) != noone &&
                     f.of(game_assets::obj_brisella, var::bbox_bottom) <= f[var::bbox_top] &&
                     f.of(game_assets::obj_brisella, slot::vsp) >= 0) {
        f.at(5), carried = 1;
        f.at(6), f.of(game_assets::obj_brisella, slot::vsp) = 0;
        f.at(7), f.of(game_assets::obj_brisella, slot::on_floor) = 1;
        f.at(8), f.of(game_assets::obj_brisella, slot::airtime) = 0;
        f.at(9), f.of(game_assets::obj_brisella, slot::floating) = 0;
        f.at(10), f.of(game_assets::obj_brisella, slot::damaged) = 0;
        f.at(11), f.global(global::combo_count) = 0;
    }
    if (f.at(13), f[slot::horizontal]) {
        f.at(14), f[var::x] += f[slot::spd];
        // The right edge is tested here but the left one on the way back. With a sprite 96 wide
        // and a speed of 2, it turns 162 past xstart, then at xstart again.
        if (f.at(15),
            f[slot::dir] == 1 && f[var::x] + f[var::sprite_width] > f[var::xstart] + f[slot::max_distance])
            f.at(16), f[slot::invert] = 1;
        else if (f.at(17), f[slot::dir] == -1 && f[var::x] <= f[var::xstart])
            f.at(18), f[slot::invert] = 1;
    } else {
        f.at(20), f[var::y] += f[slot::spd];
        // Height is not included, unlike the width above: the origin itself travels the full
        // distance, turning at 258 with the default values.
        if (f.at(21), f[slot::dir] == 1 && f[var::y] > f[var::ystart] + f[slot::max_distance])
            f.at(22), f[slot::invert] = 1;
        else if (f.at(23), f[slot::dir] == -1 && f[var::y] <= f[var::ystart])
            f.at(24), f[slot::invert] = 1;
    }
    if (f.at(26), carried) {
        // Taken from the positions, not from spd, so one pair of lines serves both directions of
        // travel.
        f.at(27), f.of(game_assets::obj_brisella, var::x) += f[var::x] - old_x;
        f.at(28), f.of(game_assets::obj_brisella, var::y) += f[var::y] - old_y;
    }
    if (f.at(30), f[slot::invert]) {
        f.at(31), f[slot::dir] *= -1;
        f.at(32), f[slot::spd] *= -1;
        f.at(33), f[slot::invert] = 0;
    }
}
