// Animated tile sets: one grid row per animated background (target, playing, speed, frame position,
// next frame, frame count, then the frame backgrounds), owned by the controller instance that called
// animated_tile_init; every step each row's frame position grows by its speed, and when its whole part
// reaches the next frame the frame's image is copied into the target, so every tile drawn from it changes.
#include "game_code.h"

// Keeps background animations in one grid that gains a row with each added set and is as wide as
// the longest set needs. animated_tile_init must run first: it makes the grid and records the
// calling instance, which adding, updating and switching then enter through the global. The row
// getters and animated_tile_cleanup do not enter it and take the grid from self. An update moves
// the position on, compares it with the next frame and copies an image, reading the row through
// those getters.
VEL_SCRIPT(animated_tile_init) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::Animated_Tile_Controller) = f[var::id];
    f.at(1), f[slot::animated_tiles] = f.call(fn::ds_grid_create, 7, 0);
}

// A row without frames would divide by its frame count of 0 when looked up: none is added.
VEL_SCRIPT(animated_tile_add) {
    vel::Frame f(__func__, self, other, result);
    vel::Value target = vel::Arg(argc, args, 0);
    vel::Value speed = vel::Arg(argc, args, 1);
    vel::Real n = argc - 2;
    if (n < 1) return;
    f.at(1);
    VEL_WITH(f.global(global::Animated_Tile_Controller)) {
        // The max keeps the width that longer rows added earlier need. A set of 3 frames needs 7 +
        // 3 - 1 = 9 columns: 0 to 5 for its state and 6 to 8 for its frames.
        f.at(2), f.call(fn::ds_grid_resize, f[slot::animated_tiles],
                        f.call(fn::max, f.call(fn::ds_grid_width, f[slot::animated_tiles]), 7 + n - 1),
                        f.call(fn::ds_grid_height, f[slot::animated_tiles]) + 1);
        f.at(3);
        vel::Real row = f.call(fn::ds_grid_height, f[slot::animated_tiles]) - 1;
        f.at(4), f.call(fn::ds_grid_set, f[slot::animated_tiles], 0, row, target);
        f.at(5), f.call(fn::ds_grid_set, f[slot::animated_tiles], 1, row, 1);
        f.at(6), f.call(fn::ds_grid_set, f[slot::animated_tiles], 2, row, speed);
        // Position 0 and next frame 1 belong together: the target counts as showing frame 0
        // already, so nothing is copied into it until the position reaches 1.
        f.at(7), f.call(fn::ds_grid_set, f[slot::animated_tiles], 3, row, 0);
        f.at(8), f.call(fn::ds_grid_set, f[slot::animated_tiles], 4, row, 1);
        f.at(9), f.call(fn::ds_grid_set, f[slot::animated_tiles], 5, row, n);
        f.at(10);
        // Frame i is argument 2 + i, after the target and the speed, and goes to column 6 + i.
        for (vel::Real i = 0; i < n; i += 1)
            f.at(11), f.call(fn::ds_grid_set, f[slot::animated_tiles], 6 + i, row,
                             vel::Arg(argc, args, (2 + i).Int32()));
    }
}

// Every row advances, whatever its playing flag says.
VEL_SCRIPT(animated_tile_update) {
    vel::Frame f(__func__, self, other, result);
    VEL_WITH(f.global(global::Animated_Tile_Controller)) {
        f.at(1);
        for (vel::Real i = 0; i < f.call(fn::ds_grid_height, f[slot::animated_tiles]); i += 1) {
            // The position is not wrapped here; the next frame number climbs along with it, so the
            // test below still works after the last frame. At speed 0.25 the first copy comes on
            // the fourth step.
            f.at(2), f.call(fn::ds_grid_add, f[slot::animated_tiles], 3, i,
                            f.run(vel_Script_animated_tile_get_animation_speed, i));
            if (f.at(3), f.call(fn::floor, f.run(vel_Script_animated_tile_get_current_frame, i)) >=
                             f.run(vel_Script_animated_tile_get_next_frame, i)) {
                // Goes up by one per copy, however far the position jumped. At speed 2 the
                // position runs 2, 4, 6 and the next frame 2, 3, 4, so each step makes a copy.
                f.at(4), f.call(fn::ds_grid_add, f[slot::animated_tiles], 4, i, 1);
                f.at(5), f.call(fn::background_assign, f.run(vel_Script_animated_tile_get_background, i),
                                f.run(vel_Script_animated_tile_get_current_background, i));
            }
        }
    }
}

