// The mage clown and the ice clown with their orbs: the approach, the wait, the cast with its shake, the
// throws and the rest, the orb's fade-in and its harm, the caster's rest when an orb goes, the clown's
// fading near fireballs, and the ice clown's sleep by day and its two orbs.
#include "tests/game/objects/EnemyTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// rm_test_wide_enemies: a floor whose top is at y 448 across all 3200 pixels.
constexpr double clowns_room_width = 3200;

// Moves a value toward a target by at most one step and stops on the target instead of passing it:
// 0 toward 4.3 by 0.15 gives 0.15, and 2.2 toward 2.15 gives 2.15. It supplies the expected speed
// in the velocity test.
double Approach(double value, double target, double step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// The fixture gives both clowns the same wide room at night. State numbers run through the tests
// as the clown's cycle: 1 approaches, 0 waits, 2 casts, 3 throws and 4 rests before going back to
// 1. The helpers either step until a state is left or set the slots to begin partway through the
// cycle.
class Clowns : public EnemyTest {
  protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Enter("rm_test_wide_enemies");
        // An ice clown made by day is put to sleep at once, so night has to be on before a test
        // creates one. The test of that sleep switches it off again itself.
        vel::Global(global::night) = 1;
    }
    void TearDown() override { vel::Global(global::night) = 0; }

    static double DistanceToPoint(CInstance* clown, double x, double y) {
        // The built-in runs with the clown as self and measures from the edge of its collision
        // box, not from its origin. The result is therefore shorter than the distance between the
        // two positions.
        return vel::Call(clown, clown, fn::distance_to_point, x, y).Real();
    }
    static double DistanceToTarget(CInstance* clown) {
        return DistanceToPoint(clown, Get(clown, slot::destiny_x), Get(clown, slot::destiny_y));
    }
    double Direction(double x1, double y1, double x2, double y2) {
        return game.Call("point_direction", x1, y1, x2, y2).Real();
    }
    static double State(CInstance* clown) { return Get(clown, slot::state); }
    // The orb of a mage clown, or orb n of an ice clown.
    static CInstance* Orb(CInstance* clown, int n = -1) {
        // For a mage clown my_spell is one id, for an ice clown an array of ids. The default of -1
        // takes the value as it is, and the array is indexed only when an n is given.
        vel::Value spell = vel::Self(clown, slot::my_spell);
        return Nth(int32_t((n < 0 ? spell : vel::Value(spell[n])).Real()));
    }
    // Steps while the clown stays in its state; the number of steps until it left it.
    int StepsIn(CInstance* clown, int limit) {
        // The count includes the step in which the state changes. A clown that never leaves its
        // state yields the limit, so a caller's limit must lie above the number it expects.
        const double state = State(clown);
        int steps = 0;
        while (State(clown) == state && steps < limit) {
            Step();
            ++steps;
        }
        return steps;
    }
    // Steps the clown in state 1 toward its target until it stops to wait: the distances it measured.
    std::vector<double> ApproachDistances(CInstance* clown) {
        std::vector<double> distances;
        while (State(clown) == 1 && distances.size() < 600) {
            // The distance is noted before the step, so the last entry is the one that made the
            // clown stop and the entry before it is one that did not.
            distances.push_back(DistanceToTarget(clown));
            Step();
        }
        return distances;
    }
    // A clown of either kind waiting in the air with no heroine about: its next step casts.
    CInstance* AboutToCast(int32_t object, double looking_right) {
        CInstance* clown = Create(object, 1600, 300);
        vel::Self(clown, slot::state) = 0;
        // State 0 with 1 left on the alarm makes the very next step the cast, skipping both the
        // approach and the 25 steps of waiting.
        vel::Self(clown, slot::idling_alarm) = 1;
        vel::Self(clown, slot::looking_right) = looking_right;
        return clown;
    }
    // Gives the turn between two angles as a value from 0 up to 360, even across the wrap. From
    // 350 to 10 the sum is 10 - 350 + 720 = 380, which leaves 20. The added 720 keeps the number
    // positive, since fmod would otherwise return a negative remainder.
    static double Turned(double before, double after) { return std::fmod(after - before + 720, 360); }
};

