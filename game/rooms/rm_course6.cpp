// Instance creation code of rm_course6: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

VEL_ROOM_CREATION(rm_course6, 561) {
    vel::Frame f(__func__, self, other);
    f[var::sprite_index] = game_assets::spr_moving_platform_blue;
    f.at(1), f[slot::horizontal] = 0;
    f.at(2), f[slot::max_distance] = 384;
}

VEL_ROOM_CREATION(rm_course6, 562) {
    vel::Frame f(__func__, self, other);
    f[slot::destiny] = -1;
}

VEL_ROOM_CREATION(rm_course6, 563) {
    vel::Frame f(__func__, self, other);
    f[slot::my_book][0] = 0;
    f.at(1), f[slot::page_number][0] = 5;
    f.at(2), f[slot::my_book][1] = 0;
    f.at(3), f[slot::page_number][1] = 6;
}
