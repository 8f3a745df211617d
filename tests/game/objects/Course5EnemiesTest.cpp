// The enemies of "The Fragrance of Black Coffee": the rideable tanooki, the hopping and the throwing
// araikuma, the grass man with his spawner, and the owl with its projectile.
#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "tests/game/objects/EnemyTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// rm_test_course5_enemies: the floor, the slope pair, the wall and the gap with its platform (see the room).
constexpr double slope_left = 320, slope_right = 416, course5_wall_left = 960, gap_left = 1248,
                 plat_right = 1312;

// Every test sets up its own scene in one test room, steps the game and reads the enemy's
// variables before and after. Counts of steps are exact, so it matters whether the step that
// starts something is counted; many counters below begin at 1 for that reason. Tests with several
// cases destroy what they made and restore her hit points before the next one.
class Course5Enemies : public EnemyTest {
  protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Enter("rm_test_course5_enemies");
        // Lines printed while the room was entered are dropped, so Said counts what the test
        // itself brings about.
        game.TakeDebugLines();
    }

    void Destroy(CInstance* instance) { EnemyTest::Destroy(instance->id); }
    // A standing fireball at the top of the target's box.
    CInstance* Fireball(CInstance* target, double damage) {
        return EnemyTest::Fireball(Get(target, var::x), Get(target, var::bbox_top) + 8, 0, damage);
    }
    static double Distance(CInstance* from) {
        // The distance is measured between the edges of the collision boxes, not between the two
        // positions, so it is smaller than the difference of the x values.
        return vel::Call(from, from, fn::distance_to_object, game_assets::obj_brisella).Real();
    }
    int Said(const std::string& line) {
        // Taking the lines empties the list: a second call sees what was printed since the first,
        // and lines other than the one asked for are lost.
        const std::vector<std::string> lines = game.TakeDebugLines();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    // Runs one Step event of an instance alone, so that nothing else moves in between.
    static void StepEvent(CInstance* instance) { PerformEventForInstance(instance, instance, EVENT_STEP, 0); }
    // A walker facing right at the given speed.
    static void WalkRight(CInstance* walker, double hs) {
        // The sign of hs is the direction of travel and image_xscale is the facing, so the two are
        // changed together. The turning cooldown is left as it is, which the test of the seventh
        // step relies on.
        vel::Self(walker, slot::hs) = hs;
        vel::Builtin(walker, var::image_xscale) = 1;
    }
    // The moves of an instance's x over some steps.
    std::vector<double> Moves(CInstance* walker, int steps) {
        std::vector<double> moves;
        for (int step = 0; step < steps; ++step) {
            const double x = Get(walker, var::x);
            Step();
            moves.push_back(Get(walker, var::x) - x);
        }
        return moves;
    }
    // The newest instance of an object made since the last call, or nullptr.
    CInstance* NewOf(int32_t object, double& newest) {
        // New means having a higher id than the one remembered in newest, which the caller keeps
        // between calls. The loop does not stop at the first find, so of several new instances the
        // one with the highest id is returned. With newest at 0, instances already there count as
        // new.
        CInstance* found = nullptr;
        for (int n = 0; CInstance* instance = Nth(object, n); ++n)
            if (instance->id > newest) {
                newest = instance->id;
                found = instance;
            }
        return found;
    }

    // Null until a test makes her. Destroy does not reset it, so after that it must be set again
    // before it is read.
    CInstance* heroine = nullptr;
};

// The tanooki.

TEST_F(Course5Enemies, TheTanookiCarriesHerByItsOwnMoveOverFlatGroundTheSlopesAndItsJump) {
    CInstance* tanooki = Create(game_assets::obj_tanooki, 480, floor_top);
    // One step is run first, so that she is placed by the tanooki's box as it is after its own
    // first step.
    Step();
    // Behind it while it walks left; once it turns at the room's wall she is ahead, and it leaps.
    heroine = Heroine(Get(tanooki, var::x) + 10, Get(tanooki, var::bbox_top));
    game.TakeDebugLines();
    bool climbed = false, descended = false, jumped = false, landed = false;
    int steps = 0;
    for (; !landed && steps < 700; ++steps) {
        SCOPED_TRACE(steps);
        const double tx = Get(tanooki, var::x), ty = Get(tanooki, var::y);
        const double hx = Get(heroine, var::x), hy = Get(heroine, var::y);
        Step();
        const double dx = Get(tanooki, var::x) - tx, dy = Get(tanooki, var::y) - ty;
        // The comparison is exact: she is moved by the same amount as the tanooki in the same
        // step, with no lag and no rounding of her own.
        ASSERT_EQ(Get(heroine, var::x) - hx, dx);
        ASSERT_EQ(Get(heroine, var::y) - hy, dy);
        ASSERT_EQ(Said("Brisella is over!"), 1);
        if (!jumped && dy < 0) climbed = true;
        if (!jumped && dy > 0) descended = true;
        // A vertical speed of -8 marks the leap, and its return to 0 afterwards the landing, which
        // ends the loop. If that does not happen within 700 steps, the check of landed fails.
        if (Get(tanooki, slot::vsp) == -8) jumped = true;
        landed = jumped && Get(tanooki, slot::vsp) == 0;
    }
    EXPECT_TRUE(climbed);
    EXPECT_TRUE(descended);
    EXPECT_TRUE(landed);
    EXPECT_EQ(Get(heroine, slot::damaged), 0);
    EXPECT_EQ(Global(global::hp), 3);
}

