// The enemy parent and its shared scripts: freezing far away and in the pause, the walk along the ground,
// stomps, touches and fireballs, the burn to dust and the hit tints as drawn.
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// rm_test_enemies: the floor, its steps, the wall and the ledge over the pit (see the room).
constexpr double low_step = 320, high_step = 640, wall_left = 960, ledge = 1248;

// Puts each test into the enemy test room with three hit points; the tests then create their own
// enemies, fireballs and heroine. Step runs whole game steps, so movement, collisions and drawing
// all take part, while Run calls a single script as one instance, with nothing moving between
// set-up and check. Tests that loop over cases clear away the instances that the next case would
// otherwise meet.
class Enemies : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on in the
        // wrong room.
        ASSERT_TRUE(GoToRoom("rm_test_enemies"));
        vel::Global(global::hp) = 3;
    }

    // The builtin returns the new instance's id as a real. Nth takes that id in the place of an
    // object index and gives the pointer through which the slots are read.
    CInstance* Create(int32_t object, double x, double y) {
        const double id = game.Call("instance_create", x, y, object).Real();
        return Nth(int32_t(id));
    }
    // A walker standing still in the air: no speed and no gravity.
    CInstance* StillEnemy(double x, double y) {
        CInstance* enemy = Create(game_assets::obj_enemy, x, y);
        vel::Self(enemy, slot::hs) = 0;
        vel::Self(enemy, slot::vsp_acc) = 0;
        return enemy;
    }
    // The fireball starts at the target's x and 8 px below the top of its box, so it overlaps at
    // once and hits in the next step. Its damage is set after creation, replacing whatever
    // creation left there.
    CInstance* Fireball(CInstance* target, double damage) {
        const double id = game.Run(vel_Script_instance_create_v, Get(target, var::x),
                                   Get(target, var::bbox_top) + 8, game_assets::obj_brisella_fire, 0)
                              .Real();
        CInstance* fire = Nth(int32_t(id));
        vel::Self(fire, slot::damage) = damage;
        return fire;
    }
    // Takes an id because the instance may be gone by then. A frozen instance also counts as not
    // existing, although its variables can still be read through a pointer kept from before.
    bool Exists(double id) { return game.Call("instance_exists", id).Real() > 0.5; }
    // The builtin measures between the edges of the two boxes, not between their origins, so the x
    // positions of the two differ by more than the result.
    static double Distance(CInstance* from) {
        return vel::Call(from, from, fn::distance_to_object, game_assets::obj_brisella).Real();
    }
    // Moves the heroine sideways to the nearest whole pixel where her box is at least the given distance
    // from the instance.
    void MoveHeroineTo(CInstance* from, double distance) {
        const double away = Get(heroine, var::x) > Get(from, var::x) ? 1 : -1;
        // Each pass moves her by the rounded error. One pass is enough when the boxes are level;
        // with a height difference the distance does not change evenly with x, hence the repeats.
        for (int tries = 0; tries < 4; ++tries)
            vel::Builtin(heroine, var::x) =
                Get(heroine, var::x) - away * std::round(Distance(from) - distance);
        // Rounding can leave her slightly too near, so she is moved outward pixel by pixel. With
        // 32 px of height and 1000 wanted, 1000 px across gives 1000.51 and the first loop moves
        // her in by one; 999 across gives 999.51, whose error rounds to 0, and this loop takes her
        // back to 1000.
        for (int tries = 0; tries < 4 && Distance(from) < distance; ++tries)
            vel::Builtin(heroine, var::x) = Get(heroine, var::x) + away;
    }
    double Run(CInstance* self, vel::ScriptFunction script) { return game.RunAs(self, script).Real(); }
    std::vector<std::string> DebugLines() { return game.TakeDebugLines(); }
    // Counts whole lines that are equal, not lines that merely contain the text.
    static int CountOf(const std::vector<std::string>& lines, const std::string& line) {
        return int(std::count(lines.begin(), lines.end(), line));
    }

    // Null until a test creates her; MoveHeroineTo needs her to exist.
    CInstance* heroine = nullptr;
};