TEST_F(Clowns, TheMageClownApproachesWaitsCastsThrowsAtHerAndRests) {
    CInstance* heroine = Heroine(2600, floor_top);
    CInstance* clown = Create(game_assets::obj_mage_clown, 3000, 468);
    EXPECT_EQ(Get(clown, slot::distance_to_deactivate), 1500);
    EXPECT_EQ(Get(clown, slot::solid_enemy), 0);
    EXPECT_EQ(Get(clown, slot::my_exp), 250);
    EXPECT_EQ(Get(clown, slot::destiny_x), 2600);
    EXPECT_EQ(Get(clown, slot::destiny_y), floor_top - 20);

    const std::vector<double> distances = ApproachDistances(clown);
    ASSERT_EQ(State(clown), 0);
    ASSERT_GE(distances.size(), 2u);
    EXPECT_LE(distances.back(), 200) << "waits once within 200 px";
    // The entry before the last has to be above 200, which shows the clown stopped at its first
    // chance and did not drift on inside the range.
    EXPECT_GT(distances[distances.size() - 2], 200);
    EXPECT_EQ(Get(clown, var::sprite_index), game_assets::spr_mage_clown_left);
    EXPECT_EQ(Get(clown, slot::idling_alarm), 25);

    // She steps back along the floor: the throw will fly nearly level, far past where she stood.
    vel::Builtin(heroine, var::x) = 2000;
    EXPECT_EQ(StepsIn(clown, 100), 25);
    ASSERT_EQ(State(clown), 2);
    CInstance* orb = Orb(clown);
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(Get(orb, var::x), Get(clown, var::x));
    EXPECT_EQ(Get(orb, var::y), Get(clown, var::y) - 60);
    EXPECT_EQ(Get(orb, slot::spellcaster), clown->id);
    EXPECT_EQ(Get(orb, var::image_alpha), 0);
    EXPECT_TRUE(Playing(game_assets::snd_cast));

    // 99 steps of casting, bobbing a pixel up and down every third, then the throw in the 100th.
    std::vector<int> shakes;
    // Starting from 0 lets the first shake go either way; from the second on, each must differ
    // from the one before.
    double last_shake = 0;
    for (int step = 1; step <= 99; ++step) {
        const double y = Get(clown, var::y);
        Step();
        ASSERT_EQ(State(clown), 2) << step;
        EXPECT_EQ(Get(clown, var::sprite_index), game_assets::spr_mage_clown_casting_spell_left);
        const double moved = Get(clown, var::y) - y;
        if (moved != 0) {
            shakes.push_back(step);
            EXPECT_EQ(std::abs(moved), 1);
            EXPECT_NE(moved, last_shake) << "up and down in turn";
            last_shake = moved;
        }
    }
    // A shake every third step gives 99 / 3 = 33. The first at 3 and the last at 99 fix the rhythm
    // as well as the number.
    EXPECT_EQ(shakes.size(), 33u);
    EXPECT_EQ(shakes.front(), 3);
    EXPECT_EQ(shakes.back(), 99);
    EXPECT_EQ(Get(orb, slot::moving), 0);
    // The orb's place is read before the throw, because the throw's own step may already move it
    // and its direction is taken from where it hung.
    const double orb_x = Get(orb, var::x), orb_y = Get(orb, var::y);
    Step();
    ASSERT_EQ(State(clown), 3);
    EXPECT_EQ(Get(clown, slot::launching_alarm), 90);
    EXPECT_EQ(Get(orb, slot::moving), 1);
    EXPECT_EQ(Get(orb, var::speed), 8);
    EXPECT_NEAR(Get(orb, slot::rotation_speed), 20, 1e-9);
    EXPECT_NEAR(Get(orb, var::direction),
                Direction(orb_x, orb_y, Get(heroine, var::x), Get(heroine, var::y) - 20), 1e-9);

    // She moves behind the clown: the orb flies on, leaving after-images, and the clown keeps its facing
    // while it throws and rests.
    vel::Builtin(heroine, var::x) = Get(clown, var::x) + 300;
    // The throw's own step was run before this loop, so loop step 9 is the orb's tenth in flight;
    // hence the + 1. A first_image of 0 means that none has been seen yet.
    int first_image = 0, steps = 0;
    while (State(clown) == 3 && steps < 200) {
        Step();
        ++steps;
        EXPECT_EQ(Get(clown, var::sprite_index), game_assets::spr_mage_clown_launching_spell_left);
        if (!first_image && Count(game_assets::obj_afterimage) > 0) first_image = steps + 1;
    }
    EXPECT_EQ(steps, 90) << "state 3 for 90 steps";
    EXPECT_EQ(first_image, 10) << "the orb's tenth step in flight, counting the throw's own";
    ASSERT_EQ(State(clown), 4);
    EXPECT_EQ(Get(clown, slot::resting_alarm), 90);
    EXPECT_EQ(StepsIn(clown, 200), 90);
    ASSERT_EQ(State(clown), 1);
    EXPECT_EQ(Get(clown, slot::destiny_x), Get(heroine, var::x)) << "a new target";
    EXPECT_EQ(Get(clown, slot::destiny_y), Get(heroine, var::y) - 20);
    EXPECT_EQ(Get(orb, slot::moving), 1) << "still flying";
    EXPECT_TRUE(Exists(orb->id));
    EXPECT_EQ(Global(global::hp), 3);
}