TEST_F(Course5Enemies, LandingOnTheTanookiHarmsNeitherWhileItsSideHurtsHerUnlessInvulnerable) {
    CInstance* tanooki = Create(game_assets::obj_tanooki, 600, floor_top);
    // Without speed of its own it stays at 600, so she comes down on its back and the side contact
    // below is made where it is meant to be.
    vel::Self(tanooki, slot::hs) = 0;
    Step();
    heroine = Heroine(600, Get(tanooki, var::bbox_top) - 20);
    vel::Self(heroine, slot::vsp) = 4;
    Step(20);
    EXPECT_EQ(Get(heroine, var::y), Get(tanooki, var::bbox_top)) << "standing on its back";
    EXPECT_EQ(Get(heroine, slot::damaged), 0);
    EXPECT_EQ(Global(global::hp), 3);
    EXPECT_EQ(Get(tanooki, slot::hp), 6);
    Destroy(heroine);

    struct Case {
        double invulnerable, hurt;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invulnerable);
        // Her position is 10 pixels outside its left edge, near enough for the two boxes to meet
        // at floor level. One contact takes 1 of her 3 points, or none when she is invulnerable.
        heroine = Heroine(Get(tanooki, var::bbox_left) - 10, floor_top);
        vel::Self(heroine, slot::invulnerable) = c.invulnerable;
        Step();
        EXPECT_EQ(Global(global::hp), 3 - c.hurt);
        EXPECT_EQ(Get(tanooki, slot::hp), 6);
        EXPECT_EQ(Get(tanooki, slot::burned), 0);
        Destroy(heroine);
        vel::Global(global::hp) = 3;
    }
}

TEST_F(Course5Enemies, TheTanookiLeapsAtHerAheadTriplingThenHalvingItsSpeedAndAgainAfterOneHundredSixty) {
    CInstance* tanooki = Create(game_assets::obj_tanooki, 900, floor_top);
    heroine = Heroine(700, floor_top);
    // She is put back 75 pixels left of its box before each step, so she stays ahead and within
    // the leaping range of 128 without being touched, however fast it comes on.
    const auto keep_ahead = [&] { vel::Builtin(heroine, var::x) = Get(tanooki, var::bbox_left) - 60 - 15; };
    keep_ahead();
    ASSERT_LT(Distance(tanooki), 128);
    Step();
    EXPECT_EQ(Get(tanooki, slot::vsp), -8);
    EXPECT_EQ(Get(tanooki, slot::jumping_alarm), 159) << "160, counted down once in its own step";
    EXPECT_EQ(Get(tanooki, slot::hs), -2.25) << "1.5 tripled to 4.5, halved on the ground";
    std::vector<int> jumps;
    // The first leap was in the step before this loop, so the next is due in step 160. Five more
    // steps show that there is just one. The faster speed is kept after landing, which is why the
    // second leap starts from 2.25 and not from 1.5.
    for (int step = 1; step <= 165; ++step) {
        keep_ahead();
        Step();
        if (Get(tanooki, slot::vsp) == -8) jumps.push_back(step);
    }
    EXPECT_EQ(jumps, std::vector<int>{160});
    EXPECT_EQ(Get(tanooki, slot::hs), -3.375) << "2.25 tripled to 6.75, halved once";
    EXPECT_EQ(Get(heroine, slot::damaged), 0);
    Destroy(tanooki);

    // Behind it, however close, she never makes it leap.
    CInstance* calm = Create(game_assets::obj_tanooki, 700, floor_top);
    for (int step = 0; step < 40; ++step) {
        // It walks left, so 40 pixels beyond its right edge is close behind it. The alarm staying
        // at -1 shows that no leap was even begun.
        vel::Builtin(heroine, var::x) = Get(calm, var::bbox_right) + 40 + 15;
        Step();
        ASSERT_EQ(Get(calm, slot::jumping_alarm), -1);
        ASSERT_EQ(Get(calm, slot::vsp), 0);
    }
}

TEST_F(Course5Enemies, TheTanookiWalksAPixelAndAHalfAsTwoAndOne) {
    CInstance* tanooki = Create(game_assets::obj_tanooki, 800, floor_top);
    // The moves are whole pixels that average the speed: 2 and 1 make 3 pixels in two steps, twice
    // 1.5. Because they are whole, the doubles can be compared exactly.
    EXPECT_EQ(Moves(tanooki, 6), (std::vector<double>{-2, -1, -2, -1, -2, -1}));
}

TEST_F(Course5Enemies, AfterATurnTheTanookiChecksAgainOnlyInTheSeventhStep) {
    CInstance* tanooki = Create(game_assets::obj_tanooki, 900, floor_top);
    WalkRight(tanooki, 1.5);
    int steps = 0;
    // Runs until the speed is no longer positive, that is, until it has turned by itself at the
    // wall.
    for (; Get(tanooki, slot::hs) > 0 && steps < 60; ++steps)
        Step();
    ASSERT_LT(steps, 60);
    EXPECT_GE(Get(tanooki, var::bbox_right), course5_wall_left - 4) << "turned at the wall";
    EXPECT_EQ(Get(tanooki, slot::direction_cooldown), 6);
    // Pressed back into the wall: it walks up to it and stays there for six steps, and turns in the
    // seventh.
    WalkRight(tanooki, 1.5);
    for (int step = 1; step <= 6; ++step) {
        Step();
        EXPECT_EQ(Get(tanooki, slot::hs), 1.5) << step;
        // The right edge of a box is the last pixel inside it, so touching the wall at 960 means
        // an edge of 959.
        EXPECT_LE(Get(tanooki, var::bbox_right), course5_wall_left - 1) << step;
        EXPECT_EQ(Get(tanooki, slot::direction_cooldown), 6 - step);
    }
    EXPECT_EQ(Get(tanooki, var::bbox_right), course5_wall_left - 1) << "pressed against it";
    Step();
    EXPECT_EQ(Get(tanooki, slot::hs), -1.5);
    EXPECT_EQ(Get(tanooki, var::image_xscale), -1);
    EXPECT_EQ(Get(tanooki, slot::direction_cooldown), 6);
}