TEST_F(Enemies, AFarEnemyFreezesBehindAKeeperThatWakesItWithinNineHundredAndSixty) {
    heroine = Heroine(1700, floor_top);
    Step();
    // Level with her box at exactly 1000 px it stays; 32 px above that (1000.5 px) it freezes.
    CInstance* level = StillEnemy(600, floor_top);
    MoveHeroineTo(level, 1000);
    ASSERT_EQ(Distance(level), 1000);
    Step();
    EXPECT_TRUE(Exists(level->id));
    EXPECT_EQ(Count(game_assets::obj_fake), 0);
    // Removed so that the keeper counted below can only belong to the second enemy.
    game.Call("instance_destroy", double(level->id));

    CInstance* high = StillEnemy(600, floor_top - 62 - 32);
    // Saved while the enemy is still awake, to compare with what the keeper takes over.
    const double id = high->id, x = Get(high, var::x), y = Get(high, var::y);
    MoveHeroineTo(high, 1000);
    ASSERT_GT(Distance(high), 1000.4);
    ASSERT_LT(Distance(high), 1000.6);
    Step();
    EXPECT_FALSE(Exists(id));
    ASSERT_EQ(Count(game_assets::obj_fake), 1);
    CInstance* keeper = Nth(game_assets::obj_fake);
    EXPECT_EQ(Get(keeper, var::x), x);
    EXPECT_EQ(Get(keeper, var::y), y);
    EXPECT_EQ(Get(keeper, slot::original), id);
    // The keeper is a point: 960 px from her box keeps the enemy frozen, less wakes it.
    MoveHeroineTo(keeper, 960);
    ASSERT_GE(Distance(keeper), 960);
    Step(3);
    EXPECT_FALSE(Exists(id));
    // She stands to the right, so one pixel less in x brings her just under the limit and shows
    // that 960 itself does not wake the enemy.
    vel::Builtin(heroine, var::x) = Get(heroine, var::x) - 1;
    ASSERT_LT(Distance(keeper), 960);
    Step();
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(Count(game_assets::obj_fake), 0);
    // Waking needs less than 960 px but freezing needs more than 1000. The gap between the two
    // keeps an enemy that has just woken from freezing again at once.
    Step(3);
    EXPECT_TRUE(Exists(id)) << "awake within its own distance";
}

TEST_F(Enemies, AnEnemyThatMustNotFreezeStillFreezesInThePauseAfterItsOwnStep) {
    heroine = Heroine(1800, floor_top);
    CInstance* enemy = Create(game_assets::obj_enemy, 200, floor_top);
    const double id = enemy->id;
    // She is about 1600 px away, far beyond the 1000 that freezes other enemies, so only this flag
    // keeps it awake in the next three steps.
    vel::Self(enemy, slot::deactivable) = 0;
    Step(3);
    EXPECT_TRUE(Exists(id)) << "far away, but never frozen by distance";
    EXPECT_EQ(Count(game_assets::obj_fake), 0);
    const double x = Get(enemy, var::x);
    vel::Global(global::pause) = 1;
    Step();
    EXPECT_FALSE(Exists(id));
    ASSERT_EQ(Count(game_assets::obj_standin), 1);
    EXPECT_EQ(Get(Nth(game_assets::obj_standin), slot::original), id);
    // Read through the old pointer while the enemy is frozen. The step in which the pause takes
    // hold still moves it by its 2 px, and the three steps after it add nothing.
    EXPECT_EQ(Get(enemy, var::x), x - 2) << "its own Step walked once more";
    Step(3);
    EXPECT_EQ(Get(enemy, var::x), x - 2);
    vel::Global(global::pause) = 0;
}

TEST_F(Enemies, HalfAPixelAStepMovesOnePixelEverySecondStep) {
    CInstance* enemy = Create(game_assets::obj_enemy, 200, floor_top);
    vel::Self(enemy, slot::hs) = -0.5;
    std::vector<double> moves;
    for (int step = 1; step <= 6; ++step) {
        const double x = Get(enemy, var::x);
        Step();
        moves.push_back(Get(enemy, var::x) - x);
    }
    // Six steps of half a pixel make 3 px, taken as whole pixels. The order matters too: the full
    // pixel comes in the first step of each pair.
    EXPECT_EQ(moves, (std::vector<double>{-1, 0, -1, 0, -1, 0}));
}

