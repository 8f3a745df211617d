// The heroine's blinking, the pause press that freezes her behind a look-alike, the after-image and the
// keeper of a far enemy; and the generic gravity of items and enemies.
#include "IO/IO_Main.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

namespace {

class Freezing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Ready());
        CInstance* floor = Create(game_assets::obj_solid, 0, floor_top);
        vel::Builtin(floor, var::image_xscale) = 30;
    }
    // instance_create hands back an id, and the lookup turns it into the pointer that the slot and
    // variable accessors take. Where an instance is expected to vanish, the tests count objects or
    // ask by id instead of reading through this pointer.
    CInstance* Create(int32_t object, double x, double y) {
        const double id = game.Call("instance_create", x, y, object).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    }
    static double Get(CInstance* instance, const CompiledNameReference& variable) {
        return vel::Value(vel::Builtin(instance, variable)).Real();
    }
    double Count(int32_t object) { return game.Call("instance_number", object).Real(); }
    // A failed assertion here leaves only this helper: the failure is recorded as fatal, but the
    // calling test runs on to its next line.
    void Step(int frames = 1) { ASSERT_TRUE(game.Step(frames)); }

    GameSession game;
};

TEST_F(Freezing, AnInvulnerableHeroineBlinksEveryFiveStepsForOneHundred) {
    CInstance* heroine = Create(game_assets::obj_brisella, 480, floor_top);
    Step();
    vel::Self(heroine, slot::invulnerable) = 1;
    for (int step = 1; step <= 100; ++step) {
        Step();
        // Integer division makes blocks of five steps, and odd blocks are half transparent: steps
        // 1 to 4 give 0 (opaque), 5 to 9 give 1 (0.5), 10 to 14 give 2 (opaque), up to 95 to 99,
        // which give 19 (0.5).
        const double expected = (step / 5) % 2 == 1 && step < 100 ? 0.5 : 1;
        EXPECT_EQ(Get(heroine, var::image_alpha), expected) << "step " << step;
    }
    EXPECT_EQ(vel::Self(heroine, slot::invulnerable).Real(), 0);
}

TEST_F(Freezing, AnAfterImageFadesAndGoesInItsNinthStepWhileTheMoverRuns) {
    CInstance* mover = Create(game_assets::obj_solid, 100, 100);
    const double copy =
        game.RunAs(mover, vel_Script_make_standin, double(mover->id), game_assets::obj_afterimage).Real();
    CInstance* image = Command_FindInstance(nullptr, nullptr, int32_t(copy), 0);
    ASSERT_NE(image, nullptr);
    Step();
    EXPECT_NEAR(Get(image, var::image_alpha), 0.88, 1e-6);
    for (int step = 2; step <= 8; ++step) {
        Step();
        EXPECT_EQ(Count(game_assets::obj_afterimage), 1) << step;
    }
    // The ninth step. Losing 0.12 a step from 1, as the first step shows, would leave 0.04 after
    // eight steps and nothing after nine.
    Step();
    EXPECT_EQ(Count(game_assets::obj_afterimage), 0);
    EXPECT_EQ(game.Call("instance_exists", double(mover->id)).Real(), 1) << "the mover stays active";
}

TEST_F(Freezing, ThePausePressFreezesTheHeroineBehindHerLookAlike) {
    Create(game_assets::obj_brisella, 480, floor_top);
    Step();
    // Drops the lines printed so far, so that the search below can only find what the press itself
    // caused.
    game.TakeDebugLines();
    // The key goes down before the step, so that this step sees the press, and comes up right
    // after it, so the game gets one press and not a held key.
    Win32Input_KeyDown(13, false);
    Step();
    Win32Input_KeyUp(13);
    const std::vector<std::string> lines = game.TakeDebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Pausing..."), lines.end());
    EXPECT_EQ(vel::Global(global::pause).Real(), 1);
    EXPECT_EQ(Count(game_assets::obj_brisella), 0);
    ASSERT_EQ(Count(game_assets::obj_standin), 1);
    CInstance* standin = Command_FindInstance(nullptr, nullptr, game_assets::obj_standin, 0);
    EXPECT_EQ(vel::Self(standin, slot::is_brisella).Real(), 1);
    EXPECT_EQ(vel::Self(standin, slot::created_by_pause).Real(), 1);
    EXPECT_EQ(Get(standin, var::x), 480);
    Step(30);
    EXPECT_EQ(Count(game_assets::obj_brisella), 0) << "still paused after the lock is gone";
}

