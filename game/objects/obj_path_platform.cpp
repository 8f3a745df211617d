// A one-way platform that waits until the heroine stands on it, then follows its chain of joints one
// straight segment at a time, carrying her; at the end of the route it hovers, falls out of the room and
// fades back in at its start. A hidden companion drives each segment in whole pixels.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {

// Starting a segment toward next_joint. A route that names no joint (unset, or no instance) is used up at
// once, so the platform hovers and falls rather than heading for the position of no instance.
void StartSegment(vel::Frame& f) {
    if (!f.call(fn::variable_instance_exists, f[var::id], "next_joint") ||
        !vel::And(f.call(fn::instance_exists, f[slot::next_joint]))) {
        f[slot::next_joint] = noone;
        return;
    }
    vel::Value joint = f[slot::next_joint];
    f[slot::clone] =
        f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fake_path_platform,
              f[var::id], f.of(joint, var::x) - 48, f.of(joint, var::y) - 16);
}

void SetOff(vel::Frame& f) {
    f[slot::moving] = 1;
    StartSegment(f);
}

} // namespace

VEL_EVENT(obj_path_platform, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::spd] = 2.4;
    f.at(1), f[slot::original_joint] = noone;
    f.at(2), f[slot::clone] = noone;
    f.at(3), f[slot::moving] = 0;
    f.at(4), f[slot::arrived_on_destiny] = 0;
    f.at(5), f[slot::fall_alarm] = -1;
    f.at(6), f[slot::can_fall] = 0;
    f.at(7), f[slot::v_spd] = 0;
    f.at(8), f[slot::fall_accel] = 0.05;
    f.at(9), f[slot::fall_max_speed] = 6;
    f.at(10), f[var::alarm][0] = 2;
    if (f.at(11), f[var::room] == game_assets::rm_course3) {
        f.at(12), f[var::image_speed] = 0.1;
        f.at(13), f[var::sprite_index] = game_assets::spr_path_platform_sky;
    }
}

// By now the instance creation code has named the first joint.
VEL_EVENT(obj_path_platform, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::original_joint] = f[slot::next_joint];
}

// The rail from the starting place to the first joint.
VEL_EVENT(obj_path_platform, Other, 4) {
    vel::Frame f(__func__, self, other);
    vel::Value joint = f.call(fn::instance_create, f[var::x] + 48, f[var::y] + 16, game_assets::obj_joint);
    f.at(1), f.of(joint, slot::next_joint) = f[slot::next_joint];
}

