// The ice servant: its look ahead, the alert under a red "!" and the charge, giving up beyond 220 pixels,
// stomps that only bounce the heroine, and the fire that burns it.
#include "tests/game/objects/EnemyTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

namespace {

// rm_test_wide_enemies: a floor whose top is at y 448 across all 3200 pixels, no walls.

class IceServants : public EnemyTest {
  protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Enter("rm_test_wide_enemies");
    }

    // A servant standing still on the floor (settled from the pixel its Create raised it), walking left.
    CInstance* Standing(double x) {
        CInstance* servant = Create(game_assets::obj_ice_servant, x, floor_top);
        EXPECT_EQ(Get(servant, var::y), floor_top - 1);
        // Both conditions are needed: a fresh servant may have no vertical speed yet while it is
        // still one pixel above the floor. The cap of 30 steps turns a servant that never settles
        // into a failed expectation below instead of an endless loop.
        for (int steps = 0; (Get(servant, slot::vsp) != 0 || Get(servant, var::y) != floor_top) && steps < 30;
             ++steps)
            Step();
        EXPECT_EQ(Get(servant, var::y), floor_top);
        return servant;
    }
};

TEST_F(IceServants, SeeingHerWithNothingBetweenItStopsUnderARedMarkThenChargesAtEight) {
    CInstance* servant = Standing(1600);
    EXPECT_EQ(Get(servant, slot::hp), 10);
    Heroine(Get(servant, var::x) - 150, floor_top);
    ClearTexts();
    Step();
    // The walking speed is kept here while hs is 0, and the charge is built from it: -2 times four
    // gives the -8 expected below.
    EXPECT_EQ(Get(servant, slot::old_hs), -2);
    EXPECT_EQ(Get(servant, slot::hs), 0);
    EXPECT_EQ(Get(servant, var::image_speed), 0);
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].words, "!");
    EXPECT_EQ(texts[0].x, Get(servant, var::x));
    EXPECT_NEAR(texts[0].y, Get(servant, var::y) - 64, 1) << "rising already";
    EXPECT_EQ(Get(Nth(game_assets::obj_fluctuating_text), slot::my_color), 255);
    const double x = Get(servant, var::x);
    // The alert was step 1, so this loop covers steps 2 to 19 and the single step after it is the
    // 20th.
    for (int step = 2; step < 20; ++step) {
        Step();
        ASSERT_EQ(Get(servant, slot::hs), 0) << step;
        EXPECT_EQ(Get(servant, var::x), x);
    }
    Step();
    EXPECT_EQ(Get(servant, slot::hs), -8) << "four times its pace at the 20th step";
    EXPECT_EQ(Get(servant, slot::pursuing), 1);
    EXPECT_EQ(Get(servant, slot::avoid_pit), 0);
    EXPECT_NEAR(Get(servant, var::image_speed), 0.39, 1e-6);
    // The speed set at the 20th step first moves it in this one. Had it already moved in that
    // step, x would be 16 less, not 8.
    Step();
    EXPECT_EQ(Get(servant, var::x), x - 8);
    EXPECT_EQ(Texts().size(), 1u) << "no second alert while charging";
}

TEST_F(IceServants, ASolidBetweenOrHerBeingBehindItOnlyKeepsItWalking) {
    CInstance* servant = Standing(1600);
    // The wall stands 80 pixels ahead of the servant and the heroine 150, so it lies between them.
    CInstance* wall = Create(game_assets::obj_solid, Get(servant, var::x) - 80, floor_top - 64);
    vel::Builtin(wall, var::image_yscale) = 2;
    Heroine(Get(servant, var::x) - 150, floor_top);
    Step();
    EXPECT_EQ(Get(servant, slot::attention_alarm), 0);
    EXPECT_EQ(Get(servant, slot::hs), -2);
    EXPECT_EQ(Count(game_assets::obj_fluctuating_text), 0);
    // Left in place, the first servant would still be walking left towards the heroine placed near
    // x 1350 for the second half.
    Destroy(wall->id);
    Destroy(servant->id);
    // Walking left it looks left only.
    servant = Standing(1200);
    Heroine(Get(servant, var::x) + 150, floor_top);
    Step();
    EXPECT_EQ(Get(servant, slot::attention_alarm), 0);
    EXPECT_EQ(Get(servant, slot::hs), -2);
}

