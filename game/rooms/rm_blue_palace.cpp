// Instance creation code of rm_blue_palace: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

VEL_ROOM_CREATION(rm_blue_palace, 490) {
    vel::Frame f(__func__, self, other);
    f[slot::message] =
        "- RED PALACE - # The Fire Crown burns alive! Congratulations, you reactivated certain '!' Blocks.";
    f.at(1), f[slot::destiny] = f.global(global::courses)[4];
    f.at(2), f[slot::my_switch] = 1;
}