// A walker turns at an enemy just ahead, but walks on through one that is not solid to enemies (a
// clown) or one that has died.
TEST_F(Enemies, AWalkerTurnsAtAnEnemyAheadButPassesANonSolidOrDeadOne) {
    // Each of the last two cases changes one flag from the first, so each flag alone is shown to
    // let the walker through.
    struct Case {
        const char* name;
        double solid_enemy, died;
        bool turns;
    } cases[] = {{"alive", 1, 0, true}, {"not solid to enemies", 0, 0, false}, {"died", 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* walker = Create(game_assets::obj_enemy, 420, floor_top);
        vel::Self(walker, slot::hs) = 2;
        CInstance* other = StillEnemy(480, floor_top);
        vel::Self(other, slot::solid_enemy) = c.solid_enemy;
        vel::Self(other, slot::died) = c.died;
        int steps = 0;
        // From 420 to 520 is 50 steps at 2 px, so the cap of 60 leaves room to pass. The loop ends
        // as soon as the walker turns or is 40 px beyond the other's x.
        for (; steps < 60 && Get(walker, slot::hs) > 0 && Get(walker, var::x) < 520; ++steps)
            Step();
        EXPECT_EQ(Get(walker, slot::hs) < 0, c.turns);
        if (c.turns) {
            // The boxes never came to overlap: it turned in front of the other enemy, not inside
            // it.
            EXPECT_LT(Get(walker, var::bbox_right), Get(other, var::bbox_left));
        } else {
            EXPECT_GE(Get(walker, var::x), 520) << "walked through";
        }
        game.Call("instance_destroy", double(walker->id));
        game.Call("instance_destroy", double(other->id));
    }
}

// With no wall at the sides of the room, a walker whose box reaches a side turns there without a move.
TEST_F(Enemies, AWalkerTurnsAtASideOfTheRoomWithoutMoving) {
    ASSERT_TRUE(GoToRoom("rm_test_wide_enemies")); // open at both sides, 3200 wide
    for (double hs : {-2.0, 2.0}) {
        SCOPED_TRACE(hs);
        CInstance* walker = Create(game_assets::obj_enemy, hs < 0 ? 40 : 3160, floor_top);
        vel::Self(walker, slot::hs) = hs;
        double before = 0;
        // The loop stops after the step that changed the speed, so `before` holds the x from just
        // before the turn and the comparison below covers that step alone.
        for (int steps = 0; steps < 40 && Get(walker, slot::hs) == hs; ++steps) {
            before = Get(walker, var::x);
            Step();
        }
        ASSERT_EQ(Get(walker, slot::hs), -hs);
        EXPECT_EQ(Get(walker, var::x), before) << "turned without moving";
        if (hs < 0)
            EXPECT_LE(Get(walker, var::bbox_left), 0);
        else
            EXPECT_GE(Get(walker, var::bbox_right), 3200);
        game.Call("instance_destroy", double(walker->id));
    }
}

TEST_F(Enemies, AnEightPixelStepIsClimbedInOneStepAndANinePixelOneTurnsTheWalker) {
    for (int32_t object : {game_assets::obj_enemy, game_assets::obj_red_enemy}) {
        SCOPED_TRACE(object);
        // The walker starts 40 px left of the step. At 2 px a step, the cap of 30 steps gives it
        // 60 px, enough to meet the edge.
        for (double step_left : {low_step, high_step}) {
            const bool climbable = step_left == low_step;
            CInstance* enemy = Create(object, step_left - 40, floor_top);
            vel::Self(enemy, slot::hs) = 2;
            vel::Builtin(enemy, var::image_xscale) = 1;
            int steps = 0;
            // Ends at the first change of height or direction, whichever comes first; the checks
            // inside therefore look at the very step in which it climbed or turned.
            while (Get(enemy, var::y) == floor_top && Get(enemy, slot::hs) > 0 && steps < 30) {
                const double x = Get(enemy, var::x);
                Step();
                ++steps;
                if (climbable && Get(enemy, var::y) != floor_top) {
                    EXPECT_EQ(Get(enemy, var::y), floor_top - 8) << "in one step";
                }
                if (!climbable && Get(enemy, slot::hs) < 0) {
                    EXPECT_EQ(Get(enemy, var::x), x) << "turned without moving";
                    EXPECT_EQ(Get(enemy, var::image_xscale), -1);
                }
            }
            // Shows that the loop ended by a climb or a turn and not by running out of steps.
            EXPECT_LT(steps, 30);
            EXPECT_EQ(Get(enemy, var::y), climbable ? floor_top - 8 : floor_top);
            EXPECT_EQ(Get(enemy, slot::hs), climbable ? 2 : -2);
            game.Call("instance_destroy", double(enemy->id));
        }
    }
}

TEST_F(Enemies, TheBlueWalkerWalksOffTheLedgeWhereTheRedOneTurns) {
    struct Case {
        int32_t object;
        bool falls;
    } cases[] = {{game_assets::obj_enemy, true}, {game_assets::obj_red_enemy, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        CInstance* enemy = Create(c.object, ledge - 40, floor_top);
        vel::Self(enemy, slot::hs) = 2;
        vel::Builtin(enemy, var::image_xscale) = 1;
        // The ledge is 40 px away, 20 steps at 2 px, which leaves 40 steps for the fall or for the
        // walk back.
        Step(60);
        if (c.falls) {
            EXPECT_EQ(Get(enemy, var::y), floor_top + 64) << "on the pit's bottom";
            EXPECT_GT(Get(enemy, var::x), ledge);
        } else {
            EXPECT_EQ(Get(enemy, var::y), floor_top);
            EXPECT_LT(Get(enemy, slot::hs), 0);
            EXPECT_LT(Get(enemy, var::x), ledge);
        }
        game.Call("instance_destroy", double(enemy->id));
    }
}

TEST_F(Enemies, TheStompWindowEndsFivePixelsBelowTheTopAndGrowsWithHerFall) {
    // Result 1 is a stomp, 2 a touch that hurts her, 0 no effect. Standing still she may be 5 px
    // below the enemy's top; a fall of 4 widens that to 9, so 9 still stomps and 9.5 hurts.
    // Invulnerable and below the window, she gets 0 at 5.5 as well as at 30.
    struct Case {
        double below_top, vsp, invulnerable;
        double result;
    } cases[] = {
        {5, 0, 0, 1}, {5.5, 0, 0, 2}, {9, 4, 0, 1}, {9.5, 4, 0, 2}, {5.5, 0, 1, 0}, {30, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below_top);
        CInstance* enemy = StillEnemy(600, floor_top);
        const double top = Get(enemy, var::bbox_top);
        heroine = Heroine(606, top + c.below_top);
        // Set after she is created and used without a step in between, so the script sees exactly
        // this position and speed.
        vel::Self(heroine, slot::vsp) = c.vsp;
        vel::Self(heroine, slot::invulnerable) = c.invulnerable;
        const double hp = Global(global::hp);
        EXPECT_EQ(Run(enemy, vel_Script_enemy_handle_brisella_collision), c.result);
        EXPECT_EQ(Get(heroine, slot::damaged), c.result == 2 ? 1 : 0);
        EXPECT_EQ(Global(global::hp), hp - (c.result == 2 ? 1 : 0));
        // Only a stomp makes the enemy fall; after a touch or with no effect it stays as it was.
        EXPECT_EQ(Get(enemy, slot::falling), c.result == 1 ? 1 : 0);
        game.Call("instance_destroy", double(enemy->id));
        game.Call("instance_destroy", double(heroine->id));
        vel::Global(global::hp) = 3;
    }
}

TEST_F(Enemies, AStompFlipsTheEnemyAndBouncesHerOffASecondEnemyInTheSameStep) {
    CInstance* first = StillEnemy(600, floor_top);
    // Its top lies 4 px higher than the first one's. The first stomp puts her at top - 1, which is
    // 3 px below the second top and so within the window of five.
    CInstance* second = StillEnemy(610, floor_top - 4);
    // With two hit points it falls after one stomp but has not died, which separates the two
    // flags.
    vel::Self(second, slot::hp) = 2;
    const double top = Get(first, var::bbox_top);
    heroine = Heroine(606, top + 3);
    vel::Self(heroine, slot::vsp) = 4;
    // The score grows with the combo, so it must start at 0 for the first stomp to give 50 and the
    // second 100, 150 in all.
    vel::Global(global::combo_count) = 0;
    const double score = Global(global::score_points);
    EXPECT_EQ(Run(first, vel_Script_enemy_handle_brisella_collision), 1);
    EXPECT_EQ(Get(first, slot::falling), 1);
    EXPECT_EQ(Get(first, var::image_yscale), -1);
    EXPECT_EQ(Get(first, var::vspeed), 6);
    EXPECT_EQ(Get(first, var::hspeed), 0);
    EXPECT_EQ(Get(first, slot::hp), 0);
    EXPECT_EQ(Get(first, slot::died), 1);
    EXPECT_EQ(Get(heroine, var::y), top - 1);
    EXPECT_EQ(Get(heroine, slot::just_colided), 1);
    EXPECT_EQ(Get(heroine, slot::vsp), -5);
    EXPECT_EQ(Global(global::combo_count), 1);
    EXPECT_EQ(Global(global::score_points), score + 50);
    // Rising already, yet just landed: the higher enemy she still overlaps is stomped too, for double.
    EXPECT_EQ(Run(second, vel_Script_enemy_handle_brisella_collision), 1);
    EXPECT_EQ(Get(second, slot::falling), 1);
    EXPECT_EQ(Get(second, slot::hp), 1);
    EXPECT_EQ(Get(second, slot::died), 0) << "hit points left";
    EXPECT_EQ(Global(global::combo_count), 2);
    EXPECT_EQ(Global(global::score_points), score + 50 + 100);
    EXPECT_EQ(Get(heroine, slot::damaged), 0);
}

TEST_F(Enemies, FireballsWoundTwiceThenBurnTheEnemyToDust) {
    heroine = Heroine(900, floor_top); // the fireballs take their depth from her
    CInstance* enemy = Create(game_assets::obj_enemy, 400, floor_top);
    const double id = enemy->id;
    // Three hit points let two fireballs of damage 1 wound the enemy and the third burn it.
    vel::Self(enemy, slot::hp) = 3;
    Step();
    DebugLines();
    const double score = Global(global::score_points);
    for (int hit = 1; hit <= 2; ++hit) {
        SCOPED_TRACE(hit);
        const double fire = Fireball(enemy, 1)->id;
        Step();
        EXPECT_FALSE(Exists(fire)) << "used up in its hit step";
        EXPECT_EQ(Get(enemy, slot::hp), 3 - hit);
        EXPECT_EQ(CountOf(DebugLines(), "Make it orange!!"), 1);
        int tinted = 0;
        // Counts the steps the tint lasts. The cap turns a flag that never clears into a wrong
        // count instead of an endless loop; the loops below are capped for the same reason.
        for (; Get(enemy, slot::damaged) == 1 && tinted < 20; ++tinted)
            Step();
        EXPECT_EQ(tinted, 6) << "drawn orange in 6 steps";
        EXPECT_EQ(Get(enemy, slot::burned), 0);
    }
    EXPECT_EQ(Global(global::score_points), score) << "wounds give nothing";
    const double fire = Fireball(enemy, 1)->id;
    // Clears earlier texts so that the \"50\" found below comes from the burn alone.
    ClearTexts();
    Step();
    EXPECT_FALSE(Exists(fire));
    EXPECT_EQ(Get(enemy, slot::burned), 1);
    EXPECT_EQ(Get(enemy, slot::died), 1);
    EXPECT_EQ(Global(global::score_points), score + 50);
    EXPECT_EQ(Words(), std::vector<std::string>{"50"});
    EXPECT_EQ(CountOf(DebugLines(), "Make it orange!!"), 0);
    const double x = Get(enemy, var::x), y = Get(enemy, var::y);
    int greying = 0;
    // The alpha adds up from fractions and may end a hair below 1, so the loop accepts 1 within a
    // billionth instead of running one step too many.
    for (; Get(enemy, slot::died_alpha) < 1 - 1e-9 && greying < 40; ++greying) {
        Step();
        EXPECT_EQ(Get(enemy, slot::hs), 0);
        EXPECT_EQ(Get(enemy, var::image_speed), 0);
    }
    EXPECT_EQ(greying, 25);
    int squashing = 0;
    // The squash ends when the sprite changes to dust, so the height is checked before each step,
    // while the enemy sprite is still shown.
    for (; Get(enemy, var::sprite_index) != game_assets::spr_dust && squashing < 40; ++squashing) {
        EXPECT_GT(Get(enemy, var::image_yscale), 0);
        Step();
        EXPECT_EQ(Get(enemy, slot::hs), 0);
    }
    EXPECT_EQ(squashing, 20);
    EXPECT_EQ(Get(enemy, var::x), x);
    EXPECT_EQ(Get(enemy, var::y), y - 32) << "up by the walker's y origin";
    EXPECT_EQ(Get(enemy, var::image_yscale), 1);
    EXPECT_EQ(CountOf(DebugLines(), "Dust!"), 1);
    int dust = 0;
    for (; Exists(id) && dust < 60; ++dust)
        Step();
    // Eight frames at 0.2; the frame position adds up in single precision, which may cost a step.
    EXPECT_NEAR(dust, 40, 1);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Global(global::score_points), score + 50) << "experience once";
}

TEST_F(Enemies, TheOrangeTintBlendsThreeQuartersAndTheBurnPaintsItGrey) {
    const Image empty = CaptureStep();
    CInstance* enemy = StillEnemy(400, floor_top);
    // Stops the animation so that all captures show the same picture and can be compared pixel by
    // pixel.
    vel::Builtin(enemy, var::image_speed) = 0;
    const Image plain = CaptureStep();
    // The hit state is set by hand, without a fireball, whose own drawing would cover part of the
    // enemy.
    vel::Self(enemy, slot::damaged) = 1;
    vel::Self(enemy, slot::damaged_alarm) = 6;
    const Image tinted = CaptureStep();
    // The wound is cleared first so that the grey is captured without the orange tint.
    vel::Self(enemy, slot::damaged) = 0;
    vel::Self(enemy, slot::burned) = 1;
    vel::Self(enemy, slot::died_alpha) = 0.97; // its step completes the grey, not yet the squash
    const Image grey = CaptureStep();
    // The squash must not have begun, or the grey picture would no longer cover the same pixels as
    // the plain one.
    ASSERT_EQ(Get(enemy, var::image_yscale), 1);
    const double orange[3] = {255, 160, 64};
    int sprite = 0;
    for (int py = int(Get(enemy, var::bbox_top)); py <= int(Get(enemy, var::bbox_bottom)); ++py)
        for (int px = int(Get(enemy, var::bbox_left)); px <= int(Get(enemy, var::bbox_right)); ++px) {
            const uint32_t base = Rgb(plain, px, py);
            if (base == Rgb(empty, px, py)) continue; // clear there
            ++sprite;
            const uint32_t tint = Rgb(tinted, px, py);
            for (int c = 0; c < 3; ++c) {
                // The shift picks red, green and blue in turn: 16, 8 and 0 bits for channels 0, 1
                // and 2.
                const double from = (base >> (16 - 8 * c)) & 0xFF;
                // A red of 100 should become 0.25 * 100 + 0.75 * 255 = 216.25; the tolerance of 2
                // allows for rounding when drawn.
                EXPECT_NEAR(double((tint >> (16 - 8 * c)) & 0xFF), 0.25 * from + 0.75 * orange[c], 2)
                    << px << "," << py << " channel " << c;
            }
            // The grey is the same whatever the pixel's colour was, so it replaces the sprite's
            // colours and does not blend with them.
            EXPECT_EQ(Rgb(grey, px, py), 0x808080u) << px << "," << py;
        }
    // Without this the test would pass with no enemy drawn, as every pixel would be skipped as
    // clear.
    EXPECT_GT(sprite, 100);
}

// The fairies.

TEST_F(Enemies, TheBlueFlyingFairyPatrolsFromItsStartLeftByItsDistance) {
    // The fairy turns 2 px past its distance: 500 - 128 - 2 = 370 and 500 - 160 - 2 = 338.
    struct Case {
        double max_distance, lowest;
    } cases[] = {{128, 370}, {160, 338}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_distance);
        CInstance* fairy = Create(game_assets::obj_fairy, 500, 200);
        // 128 is left unset, so the first case checks the distance that the object brings itself.
        if (c.max_distance != 128) vel::Self(fairy, slot::max_distance) = c.max_distance;
        double lowest = 500, highest = 0;
        int turns = 0;
        double speed = Get(fairy, var::hspeed);
        for (int step = 0; step < 200; ++step) {
            Step();
            lowest = std::min(lowest, Get(fairy, var::x));
            if (Get(fairy, var::hspeed) != speed) {
                speed = Get(fairy, var::hspeed);
                ++turns;
                EXPECT_EQ(Get(fairy, var::image_xscale), speed > 0 ? 1 : -1);
            }
            // Collected only between the first and second turn. The start at 500 would otherwise
            // count as the highest point without the fairy ever having come back to it.
            if (turns == 1) highest = std::max(highest, Get(fairy, var::x));
        }
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(highest, 500);
        // The second turn proves that the way back was finished, so the highest x really is its
        // right end.
        EXPECT_GE(turns, 2);
        game.Call("instance_destroy", double(fairy->id));
    }
}

