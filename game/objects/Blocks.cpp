// The question and item blocks the heroine bumps from below (one release each, then empty for good;
// a hidden one appears when struck) and the flip block that spins open when touched from below.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// Runs the blocks that react to the heroine touching their underside. The bump block's Step works
// as a small state machine: jumping raises it, falling lowers it, and reaching ystart sets dead,
// swaps the sprite and releases the item. On the first hit it also pushes her clear of the block.
// The variants differ only in the item, which they set after the inherited Create. The flip block
// has no such states: it creates a replacement and destroys itself.
VEL_EVENT(obj_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::dead] = 0;
    f.at(1), f[var::image_speed] = 0.11;
    f.at(2), f[slot::jumping] = 0;
    f.at(3), f[slot::falling] = 0;
    // The default item, and the one the release treats specially, giving it direction 0.
    f.at(4), f[slot::item] = game_assets::obj_coin_jump;
    f.at(5), f[var::sprite_index] = game_assets::spr_block;
    f.at(6), f[slot::already_colided] = 0;
    f.at(7), f[slot::moved] = 0;
}

// A block hidden by its creation code drops out of the solid tests until it is struck.
VEL_EVENT(obj_block, Other, 4) {
    vel::Frame f(__func__, self, other);
    if (!f[var::visible]) f.at(1), f[var::solid] = 0;
}