TEST_F(Course5Enemies, ALivingAraikumaTurnsTheTanookiAndADeadOneDoesNot) {
    for (double died : {0, 1}) {
        SCOPED_TRACE(died);
        CInstance* araikuma = Create(game_assets::obj_araikuma, 600, floor_top);
        vel::Self(araikuma, slot::falling) = 1; // held still: its own Step ends at once
        vel::Self(araikuma, slot::died) = died;
        CInstance* tanooki = Create(game_assets::obj_tanooki, 700, floor_top);
        double lowest = 700;
        // A hundred steps at 1.5 are 150 pixels, so from 700 an unhindered tanooki gets to 550,
        // beyond the araikuma at 600.
        for (int step = 0; step < 100; ++step) {
            Step();
            lowest = std::min(lowest, Get(tanooki, var::x));
        }
        if (died == 0) {
            EXPECT_GT(Get(tanooki, slot::hs), 0);
            // The 25 is the reach of the tanooki's box to the left of its position. That edge has
            // to come to within 2 pixels of the araikuma's right edge, and may go less than 3
            // pixels past it.
            EXPECT_LE(lowest - 25, Get(araikuma, var::bbox_right) + 2) << "turned at it";
            EXPECT_GT(lowest - 25, Get(araikuma, var::bbox_right) - 3);
        } else {
            EXPECT_LT(Get(tanooki, slot::hs), 0);
            EXPECT_LT(lowest, Get(araikuma, var::bbox_left)) << "walked past it";
        }
        Destroy(tanooki);
        Destroy(araikuma);
    }
}

TEST_F(Course5Enemies, SixPointsOfFireFadeFlattenAndDustTheTanookiForTwoHundred) {
    heroine = Heroine(1100, floor_top); // the fireballs take their depth from her
    CInstance* tanooki = Create(game_assets::obj_tanooki, 600, floor_top);
    // The id is kept as a number because the instance is gone at the end of this test and must not
    // be read through its pointer then.
    const double id = tanooki->id;
    vel::Self(tanooki, slot::hs) = 0;
    Step();
    const double score = Global(global::score_points);
    double hp = 6;
    // The hits add up against 6 points: 1 leaves 5 and 2 leaves 3. Neither scores, and the
    // fireball of 3 further down takes the rest.
    for (double damage : {1, 2}) {
        SCOPED_TRACE(damage);
        const double fire = Fireball(tanooki, damage)->id;
        Step();
        EXPECT_FALSE(Exists(fire));
        hp -= damage;
        EXPECT_EQ(Get(tanooki, slot::hp), hp);
        EXPECT_EQ(Get(tanooki, slot::damaged), 1);
        // Starts at 1 because the step of the hit has already run.
        int tinted = 1;
        for (; Get(tanooki, slot::damaged) == 1 && tinted < 20; ++tinted)
            Step();
        EXPECT_EQ(tinted, 6) << "cleared in the sixth step counting the hit's";
    }
    EXPECT_EQ(Global(global::score_points), score);
    Fireball(tanooki, 3);
    // Texts and lines from before are cleared, so that "200" is the one text found after the fatal
    // step and the later check for "Dust!" covers the whole death.
    ClearTexts();
    game.TakeDebugLines();
    Step();
    EXPECT_EQ(Get(tanooki, slot::burned), 1);
    EXPECT_EQ(Global(global::score_points), score + 200);
    EXPECT_EQ(Words(), std::vector<std::string>{"200"});
    const double x = Get(tanooki, var::x), y = Get(tanooki, var::y);
    int fading = 0;
    // The value is summed up in fractions, so it is taken as full a hair before 1.
    for (; Get(tanooki, slot::died_alpha) < 1 - 1e-9 && fading < 40; ++fading)
        Step();
    EXPECT_EQ(fading, 25);
    int flattening = 0;
    // The change of sprite to the dust marks the end of the flattening. The position noted before
    // the fading is compared after it, so any drift in those steps would show.
    for (; Get(tanooki, var::sprite_index) != game_assets::spr_dust && flattening < 40; ++flattening)
        Step();
    EXPECT_EQ(flattening, 20);
    EXPECT_EQ(Get(tanooki, var::x), x);
    EXPECT_EQ(Get(tanooki, var::y), y - 64) << "up by the tanooki's y origin";
    EXPECT_NEAR(Get(tanooki, var::image_speed), 0.1, 1e-6);
    int dust = 0;
    // Exists is asked by id before each read, and the instance is still there when the loop looks
    // at its height in pass 20.
    for (; Exists(id) && dust < 120; ++dust) {
        if (dust == 20) {
            EXPECT_EQ(Get(tanooki, var::image_yscale), 0) << "the dust flattens too";
        }
        Step();
    }
    // Eight frames at 0.1; the frame position adds up in single precision, which may cost a step.
    EXPECT_NEAR(dust, 80, 1);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Said("Dust!"), 0);
    // The score has risen by 200 once in all: fading, flattening and dust add nothing.
    EXPECT_EQ(Global(global::score_points), score + 200);
}

// The araikumas.

