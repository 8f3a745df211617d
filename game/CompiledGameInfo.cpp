// The compiled game's descriptor: where its package lies and, as the game's code joins, its tables.
#include "Value/CompiledGameInfo.h"

#ifdef VEL_GAME_CODE
#include "game_code.h"
#endif
#ifdef VEL_PLAY_FIXTURE_CODE
#include "tests/support/PlayFixture.h"
#endif
#ifdef VEL_BUNNYMARK_CODE
#include "bench/bunnymark/BunnymarkGame.h"
#endif

#ifndef VEL_GAME_WITHOUT_PACKAGE
// Fills the descriptor through which the engine finds the compiled game: the package's bounds come
// from two external symbols, and each code macro that is set lets its own function add to the
// result.
extern "C" const uint8_t vel_game_package_start[];
extern "C" const uint8_t vel_game_package_end[];
#endif

void GetCompiledGameInfo(CompiledGameInfo* info) {
    *info = CompiledGameInfo();
#ifndef VEL_GAME_WITHOUT_PACKAGE
    info->packageAddress = vel_game_package_start;
    // The size is the distance between the two symbols, held in 32 bits.
    info->packageSize = static_cast<uint32_t>(vel_game_package_end - vel_game_package_start);
#endif
#ifdef VEL_GAME_CODE
    GameCode_Describe(info);
#endif
#ifdef VEL_PLAY_FIXTURE_CODE
    PlayFixture_DescribeCode(info);
#endif
#ifdef VEL_BUNNYMARK_CODE
    Bunnymark_DescribeCode(info);
#endif
}
