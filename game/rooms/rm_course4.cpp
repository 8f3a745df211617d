// Instance creation code of rm_course4: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

// Sets up eight placed instances straight after their Create events, with no state shared between
// the bodies.
VEL_ROOM_CREATION(rm_course4, 548) {
    vel::Frame f(__func__, self, other);
    // A speed of 0 holds the animation on its current frame.
    f[var::image_speed] = 0;
    f.at(1), f[var::sprite_index] = game_assets::spr_flip_block;
}

VEL_ROOM_CREATION(rm_course4, 549) {
    vel::Frame f(__func__, self, other);
    f[slot::message] = "Be careful with Mage Clowns! They can foresee ranged attacks and avoid them.";
}

VEL_ROOM_CREATION(rm_course4, 550) {
    vel::Frame f(__func__, self, other);
    // Instance 552 and rm_red_palace carry the same text, so a change of the name has to reach all
    // three.
    f[slot::destiny] = "The Fragrance of Black Coffee";
}

VEL_ROOM_CREATION(rm_course4, 551) {
    vel::Frame f(__func__, self, other);
    f[slot::horizontal] = 0;
    f.at(1), f[slot::max_distance] = 704;
}

VEL_ROOM_CREATION(rm_course4, 552) {
    vel::Frame f(__func__, self, other);
    f[slot::destiny] = "The Fragrance of Black Coffee";
}

VEL_ROOM_CREATION(rm_course4, 553) {
    vel::Frame f(__func__, self, other);
    f[slot::my_book][0] = 0;
    f.at(1), f[slot::page_number][0] = 3;
}

VEL_ROOM_CREATION(rm_course4, 554) {
    vel::Frame f(__func__, self, other);
    // One instance can hold several pages: index 0, 1 and 2 of both arrays pair up as pages 4, 5
    // and 6 of book 1. An index set in one array needs its partner in the other.
    f[slot::my_book][0] = 1;
    f.at(1), f[slot::page_number][0] = 4;
    f.at(2), f[slot::my_book][1] = 1;
    f.at(3), f[slot::page_number][1] = 5;
    f.at(4), f[slot::my_book][2] = 1;
    f.at(5), f[slot::page_number][2] = 6;
}

VEL_ROOM_CREATION(rm_course4, 555) {
    vel::Frame f(__func__, self, other);
    // Pages 2 and 3 of the same book, which continue from pages 0 and 1 in rm_course1.
    f[slot::my_book][0] = 1;
    f.at(1), f[slot::page_number][0] = 2;
    f.at(2), f[slot::my_book][1] = 1;
    f.at(3), f[slot::page_number][1] = 3;
}