// Has to run on the controller itself. The slot keeps the old handle, so the other scripts must
// not use it again before animated_tile_init has made a new grid.
VEL_SCRIPT(animated_tile_cleanup) {
    vel::Frame f(__func__, self, other, result);
    f.call(fn::ds_grid_destroy, f[slot::animated_tiles]);
}

VEL_SCRIPT(animated_tile_disable_all) {
    vel::Frame f(__func__, self, other, result);
    VEL_WITH(f.global(global::Animated_Tile_Controller)) {
        f.at(1);
        for (vel::Real i = 0; i < f.call(fn::ds_grid_height, f[slot::animated_tiles]); i += 1)
            f.at(2), f.call(fn::ds_grid_set, f[slot::animated_tiles], 1, i, 0);
    }
}

VEL_SCRIPT(animated_tile_enable_all) {
    vel::Frame f(__func__, self, other, result);
    VEL_WITH(f.global(global::Animated_Tile_Controller)) {
        f.at(1);
        for (vel::Real i = 0; i < f.call(fn::ds_grid_height, f[slot::animated_tiles]); i += 1)
            f.at(2), f.call(fn::ds_grid_set, f[slot::animated_tiles], 1, i, 1);
    }
}

// Like the getters below it, this has to run with the controller as self, as it does inside
// animated_tile_update.
VEL_SCRIPT(animated_tile_get_background) {
    vel::Frame f(__func__, self, other, result);
    vel::Value row = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::ds_grid_get, f[slot::animated_tiles], 0, row));
}

VEL_SCRIPT(animated_tile_is_playing) {
    vel::Frame f(__func__, self, other, result);
    vel::Value row = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::ds_grid_get, f[slot::animated_tiles], 1, row));
}

VEL_SCRIPT(animated_tile_get_animation_speed) {
    vel::Frame f(__func__, self, other, result);
    vel::Value row = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::ds_grid_get, f[slot::animated_tiles], 2, row));
}

VEL_SCRIPT(animated_tile_get_current_frame) {
    vel::Frame f(__func__, self, other, result);
    vel::Value row = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::ds_grid_get, f[slot::animated_tiles], 3, row));
}

VEL_SCRIPT(animated_tile_get_next_frame) {
    vel::Frame f(__func__, self, other, result);
    vel::Value row = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::ds_grid_get, f[slot::animated_tiles], 4, row));
}

VEL_SCRIPT(animated_tile_get_frame_count) {
    vel::Frame f(__func__, self, other, result);
    vel::Value row = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::ds_grid_get, f[slot::animated_tiles], 5, row));
}

// Past the last frame the frame number starts again from 0.
VEL_SCRIPT(animated_tile_get_current_background) {
    vel::Frame f(__func__, self, other, result);
    vel::Value row = vel::Arg(argc, args, 0);
    vel::Value position = f.run(vel_Script_animated_tile_get_current_frame, row);
    f.at(1);
    vel::Value count = f.run(vel_Script_animated_tile_get_frame_count, row);
    f.at(2);
    vel::Value frame;
    // With 3 frames, position 2.75 gives frame 2, in column 8. Position 7.5 has gone round twice,
    // so 7.5 - 3 * 2 = 1.5 gives frame 1, in column 7.
    if (f.at(3), position < count)
        f.at(4), frame = f.call(fn::floor, position);
    else
        f.at(6), frame = f.call(fn::floor, position - count * vel::Div(position, count));
    return f.at(7), f.ret(f.call(fn::ds_grid_get, f[slot::animated_tiles], 7 + frame - 1, row));
}
