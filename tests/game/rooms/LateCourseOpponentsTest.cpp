// The late courses as the heroine meets them where the route takes her: the fifth course's first throwing
// araikuma hits her when she stands still in front of it.
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Support/Support_Random.h"
#include "tests/game/rooms/ShippedRoomTest.h"
#include "tests/support/GameSession.h"

#include "game_assets.h"

#include <gtest/gtest.h>

namespace {

class LateCourseOpponents : public ShippedRoomTest {
  protected:
    // The placed instance of that object nearest the room's left edge.
    static CInstance* Leftmost(int32_t object) {
        CInstance* found = nullptr;
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
            if (at->objectIndex == object && !at->marked && (!found || at->x < found->x)) found = at;
        for (CInstance* at = Run_Room->deactivatedInstances.head; at; at = at->depthNext)
            if (at->objectIndex == object && (!found || at->x < found->x)) found = at;
        return found;
    }

    static CInstance* Heroine() {
        return Command_FindInstance(nullptr, nullptr, game_assets::obj_brisella, 0);
    }

    static double Hp() { return vel::Value(vel::Global(global::hp)).Real(); }

    // She stands at that point (her feet) with nothing held.
    void StandAt(float x, float y) {
        CInstance* her = Heroine();
        ASSERT_NE(her, nullptr);
        her->x = x;
        her->y = y;
        ASSERT_TRUE(game.Step(2));
    }
};

// Its missiles fly up and to the left at random speeds and fall back through the ground; 96 px in front
// of it about half of them cross her, and it throws eight times in ten seconds.
TEST_F(LateCourseOpponents, StandingStillInFrontOfTheFirstThrowingAraikumaSheIsHitWithinTenSeconds) {
    Enter(game_assets::rm_course5);
    Random_SetSeed(7);
    CInstance* thrower = Leftmost(game_assets::obj_offensive_araikuma);
    ASSERT_NE(thrower, nullptr);
    StandAt(thrower->x - 96, thrower->y);
    const double before = Hp();
    int steps = 0;
    while (steps < 600 && Hp() == before) {
        ASSERT_TRUE(game.Step());
        ++steps;
    }
    EXPECT_LT(Hp(), before) << "not hit in ten seconds";
    EXPECT_GT(steps, 40) << "the first throw comes 48 steps after it wakes";
}

} // namespace