TEST_F(Clowns, AnOrbThatGoesInAnyStateSendsItsCasterToRest) {
    CInstance* clown = Create(game_assets::obj_mage_clown, 600, 200);
    for (double state : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(state);
        vel::Self(clown, slot::state) = state;
        // The odd value of 7 makes the later 90 meaningful. Without it, the case that already
        // starts in state 4 could pass with nothing having happened.
        vel::Self(clown, slot::resting_alarm) = 7;
        CInstance* orb = Create(game_assets::obj_mage_clown_spell, 600, 100);
        vel::Self(orb, slot::spellcaster) = clown->id;
        Destroy(orb->id);
        EXPECT_EQ(State(clown), 4);
        EXPECT_EQ(Get(clown, slot::resting_alarm), 90);
    }
    // Wholly outside the room it is gone in its next step, with the same effect.
    vel::Self(clown, slot::state) = 1;
    CInstance* orb = Create(game_assets::obj_mage_clown_spell, -17, 100);
    vel::Self(orb, slot::spellcaster) = clown->id;
    const double orb_id = orb->id;
    Step();
    EXPECT_FALSE(Exists(orb_id));
    EXPECT_EQ(State(clown), 4);
    // An orb whose caster is gone just goes.
    CInstance* orphan = Create(game_assets::obj_mage_clown_spell, 600, 100);
    vel::Self(orphan, slot::spellcaster) = clown->id;
    // The caster goes first, so the orb still carries an id that no longer leads to an instance
    // when it is destroyed itself.
    Destroy(clown->id);
    const double orphan_id = orphan->id;
    Destroy(orphan_id);
    EXPECT_FALSE(Exists(orphan_id));
}

TEST_F(Clowns, AnOrbTouchingHerHurtsOnlyFromItsFifteenthStep) {
    CInstance* heroine = Heroine(600, floor_top);
    // The orb overlaps her from its first step, so the harmless steps are due to its age and not
    // to distance.
    CInstance* orb = Create(game_assets::obj_mage_clown_spell, 600, floor_top - 30);
    vel::Self(orb, slot::spellcaster) = -4; // noone: cast by no clown
    const double id = orb->id;
    for (int step = 1; step <= 14; ++step) {
        Step();
        ASSERT_TRUE(Exists(id)) << step;
        EXPECT_EQ(Global(global::hp), 3) << step;
    }
    // An orb starts at alpha 0 and gains 0.05 a step: 14 steps give 0.7. It is still faint when
    // the harmless time ends.
    EXPECT_NEAR(Get(orb, var::image_alpha), 0.7, 1e-6);
    EXPECT_EQ(Get(heroine, slot::damaged), 0);
    Step();
    EXPECT_FALSE(Exists(id)) << "used up";
    EXPECT_EQ(Global(global::hp), 2);
    EXPECT_EQ(Get(heroine, slot::damaged), 1);
}

