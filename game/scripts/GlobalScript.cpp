// The global script: runs once before the first room and builds the game's tables.
#include "game_code.h"

VEL_GLOBAL_SCRIPT() {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_key_to_string_init);
    f.at(1), f.run(vel_Script_ui_init);
    f.at(2), f.run(vel_Script_game_init);
    f.at(3), f.run(vel_Script_powerup_define_all);
}
