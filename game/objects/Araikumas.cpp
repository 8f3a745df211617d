// The araikumas: the walker that hops at the heroine ahead of it, and the one that stands where it is
// placed and throws its missile at a fixed rhythm.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {} // namespace

// Drives two enemies that share a frame: Create runs the inherited event before setting its own
// values, and Step returns early once falling or burned is set, so timers and movement stand still
// from then on. The walker's Step applies gravity and the collision scripts, decides whether to
// turn, moves, and then handles the hop and the sprite; each stage uses the speed and position the
// one before it left. The thrower does not walk and only counts two timers down, one for the throw
// and one for its pose.
VEL_EVENT(obj_araikuma, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::image_speed] = 0.2;
    f.at(2), f[slot::jumping_alarm] = -1;
    f.at(3), f[var::image_xscale] = -1;
    // A negative speed walks left, matching the image_xscale of -1. The turn in Step negates both
    // together, so change them as a pair.
    f.at(4), f[slot::hs] = -2.5;
    f.at(5), f[slot::rhs] = 0;
}

VEL_EVENT(obj_araikuma, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), vel::Or(f[slot::falling]) || vel::Or(f[slot::burned])) return;
    f.at(2), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
    f.at(3), f.run(vel_Script_enemy_handle_brisella_collision);
    f.at(4), f.run(vel_Script_enemy_check_fire_collision);
    f.at(5);
    // The edge is the side it walks towards: the left of its box, or the right when hs is
    // positive.
    vel::Value edge = f[var::bbox_left];
    f.at(6);
    vel::Value at_edge = f[var::bbox_left] <= 0;
    if (f.at(7), f[slot::hs] > 0) {
        f.at(8), edge = f[var::bbox_right];
        f.at(9), at_edge = f[var::bbox_right] >= f[var::room_width];
    }
    f.at(11);
    vel::Value wall_ahead =
        f.call(fn::collision_line, edge + f[slot::hs], f[var::bbox_top] + 1, edge + f[slot::hs],
               f[var::bbox_bottom] - 1, game_assets::obj_solid, true, false) != noone;
    f.at(12);
    vel::Value neighbour =
        f.call(fn::collision_line, edge + f[slot::hs], f[var::bbox_top] + 1, edge + f[slot::hs],
               f[var::bbox_bottom] - 1, game_assets::obj_araikuma, false, true);
    // Turns at the room's border, a drop, a solid, or another araikuma that is alive and solid.
    // With hs -2.5 and the edge at 100, the drop test looks for free space at x 95 and for no
    // platform at x 90. It needs on_floor, so a hop over a gap does not turn it. The noone check
    // must stay ahead of the reads from neighbour.
    if (f.at(13), vel::Or(at_edge) ||
                      (vel::And(f.call(fn::place_free, edge + 2 * f[slot::hs], f[var::y] + 8)) &&
                       f.call(fn::collision_point, edge + 4 * f[slot::hs], f[var::bbox_bottom] + 8,
                              game_assets::obj_plat, false, false) == noone &&
                       vel::And(f[slot::on_floor])) ||
                      (f.call(fn::collision_line, edge, f[var::bbox_top] + 1, edge, f[var::bbox_bottom] - 1,
                              game_assets::obj_solid, false, false) != noone &&
                       vel::And(f[slot::on_floor])) ||
                      (neighbour != noone && !vel::Value(f.of(neighbour, slot::died)) &&
                       vel::Value(f.of(neighbour, slot::solid_enemy))) ||
                      vel::Or(wall_ahead)) {
        f.at(14), f[slot::hs] *= -1;
        f.at(15), f[var::image_xscale] *= -1;
    }
    // The walk, with the one-pixel settle after a slope step (the tanooki walks the same way).
    f.at(18);
    vel::Value h = f[slot::hs] + f[slot::rhs];
    // Moves whole pixels and carries the fraction over. At hs 2.5 the steps are 2, 3, 2, 3; at
    // -2.5 they are -3, -2, because floor rounds down and rhs stays between 0 and 1.
    f.at(19), f[slot::_hs2] = f.call(fn::floor, h);
    f.at(20), f[slot::rhs] = h - f[slot::_hs2];
    f.at(21);
    vel::Value nx = f[var::x] + f[slot::_hs2];
    f.at(22);
    vel::Real settle = 0;
    if (f.at(23), f.call(fn::place_free, nx, f[var::y])) {
        if (f.at(24), f.call(fn::place_free, nx, f[var::y] + 6)) {
            f.at(25), f[var::x] = nx;
        } else {
            f.at(27);
            // Tries the deepest drop first. The last try, 0, repeats the test that has just
            // passed, so a place is found in any case. Level ground ends here too.
            for (vel::Real i = 4; i >= 0; i -= 1) {
                if (f.at(28), f.call(fn::place_free, nx, f[var::y] + i)) {
                    f.at(29), f[var::x] = nx;
                    f.at(30), f[var::y] += i;
                    f.at(31), settle = 1;
                    break;
                }
            }
        }
    } else {
        f.at(36);
        // Blocked ahead: takes the smallest rise that fits, up to 8 px. If none does, it stays
        // where it is for this step.
        for (vel::Real i = 1; i <= 8; i += 1) {
            if (f.at(37), f.call(fn::place_free, nx, f[var::y] - i)) {
                f.at(38), f[var::x] = nx;
                f.at(39), f[var::y] -= i;
                f.at(40), settle = 1;
                break;
            }
        }
    }
    // Only an obj_solid ends the settle; a solid of another kind must not let it run for ever.
    if (f.at(44), settle) {
        f.at(45);
        vel::Real rows = 0;
        while (f.at(46),
               f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
                      f[var::bbox_bottom] + 1, game_assets::obj_solid, true, false) == noone &&
                   rows < f[var::room_height] && f[var::bbox_top] <= f[var::room_height]) {
            f.at(47), f[var::y] += 1;
            f.at(48), rows += 1;
        }
    }
    // Hops only when ready (-1), on the floor, within 128 px of her and facing her. The existence
    // check comes before the reads of her position.
    if (f.at(51), f[slot::jumping_alarm] == -1 && vel::And(f[slot::on_floor]) &&
                      vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
                      f.call(fn::distance_to_object, game_assets::obj_brisella) < 128 &&
                      ((f[slot::hs] > 0 && f.of(game_assets::obj_brisella, var::x) > f[var::x]) ||
                       (f[slot::hs] < 0 && f.of(game_assets::obj_brisella, var::x) < f[var::x]))) {
        f.at(52), f[slot::vsp] = -7;
        // The countdown below already takes 1 off in this step, so the alarm is back at -1 after
        // 159 more steps and the next hop can come 160 steps after this one.
        f.at(53), f[slot::jumping_alarm] = 160;
        f.at(54), f.call(fn::audio_play_sound, game_assets::snd_araikuma_jump, 0, false);
    }
    if (f.at(56), f[slot::jumping_alarm] > 0) {
        f.at(57), f[slot::jumping_alarm] -= 1;
        if (f.at(58), f[slot::jumping_alarm] == 0) f.at(59), f[slot::jumping_alarm] = -1;
    }
    // In the air with vsp exactly 0, neither branch applies and the sprite stays as it was.
    if (f.at(61), f[slot::vsp] != 0)
        f.at(62), f[var::sprite_index] = game_assets::spr_araikuma_jump;
    else if (f.at(63), vel::And(f[slot::on_floor]))
        f.at(64), f[var::sprite_index] = game_assets::spr_araikuma;
}