// Contact from below (not while she falls) starts the bump once and sounds once per contact; the block
// rises 16 px, sinks back and releases its item when it is home.
VEL_EVENT(obj_block, Step, 0) {
    vel::Frame f(__func__, self, other);
    // A line one pixel below the block's box, so she counts as touching without overlapping it.
    vel::Value touching =
        f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
               f[var::bbox_bottom] + 1, game_assets::obj_brisella, false, false);
    if (f.at(1), touching == noone) {
        f.at(2), f[slot::already_colided] = 0;
    } else if (f.at(3), f.of(game_assets::obj_brisella, slot::vsp) <= 0) {
        // None of these events sets moved back to 0, so the bump and the push below happen on the
        // first hit only.
        if (f.at(4), f[slot::moved] == 0) {
            if (f.at(5), f[slot::dead] == 0 && f[slot::jumping] == 0 && f[slot::falling] == 0) {
                f.at(6), f[slot::jumping] = 1;
                f.at(7);
                // Looks one pixel above the block for a mushroom standing on it, which the bump
                // throws upwards.
                vel::Value mushroom =
                    f.call(fn::collision_line, f[var::x], f[var::y] - 1, f[var::x] + f[var::sprite_width],
                           f[var::y] - 1, game_assets::obj_base_mushroom, false, false);
                if (f.at(8), mushroom != noone) {
                    f.at(9), f.of(mushroom, slot::vsp) = -6;
                    f.at(10), f.of(mushroom, var::y) -= 3;
                }
            }
            // The pushes below move her at most the block's height and her own: a block placed over solid
            // ground cannot hold the step here.
            f.at(12);
            // For a block 32 px high and a heroine whose box runs from 100 to 139, the limit is 32
            // + 39 + 1 = 72 moves.
            vel::Value most = f[var::sprite_height] + f.of(game_assets::obj_brisella, var::bbox_bottom) -
                              f.of(game_assets::obj_brisella, var::bbox_top) + 1;
            // A hidden block turns solid where she may already be. She is moved down pixel by
            // pixel until the line below the block is clear of her, the script reports a collision
            // one pixel lower, or the limit is reached.
            if (f.at(13), !f[var::visible]) {
                f.at(14), f[var::visible] = 1;
                f.at(15), f[var::solid] = 1;
                f.at(16);
                for (vel::Real moved_down = 0;
                     moved_down < most &&
                     f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1,
                            f[var::bbox_right], f[var::bbox_bottom] + 1, game_assets::obj_brisella, false,
                            false) != noone &&
                     !f.run(vel_Script_brisella_test_collision, f.of(game_assets::obj_brisella, var::x),
                            f.of(game_assets::obj_brisella, var::y) + 1);
                     moved_down += 1)
                    f.at(17), f.of(game_assets::obj_brisella, var::y) += 1;
            }
            // Inside the VEL_WITH block, f reads and writes the heroine's variables, so the
            // block's id is passed in through a global.
            f.at(19), f.global(global::__s_block) = f[var::id];
            f.at(20);
            VEL_WITH(game_assets::obj_brisella) {
                // Ends her rise, so that she does not travel back up into the block after the
                // push.
                f.at(21), f[slot::vsp] = 0;
                f.at(22);
                // Lowers her until the top of her box reaches the block's underside: for a block
                // at y 100 and 32 px high, that is 132. Ground below her stops it earlier.
                for (vel::Real moved_down = 0;
                     moved_down < most &&
                     f[var::bbox_top] < f.of(f.global(global::__s_block), var::y) +
                                            f.of(f.global(global::__s_block), var::sprite_height) &&
                     f.call(fn::place_free, f[var::x], f[var::y] + 1);
                     moved_down += 1)
                    f.at(23), f[var::y] += 1;
            }
            f.at(25), f[slot::moved] = 1;
        }
        // Outside the moved check, so an empty block still sounds when she hits it.
        if (f.at(27), f[slot::already_colided] == 0) {
            f.at(28), f.call(fn::audio_play_sound, game_assets::snd_bump, 0, false);
            f.at(29), f[slot::already_colided] = 1;
        }
    }
    if (f.at(32), f[slot::jumping]) {
        f.at(33), f[var::y] -= 4;
        // With ystart 100 the steps give 96, 92, 88, 84, then 80, which is the first below 84. The
        // falling part runs in the same step and brings it back to 84, so the block ends no step
        // higher than 16 px.
        if (f.at(34), f[var::y] < f[var::ystart] - 16) {
            f.at(35), f[slot::jumping] = 0;
            f.at(36), f[slot::falling] = 1;
        }
    }
    if (f.at(39), f[slot::falling]) {
        f.at(40), f[var::y] += 4;
        // While sinking, the block carries her down at its own 4 px a step and cancels any upward
        // speed, so it does not come down through her.
        if (f.at(41), f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom], f[var::bbox_right],
                             f[var::bbox_bottom], game_assets::obj_brisella, false, false) != noone) {
            f.at(42), f.of(game_assets::obj_brisella, var::y) += 4;
            if (f.at(43), f.of(game_assets::obj_brisella, slot::vsp) < 0)
                f.at(44), f.of(game_assets::obj_brisella, slot::vsp) = 0;
        }
        if (f.at(46), f[var::y] >= f[var::ystart]) {
            // Set exactly to ystart, whatever the last 4 px move overshot.
            f.at(47), f[var::y] = f[var::ystart];
            f.at(48), f[slot::dead] = 1;
            f.at(49), f[var::sprite_index] = game_assets::spr_block_empty;
            f.at(50), f[var::image_speed] = 0;
            f.at(51);
            vel::Value direction;
            // Anything but a coin is sent away from her. For a block at x 200 and 32 px wide, a
            // heroine at 210 gives 1 (right) and one at 216 or beyond gives -1.
            if (f.at(52), f[slot::item] == game_assets::obj_coin_jump)
                f.at(53), direction = 0;
            else if (f.at(54), f.of(game_assets::obj_brisella, var::x) < f[var::x] + f[var::sprite_width] / 2)
                f.at(55), direction = 1;
            else
                f.at(57), direction = -1;
            f.at(58);
            vel::Value released =
                f.run(vel_Script_instance_create_v, f[var::x], f[var::y], f[slot::item], direction);
            // One deeper than the block, so the item comes out from behind it.
            f.at(59), f.of(released, var::depth) = f[var::depth] + 1;
            f.at(60), f[slot::falling] = 0;
        }
    }
    if (f.at(63), f[slot::dead]) f.at(64), f[var::y] = f[var::ystart];
}

VEL_EVENT(obj_mushroom_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    // Must follow the inherited Create, which would otherwise put the coin back. The variants
    // below depend on the same order.
    f.at(1), f[slot::item] = game_assets::obj_mushroom;
}

VEL_EVENT(obj_1up_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::item] = game_assets::obj_1up_mushroom;
}

VEL_EVENT(obj_exp_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::item] = game_assets::obj_exp_mushroom;
}

VEL_EVENT(obj_firecrown_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::item] = game_assets::obj_fire_crown;
}

VEL_EVENT(obj_icecrown_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::item] = game_assets::obj_ice_crown;
}

VEL_EVENT(obj_flip_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_index] = 0;
    // Holds the closed block on its first frame.
    f.at(1), f[var::image_speed] = 0;
}

// End Step, after she has moved: any touch of the line below it opens it, rising or not.
VEL_EVENT(obj_flip_block, Step, 2) {
    vel::Frame f(__func__, self, other);
    if (f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
               f[var::bbox_bottom] + 1, game_assets::obj_brisella, false, false) != noone) {
        // The replacement is created first, while the block's position and sprite can still be
        // read; the sprite is handed over as the extra argument.
        f.at(1), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_not_solid,
                       f[var::sprite_index]);
        f.at(2), f.call(fn::instance_destroy);
    }
}
