// Instance creation code of rm_yellow_palace: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

VEL_ROOM_CREATION(rm_yellow_palace, 485) {
    vel::Frame f(__func__, self, other);
    f[slot::message] =
        "- SWITCH PALACE - # The power of the switch you have pushed will reactivate certain '!' Blocks.";
    f.at(1), f[slot::destiny] = "Mysterious Cavern";
}

VEL_ROOM_CREATION(rm_yellow_palace, 486) {
    vel::Frame f(__func__, self, other);
    f[slot::my_book][0] = 2;
    f.at(1), f[slot::page_number][0] = 0;
    f.at(2), f[slot::my_book][1] = 2;
    f.at(3), f[slot::page_number][1] = 1;
    f.at(4), f[slot::my_book][2] = 2;
    f.at(5), f[slot::page_number][2] = 2;
}
