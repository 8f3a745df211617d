// The entry points of the game's self-test: the whole suite, which the tester object runs at every
// start, and the "New Game" module alone.
#include "game_code.h"

VEL_SCRIPT(game_run_all_tests) {
    vel::Frame f(__func__, self, other, result);
    vel::Value init = f.run(vel_Script_tmodules_tmgame_init_create);
    vel::Value new_game = f.run(vel_Script_tmodules_tmnew_game_create);
    vel::Value release = f.run(vel_Script_tmodules_tmrelease_create);
    vel::Value save_system = f.run(vel_Script_tmodules_tmsave_system_create);
    f.run(vel_Script_kjtest_kjtest_run, f.call(fn::NewVELArray, init, new_game, release, save_system));
}

VEL_SCRIPT(game_run_new_game_tests) {
    vel::Frame f(__func__, self, other, result);
    f.run(vel_Script_kjtest_kjtest_run,
          f.call(fn::NewVELArray, f.run(vel_Script_tmodules_tmnew_game_create)));
}