TEST_F(Course5Enemies, TheAraikumaWalksTwoAndAHalfAsTwoAndThree) {
    CInstance* araikuma = Create(game_assets::obj_araikuma, 600, floor_top);
    WalkRight(araikuma, 2.5);
    // Two steps make 5 pixels, twice the speed of 2.5, again in whole pixels; here the smaller
    // move comes first.
    EXPECT_EQ(Moves(araikuma, 6), (std::vector<double>{2, 3, 2, 3, 2, 3}));
}

TEST_F(Course5Enemies, ALivingAraikumaJustAheadTurnsAnAraikumaAndADeadOneDoesNot) {
    for (double died : {0, 1}) {
        SCOPED_TRACE(died);
        CInstance* ahead = Create(game_assets::obj_araikuma, 700, floor_top);
        // Held still in the same way as in the tanooki's test, so the one ahead does not walk off.
        vel::Self(ahead, slot::falling) = 1;
        vel::Self(ahead, slot::died) = died;
        CInstance* walker = Create(game_assets::obj_araikuma, 600, floor_top);
        WalkRight(walker, 2.5);
        double highest = 0;
        // Fifty steps at 2.5 are 125 pixels, enough to go from 600 to beyond the one at 700 if
        // nothing turns the walker.
        for (int step = 0; step < 50; ++step) {
            Step();
            highest = std::max(highest, Get(walker, var::bbox_right));
        }
        if (died == 0) {
            EXPECT_LT(Get(walker, slot::hs), 0);
            EXPECT_LT(highest, Get(ahead, var::bbox_left));
            // The walker's right edge must have come close: one more step of 2.5 pixels and 3
            // pixels besides would have reached the other's left edge.
            EXPECT_GE(highest + 2.5 + 3, Get(ahead, var::bbox_left)) << "turned just before it";
        } else {
            EXPECT_GT(Get(walker, slot::hs), 0);
            EXPECT_GT(highest, Get(ahead, var::bbox_right)) << "walked through it";
        }
        Destroy(walker);
        Destroy(ahead);
    }
}

TEST_F(Course5Enemies, AnAraikumaWalksOnOverALedgeOnlyWhereAPlatformLiesAhead) {
    // The case with the platform has to come first, since the second one destroys the platform.
    for (bool plat : {true, false}) {
        SCOPED_TRACE(plat);
        if (!plat) Destroy(Nth(game_assets::obj_plat));
        CInstance* araikuma = Create(game_assets::obj_araikuma, gap_left - 60, floor_top);
        WalkRight(araikuma, 2.5);
        double highest = 0;
        for (int step = 0; step < 60; ++step) {
            Step();
            highest = std::max(highest, Get(araikuma, var::bbox_right));
            // Its height stays that of the floor in each step, so it neither drops into the gap
            // nor sinks when it goes out on the platform.
            ASSERT_EQ(Get(araikuma, var::y), floor_top) << step;
        }
        EXPECT_LT(Get(araikuma, slot::hs), 0);
        if (plat) {
            // The gap begins at 1248 and the platform ends at 1312. With the platform its edge
            // gets past 1280 and turns before 1312; without it the edge stays under 1264.
            EXPECT_GT(highest, gap_left + 32) << "out on the platform";
            EXPECT_LT(highest, plat_right);
        } else {
            EXPECT_LT(highest, gap_left + 16) << "still over the floor";
        }
        Destroy(araikuma);
    }
}

TEST_F(Course5Enemies, AStandingAraikumaHopsAtHerAheadWithItsSoundButNeverAtHerBehind) {
    CInstance* araikuma = Create(game_assets::obj_araikuma, 600, floor_top);
    // It faces left from the start, so 520 is ahead of it and 660, in the second half, is behind.
    heroine = Heroine(520, floor_top);
    ASSERT_LT(Distance(araikuma), 128);
    Step();
    EXPECT_EQ(Get(araikuma, slot::vsp), -7);
    EXPECT_EQ(Get(araikuma, slot::jumping_alarm), 159);
    // The hop leaves the walking speed as it is, unlike the tanooki's leap, which triples it.
    EXPECT_EQ(Get(araikuma, slot::hs), -2.5);
    EXPECT_TRUE(Playing(game_assets::snd_araikuma_jump));
    EXPECT_EQ(Get(araikuma, var::sprite_index), game_assets::spr_araikuma_jump);
    // She is taken away so that the rest of the hop runs without her and no second one can begin
    // before the landing is seen.
    Destroy(heroine);
    int airborne = 1;
    for (; Get(araikuma, slot::vsp) != 0 && airborne < 200; ++airborne) {
        Step();
        // The sprite goes by the vertical speed of the same step, so it changes back in the very
        // step of the landing.
        EXPECT_EQ(Get(araikuma, var::sprite_index),
                  Get(araikuma, slot::vsp) != 0 ? game_assets::spr_araikuma_jump : game_assets::spr_araikuma);
    }
    EXPECT_LT(airborne, 200);
    EXPECT_EQ(Get(araikuma, var::y), floor_top);
    EXPECT_EQ(Get(araikuma, var::sprite_index), game_assets::spr_araikuma);
    Destroy(araikuma);

    // The sound of the first hop may still be playing and would spoil the check at the end.
    game.Call("audio_stop_all");
    CInstance* calm = Create(game_assets::obj_araikuma, 600, floor_top);
    heroine = Heroine(660, floor_top);
    for (int step = 0; step < 30; ++step) {
        Step();
        ASSERT_EQ(Get(calm, slot::jumping_alarm), -1);
        ASSERT_EQ(Get(calm, slot::vsp), 0);
    }
    EXPECT_FALSE(Playing(game_assets::snd_araikuma_jump));
}