TEST_F(Freezing, AKeeperReleasesItsEnemyOnlyWithinNineHundredAndSixtyPixels) {
    // The heroine's box starts at x - 15; the keeper is a point.
    struct Case {
        // With the keeper at x 20, a heroine at 995 has her box start at 980, exactly 960 away,
        // which is still too far; at 994 the distance is 959 and the enemy is released.
        double heroine_x;
        bool released;
    } cases[] = {{20 + 960 + 15, false}, {20 + 959 + 15, true}};
    for (const Case& c : cases) {
        CInstance* enemy = Create(game_assets::obj_solid, 500, 100);
        const double enemy_id = enemy->id;
        game.Call("instance_deactivate_object", enemy_id);
        game.Run(vel_Script_instance_create_v, 20, floor_top - 1, game_assets::obj_fake, enemy_id);
        CInstance* heroine = Create(game_assets::obj_brisella, c.heroine_x, floor_top);
        Step(2);
        // instance_exists answers 0 for a deactivated instance, so it tells a kept enemy from a
        // released one.
        EXPECT_EQ(game.Call("instance_exists", enemy_id).Real(), c.released ? 1 : 0) << c.heroine_x;
        EXPECT_EQ(Count(game_assets::obj_fake), c.released ? 0 : 1);
        game.Call("instance_destroy", double(heroine->id));
        // An enemy that was not released is still inactive here, so it is woken before it is
        // destroyed; otherwise it could linger into the next case.
        game.Call("instance_activate_object", enemy_id);
        game.Call("instance_destroy", enemy_id);
        game.Call("instance_destroy", game_assets::obj_fake);
        Step();
    }
}

TEST_F(Freezing, GenericGravityFallsLandsAndStopsUnderCeilings) {
    // A mover with a tile-sized box (made as a block makes it), moved by the script directly.
    const double id =
        game.Run(vel_Script_instance_create_v, 200, 300, game_assets::obj_base_mushroom, 1).Real();
    CInstance* mover = Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    vel::Self(mover, slot::vsp) = 0;
    vel::Self(mover, slot::on_floor) = 0;
    std::vector<double> ys;
    for (int call = 0; call < 6; ++call) {
        game.RunAs(mover, vel_Script_custom_gravity, 0.25, 7);
        ys.push_back(Get(mover, var::y));
    }
    // The speed grows by 0.25 a call, and only its whole part moves the mover: 0.25, 0.5 and 0.75
    // give no movement, then 1, 1.25 and 1.5 give one pixel each. The fractions are not saved up
    // in y.
    EXPECT_EQ(ys, (std::vector<double>{300, 300, 300, 301, 302, 303}));
    // The limit of 200 calls turns a mover that never lands into a failed check instead of an
    // endless loop.
    for (int call = 0; call < 200 && vel::Self(mover, slot::on_floor).Real() != 1; ++call)
        game.RunAs(mover, vel_Script_custom_gravity, 0.25, 7);
    EXPECT_EQ(Get(mover, var::bbox_bottom), floor_top - 1);
    EXPECT_EQ(vel::Self(mover, slot::vsp).Real(), 0);
    // Rising into a ceiling three rows above: up five, pushed back under it.
    Create(game_assets::obj_solid, 200, floor_top - 32 - 35);
    vel::Self(mover, slot::vsp) = -5;
    game.RunAs(mover, vel_Script_custom_gravity, 0.25, 7);
    // The ceiling's lowest row is floor_top - 36. The box top rises from floor_top - 32 to
    // floor_top - 37, inside it, and comes back two pixels to the first free row.
    EXPECT_EQ(Get(mover, var::bbox_top), floor_top - 32 - 3);
    EXPECT_EQ(vel::Self(mover, slot::vsp).Real(), 0);
}

TEST_F(Freezing, APushOutThatFindsNoEndStopsAfterTheRoomsHeight) {
    // A solid mover finds itself on its own top row for ever: the push-out gives up below the room.
    CInstance* mover = Create(game_assets::obj_solid, 200, 300);
    // This block covers rows 266 to 297, so a mover at 300 that rises five pixels, to 295,
    // overlaps it and triggers the push-out.
    Create(game_assets::obj_solid, 200, 266);
    vel::Self(mover, slot::vsp) = -5;
    game.RunAs(mover, vel_Script_custom_gravity, 0.25, 7);
    EXPECT_EQ(Get(mover, var::y), 300 - 5 + 540);
    EXPECT_EQ(vel::Self(mover, slot::vsp).Real(), 0);
}

} // namespace