TEST_F(Clowns, AFireballNearAClownFadesItUnclampedAndPassesThrough) {
    Heroine(800, floor_top); // the fireball takes its depth from her
    CInstance* clown = Create(game_assets::obj_mage_clown, 300, 200);
    vel::Self(clown, slot::state) = 4;
    // A long rest holds the clown in place and out of its other states, so only the fireball,
    // which has speed 0, bears on its alpha.
    vel::Self(clown, slot::resting_alarm) = 1000;
    CInstance* fire = Fireball(340, 200, 0);
    const double fire_id = fire->id;
    const auto distance = [&] { return vel::Call(clown, clown, fn::distance_to_object, fire_id).Real(); };
    ASSERT_LT(distance(), 48);
    std::vector<double> alphas;
    for (int step = 1; step <= 8; ++step) {
        Step();
        alphas.push_back(Get(clown, var::image_alpha));
    }
    // Entry 5 is the value after 6 steps. Each step takes 0.15 from 1: 0.1 after the sixth and
    // -0.05 after the seventh. Being below 0 ends the fading, but the value is not raised to 0.
    EXPECT_NEAR(alphas[5], 0.1, 1e-6) << "after 6 steps";
    EXPECT_LT(alphas[6], 0) << "after 7";
    EXPECT_GT(alphas[6], -0.06);
    EXPECT_EQ(alphas[7], alphas[6]) << "no lower";
    EXPECT_TRUE(Exists(fire_id)) << "passed through";
    EXPECT_EQ(Get(clown, slot::burned), 0);
    EXPECT_EQ(Get(clown, slot::damaged), 0);
    EXPECT_EQ(Get(clown, slot::hp), 1);

    // 48 px away is far enough: the clown comes back by 0.2 a step, past 1.
    vel::Builtin(fire, var::x) = Get(fire, var::x) + (48 - distance());
    ASSERT_EQ(distance(), 48);
    Step();
    EXPECT_NEAR(Get(clown, var::image_alpha), alphas[7] + 0.2, 1e-6);
    Destroy(fire_id);
    Step(6);
    // Seven steps have passed since the fireball was moved away, yet only six add 0.2. From -0.05
    // the sixth reaches 1.15, and once above 1 the alpha stops growing, just as it stopped falling
    // below 0.
    EXPECT_NEAR(Get(clown, var::image_alpha), alphas[7] + 1.2, 1e-6) << "unclamped";
    EXPECT_GT(Get(clown, var::image_alpha), 1);
}

TEST_F(Clowns, ASmallVelocityComponentIsDroppedAndARetargetKeepsTheOldDistance) {
    Heroine(1500, floor_top);
    struct Case {
        double destiny_x, destiny_y, spd;
        bool retargets;
    } cases[] = {
        {760, 301, 4.3, false}, // vs about 0.0175: dropped
        {760, 299, 4.3, false}, // about -0.0175: dropped
        {760, 303, 4.3, false}, // about 0.05: kept
        {-1, -1, 0, true},      // beyond 280 px: her position with the old distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destiny_y);
        CInstance* clown = Create(game_assets::obj_mage_clown, 500, 300);
        vel::Self(clown, slot::destiny_x) = c.destiny_x;
        vel::Self(clown, slot::destiny_y) = c.destiny_y;
        vel::Self(clown, slot::spd) = c.spd;
        // The distance is taken before the step because the clown divides by this one even when it
        // picks a new target in the same step.
        const double d = DistanceToTarget(clown);
        ASSERT_GT(d, 200);
        // The clown aims for 4.3 when more than 240 away and for half that when nearer, changing
        // by at most 0.15 a step. The first three cases start at 4.3 and keep it; the last goes
        // from 0 to 0.15.
        const double spd = Approach(c.spd, d > 240 ? 4.3 : 2.15, 0.15);
        const double tx = c.retargets ? 1500 : c.destiny_x, ty = c.retargets ? floor_top - 20 : c.destiny_y;
        // A component smaller than 0.03 either way becomes 0. One pixel of height over a distance
        // of about 246 at speed 4.3 gives 0.0175 and is dropped; three pixels give about 0.05 and
        // stay.
        const auto dead_zone = [](double v) { return std::abs(v) < 0.03 ? 0 : v; };
        const double hs = dead_zone((tx - 500) / d * spd), vs = dead_zone((ty - 300) / d * spd);
        Step();
        EXPECT_EQ(Get(clown, slot::destiny_x), tx);
        EXPECT_EQ(Get(clown, slot::destiny_y), ty);
        EXPECT_DOUBLE_EQ(Get(clown, slot::spd), spd);
        EXPECT_DOUBLE_EQ(Get(clown, slot::hs), hs);
        EXPECT_DOUBLE_EQ(Get(clown, slot::vs), vs);
        if (vs == 0) {
            EXPECT_EQ(Get(clown, var::y), 300) << "level flight";
        }
        if (c.retargets) {
            // The way to her, about 1000 pixels, is divided by the shorter distance to the old
            // target, so the two components together come out faster than spd.
            EXPECT_GT(std::abs(std::hypot(hs, vs) - spd), 0.01) << "not its speed";
        }
        Destroy(clown->id);
    }
}

