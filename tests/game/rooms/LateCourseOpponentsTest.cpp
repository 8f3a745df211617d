// The later courses as the heroine meets them where the route takes her: the sky course's throwing
// araikuma and the fifth course's first hit her when she stands still in front of them, and after
// nightfall in the sixth course an ice clown comes down to her and throws its orbs at her.
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Support/Support_Random.h"
#include "Support/Support_TestSwitches.h"
#include "tests/game/rooms/ShippedRoomTest.h"
#include "tests/support/GameSession.h"

#include "game_assets.h"

#include <gtest/gtest.h>

#include <cmath>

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
// of it about half of them cross her, and it throws eight times in ten seconds. None stands within 600 px
// of a place she starts from.
TEST_F(LateCourseOpponents, StandingStillInFrontOfAThrowingAraikumaSheIsHitWithinTenSeconds) {
    for (int32_t room : {game_assets::rm_course3, game_assets::rm_course5}) {
        SCOPED_TRACE(room);
        Enter(room);
        Random_SetSeed(7);
        CInstance* thrower = Leftmost(game_assets::obj_offensive_araikuma);
        ASSERT_NE(thrower, nullptr);
        for (int32_t start : {game_assets::obj_spawn_point, game_assets::obj_checkpoint})
            for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
                if (at->objectIndex == start) {
                    EXPECT_GT(std::hypot(thrower->x - at->x, thrower->y - at->y), 600) << at->x;
                }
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
}

// Past the middle of Frost Parade night falls 834 steps later and wakes the ice clowns. She waits on the
// ice of the last stretch, with the bunnies and servants taken far away: the clown high over the ice
// beyond her flies down to her, conjures its two orbs and hits her.
TEST_F(LateCourseOpponents, AfterNightfallAnIceClownComesDownToHerAndItsOrbsHitHer) {
    // Nearly two thousand steps: only the state matters, so no frame is drawn.
    const bool drawing = TestSwitches.drawOnlyCaptured;
    TestSwitches.drawOnlyCaptured = true;
    struct RestoreDrawing {
        bool value;
        ~RestoreDrawing() { TestSwitches.drawOnlyCaptured = value; }
    } restore{drawing};
    Enter(game_assets::rm_course6);
    Random_SetSeed(7);
    for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
        if (at->objectIndex == game_assets::obj_bunny || at->objectIndex == game_assets::obj_ice_servant) {
            at->x = 200;
            at->y = 672;
        }
    StandAt(8960, 1056);
    int steps = 0;
    while (steps < 1000 && !(vel::Value(vel::Global(global::night)).Real() > 0.5)) {
        ASSERT_TRUE(game.Step());
        ++steps;
    }
    ASSERT_TRUE((vel::Value(vel::Global(global::night)).Real() > 0.5)) << "no night in 1000 steps";
    EXPECT_GT(steps, 800) << "night falls 834 steps after she passes the middle";

    const double before = Hp();
    bool conjured = false;
    for (steps = 0; steps < 900 && Hp() == before; ++steps) {
        ASSERT_TRUE(game.Step());
        conjured |= Leftmost(game_assets::obj_mage_clown_spell) != nullptr;
    }
    EXPECT_TRUE(conjured) << "no orb conjured";
    EXPECT_LT(Hp(), before) << "not hit in 900 steps after nightfall";
    CInstance* her = Heroine();
    ASSERT_NE(her, nullptr);
    EXPECT_NEAR(her->x, 8960, 64) << "she was not moved off the place she waits on";
}

} // namespace