TEST_F(Course5Enemies, TheOffensiveAraikumaThrowsInItsFortyEighthStepThenEverySeventyTwo) {
    CInstance* araikuma = Create(game_assets::obj_offensive_araikuma, 600, floor_top);
    double newest = 0;
    std::vector<int> throws;
    for (int step = 1; step <= 200; ++step) {
        Step();
        if (CInstance* missile = NewOf(game_assets::obj_sheer_heart_attack, newest)) {
            throws.push_back(step);
            // The missile starts 10 pixels to the left of the thrower and 10 above the floor.
            EXPECT_EQ(Get(missile, var::xstart), 590);
            EXPECT_EQ(Get(missile, var::ystart), floor_top - 10);
        }
        // The throwing picture, index 0, lasts 24 steps including the throw: after the one in step
        // 48 it shows up to step 71. Those 24 and a new wait of 48 make up the 72 steps between
        // throws, and 200 steps hold three of them.
        const bool throwing = !throws.empty() && step < throws.back() + 24;
        ASSERT_EQ(Get(araikuma, var::image_index), throwing ? 0 : 1) << step;
        ASSERT_EQ(Get(araikuma, var::x), 600);
        ASSERT_EQ(Get(araikuma, var::y), floor_top);
    }
    EXPECT_EQ(throws, (std::vector<int>{48, 120, 192}));
}

// Walking on a solid that is no obj_solid, the settle after each step would never find its row: it ends
// once the box is below the room.
TEST_F(Course5Enemies, TheWalkersSettleEndsBelowTheRoomOverASolidOfAnotherKind) {
    // The ids are gathered first and the solids destroyed afterwards, so the list is complete
    // before the first one goes.
    std::vector<double> solids;
    for (int n = 0; CInstance* solid = Nth(game_assets::obj_solid, n); ++n)
        solids.push_back(solid->id);
    for (double id : solids)
        game.Call("instance_destroy", id);
    for (int32_t object : {game_assets::obj_araikuma, game_assets::obj_tanooki}) {
        SCOPED_TRACE(object);
        // The ledge is a platform object stretched to four times its width and marked solid. It
        // can hold a walker up, yet a search for obj_solid does not find it.
        CInstance* ledge = Create(game_assets::obj_plat, 1600, 200);
        vel::Builtin(ledge, var::image_xscale) = 4;
        vel::Builtin(ledge, var::solid) = 1;
        CInstance* walker = Create(object, 1660, 200);
        const double id = walker->id;
        Step();
        // Two outcomes are accepted: the walker has already gone, or its box is just below the
        // room's height of 540, with its top at no more than 546.
        if (Exists(id)) {
            EXPECT_GT(Get(walker, var::bbox_top), 540);
            EXPECT_LE(Get(walker, var::bbox_top), 541 + 5);
        }
        Destroy(ledge);
        if (Exists(id)) Destroy(walker);
    }
}

// The grass man and his spawner.

TEST_F(Course5Enemies, TheGrassManIsStompedFromFivePixelsBelowHisTopPlusHerFall) {
    struct Case {
        double below_top, invulnerable;
        bool stomped, hurt;
    } cases[] = {{8, 0, true, false}, {8.5, 0, false, true}, {8.5, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below_top);
        CInstance* grass = Create(game_assets::obj_grass_man, 600, floor_top);
        heroine = Heroine(600, Get(grass, var::bbox_top) + c.below_top);
        vel::Self(heroine, slot::vsp) = 3;
        vel::Self(heroine, slot::invulnerable) = c.invulnerable;
        vel::Global(global::combo_count) = 0;
        game.Call("audio_stop_all");
        const double score = Global(global::score_points);
        // Just his own Step event runs, so she is still exactly where she was put when he looks;
        // in a full step she would have moved by her fall.
        StepEvent(grass);
        EXPECT_EQ(Get(grass, slot::falling), c.stomped ? 1 : 0);
        if (c.stomped) {
            EXPECT_EQ(Get(heroine, slot::vsp), -5) << "bounced";
        }
        EXPECT_EQ(Global(global::hp), c.hurt ? 2 : 3);
        EXPECT_EQ(Playing(game_assets::snd_kill_enemy), c.stomped);
        EXPECT_EQ(Global(global::score_points), score) << "no experience";
        EXPECT_EQ(Global(global::combo_count), 0) << "no combo";
        if (c.stomped) {
            EXPECT_EQ(Get(grass, var::sprite_index), game_assets::spr_grasser_dying);
            EXPECT_EQ(Get(grass, var::image_index), 0);
            EXPECT_EQ(Get(grass, slot::hs), 0);
            // The walking speed is set aside here while he lies still, and it comes back as -2
            // when he is up again.
            EXPECT_EQ(Get(grass, slot::old_hs), -2);
        }
        Destroy(grass);
        Destroy(heroine);
        vel::Global(global::hp) = 3;
    }
}