VEL_EVENT(obj_path_platform, Step, 1) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) {
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    f.at(4), f.call(fn::event_inherited);
    f.at(5);
    vel::Real rider = 0;
    f.at(6), f[var::image_alpha] = f.run(vel_Script_approach, f[var::image_alpha], 1, 0.05);
    if (f.at(7), f.call(fn::instance_exists, game_assets::obj_brisella)) {
        if (f.at(8), f.call(fn::collision_line, f[var::x], f[var::y] - 1, f[var::x] + 96, f[var::y] - 1,
                            game_assets::obj_brisella, false, false) != noone &&
                         f.of(game_assets::obj_brisella, slot::on_floor) >= 1) {
            f.at(9), rider = 1;
            if (f.at(10), f[slot::moving] == 0) f.at(11), SetOff(f);
        } else {
            f.at(13);
            vel::Value vsp = f.of(game_assets::obj_brisella, slot::vsp);
            if (f.at(14),
                vsp > 0 && f.call(fn::collision_line, f[var::x], f[var::y] - vsp, f[var::x] + 96,
                                  f[var::y] - vsp, game_assets::obj_brisella, false, false) != noone) {
                f.at(15), rider = 1;
                // Her y is the first row below her feet: caught on the top row itself, so that her own
                // gravity finds the platform under her and she stands on it from the next step on.
                f.at(16), f.of(game_assets::obj_brisella, var::y) = f[var::y];
                f.at(17);
                VEL_WITH(game_assets::obj_brisella) {
                    f.run(vel_Script_brisella_touch_floor);
                }
                if (f.at(18), f[slot::moving] == 0) f.at(19), SetOff(f);
            }
        }
    }
    if (f.at(23), f[slot::moving] == 1) {
        f.at(24);
        vel::Value old_x = f[var::x];
        f.at(25);
        vel::Value old_y = f[var::y];
        if (f.at(26), f[slot::next_joint] != noone) {
            if (f.at(27), f[slot::clone] != noone) {
                VEL_WITH(f[slot::clone]) {
                    f.call(fn::event_user, 0);
                }
            }
            if (f.at(28), f[slot::arrived_on_destiny]) {
                f.at(29), f[slot::next_joint] = f.of(f[slot::next_joint], slot::next_joint);
                f.at(30), f[slot::arrived_on_destiny] = 0;
                f.at(31);
                VEL_WITH(f[slot::clone]) {
                    f.call(fn::instance_destroy);
                }
                if (f.at(32), f[slot::next_joint] != noone) f.at(33), StartSegment(f);
            }
        }
        if (f.at(36), f[slot::next_joint] == noone) {
            if (f.at(37), f[slot::fall_alarm] == -1) {
                f.at(38), f[slot::fall_alarm] = 44;
                f.at(39), f[slot::v_spd] = 0;
            }
        }
        if (f.at(42), f[slot::fall_alarm] >= 1) {
            f.at(43), f[slot::fall_alarm] -= 1;
            if (f.at(44), f[slot::fall_alarm] == 0) f.at(45), f[slot::can_fall] = 1;
        }
        if (f.at(47), f[slot::can_fall] == 1) {
            f.at(48), f[slot::v_spd] += f[slot::fall_accel];
            if (f.at(49), f[slot::v_spd] > f[slot::fall_max_speed])
                f.at(50), f[slot::v_spd] = f[slot::fall_max_speed];
            if (f.at(51), f[var::y] > f[var::room_height]) {
                f.at(52), f[slot::next_joint] = f[slot::original_joint];
                f.at(53), f[var::x] = f[var::xstart];
                f.at(54), f[var::y] = f[var::ystart];
                f.at(55), f[var::image_alpha] = 0;
                f.at(56), f[slot::moving] = 0;
                f.at(57), f[slot::can_fall] = 0;
                f.at(58), f[slot::fall_alarm] = -1;
                f.at(59), f[slot::arrived_on_destiny] = 0;
                f.at(60), f[slot::v_spd] = 0;
                f.at(61), f[slot::clone] = noone;
            }
        }
        f.at(64), f[var::y] += f.call(fn::floor, f[slot::v_spd]);
        f.at(65);
        vel::Value dx = f[var::x] - old_x;
        f.at(66);
        vel::Value dy = f[var::y] - old_y;
        f.at(67);
        vel::Value rider_x = f.of(game_assets::obj_brisella, var::x);
        f.at(68);
        vel::Value rider_y = f.of(game_assets::obj_brisella, var::y);
        if (f.at(69), rider && vel::And(f.call(fn::place_free, rider_x + dx, rider_y + dy)) &&
                          f.call(fn::collision_line, rider_x, rider_y, rider_x + dx, rider_y + dy,
                                 game_assets::obj_plat, false, true) == noone) {
            f.at(70), f.of(game_assets::obj_brisella, var::x) += dx;
            f.at(71), f.of(game_assets::obj_brisella, var::y) += dy;
        }
    }
    if (f.at(74), f.global(global::pause)) f.at(75), f.run(vel_Script_make_standin, f[var::id]);
}

VEL_EVENT(obj_joint, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::depth] = 24;
    f.at(1), f[slot::next_joint] = noone;
}

