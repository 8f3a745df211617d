// The heroine in the test rooms of the game's test variant: the fall from rest, the jump with its short
// hop and float, walking and running, the 8- and 9-pixel steps, the room edge, one-way platforms, slopes
// and ice, driven by the keys.
#include "IO/IO_Main.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The floor of both test rooms; rm_test_flat's pit, its platforms and the slopes' row (see the rooms).
constexpr double pit_bottom = 480, pit_platform_top = 380, slope_row_top = 416;

class BrisellaMovement : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Ready());
        ASSERT_TRUE(game.GoToRoom(room_));
    }
    void TearDown() override {
        for (uint32_t key : {key_x, key_z, key_a, key_d, key_s})
            Win32Input_KeyUp(key);
    }

    CInstance* Create(int32_t object, double x, double y) {
        const double id = game.Call("instance_create", x, y, object).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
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

    const char* room_ = "rm_test_flat";
    GameSession game{{}, GameSession::Package::TestVariant};
    CInstance* heroine = nullptr;
};

class BrisellaOnSlopes : public BrisellaMovement {
  protected:
    BrisellaOnSlopes() { room_ = "rm_test_slopes"; }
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
    // The room's steps, a tile each, their tops 8 and 9 pixels above the floor.
    struct Case {
        double start;
        double right_edge;
        bool climbed;
        double walking; // at a wall: as she came to it
    } cases[] = {{250, 300, true, 1}, {650, 700, false, 1}, {685, 700, false, 0}};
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
        EXPECT_EQ(Get(slot::walking), c.walking);
        Win32Input_KeyUp(key_d);
        game.Call("instance_destroy", vel::Value(double(heroine->id)));
        Step();
    }
}

// A step that would reach x 0 or the room's width (2880) is not taken, and she stands.
TEST_F(BrisellaOnSlopes, NoStepAtEitherEdge) {
    struct Case {
        double x;
        uint32_t key;
    } cases[] = {{3, key_a}, {2877, key_d}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Heroine(c.x);
        Step();
        Win32Input_KeyDown(c.key, false);
        Step(3);
        Win32Input_KeyUp(c.key);
        EXPECT_EQ(X(), c.x);
        EXPECT_EQ(Get(slot::walking), 0);
        game.Call("instance_destroy", vel::Value(double(heroine->id)));
    }
}

TEST_F(BrisellaMovement, DroppingThroughAOneWayPlatformAndLandingOnItFromAbove) {
    // The platform over the pit, from x 960 to 1215.
    Heroine(1088, pit_platform_top);
    Step();
    ASSERT_EQ(Y(), pit_platform_top);
    ASSERT_EQ(Get(slot::on_floor), 1);
    Win32Input_KeyDown(key_s, false);
    Step();
    Win32Input_KeyDown(key_x, false);
    Step();
    EXPECT_EQ(Y(), pit_platform_top + 5) << "3 for the drop, 2 of the same step's fall";
    EXPECT_NEAR(Get(slot::vsp), 2.35, 1e-9);
    EXPECT_EQ(Get(slot::on_floor), 0);
    Win32Input_KeyUp(key_s);
    Win32Input_KeyUp(key_x);
    for (int step = 0; step < 100 && Get(slot::on_floor) != 1; ++step)
        Step();
    EXPECT_EQ(Y(), pit_bottom) << "fell through to the bottom of the pit";
    // Jumping up from below passes the platform and lands on its top on the way down.
    Win32Input_KeyDown(key_z, false);
    Win32Input_KeyDown(key_x, false);
    Step(40);
    Win32Input_KeyUp(key_x);
    Win32Input_KeyUp(key_z);
    for (int step = 0; step < 100 && Get(slot::on_floor) != 1; ++step)
        Step();
    EXPECT_EQ(Y(), pit_platform_top) << "stands on the platform";
}

TEST_F(BrisellaMovement, CrouchingOnAPlatformOverSolidGroundDoesNotDrop) {
    // The platform lying on the floor, from x 64 to 191.
    Heroine(128);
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

TEST_F(BrisellaOnSlopes, SheComesToRestOnTheSlopeSurfaceUnderHerBox) {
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
    // The room's slopes alone, 75 pixels apart from x 1900; each moved itself a pixel down.
    double left = 1900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slope);
        ASSERT_NE(game.Call("instance_position", left, slope_row_top + 31, c.slope).Real(), -4)
            << "in the room";
        Heroine(left + 16, 200);
        Step();
        for (int step = 0; step < 100 && Get(slot::on_floor) != 1; ++step)
            Step();
        EXPECT_EQ(Y(), slope_row_top + 1 + c.row);
        left += 75;
    }
}

