// Instance creation code of rm_course5: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

// Sets up five placed instances straight after their Create events, each independent of the
// others.
VEL_ROOM_CREATION(rm_course5, 556) {
    vel::Frame f(__func__, self, other);
    f[slot::message] =
        "Announcement: Make sure to eat lots of fruit to stay warm during the winter! - The Mayor";
}

VEL_ROOM_CREATION(rm_course5, 557) {
    vel::Frame f(__func__, self, other);
    f[slot::destiny] = "Frost Parade";
}

VEL_ROOM_CREATION(rm_course5, 558) {
    vel::Frame f(__func__, self, other);
    // The horizontal setting keeps its value from Create.
    f[slot::max_distance] = 146;
}

VEL_ROOM_CREATION(rm_course5, 559) {
    vel::Frame f(__func__, self, other);
    // Page 7 follows pages 4 to 6 of book 1 in rm_course4. Reusing a pair would place the same
    // page twice.
    f[slot::my_book][0] = 1;
    f.at(1), f[slot::page_number][0] = 7;
}

VEL_ROOM_CREATION(rm_course5, 560) {
    vel::Frame f(__func__, self, other);
    f[slot::my_book][0] = 0;
    f.at(1), f[slot::page_number][0] = 4;
}