TEST_F(Course5Enemies, AStompedGrassManLiesOneHundredEightyStepsAndWalksOnUntouchable) {
    CInstance* grass = Create(game_assets::obj_grass_man, 600, 300); // stomped in mid-air
    heroine = Heroine(600, Get(grass, var::bbox_top) + 3);
    vel::Self(heroine, slot::vsp) = 1;
    // As above, his event alone decides the stomp, from 3 pixels below his top with a limit of 5 +
    // 1 = 6.
    StepEvent(grass);
    ASSERT_EQ(Get(grass, slot::falling), 1);
    const auto away = [&] {
        vel::Builtin(heroine, var::x) = 1100; // near enough to keep him awake, and the fireballs' depth
        vel::Builtin(heroine, var::y) = floor_top;
    };
    away();
    // Noted in mid-air: any gravity at work while he is down would change y before the comparison
    // further on.
    const double x = Get(grass, var::x), y = Get(grass, var::y);
    int falling = 0;
    for (; Get(grass, slot::rising) == 0 && falling < 100; ++falling)
        Step();
    // The fall plays five frames at 0.13 a step, about 38.5 steps; the tolerance of 1 allows for
    // the way the fractions add up.
    EXPECT_NEAR(falling, 5 / 0.13, 1);
    EXPECT_EQ(Get(grass, var::image_index), 4) << "on the last frame";
    EXPECT_EQ(Get(grass, var::image_speed), 0);
    EXPECT_EQ(Get(grass, slot::fallen_alarm), 179) << "180, counted once in the step he lay down";
    // The step in which he lay down is the first of the 180, so the count starts at 1.
    int lying = 1;
    for (; Get(grass, var::image_speed) == 0 && lying < 300; ++lying) {
        // Two disturbances on the way: a fireball in step 50, which is still there after the step,
        // and she herself standing in him in step 60. Neither harms anyone nor alters the length
        // of his rest.
        if (lying == 50) Fireball(grass, 1);
        if (lying == 60) {
            vel::Builtin(heroine, var::x) = 600;
            vel::Builtin(heroine, var::y) = Get(grass, var::bbox_top) + 20;
        }
        Step();
        if (lying == 50) {
            ASSERT_EQ(Count(game_assets::obj_brisella_fire), 1) << "passes through him";
            Destroy(Nth(game_assets::obj_brisella_fire));
        }
        if (lying == 60) away();
    }
    EXPECT_EQ(lying, 180);
    // He gets up by playing the same frames backwards, from 4 down to 0, which at 0.13 takes about
    // 31 steps.
    EXPECT_NEAR(Get(grass, var::image_speed), -0.13, 1e-6);
    int rising = 0;
    for (; Get(grass, var::sprite_index) != game_assets::spr_grasser && rising < 100; ++rising)
        Step();
    EXPECT_NEAR(rising, 4 / 0.13, 1);
    EXPECT_EQ(Get(grass, var::x), x);
    EXPECT_EQ(Get(grass, var::y), y) << "no gravity while down";
    EXPECT_EQ(Get(grass, slot::hp), 1);
    EXPECT_EQ(Get(grass, slot::burned), 0);
    EXPECT_EQ(Global(global::hp), 3);
    EXPECT_EQ(Get(grass, slot::hs), -2);
    EXPECT_EQ(Get(grass, slot::falling), 0);
    EXPECT_EQ(Get(grass, slot::rising), 0);
    EXPECT_EQ(Get(grass, slot::fallen_alarm), -1);
    Step(10);
    EXPECT_GT(Get(grass, var::y), y) << "up again, and falling again";
}

TEST_F(Course5Enemies, ASpawnerMakesFourGrassMenEachOnceTheLastHasLeftTheRoomAndItsNear) {
    // She starts far off so that the first grass man proves the spawner works at a distance; the
    // later ones are made with her nearer, at 900.
    heroine = Heroine(1700, floor_top);
    CInstance* spawner = Create(game_assets::obj_grasser_spawner, 300, floor_top);
    const double spawner_id = spawner->id;
    ASSERT_GE(Distance(spawner), 1100);
    double newest = 0;
    CInstance* grass = nullptr;
    int steps = 0;
    // NewOf is asked before each step, so the count is the number of steps run before the new one
    // was found. Since newest is kept from round to round, each grass man is reported once.
    for (; !(grass = NewOf(game_assets::obj_grass_man, newest)) && steps < 100; ++steps)
        Step();
    EXPECT_EQ(steps, 20) << "wherever she is";
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(Said("Object is being created!"), 1);
    EXPECT_EQ(Get(grass, var::sprite_index), game_assets::spr_grasser_spawning);
    EXPECT_EQ(std::floor(Get(grass, var::image_index)), 1);
    // He starts in the rising state with the spawning sprite, and 40 steps later he has his
    // walking sprite.
    EXPECT_EQ(Get(grass, slot::rising), 1);
    EXPECT_EQ(Get(grass, slot::deactivable), 0);
    Step(40);
    EXPECT_TRUE(Exists(grass->id)) << "never frozen by distance";
    EXPECT_EQ(Get(grass, var::sprite_index), game_assets::spr_grasser) << "emerged";
    vel::Builtin(heroine, var::x) = 900;
    for (int made = 2; made <= 4; ++made) {
        SCOPED_TRACE(made);
        ASSERT_TRUE(Exists(spawner_id));
        // The id is read before he leaves, because his pointer is of no use once the game has
        // destroyed him.
        const double gone = grass->id;
        vel::Builtin(grass, var::x) = -200; // walks out of the room
        steps = 0;
        // The spawner's timer reading 90 marks the point at which it has noticed the loss, and the
        // 110 steps to the next grass man are counted from there.
        for (; Get(spawner, slot::timer) != 90 && steps < 10; ++steps)
            Step();
        ASSERT_FALSE(Exists(gone));
        steps = 0;
        for (; !(grass = NewOf(game_assets::obj_grass_man, newest)) && steps < 300; ++steps)
            Step();
        EXPECT_EQ(steps, 110);
        ASSERT_NE(grass, nullptr);
        EXPECT_EQ(Said("Object is being created!"), 1);
    }
    EXPECT_FALSE(Exists(spawner_id)) << "gone right after the fourth";
    EXPECT_TRUE(Exists(grass->id));
}