// The flying fairies repeat the far freeze on their own, so one freeze leaves two keepers, either of
// which wakes the fairy.
TEST_F(Enemies, AFarFlyingFairyFreezesBehindTwoKeepers) {
    heroine = Heroine(1800, floor_top);
    for (int32_t object : {game_assets::obj_fairy, game_assets::obj_red_fairy}) {
        SCOPED_TRACE(object);
        // The case before left her at 400, close enough to keep the next fairy awake.
        vel::Builtin(heroine, var::x) = 1800;
        CInstance* fairy = Create(object, 300, 200);
        const double id = fairy->id;
        Step();
        EXPECT_FALSE(Exists(id));
        ASSERT_EQ(Count(game_assets::obj_fake), 2);
        EXPECT_EQ(Get(Nth(game_assets::obj_fake, 0), slot::original), id);
        EXPECT_EQ(Get(Nth(game_assets::obj_fake, 1), slot::original), id);
        // 100 px from the keepers' x, well under the waking distance. The fairy returns and both
        // keepers go in the same step.
        vel::Builtin(heroine, var::x) = 400;
        Step();
        EXPECT_TRUE(Exists(id));
        EXPECT_EQ(Count(game_assets::obj_fake), 0);
        game.Call("instance_destroy", id);
    }
}

