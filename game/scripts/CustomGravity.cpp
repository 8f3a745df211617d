// The vertical step that items, crowns, projectiles and enemies share: fall onto solids and one-way
// platforms, rise until a ceiling; hidden blocks are empty space for the tests.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Moves the calling instance up or down once per call, with its vsp and on_floor as the memory
// between calls. While vsp is 0 or more, the row under the feet decides between resting, with vsp
// 0 and on_floor 1, and speeding up by grav towards fall_max, then dropping as far as is free. A
// negative vsp takes the other half, which clears on_floor, looks only for solids above and slows
// the rise by grav.
VEL_SCRIPT(custom_gravity) {
    vel::Frame f(__func__, self, other, result);
    vel::Value grav = vel::Arg(argc, args, 0);
    vel::Value fall_max = vel::Arg(argc, args, 1);
    vel::Value bottom = f[var::bbox_bottom];
    if (f.at(1), f[slot::vsp] >= 0) {
        f.at(2);
        vel::Value s = f.call(fn::collision_line, f[var::bbox_left] + 2, bottom + 1, f[var::bbox_right] - 2,
                              bottom + 1, game_assets::obj_solid, 1, 0);
        // The noone test comes first because the others read fields of the instance found. A
        // hidden spr_block sends the step on to the platform test.
        if (f.at(3), s != noone && !(f.of(s, var::sprite_index) == game_assets::spr_block &&
                                     !vel::Value(f.of(s, var::visible)))) {
            f.at(4), f[slot::vsp] = 0;
            f.at(5), f[slot::on_floor] = 1;
        } else {
            f.at(7);
            vel::Value p = f.call(fn::collision_line, f[var::bbox_left], bottom + 1, f[var::bbox_right],
                                  bottom + 1, game_assets::obj_plat, 0, 0);
            // A platform holds only when its top is not above the feet: with bottom 100, a top at
            // 101 carries the mover and a top at 90 lets it through.
            if (f.at(8), p != noone && f.of(p, var::bbox_top) >= bottom) {
                f.at(9), f[slot::vsp] = 0;
                f.at(10), f[slot::on_floor] = 1;
            } else {
                // A speed already at or above fall_max is kept. Below it the excess is cut: 4.9
                // plus 0.2 with a limit of 5 gives 5.
                if (f.at(12), f[slot::vsp] < fall_max) {
                    f.at(13), f[slot::vsp] += grav;
                    if (f.at(14), f[slot::vsp] > fall_max) f[slot::vsp] = fall_max;
                }
                f.at(16);
                // The longest drop is tried first. With vsp 5, bottom 100 and a floor from row
                // 104, rows 105 and 104 are blocked and 103 is free, so y grows by 3. At vsp 0.2
                // int64 gives 0 and y stays.
                for (vel::Value i = f.call(fn::int64, f[slot::vsp]); i >= 1; i -= 1) {
                    f.at(17);
                    vel::Value c = f.call(fn::collision_line, f[var::bbox_left] + 2, bottom + i,
                                          f[var::bbox_right] - 2, bottom + i, game_assets::obj_solid, 1, 0);
                    if (f.at(18), c != noone && !(f.of(c, var::sprite_index) == game_assets::spr_block &&
                                                  !vel::Value(f.of(c, var::visible))))
                        continue;
                    f.at(19);
                    vel::Value q = f.call(fn::collision_line, f[var::bbox_left] + 2, bottom + i,
                                          f[var::bbox_right] - 2, bottom + i, game_assets::obj_plat, 0, 0);
                    if (f.at(20), q == noone || f.of(q, var::bbox_top) < bottom) {
                        f.at(21), f[var::y] += i;
                        break;
                    }
                    // A platform in reach sets on_floor at once; a solid leaves that to the next
                    // call's probe.
                    f.at(23), f[slot::on_floor] = 1;
                }
            }
        }
    }
    if (f.at(28), f[slot::vsp] < 0) {
        f.at(29), f[slot::on_floor] = 0;
        f.at(30);
        vel::Value n = f.call(fn::abs, f.call(fn::int64, f[slot::vsp]));
        f.at(31);
        vel::Value c = f.call(fn::collision_line, f[var::bbox_left] + 2, f[var::bbox_top] - n,
                              f[var::bbox_right] - 2, f[var::bbox_top] - n, game_assets::obj_solid, 1, 0);
        // With vsp -3 and grav 0.2 a free row 3 pixels up moves y by -3 and leaves vsp at -2.8.
        if (f.at(32), c == noone || (f.of(c, var::sprite_index) == game_assets::spr_block &&
                                     !vel::Value(f.of(c, var::visible)))) {
            f.at(33), f[var::y] -= n;
            f.at(34), f[slot::vsp] += grav;
        } else {
            // The mover goes into the ceiling first and is then lowered pixel by pixel until its
            // top row is clear, which leaves it close beneath.
            f.at(36), f[var::y] -= n;
            // Bounded by the room's height: a mover wedged in solid ground stops below the room.
            f.at(37);
            for (vel::Real pushed = 0;
                 pushed < f[var::room_height] &&
                 f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_top], f[var::bbox_right],
                        f[var::bbox_top], game_assets::obj_solid, 1, 0) != noone;
                 pushed += 1)
                f.at(38), f[var::y] += 1;
            f.at(39), f[slot::vsp] = 0;
        }
    }
}

// The earlier copy of custom_gravity; nothing calls it.
VEL_SCRIPT(custom_gravity_old) {
    vel::Frame f(__func__, self, other, result);
    f.run(vel_Script_custom_gravity, vel::Arg(argc, args, 0), vel::Arg(argc, args, 1));
}