TEST_F(Clowns, WithoutHerAClownHoversYetACastThrowsTowardTheFacedSide) {
    CInstance* hovering = Create(game_assets::obj_mage_clown, 900, 250);
    Step(30);
    EXPECT_EQ(State(hovering), 1);
    EXPECT_EQ(Get(hovering, var::x), 900);
    EXPECT_EQ(Get(hovering, var::y), 250);
    Destroy(hovering->id);
    for (double looking_right : {1, 0}) {
        SCOPED_TRACE(looking_right);
        CInstance* clown = AboutToCast(game_assets::obj_mage_clown, looking_right);
        Step();
        ASSERT_EQ(State(clown), 2);
        CInstance* orb = Orb(clown);
        // This cuts the 100 steps of casting down to one, so the throw comes in the next step.
        vel::Self(clown, slot::spell_alarm) = 1;
        const double orb_x = Get(orb, var::x), orb_y = Get(orb, var::y);
        Step();
        ASSERT_EQ(State(clown), 3);
        EXPECT_EQ(Get(orb, var::speed), 8);
        // With no heroine to aim at, the target is the side of the room the clown faces, at the
        // clown's own height. The orb hangs 60 pixels above that, so it flies slightly downward.
        EXPECT_NEAR(Get(orb, var::direction),
                    Direction(orb_x, orb_y, looking_right == 1 ? clowns_room_width : 0, Get(clown, var::y)),
                    1e-9);
        Destroy(orb->id);
        Destroy(clown->id);
    }
}

// The ice clown.

TEST_F(Clowns, AnIceClownMadeByDaySleepsUntilWokenThenThrowsTwoOrbsSixtyStepsApart) {
    // Night has to be off before the clown is made, since that is when it goes to sleep.
    vel::Global(global::night) = 0;
    CInstance* heroine = Heroine(2600, floor_top);
    // Only the id is kept here. The clown is asleep as soon as the call returns, so Exists is
    // false until it is activated, and the same id then leads to it again.
    const double id = game.Call("instance_create", 3000.0, 468.0, game_assets::obj_ice_clown).Real();
    EXPECT_FALSE(Exists(id));
    Step(30);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Count(game_assets::obj_fake), 0);
    game.Call("instance_activate_object", game_assets::obj_ice_clown);
    CInstance* clown = Nth(int32_t(id));
    ASSERT_NE(clown, nullptr);
    EXPECT_EQ(Get(clown, var::x), 3000) << "not one step run";
    EXPECT_EQ(Get(clown, var::y), 468);
    EXPECT_EQ(State(clown), 1);
    EXPECT_EQ(Get(clown, slot::distance_to_deactivate), 1000);
    EXPECT_EQ(Get(clown, var::image_speed), 0);

    const std::vector<double> distances = ApproachDistances(clown);
    ASSERT_EQ(State(clown), 0);
    EXPECT_LE(distances.back(), 200);
    vel::Builtin(heroine, var::x) = 2000;
    EXPECT_EQ(StepsIn(clown, 100), 25);
    ASSERT_EQ(State(clown), 2);
    CInstance* first = Orb(clown, 0);
    CInstance* second = Orb(clown, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Get(clown, slot::spell_count), 0);
    EXPECT_EQ(StepsIn(clown, 200), 100);
    ASSERT_EQ(State(clown), 3);
    EXPECT_EQ(Get(clown, slot::spell_count), 1);
    EXPECT_EQ(Get(first, slot::moving), 1);
    EXPECT_EQ(Get(second, slot::moving), 0);
    EXPECT_EQ(Get(clown, var::image_index), 0);
    int steps = 0;
    // The second throw comes 60 steps after the first. The alarm for leaving state 3 stands at 90
    // all that time and starts to run only with the second throw.
    for (; Get(clown, slot::spell_count) == 1 && steps < 100; ++steps) {
        EXPECT_EQ(Get(clown, slot::launching_alarm), 90) << "waits for the second throw";
        Step();
    }
    EXPECT_EQ(steps, 60);
    EXPECT_EQ(Get(second, slot::moving), 1);
    EXPECT_EQ(Get(second, var::speed), 8);
    EXPECT_EQ(Get(clown, var::image_index), 1);
    vel::Builtin(heroine, var::x) = Get(clown, var::x) + 300;
    // The step that threw the second orb has already taken one from the 90, which leaves 89.
    EXPECT_EQ(StepsIn(clown, 200), 89) << "90 steps counting the throw's own";
    ASSERT_EQ(State(clown), 4);
    EXPECT_EQ(StepsIn(clown, 200), 90);
    EXPECT_EQ(State(clown), 1);
    EXPECT_TRUE(Exists(first->id));
    EXPECT_TRUE(Exists(second->id));
}