TEST_F(Enemies, TheBlueFlyingFairyTurnsBackAtAWalkingFairyAndMirrorsIt) {
    // Its own box is on its edge line too, and which of the two the line finds first is the spatial
    // index's order: a walker held still (no step of its own moves it) stays ahead of the moving fairy.
    CInstance* fairy = Create(game_assets::obj_fairy, 900, floor_top - 18);
    // Stands 100 px to the left, inside the fairy's 128 px patrol, so the two meet before the
    // fairy would turn by itself at about 772.
    CInstance* walker = Create(game_assets::obj_enemy, 800, floor_top);
    vel::Self(walker, slot::falling) = 1;
    int steps = 0;
    for (; Get(fairy, var::hspeed) < 0 && steps < 60; ++steps)
        Step();
    EXPECT_LT(steps, 60);
    EXPECT_GT(Get(fairy, var::x), 900 - 128) << "turned before its patrol's end";
    EXPECT_EQ(Get(fairy, var::image_xscale), 1);
    EXPECT_EQ(Get(walker, var::image_xscale), 1) << "mirrored";
    EXPECT_EQ(Get(walker, var::hspeed), 0);
    EXPECT_EQ(Get(walker, slot::hs), -2) << "its walk untouched";
}

TEST_F(Enemies, AStompedFairyOfEachKindDropsSixPixelsAStepAndLeavesWithTheRoom) {
    for (int32_t object : {game_assets::obj_enemy, game_assets::obj_red_enemy, game_assets::obj_fairy,
                           game_assets::obj_red_fairy}) {
        SCOPED_TRACE(object);
        CInstance* fairy = Create(
            object, 600,
            object == game_assets::obj_enemy || object == game_assets::obj_red_enemy ? floor_top : 300);
        const double id = fairy->id;
        heroine = Heroine(600, Get(fairy, var::bbox_top) + 3);
        EXPECT_EQ(Run(fairy, vel_Script_enemy_handle_brisella_collision), 1);
        // Removed before the first step so that she cannot touch the falling enemy and disturb its
        // path.
        game.Call("instance_destroy", double(heroine->id));
        double y = Get(fairy, var::y);
        int steps = 0;
        for (; Exists(id) && steps < 100; ++steps) {
            Step();
            // The pointer must not be read once the instance is gone, so y keeps the last position
            // seen, which the check after the loop uses.
            if (!Exists(id)) break;
            EXPECT_EQ(Get(fairy, var::y), y + 6);
            EXPECT_EQ(Get(fairy, var::x), 600);
            y = Get(fairy, var::y);
        }
        EXPECT_FALSE(Exists(id));
        EXPECT_GT(y, 540 - 32) << "gone only once outside the room";
    }
}

