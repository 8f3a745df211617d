// obj_tester: made by the controller at the end of its Create event; runs the game's self-test, whose
// report goes to the debug console.
#include "game_code.h"

VEL_EVENT(obj_tester, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_game_run_all_tests);
}
