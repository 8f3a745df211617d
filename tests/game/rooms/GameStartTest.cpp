// The game as it ships: its embedded package and compiled code booted in this process.
#include "Code/CCode.h"
#include "Run/Run_Room.h"
#include "tests/support/PlayHarness.h"

#include "game_assets.h"

#include <gtest/gtest.h>

namespace {

TEST(GameStart, TheShippedPackageBootsIntoTheFirstRoomWithTheWholeCodeTable) {
    PlayHarness game({});
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.Step());
    EXPECT_EQ(Run_RoomIndex, game_assets::rm_menu);
    // Every index of the table exists, written or not, so code indices stay where the game put them.
    EXPECT_EQ(Code_CompiledScriptCount, 676);
}

} // namespace