// The zoobat and the spooky.

TEST_F(Enemies, TheZoobatWaitsForTheViewThenFliesAtHerAndDashesOnce) {
    struct Case {
        double heroine_x, speed;
    } cases[] = {{1200, 3}, {400, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroine_x);
        // The case before scrolled the view to 8, where this bat would wake at once.
        vel::Builtin(game.Self(), var::view_xview)[0] = 0;
        heroine = Heroine(c.heroine_x, floor_top);
        CInstance* bat = Create(game_assets::obj_zoobat, 960 + 40, 200);
        // The view is 960 px wide and the bat waits at x 1000. At view x 7 the right edge is at
        // 967, 33 px short of it; at 8 the gap is 32 and the bat sets off, so the two values frame
        // the limit.
        for (double view_x : {0.0, 7.0}) {
            vel::Builtin(game.Self(), var::view_xview)[0] = view_x;
            Step();
            EXPECT_EQ(Get(bat, slot::state), 0);
            EXPECT_EQ(Get(bat, var::y), -32) << "just above the view";
            EXPECT_EQ(Get(bat, var::hspeed), 0);
        }
        vel::Builtin(game.Self(), var::view_xview)[0] = 8;
        Step();
        EXPECT_EQ(Get(bat, slot::state), 1);
        EXPECT_EQ(Get(bat, var::hspeed), c.speed);
        EXPECT_EQ(Get(bat, var::image_xscale), c.speed > 0 ? 1 : -1);
        // The bat flying right is only checked for its start; the dash is followed in the other
        // case.
        if (c.speed > 0) {
            game.Call("instance_destroy", double(bat->id));
            game.Call("instance_destroy", double(heroine->id));
            continue;
        }
        int steps = 0;
        for (; Get(bat, slot::speed_up) == 0 && steps < 200; ++steps)
            Step();
        ASSERT_LT(steps, 200);
        EXPECT_EQ(Get(bat, var::hspeed), -9);
        EXPECT_EQ(Get(bat, var::sprite_index), game_assets::spr_zoobat_dash);
        EXPECT_TRUE(Playing(game_assets::snd_zoobat_dashing));
        EXPECT_EQ(Count(game_assets::obj_afterimage), 0);
        std::vector<int> images;
        double newest = 0;
        for (int step = 1; step <= 20; ++step) {
            Step();
            // New images are told apart by id, as ids rise with each instance created. The step in
            // which each one first appears is noted, giving one every 8 steps: 1, 9 and 17.
            for (int n = 0; CInstance* image = Nth(game_assets::obj_afterimage, n); ++n)
                if (image->id > newest) {
                    newest = image->id;
                    images.push_back(step);
                }
            EXPECT_EQ(Get(bat, var::hspeed), -9) << "dashes once";
        }
        EXPECT_EQ(images, (std::vector<int>{1, 9, 17}));
    }
}

