// The heroine on flat ground, steps and one-way platforms: the fall from rest, the jump with its short
// hop and float, walking and running, the 8- and 9-pixel steps and the room edge, driven by the keys.
#include "IO/IO_Main.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t key_x = 88, key_z = 90, key_a = 65, key_d = 68, key_s = 83;
constexpr double floor_top = 448;

class BrisellaMovement : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Ready());
        // A floor across the menu room, one tile deep.
        Solid(game_assets::obj_solid, 0, floor_top, 30, 1);
    }
    void TearDown() override {
        for (uint32_t key : {key_x, key_z, key_a, key_d, key_s})
            Win32Input_KeyUp(key);
    }

    CInstance* Create(int32_t object, double x, double y) {
        const double id = game.Call("instance_create", x, y, object).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    }
    CInstance* Solid(int32_t object, double x, double y, double xscale, double yscale) {
        CInstance* solid = Create(object, x, y);
        vel::Builtin(solid, var::image_xscale) = xscale;
        vel::Builtin(solid, var::image_yscale) = yscale;
        return solid;
    }
    // The heroine standing on the floor (or placed anywhere), created after the terrain.
    CInstance* Heroine(double x, double y = floor_top) {
        heroine = Create(game_assets::obj_brisella, x, y);
        return heroine;
    }
    double Get(vel::Slot slot) { return vel::Self(heroine, slot).Real(); }
    double Get(const CompiledNameReference& variable) {
        return vel::Value(vel::Builtin(heroine, variable)).Real();
    }
    double X() { return Get(var::x); }
    double Y() { return Get(var::y); }
    void Step(int frames = 1) { ASSERT_TRUE(game.Step(frames)); }

    GameSession game;
    CInstance* heroine = nullptr;
};

