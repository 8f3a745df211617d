// Instance creation code of rm_course1: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

// Gives eight placed instances their own values straight after each has run its Create event,
// which is why these assignments win over the defaults. The bodies share no state and need no
// order among themselves.
VEL_ROOM_CREATION(rm_course1, 477) {
    vel::Frame f(__func__, self, other);
    f[slot::horizontal] = 1;
    f.at(1), f[slot::max_distance] = 304;
}

VEL_ROOM_CREATION(rm_course1, 478) {
    vel::Frame f(__func__, self, other);
    f[slot::destiny] = "Yellow Palace";
}

VEL_ROOM_CREATION(rm_course1, 479) {
    vel::Frame f(__func__, self, other);
    f[slot::destiny] = "Mysterious Cavern";
}

VEL_ROOM_CREATION(rm_course1, 480) {
    vel::Frame f(__func__, self, other);
    f[slot::message] = "Leveling up will make you stronger and learn new abilities. You can gain EXP by "
                       "defeating enemies and eating Blue Mushrooms.";
}

VEL_ROOM_CREATION(rm_course1, 481) {
    vel::Frame f(__func__, self, other);
    f[slot::message] = "Welcome to Vadir Evo Vuruverev! Enjoy your visit ~";
}

VEL_ROOM_CREATION(rm_course1, 482) {
    vel::Frame f(__func__, self, other);
    // The two arrays are filled in parallel: entry 0 of both together names one page, here page 0
    // of book 0.
    f[slot::my_book][0] = 0;
    f.at(1), f[slot::page_number][0] = 0;
}

VEL_ROOM_CREATION(rm_course1, 483) {
    vel::Frame f(__func__, self, other);
    f[slot::my_book][0] = 1;
    f.at(1), f[slot::page_number][0] = 0;
}

VEL_ROOM_CREATION(rm_course1, 484) {
    vel::Frame f(__func__, self, other);
    // Same book as instance 483 but the next page, so the two pairs stay distinct.
    f[slot::my_book][0] = 1;
    f.at(1), f[slot::page_number][0] = 1;
}