TEST_F(Enemies, TheSpookyPausesAfterItsFirstStompAndFadesAfterItsSecond) {
    CInstance* spooky = Create(game_assets::obj_spooky, 600, floor_top);
    const double id = spooky->id;
    Step();
    // Places her 3 px below its top, within the stomp window, and runs a full step so that the
    // game finds the collision itself. She is removed afterwards, so each call is one stomp.
    const auto stomp = [&] {
        heroine = Heroine(Get(spooky, var::x), Get(spooky, var::bbox_top) + 3);
        Step();
        EXPECT_LT(Get(heroine, slot::vsp), 0) << "she bounced";
        EXPECT_EQ(Get(heroine, slot::damaged), 0);
        game.Call("instance_destroy", double(heroine->id));
    };
    stomp();
    EXPECT_EQ(Get(spooky, slot::hp), 1);
    EXPECT_EQ(Get(spooky, slot::brief_pause), 10);
    // The walking speed is kept aside during the pause, so that the spooky can go on with it
    // afterwards.
    EXPECT_EQ(Get(spooky, slot::old_hs), -2.5);
    EXPECT_EQ(Get(spooky, var::vspeed), 0);
    EXPECT_EQ(Get(spooky, var::image_yscale), 1);
    const double x = Get(spooky, var::x);
    for (int step = 1; step <= 10; ++step) {
        Step();
        EXPECT_EQ(Get(spooky, var::x), x) << step;
        EXPECT_EQ(Get(spooky, var::y), floor_top);
    }
    EXPECT_EQ(Get(spooky, var::sprite_index), game_assets::spr_spooky_2);
    std::vector<double> moves;
    for (int step = 0; step < 4; ++step) {
        const double before = Get(spooky, var::x);
        Step();
        moves.push_back(before - Get(spooky, var::x));
    }
    // 2.5 px a step comes out as whole pixels in turn, 10 px over four steps. The differences are
    // taken leftwards, so they are positive.
    EXPECT_EQ(moves, (std::vector<double>{3, 2, 3, 2}));
    stomp();
    EXPECT_EQ(Get(spooky, slot::stomped), 1);
    EXPECT_EQ(Get(spooky, slot::died), 1);
    EXPECT_EQ(Get(spooky, var::sprite_index), game_assets::spr_spooky_3);
    int fading = 0;
    for (; Exists(id) && fading < 200; ++fading)
        Step();
    EXPECT_EQ(fading, 101);
}

