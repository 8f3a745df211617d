// The early courses' and the Yellow Palace's layouts as the built rooms have them: pits to jump, hills
// that change the ground's height, coins (before the first course's bonus pipe enough for it to rise)
// and item blocks to bump.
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
    }

    void Enter(int32_t room) {
        Command_RoomGoto(room);
        ASSERT_TRUE(game.Step());
        ASSERT_EQ(Run_RoomIndex, room);
        all.clear();
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (!at->marked) all.push_back(at);
        for (CInstance* at = Run_Room->deactivatedInstances.head; at; at = at->depthNext)
            all.push_back(at);
        for (CInstance* at : all)
            at->RefreshBoundingBox();
    }

    // What lies at a point: 0 nothing, 1 ground, 2 a slope.
    int TerrainAt(int x, int y) const {
        int found = 0;
        for (CInstance* at : all) {
            if (!at->object || at->bboxLeft > x || at->bboxRight < x || at->bboxTop > y || at->bboxBottom < y)
                continue;
            if (slopes.count(at->objectIndex)) return 2;
            if (at->objectIndex == game_assets::obj_solid) found = 1;
        }
        return found;
    }

    // The top of the lowest ground over a column's centre (a ceiling above it does not count), -1 over a
    // pit, even one under a ceiling; slopes give -2 so that a ramp counts once.
    int GroundTop(int column) const {
        const int x = column * kCell + kCell / 2;
        int row = Run_Room->height / kCell - 1;
        while (row >= 0 && TerrainAt(x, row * kCell + kCell / 2) == 0)
            --row;
        if (row < 0) return -1;
        while (row > 0 && TerrainAt(x, (row - 1) * kCell + kCell / 2) == 1)
            --row;
        if (row == 0) return -1; // a cavern's ceiling over a pit
        if (TerrainAt(x, (row - 1) * kCell + kCell / 2) == 2) return -2;
        return row * kCell;
    }

    int Count(const std::set<int32_t>& objects, float beforeX) const {
        int n = 0;
        for (CInstance* at : all)
            n += objects.count(at->objectIndex) && at->x < beforeX;
        return n;
    }

    float FirstX(int32_t object) const {
        for (CInstance* at : all)
            if (at->objectIndex == object) return at->x;
        ADD_FAILURE() << "no instance of " << object;
        return 0;
    }

    const std::set<int32_t> slopes = {game_assets::obj_uphill_1,   game_assets::obj_uphill_2,
                                      game_assets::obj_uphill_3,   game_assets::obj_downhill_1,
                                      game_assets::obj_downhill_2, game_assets::obj_downhill_3};
    std::vector<CInstance*> all;
    PlayHarness game{{}};
};

// From where she starts to the goal: pits are runs of columns with nothing to the room's bottom, and a
// change of height is a flat stretch at another height than the one before it. Coins count before the
// first course's bonus pipe (it rises for 50), elsewhere in the whole room.
TEST_F(CourseLayout, EachEarlyRoomHasPitsHillsCoinsAndItemBlocks) {
    const std::set<int32_t> itemBlocks = {game_assets::obj_block, game_assets::obj_mushroom_block,
                                          game_assets::obj_exp_block, game_assets::obj_1up_block,
                                          game_assets::obj_firecrown_block};
    const struct {
        int32_t room, goal;
        int pits, coins;
        float coinsBefore;
    } rooms[] = {
        {game_assets::rm_course1, game_assets::obj_end_course_arrow, 2, 50, 6784},
        {game_assets::rm_course2, game_assets::obj_end_course_arrow, 3, 40, 1e9f},
        {game_assets::rm_yellow_palace, game_assets::obj_switch, 3, 40, 1e9f},
    };
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.room);
        Enter(room.room);
        const int start = int(FirstX(game_assets::obj_brisella)) / kCell;
        const int goal = int(FirstX(room.goal)) / kCell;
        int pits = 0, changes = 0, lastFlat = -1;
        for (int column = start, previous = 0; column <= goal; ++column) {
            const int top = GroundTop(column);
            pits += top == -1 && previous != -1;
            if (top >= 0) {
                changes += lastFlat >= 0 && top != lastFlat;
                lastFlat = top;
            }
            previous = top;
        }
        EXPECT_GE(pits, room.pits);
        EXPECT_GE(changes, 6);
        EXPECT_GE(Count({game_assets::obj_coin}, room.coinsBefore), room.coins);
        EXPECT_GE(Count(itemBlocks, 1e9f), 6);
    }
}

// The first course offers each kind of item block at least once.
TEST_F(CourseLayout, TheFirstCourseHasEachKindOfItemBlock) {
    Enter(game_assets::rm_course1);
    for (int32_t kind : {game_assets::obj_block, game_assets::obj_mushroom_block, game_assets::obj_exp_block,
                         game_assets::obj_1up_block})
        EXPECT_GE(Count({kind}, 1e9f), 1) << kind;
}

} // namespace