TEST_F(BrisellaMovement, PlacedInTheAirSheFallsFasterEachStepUpToTwelve) {
    Heroine(480, 100);
    std::vector<double> moves;
    double maximum = 0;
    for (int step = 0; step < 100 && (step == 0 || Get(slot::on_floor) != 1); ++step) {
        const double before = Y();
        Step();
        moves.push_back(Y() - before);
        maximum = std::max(maximum, Get(slot::vsp));
    }
    ASSERT_GE(moves.size(), 6u);
    EXPECT_EQ(std::vector<double>(moves.begin(), moves.begin() + 6), (std::vector<double>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(maximum, 12);
    EXPECT_EQ(Y(), floor_top) << "she stands on the floor";
    EXPECT_EQ(Get(slot::on_floor), 1);
}

TEST_F(BrisellaMovement, HeldJumpRisesFloatsSixtyStepsThenFalls) {
    struct Case {
        bool run;
        double vsp;
        double rise;
        int steps;
    } cases[] = {{false, -9, 108, 26}, {true, -10, 134, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run ? "running" : "walking");
        Heroine(480 + (c.run ? 200 : 0));
        Step();
        ASSERT_EQ(Y(), floor_top);
        if (c.run) Win32Input_KeyDown(key_z, false);
        Win32Input_KeyDown(key_x, false);
        Step();
        EXPECT_EQ(Y(), floor_top + c.vsp) << "first step";
        int steps = 1;
        while (Get(slot::vsp) < 0 && steps < 100) {
            Step();
            ++steps;
        }
        EXPECT_EQ(floor_top - Y(), c.rise);
        EXPECT_EQ(steps, c.steps);
        // Then she hangs while airtime counts to 60, and falls from the step that ends the float.
        const double top = Y();
        int floated = 0;
        std::vector<double> moves;
        for (int step = 0; step < 66; ++step) {
            const double before = Y();
            Step();
            if (Get(slot::floating) == 1) {
                ++floated;
                EXPECT_EQ(Y(), top);
                EXPECT_EQ(Get(slot::vsp), 0);
            }
            if (step >= 59) moves.push_back(Y() - before);
        }
        EXPECT_EQ(floated, 59);
        EXPECT_EQ(Get(slot::airtime), 60);
        EXPECT_EQ(moves, (std::vector<double>{0, 0, 1, 1, 1, 2, 2}));
        Win32Input_KeyUp(key_x);
        Win32Input_KeyUp(key_z);
        game.Call("instance_destroy", vel::Value(double(heroine->id)));
        Step();
    }
}

TEST_F(BrisellaMovement, ReleasingJumpHalvesTheRiseOnceAndGivesNoFloat) {
    Heroine(480);
    Step();
    Win32Input_KeyDown(key_x, false);
    Step(4);
    const double rising = Get(slot::vsp);
    ASSERT_LT(rising, 0);
    Win32Input_KeyUp(key_x);
    Step();
    EXPECT_NEAR(Get(slot::vsp), rising / 2 + 0.35, 1e-9) << "halved on the release step, then gravity";
    const double after = Get(slot::vsp);
    Step();
    EXPECT_NEAR(Get(slot::vsp), after + 0.35, 1e-9) << "not halved again";
    for (int step = 0; step < 80 && Get(slot::on_floor) != 1; ++step) {
        EXPECT_EQ(Get(slot::floating), 0);
        Step();
    }
    EXPECT_EQ(Get(slot::on_floor), 1);
}

TEST_F(BrisellaMovement, WalkRunAndLeftWins) {
    struct Case {
        std::vector<uint32_t> keys;
        double dx;
    } cases[] = {{{key_d}, 3}, {{key_z, key_d}, 4}, {{key_a, key_d}, -3}};
    Heroine(480);
    Step();
    for (const Case& c : cases) {
        for (uint32_t key : c.keys)
            Win32Input_KeyDown(key, false);
        Step();
        for (int step = 0; step < 5; ++step) {
            const double before = X();
            Step();
            EXPECT_EQ(X() - before, c.dx) << c.dx;
            EXPECT_EQ(Get(slot::walking), 1);
        }
        for (uint32_t key : c.keys)
            Win32Input_KeyUp(key);
        Step();
    }
}

TEST_F(BrisellaMovement, AnEightPixelStepIsClimbedANinePixelStepIsAWall) {
    // Steps of a tile each, their tops 8 and 9 pixels above the floor, to the right of two heroines' paths.
    Solid(game_assets::obj_solid, 300, floor_top - 8, 1, 1);
    Solid(game_assets::obj_solid, 700, floor_top - 9, 1, 1);
    struct Case {
        double start;
        double right_edge;
        bool climbed;
    } cases[] = {{250, 300, true}, {650, 700, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Heroine(c.start);
        Step();
        Win32Input_KeyDown(key_d, false);
        int steps = 0;
        while (Get(var::bbox_right) + 3 < c.right_edge && steps < 40) {
            Step();
            ++steps;
        }
        const double before = X();
        Step(2);
        if (c.climbed) {
            EXPECT_GT(X(), before);
            EXPECT_EQ(Y(), floor_top - 8);
        } else {
            EXPECT_EQ(X(), before);
            EXPECT_EQ(Y(), floor_top);
            EXPECT_EQ(Get(slot::spd), 3);
        }
        Win32Input_KeyUp(key_d);
        game.Call("instance_destroy", vel::Value(double(heroine->id)));
        Step();
    }
}

TEST_F(BrisellaMovement, NoStepAtTheLeftEdge) {
    Heroine(3);
    Step();
    Win32Input_KeyDown(key_a, false);
    Step(3);
    EXPECT_EQ(X(), 3);
    EXPECT_EQ(Get(slot::walking), 0);
}

TEST_F(BrisellaMovement, DroppingThroughAOneWayPlatformAndLandingOnItFromAbove) {
    // A platform over a gap in nothing: the floor lies far below it.
    Solid(game_assets::obj_plat, 400, 380, 4, 1);
    Heroine(464, 380);
    Step();
    ASSERT_EQ(Y(), 380);
    ASSERT_EQ(Get(slot::on_floor), 1);
    Win32Input_KeyDown(key_s, false);
    Step();
    Win32Input_KeyDown(key_x, false);
    Step();
    EXPECT_EQ(Y(), 385) << "3 for the drop, 2 of the same step's fall";
    EXPECT_NEAR(Get(slot::vsp), 2.35, 1e-9);
    EXPECT_EQ(Get(slot::on_floor), 0);
    Win32Input_KeyUp(key_s);
    Win32Input_KeyUp(key_x);
    for (int step = 0; step < 100 && Get(slot::on_floor) != 1; ++step)
        Step();
    EXPECT_EQ(Y(), floor_top) << "fell through to the floor";
    // Jumping up from below passes the platform and lands on its top on the way down.
    Win32Input_KeyDown(key_z, false);
    Win32Input_KeyDown(key_x, false);
    Step(40);
    Win32Input_KeyUp(key_x);
    Win32Input_KeyUp(key_z);
    for (int step = 0; step < 100 && Get(slot::on_floor) != 1; ++step)
        Step();
    EXPECT_EQ(Y(), 380) << "stands on the platform";
}

TEST_F(BrisellaMovement, CrouchingOnAPlatformOverSolidGroundDoesNotDrop) {
    Solid(game_assets::obj_plat, 400, floor_top, 4, 1);
    Heroine(464);
    Step();
    Win32Input_KeyDown(key_s, false);
    Step();
    Win32Input_KeyDown(key_x, false);
    Step(3);
    EXPECT_EQ(Y(), floor_top);
    EXPECT_EQ(Get(slot::on_floor), 1);
}

TEST_F(BrisellaMovement, AHiddenBlockIsPassedFallingAndRising) {
    CInstance* block = Create(game_assets::obj_solid, 448, 300);
    vel::Builtin(block, var::sprite_index) = game_assets::spr_block;
    vel::Builtin(block, var::visible) = 0;
    Heroine(464, 200);
    Step();
    for (int step = 0; step < 100 && Get(slot::on_floor) != 1; ++step)
        Step();
    EXPECT_EQ(Y(), floor_top);
    Win32Input_KeyDown(key_x, false);
    Step(20);
    EXPECT_LT(Get(var::bbox_top), 300) << "her head went up into the block";
}

TEST_F(BrisellaMovement, SheComesToRestOnTheSlopeSurfaceUnderHerBox) {
    // Her box covers columns 1 to 30 of the tile (a line reaching past a tile's edge is clipped with a
    // slant, so the probe stays inside); the surface row is the smallest there.
    struct Case {
        int32_t slope;
        double row;
    } cases[] = {{game_assets::obj_uphill_1, 0},       {game_assets::obj_downhill_1, 0},
                 {game_assets::obj_uphill_2, 0},       {game_assets::obj_uphill_3, 16},
                 {game_assets::obj_downhill_2, 0},     {game_assets::obj_downhill_3, 16},
                 {game_assets::obj_uphill_1_ice, 0},   {game_assets::obj_downhill_1_ice, 0},
                 {game_assets::obj_uphill_2_ice, 0},   {game_assets::obj_uphill_3_ice, 16},
                 {game_assets::obj_downhill_2_ice, 0}, {game_assets::obj_downhill_3_ice, 16}};
    double left = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slope);
        ASSERT_LT(left + 75, 960);
        Create(c.slope, left, floor_top - 32);
        Heroine(left + 16, 200);
        Step();
        for (int step = 0; step < 100 && Get(slot::on_floor) != 1; ++step)
            Step();
        EXPECT_EQ(Y(), floor_top - 32 + 1 + c.row);
        left += 75;
    }
}

TEST_F(BrisellaMovement, HillsAreWalkedAndRunBothWaysWithoutStopping) {
    // A steep hill and a gentle one, plain and ice: ramp up, a plateau, ramp down.
    using namespace game_assets;
    struct Case {
        std::vector<int32_t> up, down;
    } cases[] = {{{obj_uphill_1}, {obj_downhill_1}},
                 {{obj_uphill_3, obj_uphill_2}, {obj_downhill_2, obj_downhill_3}},
                 {{obj_uphill_1_ice}, {obj_downhill_1_ice}},
                 {{obj_uphill_3_ice, obj_uphill_2_ice}, {obj_downhill_2_ice, obj_downhill_3_ice}}};
    for (const Case& c : cases) {
        for (bool run : {false, true}) {
            SCOPED_TRACE(std::to_string(c.up[0]) + (run ? " running" : " walking"));
            const double start = 300, top = floor_top - 32;
            std::vector<double> built;
            double left = start;
            for (int32_t slope : c.up) {
                built.push_back(Create(slope, left, top)->id);
                left += 32;
            }
            built.push_back(Create(obj_solid, left, top)->id);
            left += 32;
            for (int32_t slope : c.down) {
                built.push_back(Create(slope, left, top)->id);
                left += 32;
            }
            Heroine(start - 60);
            Step();
            if (run) Win32Input_KeyDown(key_z, false);
            for (uint32_t key : {key_d, key_a}) {
                Win32Input_KeyDown(key, false);
                const bool rightwards = key == key_d;
                for (int step = 0; step < 200 && (rightwards ? X() < left + 60 : X() > start - 60); ++step) {
                    const double x = X(), y = Y();
                    Step();
                    EXPECT_NE(X(), x) << "stopped at " << x << "," << y;
                    if (Y() > y) EXPECT_EQ(Get(slot::on_floor), 1) << "downhill at " << X();
                }
                EXPECT_EQ(Y(), floor_top) << "back on the floor";
                Win32Input_KeyUp(key);
            }
            Win32Input_KeyUp(key_z);
            built.push_back(heroine->id);
            for (double id : built)
                game.Call("instance_destroy", id);
            Step();
            EXPECT_EQ(game.Call("instance_number", obj_brisella).Real(), 0);
        }
    }
}

TEST_F(BrisellaMovement, IceKeepsHerSlidingUnlessSheWearsTheIceForm) {
    Solid(game_assets::obj_ice, 100, floor_top, 25, 1);
    Heroine(150);
    Step();
    Win32Input_KeyDown(key_z, false);
    Win32Input_KeyDown(key_d, false);
    Step(85);
    ASSERT_EQ(Get(slot::spd), 4);
    EXPECT_EQ(Get(slot::has_fric), 1);
    Win32Input_KeyUp(key_d);
    int steps = 0;
    while (Get(slot::spd) > 1e-9 && steps < 200) {
        const double x = X();
        Step();
        ++steps;
        if (Get(slot::spd) > 1e-9) {
            EXPECT_GT(X(), x - 1e-9);
            EXPECT_EQ(Get(slot::walking), 1) << steps;
        }
    }
    EXPECT_EQ(steps, 80);
    Win32Input_KeyUp(key_z);
    // In the ice form ice is ground: full speed at once, and a stop at once.
    vel::Global(global::current_power_up) = vel::Value(vel::Global(global::power_up))[2];
    Win32Input_KeyDown(key_d, false);
    Step();
    EXPECT_EQ(Get(slot::spd), 3);
    Win32Input_KeyUp(key_d);
    Step();
    EXPECT_EQ(Get(slot::spd), 0);
    EXPECT_EQ(Get(slot::has_fric), 0);
}

} // namespace