TEST_F(Enemies, OneFireballBurnsASpookyWithHitPointsToSpare) {
    heroine = Heroine(900, floor_top);
    CInstance* spooky = Create(game_assets::obj_spooky, 400, floor_top);
    const double id = spooky->id;
    Step();
    const double fire = Fireball(spooky, 1)->id;
    Step();
    EXPECT_FALSE(Exists(fire));
    EXPECT_EQ(Get(spooky, slot::burned), 1);
    EXPECT_EQ(Get(spooky, slot::died), 1);
    // Both hit points are still there, so its burn does not depend on using them up as the
    // walker's does.
    EXPECT_EQ(Get(spooky, slot::hp), 2);
    int steps = 0;
    for (; Exists(id) && steps < 300; ++steps)
        Step();
    EXPECT_FALSE(Exists(id)) << "burnt to dust";
}

// The sheer heart attack.

TEST_F(Enemies, TheMissileStartsAtEveryWholeSpeedOfItsRanges) {
    // Sets keep each different speed once, so comparing them shows both that every value turns up
    // and that none lies outside the range. With equal chances, 200 missiles miss one of five
    // values less than once in 10^18 runs.
    std::set<double> across, up;
    for (int n = 0; n < 200; ++n) {
        CInstance* missile = Create(game_assets::obj_sheer_heart_attack, 600, 300);
        across.insert(Get(missile, slot::hspd));
        up.insert(Get(missile, slot::vsp));
        EXPECT_EQ(Get(missile, var::image_speed), 0);
        game.Call("instance_destroy", double(missile->id));
    }
    EXPECT_EQ(across, (std::set<double>{-6, -5, -4, -3}));
    EXPECT_EQ(up, (std::set<double>{-7, -6, -5, -4, -3}));
}

TEST_F(Enemies, AStompedMissileDropsFasterAndHarmlessWhileATouchHurtsAndUsesItUp) {
    CInstance* missile = Create(game_assets::obj_sheer_heart_attack, 600, 200);
    const double id = missile->id;
    // With no speed of its own the missile stays in place, so she meets its top where she was put.
    vel::Self(missile, slot::hspd) = 0;
    vel::Self(missile, slot::vsp) = 0;
    heroine = Heroine(600, Get(missile, var::bbox_top) + 3);
    Step();
    EXPECT_EQ(Get(missile, slot::falling), 1);
    EXPECT_EQ(Get(missile, var::image_yscale), -1);
    EXPECT_EQ(Get(missile, var::vspeed), 6);
    EXPECT_LT(Get(heroine, slot::vsp), 0);
    EXPECT_EQ(Get(heroine, slot::damaged), 0);
    std::vector<double> drops;
    for (int step = 0; step < 4; ++step) {
        const double y = Get(missile, var::y);
        vel::Builtin(heroine, var::x) = Get(missile, var::x) + 20; // touching its side on the way down
        vel::Builtin(heroine, var::y) = Get(missile, var::y) + 30;
        Step();
        // Rounded to a tenth because the position carries small fractional errors. The fall starts
        // at 6 and gains 0.1 a step: 6.1, 6.2, 6.3, 6.4.
        drops.push_back(std::round((Get(missile, var::y) - y) * 10) / 10);
        EXPECT_EQ(Get(heroine, slot::damaged), 0);
    }
    EXPECT_EQ(drops, (std::vector<double>{6.1, 6.2, 6.3, 6.4}));
    EXPECT_TRUE(Exists(id));
    game.Call("instance_destroy", double(heroine->id));
    game.Call("instance_destroy", id);

    struct Case {
        // Invulnerability only saves her the hit point; the missile is used up in both cases.
        double invulnerable, hurt;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invulnerable);
        heroine = Heroine(600, floor_top);
        vel::Self(heroine, slot::invulnerable) = c.invulnerable;
        CInstance* flying = Create(game_assets::obj_sheer_heart_attack, 625, floor_top - 30);
        vel::Self(flying, slot::hspd) = -3; // into her right side
        vel::Self(flying, slot::vsp) = 0;
        // Both are read before the step, because the missile no longer exists after it.
        const double flying_id = flying->id, hp = Global(global::hp);
        Step();
        EXPECT_FALSE(Exists(flying_id)) << "used up in that step";
        EXPECT_EQ(Global(global::hp), hp - c.hurt);
        game.Call("instance_destroy", double(heroine->id));
    }
}

} // namespace
