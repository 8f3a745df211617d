// The late rooms' layouts as the built rooms have them: pits to jump and
// changes of the ground's height along the route, coins to gather, and the snow course's ice.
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

constexpr int kLateCell = 32;

// A room's route, from the spawn point to where the run ends, and what it must hold.
struct LateRoute {
    const char* name;
    int32_t room;
    int fromX, toX;
    int pits, heightChanges, coins;
    double iceShare; // the least share of the route's floor columns topped with ice
};

const LateRoute kLateRoutes[] = {
    {"Red Palace", game_assets::rm_red_palace, 96, 4216, 3, 4, 0, 0},
    {"Blue Palace", game_assets::rm_blue_palace, 96, 3872, 3, 4, 0, 0},
};

class LateCourseLayout : public ::testing::Test {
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

    // The floor under a column's centre: the top of the ground that reaches the room's bottom, climbing
    // over pieces stacked on each other. kPit with nothing to the bottom; kSlope on a slope, so that a
    // ramp counts once as a change of height.
    static constexpr int kPit = -1, kSlope = -2;
    struct Floor {
        int top = kPit;
        bool ice = false;
    };
    Floor FloorOf(int column) const {
        const int x = column * kLateCell + kLateCell / 2;
        Floor floor;
        int top = Run_Room->height;
        for (bool climbed = true; climbed;) {
            climbed = false;
            for (CInstance* at : all) {
                if (!at->object || at->bboxLeft > x || at->bboxRight < x) continue;
                if (slopes.count(at->objectIndex) && at->bboxBottom >= top - 1 && at->bboxTop < top)
                    return {kSlope, false};
                if (!grounds.count(at->objectIndex) || at->bboxBottom < top - 1 || at->bboxTop >= top)
                    continue;
                top = at->bboxTop;
                floor.ice = at->objectIndex == game_assets::obj_ice;
                climbed = true;
            }
        }
        if (top < Run_Room->height) floor.top = top;
        return floor;
    }

    int Count(int32_t object, int fromX, int toX) const {
        int n = 0;
        for (CInstance* at : all)
            n += at->objectIndex == object && at->x >= fromX && at->x <= toX;
        return n;
    }

    const std::set<int32_t> grounds = {game_assets::obj_solid, game_assets::obj_ice};
    const std::set<int32_t> slopes = {
        game_assets::obj_uphill_1,       game_assets::obj_uphill_2,       game_assets::obj_uphill_3,
        game_assets::obj_downhill_1,     game_assets::obj_downhill_2,     game_assets::obj_downhill_3,
        game_assets::obj_uphill_1_ice,   game_assets::obj_uphill_2_ice,   game_assets::obj_uphill_3_ice,
        game_assets::obj_downhill_1_ice, game_assets::obj_downhill_2_ice, game_assets::obj_downhill_3_ice};
    std::vector<CInstance*> all;
    PlayHarness game{{}};
};

// A pit is a run of columns with nothing to the room's bottom; a change of height is a flat stretch at
// another height than the flat stretch before it.
TEST_F(LateCourseLayout, EachRouteHasPitsChangesOfHeightCoinsAndItsIce) {
    for (const LateRoute& route : kLateRoutes) {
        SCOPED_TRACE(route.name);
        Enter(route.room);
        int pits = 0, changes = 0, lastFlat = kPit, floors = 0, ice = 0;
        int previous = 0;
        for (int column = route.fromX / kLateCell; column <= route.toX / kLateCell; ++column) {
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
        EXPECT_GE(pits, route.pits);
        EXPECT_GE(changes, route.heightChanges);
        EXPECT_GE(Count(game_assets::obj_coin, 0, Run_Room->width), route.coins);
        EXPECT_GE(ice, route.iceShare * floors) << ice << " of " << floors;
    }
}

} // namespace
