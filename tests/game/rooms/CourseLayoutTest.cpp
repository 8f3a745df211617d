// The redesigned rooms' layouts as the built rooms have them: pits to jump, hills that change the ground's
// height, coins (before the first course's bonus pipe enough for it to rise), item blocks to bump and, on
// the frozen rooms, ice underfoot.
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "tests/game/rooms/ShippedRoomTest.h"

#include "game_assets.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

constexpr int kCell = 32;

class CourseLayout : public ShippedRoomTest {
  protected:
    void Enter(int32_t room) {
        ShippedRoomTest::Enter(room);
        all.clear();
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (!at->marked) all.push_back(at);
        for (CInstance* at = Run_Room->deactivatedInstances.head; at; at = at->depthNext)
            all.push_back(at);
        for (CInstance* at : all)
            at->RefreshBoundingBox();
    }

    // What lies at a point: nothing, ground (plain or ice) or a slope.
    enum Terrain { kNothing, kGround, kIce, kSlope };
    Terrain TerrainAt(int x, int y) const {
        Terrain found = kNothing;
        for (CInstance* at : all) {
            if (!at->object || at->bboxLeft > x || at->bboxRight < x || at->bboxTop > y || at->bboxBottom < y)
                continue;
            if (slopes.count(at->objectIndex)) return kSlope;
            if (at->objectIndex == game_assets::obj_solid) found = kGround;
            if (at->objectIndex == game_assets::obj_ice && found == kNothing) found = kIce;
        }
        return found;
    }
    static bool IsGround(Terrain terrain) { return terrain == kGround || terrain == kIce; }

    // The top of the lowest ground over a column's centre (a ceiling above it does not count), kPit over
    // a pit, even one under a ceiling; kOnSlope on a slope, so that a ramp counts once.
    static constexpr int kPit = -1, kOnSlope = -2;
    struct Floor {
        int top = kPit;
        bool ice = false;
    };
    Floor FloorOf(int column) const {
        const int x = column * kCell + kCell / 2;
        auto at = [&](int row) { return TerrainAt(x, row * kCell + kCell / 2); };
        int row = Run_Room->height / kCell - 1;
        while (row >= 0 && at(row) == kNothing)
            --row;
        if (row < 0) return {};
        while (row > 0 && IsGround(at(row - 1)))
            --row;
        if (row == 0) return {}; // a cavern's ceiling over a pit
        if (at(row - 1) == kSlope || at(row) == kSlope) return {kOnSlope, false};
        return {row * kCell, at(row) == kIce};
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

    const std::set<int32_t> slopes = {
        game_assets::obj_uphill_1,       game_assets::obj_uphill_2,       game_assets::obj_uphill_3,
        game_assets::obj_downhill_1,     game_assets::obj_downhill_2,     game_assets::obj_downhill_3,
        game_assets::obj_uphill_1_ice,   game_assets::obj_uphill_2_ice,   game_assets::obj_uphill_3_ice,
        game_assets::obj_downhill_1_ice, game_assets::obj_downhill_2_ice, game_assets::obj_downhill_3_ice};
    std::vector<CInstance*> all;
};

// From where she starts to the goal: pits are runs of columns with nothing to the room's bottom, and a
// change of height is a flat stretch at another height than the one before it. Coins count before the
// first course's bonus pipe (it rises for 50), elsewhere in the whole room; ice is the least share of the
// route's floor columns topped with it.
TEST_F(CourseLayout, EachRedesignedRoomHasPitsHillsCoinsItemBlocksAndItsIce) {
    const std::set<int32_t> itemBlocks = {game_assets::obj_block,           game_assets::obj_mushroom_block,
                                          game_assets::obj_exp_block,       game_assets::obj_1up_block,
                                          game_assets::obj_firecrown_block, game_assets::obj_icecrown_block};
    const struct {
        const char* name;
        int32_t room, goal;
        int pits, heightChanges, coins;
        float coinsBefore;
        int itemBlocks;
        double iceShare;
    } rooms[] = {
        {"course 1", game_assets::rm_course1, game_assets::obj_end_course_arrow, 2, 6, 50, 6784, 6, 0},
        {"course 2", game_assets::rm_course2, game_assets::obj_end_course_arrow, 3, 6, 40, 1e9f, 6, 0},
        {"course 3", game_assets::rm_course3, game_assets::obj_end_course_arrow, 3, 6, 40, 1e9f, 6, 0},
        {"course 4", game_assets::rm_course4, game_assets::obj_end_course_arrow, 3, 8, 40, 1e9f, 0, 0},
        {"course 5", game_assets::rm_course5, game_assets::obj_end_course_arrow, 3, 8, 40, 1e9f, 3, 0},
        {"course 6", game_assets::rm_course6, game_assets::obj_end_course_arrow, 3, 8, 40, 1e9f, 0, 1.0 / 3},
        {"Yellow Palace", game_assets::rm_yellow_palace, game_assets::obj_switch, 3, 6, 40, 1e9f, 6, 0},
        {"Red Palace", game_assets::rm_red_palace, game_assets::obj_switch, 3, 4, 0, 1e9f, 0, 0},
        {"Blue Palace", game_assets::rm_blue_palace, game_assets::obj_switch, 3, 4, 0, 1e9f, 0, 0},
    };
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.name);
        Enter(room.room);
        const int start = int(FirstX(game_assets::obj_brisella)) / kCell;
        const int goal = int(FirstX(room.goal)) / kCell;
        int pits = 0, changes = 0, lastFlat = kPit, floors = 0, ice = 0;
        for (int column = start, previous = 0; column <= goal; ++column) {
            const Floor floor = FloorOf(column);
            pits += floor.top == kPit && previous != kPit;
            if (floor.top >= 0) {
                changes += lastFlat >= 0 && floor.top != lastFlat;
                lastFlat = floor.top;
            }
            floors += floor.top != kPit;
            ice += floor.ice;
            previous = floor.top;
        }
        EXPECT_GE(pits, room.pits);
        EXPECT_GE(changes, room.heightChanges);
        EXPECT_GE(Count({game_assets::obj_coin}, room.coinsBefore), room.coins);
        EXPECT_GE(Count(itemBlocks, 1e9f), room.itemBlocks);
        EXPECT_GE(ice, room.iceShare * floors) << ice << " of " << floors;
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
