// The first course's layout as the built room has it: pits to jump, hills that change the ground's
// height, enough coins before the bonus pipe for it to rise, and item blocks to bump.
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "tests/support/PlayHarness.h"

#include "game_assets.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

constexpr int kCell = 32;

class CourseLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.Step());
        Command_RoomGoto(game_assets::rm_course1);
        ASSERT_TRUE(game.Step());
        ASSERT_EQ(Run_RoomIndex, game_assets::rm_course1);
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (!at->marked) all.push_back(at);
        for (CInstance* at = Run_Room->deactivatedInstances.head; at; at = at->depthNext)
            all.push_back(at);
        for (CInstance* at : all)
            at->RefreshBoundingBox();
    }

    // The ground's top over a column's centre, -1 over a pit; slopes give -2 so that a ramp counts once.
    int GroundTop(int column) const {
        const int x = column * kCell + kCell / 2;
        int top = Run_Room->height;
        bool floored = false;
        for (CInstance* at : all) {
            if (!at->object || at->bboxLeft > x || at->bboxRight < x) continue;
            if (slopes.count(at->objectIndex)) return -2;
            if (at->objectIndex != game_assets::obj_solid) continue;
            top = std::min(top, at->bboxTop);
            floored = floored || at->bboxBottom >= Run_Room->height - 1;
        }
        return floored ? top : -1;
    }

    int Count(int32_t object, float beforeX) const {
        int n = 0;
        for (CInstance* at : all)
            n += at->objectIndex == object && at->x < beforeX;
        return n;
    }

    const std::set<int32_t> slopes = {game_assets::obj_uphill_1,   game_assets::obj_uphill_2,
                                      game_assets::obj_uphill_3,   game_assets::obj_downhill_1,
                                      game_assets::obj_downhill_2, game_assets::obj_downhill_3};
    std::vector<CInstance*> all;
    PlayHarness game{{}};
};

// From the spawn point to the arrow: pits are runs of columns with nothing to the room's bottom, and a
// change of height is a flat stretch at another height than the one before it.
TEST_F(CourseLayout, TheFirstCourseHasPitsHillsCoinsBeforeThePipeAndItemBlocks) {
    const int spawn = 128 / kCell, arrow = 7072 / kCell;
    int pits = 0, changes = 0, lastFlat = -1;
    for (int column = spawn, previous = 0; column <= arrow; ++column) {
        const int top = GroundTop(column);
        pits += top == -1 && previous != -1;
        if (top >= 0) {
            changes += lastFlat >= 0 && top != lastFlat;
            lastFlat = top;
        }
        previous = top;
    }
    EXPECT_GE(pits, 2);
    EXPECT_GE(changes, 6);
    EXPECT_GE(Count(game_assets::obj_coin, 6784), 50) << "before the bonus pipe";
    int blocks = 0;
    for (int32_t kind : {game_assets::obj_block, game_assets::obj_mushroom_block, game_assets::obj_exp_block,
                         game_assets::obj_1up_block}) {
        EXPECT_GE(Count(kind, 7680), 1) << kind;
        blocks += Count(kind, 7680);
    }
    EXPECT_GE(blocks, 6);
}

} // namespace