// The rail to the next joint; the joint's own sprite is never drawn. The rail joint of a platform whose
// route names no joint draws nothing, as the end of a chain does.
VEL_EVENT(obj_joint, Draw, 0) {
    vel::Frame f(__func__, self, other);
    if (vel::And(f.call(fn::variable_instance_exists, f[var::id], "next_joint")) &&
        f[slot::next_joint] != noone) {
        f.at(1), f.call(fn::draw_set_colour, 0);
        f.at(2), f.call(fn::draw_line_width, f[var::x], f[var::y], f.of(f[slot::next_joint], var::x),
                        f.of(f[slot::next_joint], var::y), 3);
    }
}

// A segment of no length has no direction: it stands still and reports the arrival at its first advance.
VEL_EVENT(obj_fake_path_platform, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::original] = f.global(global::g_ct_argument)[0];
    f.at(1), f[slot::destiny_x] = f.global(global::g_ct_argument)[1];
    f.at(2), f[slot::destiny_y] = f.global(global::g_ct_argument)[2];
    f.at(3), f[slot::spd] = f.of(f[slot::original], slot::spd);
    f.at(4), f[slot::distance] = f.call(fn::sqrt, f.call(fn::power, f[slot::destiny_x] - f[var::x], 2) +
                                                      f.call(fn::power, f[slot::destiny_y] - f[var::y], 2));
    if (f.at(5), f[slot::distance] == 0) {
        f.at(6), f[slot::hs] = 0;
        f.at(7), f[slot::vs] = 0;
    } else {
        f.at(9), f[slot::hs] = (f[slot::destiny_x] - f[var::x]) / f[slot::distance] * f[slot::spd];
        f.at(10), f[slot::vs] = (f[slot::destiny_y] - f[var::y]) / f[slot::distance] * f[slot::spd];
    }
    f.at(12), f[slot::rhs] = 0;
    f.at(13), f[slot::rvs] = 0;
    if (f.at(14), (f[slot::hs] > 0 && f[slot::hs] < 0.03) || (f[slot::hs] < 0 && f[slot::hs] > -0.03))
        f.at(15), f[slot::hs] = 0;
    if (f.at(16), (f[slot::vs] > 0 && f[slot::vs] < 0.03) || (f[slot::vs] < 0 && f[slot::vs] > -0.03))
        f.at(17), f[slot::vs] = 0;
    f.at(18), f.call(fn::show_debug_message,
                     "(" + f.call(fn::string, f[slot::hs]) + "," + f.call(fn::string, f[slot::vs]) + ")");
}

// User event 0, the advance: whole pixels now, the fraction carried to the next one. The arrival test
// looks at the position before the advance.
VEL_EVENT(obj_fake_path_platform, Other, 10) {
    vel::Frame f(__func__, self, other);
    if (f.call(fn::abs, f[var::x] - f[slot::destiny_x]) <= f[slot::spd] &&
        f.call(fn::abs, f[var::y] - f[slot::destiny_y]) <= f[slot::spd])
        f.at(1), f.of(f[slot::original], slot::arrived_on_destiny) = 1;
    f.at(2);
    vel::Value a = f[slot::hs] + f[slot::rhs];
    f.at(3);
    vel::Value b = f[slot::vs] + f[slot::rvs];
    f.at(4), f[slot::_hs2] = f.call(fn::floor, a);
    f.at(5), f[slot::_vs2] = f.call(fn::floor, b);
    f.at(6), f[slot::rhs] = a - f[slot::_hs2];
    f.at(7), f[slot::rvs] = b - f[slot::_vs2];
    f.at(8), f[var::x] += f[slot::_hs2];
    f.at(9), f[var::y] += f[slot::_vs2];
    f.at(10), f[slot::rhs] -= f.call(fn::floor, f[slot::rhs]);
    f.at(11), f[slot::rvs] -= f.call(fn::floor, f[slot::rvs]);
    f.at(12), f.of(f[slot::original], var::x) = f[var::x];
    f.at(13), f.of(f[slot::original], var::y) = f[var::y];
    if (f.at(14), f.global(global::pause)) f.at(15), f.run(vel_Script_make_standin, f[var::id]);
}
