// The terrain the movers collide with: the slopes sit one pixel below where the rooms place them, the
// one-way platform parent keeps an empty Begin Step for its children, and the gatekeeper block and the
// non-colliding look-alike of a block show their frame still.
#include "game_assets.h"
#include "game_code.h"

// Sets up scenery as it is created and lets one object turn itself into a real block. Each slope
// moves down one pixel in its Create event. obj_not_solid can take its sprite from the creation
// arguments; as a spinning flip block it counts its animation ends and then replaces itself with
// obj_flip_block. flip_count is set only for that sprite, so the events that use it test the
// sprite first.
VEL_EVENT(obj_uphill_1, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_downhill_1, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_uphill_2, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_downhill_2, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_uphill_3, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_downhill_3, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_uphill_1_ice, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_downhill_1_ice, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_uphill_2_ice, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_downhill_2_ice, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_uphill_3_ice, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_downhill_3_ice, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::y] += 1;
}

VEL_EVENT(obj_gatekeeper_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
}

// Children without a Begin Step of their own run nothing there.
VEL_EVENT(obj_plat, Step, 1) {
    vel::Frame f(__func__, self, other);
}

VEL_EVENT(obj_not_solid, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    // The arguments are optional: when g_ct_count is undefined the object keeps its own sprite,
    // held still. Argument 1 is read only for spr_unactive_block, as the frame to show.
    if (f.at(1), !f.call(fn::is_undefined, f.global(global::g_ct_count))) {
        f.at(2), f[var::sprite_index] = f.global(global::g_ct_argument)[0];
        if (f.at(3), f[var::sprite_index] == game_assets::spr_unactive_block)
            f.at(4), f[var::image_index] = f.global(global::g_ct_argument)[1];
        if (f.at(5), f[var::sprite_index] == game_assets::spr_flip_block) {
            f.at(6), f[slot::flip_count] = 0;
            f.at(7), f[var::image_speed] = 0.5;
        }
    }
}

VEL_EVENT(obj_not_solid, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[var::sprite_index] == game_assets::spr_flip_block && f.global(global::pause) > 0.5)
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
}

VEL_EVENT(obj_not_solid, Other, 7) {
    vel::Frame f(__func__, self, other);
    if (f[var::sprite_index] == game_assets::spr_flip_block) {
        f.at(1), f[slot::flip_count] += 1;
        // The eleventh animation end is the first to pass. The count is not reset, so if the spot
        // is taken the test is made again at each later end.
        if (f.at(2), f[slot::flip_count] > 10) {
            // place_empty counts instances that are not solid too, so the block does not come back
            // on top of a mover.
            if (f.at(3), f.call(fn::place_empty, f[var::x], f[var::y])) {
                f.at(4), f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_flip_block);
                f.at(5), f.call(fn::instance_destroy);
            }
        }
    }
}
