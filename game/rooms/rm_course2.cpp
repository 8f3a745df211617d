// Instance creation code of rm_course2: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

// Adjusts six placed instances straight after their Create events, each on its own.
VEL_ROOM_CREATION(rm_course2, 491) {
    vel::Frame f(__func__, self, other);
    // GameMaker skips the Draw events of an invisible instance but still runs its steps and
    // collisions.
    f[var::visible] = 0;
}

VEL_ROOM_CREATION(rm_course2, 492) {
    vel::Frame f(__func__, self, other);
    f[slot::max_distance] = 384;
    // The new sprite also supplies the collision mask, unless the instance has a mask of its own.
    f.at(1), f[var::sprite_index] = game_assets::spr_moving_platform_gray;
}

VEL_ROOM_CREATION(rm_course2, 493) {
    vel::Frame f(__func__, self, other);
    f[slot::destiny] = "Princess in the Sky with Diamonds";
}

VEL_ROOM_CREATION(rm_course2, 494) {
    vel::Frame f(__func__, self, other);
    f[var::visible] = 0;
}

VEL_ROOM_CREATION(rm_course2, 495) {
    vel::Frame f(__func__, self, other);
    f[slot::message] = "You a-e now e-ter-ng F---w--y C-ve. Be c-ref-l of Z-- B-ts!";
}

VEL_ROOM_CREATION(rm_course2, 496) {
    vel::Frame f(__func__, self, other);
    // Page 1 of book 0, following page 0 in rm_course1.
    f[slot::my_book][0] = 0;
    f.at(1), f[slot::page_number][0] = 1;
}
