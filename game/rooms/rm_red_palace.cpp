// Instance creation code of rm_red_palace: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

// Sets up three placed instances straight after their Create events: two get a message, the third
// a set of book pages.
VEL_ROOM_CREATION(rm_red_palace, 487) {
    vel::Frame f(__func__, self, other);
    f[slot::message] =
        "- RED PALACE - # The Fire Crown burns alive! Congratulations, you reactivated certain '!' Blocks.";
    // A literal that must match the text used twice in rm_course4.
    f.at(1), f[slot::destiny] = "The Fragrance of Black Coffee";
    f.at(2), f[slot::my_switch] = 1;
}

VEL_ROOM_CREATION(rm_red_palace, 488) {
    vel::Frame f(__func__, self, other);
    f[slot::message] = "The Fire Crown is a power-up that boosts the power of your fire attacks!\\n\nDo "
                       "note, it also replaces your float!";
}

VEL_ROOM_CREATION(rm_red_palace, 489) {
    vel::Frame f(__func__, self, other);
    // Pages 3, 4 and 5 of book 2, paired by index. Pages 0 to 2 are in rm_yellow_palace.
    f[slot::my_book][0] = 2;
    f.at(1), f[slot::page_number][0] = 3;
    f.at(2), f[slot::my_book][1] = 2;
    f.at(3), f[slot::page_number][1] = 4;
    f.at(4), f[slot::my_book][2] = 2;
    f.at(5), f[slot::page_number][2] = 5;
}