TEST_F(Clowns, TheIceClownConjuresItsSecondOrbOnItsFacedSideAndSpinsItWhileItWaits) {
    for (double looking_right : {0, 1}) {
        SCOPED_TRACE(looking_right);
        CInstance* clown = AboutToCast(game_assets::obj_ice_clown, looking_right);
        Step();
        ASSERT_EQ(State(clown), 2);
        CInstance* first = Orb(clown, 0);
        CInstance* second = Orb(clown, 1);
        EXPECT_EQ(Get(first, var::x), 1600);
        EXPECT_EQ(Get(first, var::y), 230);
        // The second orb hangs 40 pixels to the faced side and 300 - 46 = 254 high, a little lower
        // than the first at 300 - 70 = 230.
        EXPECT_EQ(Get(second, var::x), looking_right == 1 ? 1640 : 1560);
        EXPECT_EQ(Get(second, var::y), 254);
        EXPECT_EQ(Get(first, slot::spellcaster), clown->id);
        EXPECT_EQ(Get(second, slot::spellcaster), clown->id);
        EXPECT_TRUE(Playing(game_assets::snd_cast));
        // These 100 steps finish the cast and include the first throw. Both orbs spin at full
        // speed by then, although only the first has left.
        Step(100);
        ASSERT_EQ(State(clown), 3);
        EXPECT_NEAR(Get(first, slot::rotation_speed), 20, 1e-9);
        EXPECT_NEAR(Get(second, slot::rotation_speed), 20, 1e-9);
        EXPECT_NEAR(Get(first, var::direction),
                    Direction(1600, 230, looking_right == 1 ? clowns_room_width : 0, Get(clown, var::y)),
                    1e-9);
        // Steps 1 to 59 of the gap are checked here: the orb turns by 20 each time and stays in
        // place. The 60th, stepped after the loop, throws it.
        for (int step = 1; step < 60; ++step) {
            const double angle = Get(second, var::image_angle);
            Step();
            EXPECT_NEAR(Turned(angle, Get(second, var::image_angle)), 20, 1e-6) << step;
            EXPECT_EQ(Get(second, slot::moving), 0);
            EXPECT_EQ(Get(second, var::x), looking_right == 1 ? 1640 : 1560);
        }
        Step();
        EXPECT_EQ(Get(clown, slot::spell_count), 2);
        EXPECT_EQ(Get(second, slot::moving), 1);
        EXPECT_EQ(Get(second, var::speed), 8);
        Destroy(first->id);
        Destroy(second->id);
        Destroy(clown->id);
    }
}

TEST_F(Clowns, WhenTheFirstOrbGoesBeforeTheSecondThrowTheSecondStaysSpinningAndHarmful) {
    CInstance* clown = AboutToCast(game_assets::obj_ice_clown, 0);
    // One step starts the cast and 100 more complete it, so the first orb has just been thrown and
    // the second is still waiting.
    Step(101);
    ASSERT_EQ(State(clown), 3);
    CInstance* second = Orb(clown, 1);
    const double x = Get(second, var::x), y = Get(second, var::y);
    Destroy(Orb(clown, 0)->id);
    EXPECT_EQ(State(clown), 4);
    EXPECT_EQ(Get(clown, slot::resting_alarm), 90);
    // The 120 steps reach past both the 60th, when the second throw would have come, and the end
    // of the 90 steps of rest. With no heroine about, the clown then hovers and does not cast
    // anew.
    for (int step = 1; step <= 120; ++step) {
        const double angle = Get(second, var::image_angle);
        Step();
        EXPECT_NEAR(Turned(angle, Get(second, var::image_angle)), 20, 1e-6) << step;
    }
    EXPECT_EQ(Get(second, slot::moving), 0) << "never thrown";
    EXPECT_EQ(Get(second, var::x), x);
    EXPECT_EQ(Get(second, var::y), y);
    EXPECT_EQ(Get(clown, slot::spell_count), 1);
    const double id = second->id;
    // The second orb is long past its fifteenth step, so it hurts her in the first step they
    // touch, thrown or not.
    Heroine(x, y + 30);
    Step();
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Global(global::hp), 2);
}

} // namespace