// The owl and its projectile.

TEST_F(Course5Enemies, TheOwlTurnsItsHeadToHerWithinThreeHundredAndTwenty) {
    CInstance* owl = Create(game_assets::obj_owl_enemy, 600, 400); // level with her box
    heroine = Heroine(251, floor_top);
    // The range is open at its end: at exactly 320 she is not seen, at 319 she is. With her box
    // level with the owl's, the distance is purely horizontal, so moving her by one pixel changes
    // it by one.
    ASSERT_EQ(Distance(owl), 320);
    Step();
    EXPECT_EQ(Get(owl, var::image_index), 0);
    EXPECT_EQ(Get(owl, slot::charging_alarm), 50);
    vel::Builtin(heroine, var::x) = 252;
    ASSERT_EQ(Distance(owl), 319);
    Step();
    EXPECT_EQ(Get(owl, var::image_index), 1);
    EXPECT_EQ(Get(owl, slot::looking_right), 0);
    EXPECT_EQ(Get(owl, slot::charging_alarm), 49);
    vel::Builtin(heroine, var::x) = 800;
    // Changing sides turns the head from picture 1 to picture 2 but does not interrupt the watch:
    // the alarm goes on from 49 to 48. It goes back to 50 when she is out of range.
    Step();
    EXPECT_EQ(Get(owl, var::image_index), 2);
    EXPECT_EQ(Get(owl, slot::looking_right), 1);
    EXPECT_EQ(Get(owl, slot::charging_alarm), 48);
    vel::Builtin(heroine, var::x) = 1200;
    Step();
    EXPECT_EQ(Get(owl, var::image_index), 0);
    EXPECT_EQ(Get(owl, slot::charging_alarm), 50) << "the watch starts over";
}

TEST_F(Course5Enemies, TheOwlWatchesWindsUpShootsAtHerHoldsItsPoseAndWaitsLonger) {
    CInstance* owl = Create(game_assets::obj_owl_enemy, 600, 400);
    heroine = Heroine(400, floor_top);
    // Her hit points play no part in this test, so contact with what the owl does is kept from
    // hurting her.
    vel::Self(heroine, slot::invulnerable) = 1;
    double newest = 0;
    int wind_up = 0, shot = 0, pose_end = 0, next_wind_up = 0;
    for (int step = 1; step <= 500 && !next_wind_up; ++step) {
        // The states are read before the step so that a change within it can be seen by comparing
        // them with those after it.
        const bool charging = Get(owl, slot::charging) == 1, firing = Get(owl, slot::firing) == 1;
        Step();
        // The first wind-up is noted in wind_up and the second in next_wind_up, which also ends
        // the loop.
        if (!charging && Get(owl, slot::charging) == 1) (wind_up ? next_wind_up : wind_up) = step;
        if (firing && Get(owl, slot::firing) == 0) pose_end = step;
        if (CInstance* projectile = NewOf(game_assets::obj_owl_projectile, newest)) {
            shot = step;
            EXPECT_EQ(Get(projectile, var::xstart), 600);
            EXPECT_EQ(Get(projectile, var::ystart), 388);
            EXPECT_EQ(Get(projectile, var::speed), 10);
            // The shot is aimed from the place it starts at, 12 pixels above the owl's position,
            // to a point 20 pixels above her feet.
            EXPECT_NEAR(Get(projectile, var::direction),
                        vel::Call(owl, owl, fn::point_direction, 600, 388, 400, floor_top - 20).Real(), 1e-9);
            EXPECT_EQ(Get(owl, var::sprite_index), game_assets::spr_owl_fire);
            EXPECT_EQ(Get(owl, var::image_index), 0) << "facing left";
            // Taken away at once, so it cannot reach her and influence the steps that follow.
            Destroy(projectile);
        }
        if (Get(owl, slot::charging) == 1) {
            ASSERT_EQ(Get(owl, var::sprite_index), game_assets::spr_owl_charge);
            ASSERT_NEAR(Get(owl, var::image_speed), 0.15, 1e-6);
        }
    }
    EXPECT_EQ(wind_up, 50);
    // Counting step 50 as the first, the hundredth is 149; the pose, counted from 149 in the same
    // way, ends in step 248. The wait after it is 175 steps, not the first watch's 50, so the next
    // wind-up is in step 423.
    EXPECT_EQ(shot, 149) << "the wind-up's hundredth step";
    EXPECT_EQ(pose_end, 248) << "the pose's hundredth step";
    EXPECT_EQ(next_wind_up, 248 + 175);
    EXPECT_EQ(Get(owl, var::x), 600);
    EXPECT_EQ(Get(owl, var::y), 400);

    // Out of range after a shot, the watch is back at 50.
    for (int step = 0; step < 300 && Get(owl, slot::firing) == 0; ++step)
        Step();
    for (int step = 0; step < 200 && Get(owl, slot::firing) == 1; ++step)
        Step();
    ASSERT_EQ(Get(owl, slot::charging_alarm), 175);
    vel::Builtin(heroine, var::x) = 1300;
    Step();
    EXPECT_EQ(Get(owl, slot::charging_alarm), 50);
}

