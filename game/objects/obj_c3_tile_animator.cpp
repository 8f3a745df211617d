// Course 3's tile set animated: six frames up and back down, one about every 20 steps.
#include "game_assets.h"
#include "game_code.h"

VEL_EVENT(obj_c3_tile_animator, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_animated_tile_init);
    f.at(1), f.run(vel_Script_animated_tile_add, game_assets::tl_c3, 0.05, game_assets::tl_c3_0,
                   game_assets::tl_c3_1, game_assets::tl_c3_2, game_assets::tl_c3_3, game_assets::tl_c3_2,
                   game_assets::tl_c3_1);
}

VEL_EVENT(obj_c3_tile_animator, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_animated_tile_update);
}

// Room End.
VEL_EVENT(obj_c3_tile_animator, Other, 5) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_animated_tile_cleanup);
}

VEL_EVENT(obj_c3_tile_animator, Destroy, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_animated_tile_cleanup);
}