VEL_EVENT(obj_offensive_araikuma, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    // At a room_speed of 60 the first throw comes on step 48 and later ones every 72 steps.
    f.at(1), f[slot::attack_alarm] = f.call(fn::floor, 0.8 * f[var::room_speed]);
    f.at(2), f[slot::animation_alarm] = 0;
    // The animation is stopped because Step picks the frame itself: 0 for the throw, 1 for the
    // wait.
    f.at(3), f[var::image_speed] = 0;
    f.at(4), f[var::image_index] = 1;
}

VEL_EVENT(obj_offensive_araikuma, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), vel::Or(f[slot::falling]) || vel::Or(f[slot::burned])) return;
    f.at(2), f.run(vel_Script_enemy_handle_brisella_collision);
    f.at(3), f.run(vel_Script_enemy_check_fire_collision);
    if (f.at(4), f[slot::attack_alarm] > 0) {
        f.at(5), f[slot::attack_alarm] -= 1;
        if (f.at(6), f[slot::attack_alarm] == 0) {
            f.at(7), f[var::image_index] = 0;
            f.at(8), f.call(fn::instance_create, f[var::x] - 10, f[var::y] - 10,
                            game_assets::obj_sheer_heart_attack);
            // Counted down once in this same step, so frame 1 returns 24 steps after the throw.
            f.at(9), f[slot::animation_alarm] = 25;
            f.at(10), f[slot::attack_alarm] = f.call(fn::floor, 1.2 * f[var::room_speed]);
        }
    }
    if (f.at(13), f[slot::animation_alarm] > 0) {
        f.at(14), f[slot::animation_alarm] -= 1;
        if (f.at(15), f[slot::animation_alarm] == 0) f.at(16), f[var::image_index] = 1;
    }
}