TEST_F(Course5Enemies, TheOwlDivesOnHerRightBelowItThroughTheFloorAndEndsBelowTheRoom) {
    CInstance* owl = Create(game_assets::obj_owl_enemy, 600, 200);
    const double id = owl->id;
    heroine = Heroine(616, floor_top);
    // Three steps with her 16 pixels to the side show that the owl keeps still; at 15 pixels, the
    // next position, it dives in the very next step.
    Step(3);
    EXPECT_EQ(Get(owl, slot::attacking), 0) << "16 px aside is not below it";
    vel::Builtin(heroine, var::x) = 615;
    Step();
    EXPECT_EQ(Get(owl, slot::attacking), 1);
    EXPECT_EQ(Get(owl, var::vspeed), 8);
    EXPECT_EQ(Get(owl, var::sprite_index), game_assets::spr_owl_attack);
    EXPECT_EQ(Get(owl, var::image_index), 1);
    // With her gone the dive meets nobody, and how it ends depends on the depth alone.
    Destroy(heroine);
    // Through the floor and out of the room; it ends in the first step it starts below room_height + 100.
    double y = Get(owl, var::y);
    for (int steps = 0; Exists(id) && steps < 100; ++steps) {
        // From 200 in moves of 8 the owl comes to 640, which is not yet below the limit, and then
        // to 648. It ends in the step that starts there, so 648 is the greatest y to be seen.
        ASSERT_LE(y, 540 + 100 + 8);
        Step();
        // The instance may have ended in this step, so its position is read after this check.
        if (!Exists(id)) break;
        EXPECT_EQ(Get(owl, var::y), y + 8);
        y = Get(owl, var::y);
    }
    EXPECT_FALSE(Exists(id));
    EXPECT_GT(y, 540 + 100);
}

TEST_F(Course5Enemies, TheOwlsProjectilePassesThroughHerUntilItsFifteenthStep) {
    heroine = Heroine(600, floor_top);
    // It is made inside her box, so it touches her from the start and it is its age, not its way
    // to her, that decides when it hits.
    CInstance* projectile = Create(game_assets::obj_owl_projectile, 600, floor_top - 30);
    const double id = projectile->id;
    for (int step = 1; step <= 14; ++step) {
        Step();
        ASSERT_TRUE(Exists(id)) << step;
        ASSERT_EQ(Global(global::hp), 3) << step;
    }
    Step();
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Global(global::hp), 2);
}

// The placement in the course.

// Whether a walker standing at (x, y) meets, within `reach` pixels on that side (-1 left, 1 right), a
// wall or the end of the ground it walks on (no solid and no platform under the point ahead).
bool TurnedWithin(GameSession& game, double x, double y, double side, double reach) {
    auto finds = [&](double x1, double y1, double x2, double y2, int32_t object) {
        // A line from a point to itself tests that one point. The built-in answers -4 when it
        // finds nothing.
        return game.Call("collision_line", x1, y1, x2, y2, object, 0, 0).Real() != -4;
    };
    // The ground is sampled every 8 pixels, so a reach of 700 means up to 87 points. The walker's
    // own y is used throughout: a wall is looked for 16 pixels above it and the ground 8 pixels
    // below.
    for (double ahead = 8; ahead <= reach; ahead += 8) {
        const double at = x + side * ahead;
        if (finds(at, y - 16, at, y - 16, game_assets::obj_solid)) return true;
        if (!finds(at, y + 8, at, y + 8, game_assets::obj_solid) &&
            !finds(at, y + 8, at, y + 8, game_assets::obj_plat))
            return true;
    }
    return false;
}

TEST_F(Course5Enemies, TheFifthCourseHoldsItsEnemiesEachOnTheGroundBetweenWallsOrLedges) {
    ASSERT_TRUE(GoToRoom("rm_course5"));
    game.Call("instance_activate_all"); // the far ones froze in the first step
    for (int n = 0; CInstance* keeper = Nth(game_assets::obj_fake, n); ++n)
        game.Call("instance_destroy", double(keeper->id));
    const struct {
        int32_t object;
        double count;
        // Kinds that stay in place are checked for the ground beneath them but not for a wall or
        // ledge to turn at.
        bool walks;
    } kinds[] = {{game_assets::obj_tanooki, 2, true},
                 {game_assets::obj_araikuma, 13, true},
                 {game_assets::obj_offensive_araikuma, 4, false},
                 {game_assets::obj_grass_man, 7, true},
                 {game_assets::obj_grasser_spawner, 5, false},
                 {game_assets::obj_owl_enemy, 2, false}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.object);
        EXPECT_EQ(Count(kind.object), kind.count);
        // Owls hang in the air, so the ground check does not apply; their exact places are checked
        // at the end instead.
        if (kind.object == game_assets::obj_owl_enemy) continue;
        for (int n = 0; CInstance* enemy = Nth(kind.object, n); ++n) {
            const double x = Get(enemy, var::x), y = Get(enemy, var::y);
            SCOPED_TRACE(x);
            EXPECT_NE(
                game.Call("collision_line", x - 8, y + 1, x + 8, y + 1, game_assets::obj_solid, 0, 0).Real(),
                -4)
                << "on the ground";
            if (!kind.walks) continue;
            for (double side : {-1.0, 1.0})
                EXPECT_TRUE(TurnedWithin(game, x, y, side, 700)) << "a wall or a ledge on side " << side;
        }
    }
    EXPECT_EQ(Get(Nth(game_assets::obj_owl_enemy, 0), var::x), 1024);
    EXPECT_EQ(Get(Nth(game_assets::obj_owl_enemy, 0), var::y), 136);
    EXPECT_EQ(Get(Nth(game_assets::obj_owl_enemy, 1), var::x), 10208);
    EXPECT_EQ(Get(Nth(game_assets::obj_owl_enemy, 1), var::y), 360);
}

} // namespace
