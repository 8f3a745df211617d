// The bunny and its hat: the wait and the hops with their turns, the throw after the chosen number of
// landings and the hat's flight out and back, the stomped hat, a fireball meeting the hat, and a hat that
// hit the heroine.
#include "tests/game/objects/EnemyTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// rm_test_wide_enemies: a floor whose top is at y 448 across all 3200 pixels, no walls.
constexpr double room_width = 3200;

// The fixture puts each test in the wide room. Its helpers write a bunny's slots directly to place
// it just before a hop or a throw; Step then runs the game and Get reads what came of it. The hat
// is made by the game, not by the test, so it is reached through the id the bunny keeps in
// hat_object.
class Bunnies : public EnemyTest {
  protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Enter("rm_test_wide_enemies");
    }

    // A bunny on the floor, facing left or right, hopping at once and attacking only when told.
    CInstance* Bunny(double x, double facing = -1) {
        CInstance* bunny = Create(game_assets::obj_bunny, x, floor_top);
        vel::Self(bunny, slot::hs) = 2.5 * facing;
        vel::Builtin(bunny, var::image_xscale) = facing;
        // With 1 left on the alarm the hop starts in the very next step instead of after the usual
        // wait of 50.
        vel::Self(bunny, slot::jumping_alarm) = 1;
        // The threshold drawn at creation is 1, 2 or 3 landings, so 99 keeps a throw out of the
        // way. A test that wants one lowers it again.
        vel::Self(bunny, slot::jump_threshold) = 99;
        return bunny;
    }
    // A bunny on the floor that has just landed from its last hop before a throw.
    CInstance* Attacking(double x) {
        CInstance* bunny = Create(game_assets::obj_bunny, x, floor_top);
        vel::Self(bunny, slot::attacking) = 1;
        return bunny;
    }
    static CInstance* Hat(CInstance* bunny) {
        return Nth(int32_t(vel::Value(vel::Self(bunny, slot::hat_object)).Real()));
    }
    // Steps until the bunny's throw; its hat.
    CInstance* StepToTheThrow(CInstance* bunny) {
        // The timer reads 50 in the same step that makes the hat, so the loop ends with the hat
        // just thrown and not yet moved. The cap of 60 ends the loop even if the timer sticks.
        for (int steps = 0; Get(bunny, slot::timer) < 50 && steps < 60; ++steps)
            Step();
        return Hat(bunny);
    }
};

TEST_F(Bunnies, TheBunnyWaitsFiftyStepsThenHopsTwoAndThreePixelsAtATime) {
    CInstance* bunny = Create(game_assets::obj_bunny, 1600, floor_top);
    const double threshold = Get(bunny, slot::jump_threshold);
    EXPECT_TRUE(threshold == 1 || threshold == 2 || threshold == 3) << threshold;
    // The drawn threshold has been checked by now. Left at 1, it would turn the first landing into
    // an attack, and the checks below for a plain wait after landing would fail.
    vel::Self(bunny, slot::jump_threshold) = 99;
    // This covers steps 1 to 49 of the wait. The hop begins in the 50th, which is stepped
    // separately below.
    for (int step = 1; step < 50; ++step) {
        Step();
        ASSERT_EQ(Get(bunny, slot::jumping), 0) << step;
        EXPECT_EQ(Get(bunny, var::x), 1600);
    }
    Step();
    EXPECT_EQ(Get(bunny, slot::jumping), 1);
    EXPECT_EQ(Get(bunny, slot::vsp), -10);
    EXPECT_EQ(Get(bunny, slot::jump_count), 1);
    std::vector<double> moves;
    while (Get(bunny, slot::jumping) == 1 && moves.size() < 200) {
        const double x = Get(bunny, var::x);
        Step();
        moves.push_back(Get(bunny, var::x) - x);
    }
    // The lower bound keeps the loop over the moves from passing on an empty or very short list.
    // The upper one fails if the bunny never landed and the cap ended the loop.
    ASSERT_GT(moves.size(), 20u);
    ASSERT_LT(moves.size(), 200u);
    // The speed of -2.5 is moved in whole pixels and the fraction is carried in rhs. From 0, -2.5
    // moves -2 and leaves -0.5; the next step makes -3.0, moves -3 and leaves 0, so the pair
    // repeats.
    for (size_t n = 0; n < moves.size(); ++n)
        EXPECT_EQ(moves[n], n % 2 ? -3 : -2) << n;
    EXPECT_EQ(Get(bunny, var::y), floor_top) << "landed";
    EXPECT_EQ(Get(bunny, slot::jumping_alarm), 50);
    EXPECT_EQ(Get(bunny, slot::attacking), 0);
    const double x = Get(bunny, var::x);
    Step(10);
    EXPECT_EQ(Get(bunny, var::x), x) << "still while it waits";
}