TEST_F(BrisellaOnSlopes, HillsAreWalkedAndRunBothWaysWithoutStopping) {
    // The room's hills, a ramp up, a plateau and a ramp down each: steep and gentle, plain and ice.
    struct Case {
        double left;
        int tiles;
    } cases[] = {{300, 3}, {700, 5}, {1100, 3}, {1500, 5}};
    for (const Case& c : cases) {
        for (bool run : {false, true}) {
            SCOPED_TRACE(std::to_string(c.left) + (run ? " running" : " walking"));
            const double right = c.left + 32 * c.tiles;
            Heroine(c.left - 60);
            Step();
            if (run) Win32Input_KeyDown(key_z, false);
            for (uint32_t key : {key_d, key_a}) {
                Win32Input_KeyDown(key, false);
                const bool rightwards = key == key_d;
                for (int step = 0; step < 200 && (rightwards ? X() < right + 60 : X() > c.left - 60);
                     ++step) {
                    const double x = X(), y = Y();
                    Step();
                    EXPECT_NE(X(), x) << "stopped at " << x << "," << y;
                    if (Y() > y) {
                        EXPECT_EQ(Get(slot::on_floor), 1) << "downhill at " << X();
                    }
                }
                EXPECT_EQ(Y(), floor_top) << "back on the floor";
                Win32Input_KeyUp(key);
            }
            Win32Input_KeyUp(key_z);
            game.Call("instance_destroy", vel::Value(double(heroine->id)));
            Step();
        }
    }
}

TEST_F(BrisellaMovement, IceKeepsHerSlidingUnlessSheWearsTheIceForm) {
    // The room's ice strip, from x 1280 to 1855.
    Heroine(1300);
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

// Down in the air is no crouch: she keeps walking with it held.
TEST_F(BrisellaMovement, DownInTheAirIsNoCrouch) {
    Heroine(480, 200);
    Step();
    Win32Input_KeyDown(key_s, false);
    Win32Input_KeyDown(key_d, false);
    for (int step = 0; step < 3; ++step) {
        const double x = X();
        Step();
        EXPECT_EQ(X() - x, 3) << step;
        EXPECT_EQ(Get(slot::crunch), 0) << step;
    }
    Win32Input_KeyUp(key_s);
    Win32Input_KeyUp(key_d);
}

// An ice platform is slippery by a test of its own: it is a platform, not ice.
TEST_F(BrisellaMovement, AnIcePlatformIsSlipperyToo) {
    CInstance* plat = Create(game_assets::obj_ice_plat, 400, 352);
    vel::Builtin(plat, var::image_xscale) = 4;
    Heroine(464, 352);
    Step(2);
    ASSERT_EQ(Y(), 352);
    Win32Input_KeyDown(key_d, false);
    Step();
    Win32Input_KeyUp(key_d);
    EXPECT_EQ(Get(slot::has_fric), 1);
    EXPECT_NEAR(Get(slot::spd), 0.05, 1e-9);
}

} // namespace

namespace {

// The same moves from a script of recorded input, played through the engine's recorder: frame 1 starts
// the game, frame 2 ends in the flat test room, where she is placed and takes her first step in frame 3.
TEST(BrisellaPlayback, ARecordedWalkRunAndJump) {
    TempFolder folder;
    GameSession game{PlaybackOptions("4 key down d\n"
                                     "14 key down z\n"
                                     "24 key up d\n"
                                     "24 key up z\n"
                                     "40 key down x\n"
                                     "end 100\n",
                                     folder),
                     GameSession::Package::TestVariant};
    ASSERT_TRUE(game.Ready());
    ASSERT_TRUE(game.GoToRoom("rm_test_flat"));
    const double id = game.Call("instance_create", 480, floor_top, game_assets::obj_brisella).Real();
    CInstance* heroine = Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    std::map<int, double> x, y;
    x[2] = 480, y[2] = floor_top;
    for (int frame = 3; frame <= 100; ++frame) {
        ASSERT_TRUE(game.Step()) << frame;
        x[frame] = vel::Value(vel::Builtin(heroine, var::x)).Real();
        y[frame] = vel::Value(vel::Builtin(heroine, var::y)).Real();
    }
    for (int frame = 5; frame < 14; ++frame)
        EXPECT_EQ(x[frame] - x[frame - 1], 3) << "walking, frame " << frame;
    for (int frame = 15; frame < 24; ++frame)
        EXPECT_EQ(x[frame] - x[frame - 1], 4) << "running, frame " << frame;
    for (int frame = 25; frame <= 100; ++frame)
        EXPECT_EQ(x[frame], x[24]) << "standing, frame " << frame;
    EXPECT_EQ(y[39], floor_top);
    EXPECT_EQ(y[40], floor_top - 9) << "the jump's first step";
    EXPECT_EQ(y[65], floor_top - 108) << "the top of the held jump, 26 steps up";
    EXPECT_EQ(y[66], floor_top - 108) << "floating";
}

} // namespace