TEST_F(IceServants, BeyondTwoHundredAndTwentyPixelsItGivesUpAndSlowsOnlyOnTheFloor) {
    struct Case {
        const char* where;
        bool on_floor;
    } cases[] = {{"on the floor", true}, {"in the air", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // At y 300 it starts 148 pixels above the floor, so it is still in the air after the one
        // step taken here.
        CInstance* servant = c.on_floor ? Standing(1600) : Create(game_assets::obj_ice_servant, 1600, 300);
        // These three values are the state the first test finds in a charge, set by hand to skip
        // the alert.
        vel::Self(servant, slot::pursuing) = 1;
        vel::Self(servant, slot::hs) = -8;
        vel::Self(servant, slot::avoid_pit) = 0;
        // About 400 pixels from the servant, well past the 220 limit even after a step at speed 8.
        CInstance* heroine = Heroine(1200, floor_top);
        Step();
        EXPECT_EQ(Get(servant, slot::pursuing), 0);
        EXPECT_EQ(Get(servant, slot::hs), c.on_floor ? -2 : -8);
        EXPECT_EQ(Get(servant, slot::avoid_pit), c.on_floor ? 1 : 0);
        if (c.on_floor) {
            // A third of the charge's 0.39, although the speed drops to a quarter.
            EXPECT_NEAR(Get(servant, var::image_speed), 0.13, 1e-6);
        }
        Destroy(servant->id);
        Destroy(heroine->id);
    }
}

TEST_F(IceServants, AStompBouncesHerWithTheKillSoundAndTenPointsOfFireBurnIt) {
    CInstance* servant = Standing(1600);
    CInstance* heroine = Heroine(Get(servant, var::x), Get(servant, var::bbox_top) + 3);
    Step();
    EXPECT_LT(Get(heroine, slot::vsp), 0) << "she bounced";
    EXPECT_TRUE(Playing(game_assets::snd_kill_enemy));
    // The stomp costs neither side anything, whatever the sound suggests: the servant keeps its 10
    // points and the heroine her 3.
    EXPECT_EQ(Get(servant, slot::hp), 10);
    EXPECT_EQ(Get(servant, slot::falling), 0);
    EXPECT_EQ(Global(global::hp), 3);
    Destroy(heroine->id);

    Heroine(2300, floor_top); // behind it, for the fireballs' depth
    const double score = Global(global::score_points);
    // Three fireballs of 3 points take it from 10 to 7, 4 and 1, and the last one, of 1 point,
    // brings it to 0. Only that one may set burned.
    for (double left : {7, 4, 1}) {
        SCOPED_TRACE(left);
        // The id is read at once because the fireball is gone after the step, when its pointer
        // could no longer be used.
        const double fire = Fireball(Get(servant, var::x), Get(servant, var::bbox_top) + 8, 0, 3)->id;
        Step();
        EXPECT_FALSE(Exists(fire));
        EXPECT_EQ(Get(servant, slot::hp), left);
        EXPECT_EQ(Get(servant, slot::damaged), 1) << "orange";
        EXPECT_EQ(Get(servant, slot::burned), 0);
    }
    Fireball(Get(servant, var::x), Get(servant, var::bbox_top) + 8, 0, 1);
    Step();
    EXPECT_EQ(Get(servant, slot::burned), 1);
    EXPECT_EQ(Get(servant, slot::died), 1);
    EXPECT_EQ(Global(global::score_points), score + 250);
    // It outlives the step that marks it as died, so the wait goes by id, which can still be asked
    // about once the instance is gone.
    const double id = servant->id;
    for (int steps = 0; Exists(id) && steps < 200; ++steps)
        Step();
    EXPECT_FALSE(Exists(id)) << "burnt to dust";
}

} // namespace