TEST_F(Bunnies, AHopThatWouldEndInASolidOrAtASideOfTheRoomTurnsTheBunnyInstead) {
    // Its y of 320 plus the stretched height of 128 gives 448, the floor's top, so there is no gap
    // under the wall for the bunny to slip through.
    CInstance* wall = Create(game_assets::obj_solid, 1500, 320);
    vel::Builtin(wall, var::image_yscale) = 4; // 128 high, standing on the floor
    struct Case {
        const char* where;
        double x, facing;
    } cases[] = {{"a solid", 1552, -1}, {"x 0", 2, -1}, {"room_width", room_width - 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        CInstance* bunny = Bunny(c.x, c.facing);
        Step(); // the hop starts
        int steps = 0;
        // Multiplying by the facing gives a positive number while the bunny keeps its first
        // direction, whichever that was, so one condition serves both sides. Position and fraction
        // are read before each step because the turning step is judged against them.
        for (; Get(bunny, slot::hs) * c.facing > 0 && steps < 10; ++steps) {
            const double x = Get(bunny, var::x), rhs = Get(bunny, slot::rhs);
            Step();
            if (Get(bunny, slot::hs) * c.facing < 0) {
                EXPECT_EQ(Get(bunny, var::x), x) << "turned without moving";
                EXPECT_EQ(Get(bunny, var::image_xscale), -c.facing);
                // The fraction is worked out as if the bunny had moved, then negated with the
                // turn. Facing left with rhs 0, the sum is -2.5, the whole part -2 and the rest
                // -0.5, so rhs becomes 0.5 although x did not change.
                EXPECT_EQ(Get(bunny, slot::rhs), -(rhs + 2.5 * c.facing - std::trunc(rhs + 2.5 * c.facing)));
            }
        }
        EXPECT_LT(steps, 10);
        EXPECT_EQ(Get(bunny, slot::hs), -2.5 * c.facing);
        Destroy(bunny->id);
    }
}

TEST_F(Bunnies, AfterItsLandingsTheBunnyThrowsItsHatWhichGlidesOutStopsAndIsCaughtBack) {
    CInstance* bunny = Bunny(1600);
    // This replaces the 99 set by Bunny, so that the first landing already leads to the throw.
    vel::Self(bunny, slot::jump_threshold) = 1;
    int steps = 0;
    for (; Get(bunny, slot::attacking) == 0 && steps < 200; ++steps)
        Step();
    ASSERT_EQ(Get(bunny, slot::attacking), 1) << "after its first landing";
    EXPECT_EQ(Get(bunny, slot::jumping), 0);
    EXPECT_EQ(Get(bunny, var::y), floor_top);
    const double x = Get(bunny, var::x);
    // The timer counts from 0 at the landing: 29 steps, then the 30th for the wind-up, 19 more to
    // 49, and the 50th for the throw. The checks on either side of 30 and 50 pin both changes to
    // their exact step.
    Step(29);
    EXPECT_EQ(Get(bunny, var::sprite_index), game_assets::spr_bunny);
    Step();
    EXPECT_EQ(Get(bunny, var::sprite_index), game_assets::spr_bunny_attacking) << "winding up at 30";
    EXPECT_EQ(Get(bunny, var::image_index), 0);
    Step(19);
    EXPECT_EQ(Count(game_assets::obj_bunny_hat), 0);
    Step();
    EXPECT_EQ(Get(bunny, slot::timer), 50);
    EXPECT_EQ(Get(bunny, var::image_index), 1);
    CInstance* hat = Hat(bunny);
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(Get(hat, var::x), x - 22);
    EXPECT_EQ(Get(hat, var::y), floor_top - 26);
    EXPECT_EQ(Get(hat, slot::hsp), -5);
    EXPECT_EQ(Get(hat, slot::original_hsp), -5);
    EXPECT_EQ(Get(hat, slot::my_bunny), bunny->id);
    EXPECT_EQ(Get(bunny, var::x), x) << "it stays where it landed";

    // Out, slowing by 0.05 a step in whole pixels, until it stops and turns.
    double farthest = Get(hat, var::x);
    int out = 0;
    // Starting at -5 and gaining 0.05 a step, the hat needs 100 steps to come to rest. Cutting
    // each speed to whole pixels gives about 5 + 80 + 60 + 40 + 20 = 205 pixels, which with the 22
    // of the throw's offset clears the 200 asked for below.
    while (Get(hat, slot::state) == 0 && out < 200) {
        const double hat_x = Get(hat, var::x), hsp = Get(hat, slot::hsp);
        Step();
        ++out;
        EXPECT_EQ(Get(hat, var::x), hat_x + std::trunc(hsp));
        // The step that ends the outward flight is left out, since it changes the speed twice:
        // from -0.05 to rest, and on to 0.05 for the way back.
        if (Get(hat, slot::state) == 0) {
            EXPECT_NEAR(Get(hat, slot::hsp), hsp + 0.05, 1e-9);
        }
        farthest = std::min(farthest, Get(hat, var::x));
    }
    EXPECT_EQ(out, 100);
    EXPECT_NEAR(Get(hat, slot::hsp), 0.05, 1e-9) << "heading back from the step it stopped";
    EXPECT_LT(farthest, x - 200);
    // The id is copied while the hat is there, because the catch removes the instance and Exists
    // is asked about it afterwards.
    const double hat_id = hat->id;
    int back = 0;
    while (Exists(hat_id) && back < 400) {
        Step();
        ++back;
    }
    ASSERT_FALSE(Exists(hat_id)) << "caught";
    EXPECT_EQ(Get(bunny, slot::hat_came_back), 1);
    // The catch sets the timer to 100. The flight out alone took 100 steps after the throw at 50,
    // so a plain count would stand higher. From here 40 steps lead to 140, where the attack ends.
    EXPECT_EQ(Get(bunny, slot::timer), 100);
    Step(39);
    EXPECT_EQ(Get(bunny, slot::attacking), 1) << "holding its pose";
    EXPECT_EQ(Get(bunny, var::image_index), 0);
    Step();
    EXPECT_EQ(Get(bunny, slot::attacking), 0) << "at 140";
    EXPECT_EQ(Get(bunny, slot::timer), 0);
    EXPECT_EQ(Get(bunny, slot::hat_came_back), 0);
    EXPECT_EQ(Get(bunny, slot::jump_count), 0);
    EXPECT_EQ(Get(bunny, var::sprite_index), game_assets::spr_bunny);
    const double threshold = Get(bunny, slot::jump_threshold);
    EXPECT_TRUE(threshold == 1 || threshold == 2 || threshold == 3) << threshold;
}

TEST_F(Bunnies, AStompedHatFallsUpsideDownHarmlesslyAndTheBunnyGoesHatlessForGood) {
    CInstance* bunny = Attacking(1600);
    CInstance* hat = StepToTheThrow(bunny);
    ASSERT_NE(hat, nullptr);
    Step(10);
    // Her y is 3 pixels below the top of the hat's box, so she overlaps it from above and the
    // touch counts as a stomp, not as a hit from the side.
    CInstance* heroine = Heroine(Get(hat, var::x), Get(hat, var::bbox_top) + 3);
    Step();
    EXPECT_EQ(Get(hat, slot::falling), 1);
    EXPECT_EQ(Get(hat, var::image_yscale), -1);
    EXPECT_EQ(Get(hat, var::vspeed), 6);
    EXPECT_EQ(Get(bunny, slot::hatless), 1);
    EXPECT_LT(Get(heroine, slot::vsp), 0) << "she bounced";
    EXPECT_EQ(Global(global::hp), 3);
    Destroy(heroine->id);
    Step();
    EXPECT_EQ(Get(bunny, slot::attacking), 0);
    EXPECT_EQ(Get(bunny, var::sprite_index), game_assets::spr_bunny_hatless);
    // Falling on, it touches her side without harm.
    const double y = Get(hat, var::y);
    heroine = Heroine(Get(hat, var::x) + 20, Get(hat, var::y) + 40);
    Step();
    EXPECT_EQ(Get(hat, var::y), y + 6);
    EXPECT_EQ(Global(global::hp), 3);
    Destroy(heroine->id);
    // It hops on and never throws again.
    vel::Self(bunny, slot::jump_count) = 5;
    vel::Self(bunny, slot::jump_threshold) = 1;
    for (int step = 0; step < 300; ++step) {
        Step();
        ASSERT_EQ(Get(bunny, slot::attacking), 0) << step;
    }
    EXPECT_GE(Get(bunny, slot::jump_count), 7) << "hopped";
    EXPECT_EQ(Get(bunny, var::sprite_index), game_assets::spr_bunny_hatless);
}

TEST_F(Bunnies, AFireballMeetingTheHatHeadOnTurnsBothBackOneGoingItsWayPassesBy) {
    Heroine(900, floor_top); // the fireballs take their depth from her
    struct Case {
        double hsp, fire_speed;
        bool head_on;
    } cases[] = {{5, -6, true}, {-5, 6, true}, {5, 6, false}, {-5, -6, false}};
    for (const Case& c : cases) {
        // The sum gives each case its own label in a failure message: 44, -44, 56 and -56.
        SCOPED_TRACE(c.hsp * 10 + c.fire_speed);
        const double hat_id =
            game.Run(vel_Script_instance_create_v, 400, 300, game_assets::obj_bunny_hat, -4).Real();
        CInstance* hat = Nth(int32_t(hat_id));
        // No bunny threw this hat, so the test supplies both speeds that a throw would have set.
        vel::Self(hat, slot::hsp) = c.hsp;
        vel::Self(hat, slot::original_hsp) = c.hsp;
        CInstance* fire = Fireball(400, 300, c.fire_speed);
        Step();
        // The hat loses its 0.05 first and is turned afterwards. At 5 against a fireball of -6 it
        // slows to 4.95 and ends at -4.95, already in state 1, the way back.
        const double slowed = c.hsp > 0 ? c.hsp - 0.05 : c.hsp + 0.05;
        EXPECT_NEAR(Get(hat, slot::hsp), c.head_on ? -slowed : slowed, 1e-9);
        EXPECT_EQ(Get(hat, slot::state), c.head_on ? 1 : 0);
        EXPECT_EQ(Get(fire, var::object_index),
                  c.head_on ? game_assets::obj_turned_fire : game_assets::obj_brisella_fire);
        EXPECT_EQ(Get(fire, var::hspeed), c.head_on ? -c.fire_speed : c.fire_speed);
        // The scale of an unturned fireball is 1 whether it flies left or right, so a turned one
        // reads -1 in both head-on cases.
        EXPECT_EQ(Get(fire, var::image_xscale), c.head_on ? -1 : 1);
        Destroy(hat_id);
        Destroy(fire->id);
    }
}

// The stronger breath's fire is drawn as such; turned back it takes the turned fire's look and depth but
// keeps its damage, since no Create runs on the change.
TEST_F(Bunnies, ATurnedStrongerFireLooksPlainInFrontYetKeepsItsDamage) {
    Heroine(900, floor_top);
    vel::Global(global::fire_power) = 2;
    CInstance* fire = Fireball(400, 300, -6, 2);
    EXPECT_EQ(Get(fire, var::sprite_index), game_assets::spr_brisella_fireball2);
    EXPECT_EQ(Get(fire, var::depth), Get(Nth(game_assets::obj_brisella), var::depth) - 1);
    const double hat_id =
        game.Run(vel_Script_instance_create_v, 400, 300, game_assets::obj_bunny_hat, -4).Real();
    vel::Self(Nth(int32_t(hat_id)), slot::hsp) = 5;
    vel::Self(Nth(int32_t(hat_id)), slot::original_hsp) = 5;
    Step();
    ASSERT_EQ(Get(fire, var::object_index), game_assets::obj_turned_fire);
    EXPECT_EQ(Get(fire, var::sprite_index), game_assets::spr_brisella_fireball);
    EXPECT_EQ(Get(fire, var::depth), 0);
    EXPECT_EQ(Get(fire, slot::damage), 2);
}

TEST_F(Bunnies, AHatThatHitsHerFromTheSideIsUsedUpAndLeavesTheBunnyThrowingForEver) {
    Heroine(1530, floor_top);
    CInstance* bunny = Attacking(1600);
    // Only the id is kept, as the hat is gone once it touches her. It starts at 1600 - 22 = 1578,
    // 48 pixels from her, so 30 steps are ample.
    const double hat_id = StepToTheThrow(bunny)->id;
    int steps = 0;
    for (; Exists(hat_id) && steps < 30; ++steps)
        Step();
    EXPECT_FALSE(Exists(hat_id));
    EXPECT_EQ(Global(global::hp), 2);
    // The attack ends either through a caught hat or through a stomped one. Neither flag gets set
    // here, so the timer runs on past 140 with the throwing pose held.
    Step(200);
    EXPECT_EQ(Get(bunny, slot::attacking), 1);
    EXPECT_EQ(Get(bunny, var::sprite_index), game_assets::spr_bunny_attacking);
    EXPECT_EQ(Get(bunny, var::image_index), 1);
    EXPECT_EQ(Get(bunny, slot::hat_came_back), 0);
    EXPECT_EQ(Get(bunny, slot::hatless), 0);
    EXPECT_GT(Get(bunny, slot::timer), 200);
}

// A bunny stomped while its hat is out falls from the room and is gone: with nothing to catch it, the hat
// flies back and on past the bunny's place, across the rest of the room and beyond its side, for good.
TEST_F(Bunnies, AHatWhoseBunnyIsGoneFliesBackAcrossTheRoomAndOnForEver) {
    CInstance* bunny = Attacking(1600);
    CInstance* hat = StepToTheThrow(bunny);
    ASSERT_NE(hat, nullptr);
    const double hat_id = hat->id;
    Step(10);
    Destroy(bunny->id);
    // About 100 steps go on the way out and 100 on gaining speed back to 5, which returns the hat
    // to near where it started. The remaining 400 or so at 5 pixels each carry it roughly 2000
    // further, past 3200.
    for (int step = 0; step < 600; ++step) {
        Step();
        ASSERT_TRUE(Exists(hat_id)) << step;
    }
    EXPECT_EQ(Get(hat, slot::state), 1);
    EXPECT_EQ(Get(hat, slot::hsp), 5);
    EXPECT_GT(Get(hat, var::x), room_width) << "past the room's right side";
    const double x = Get(hat, var::x);
    Step();
    EXPECT_EQ(Get(hat, var::x), x + 5);
}

} // namespace
