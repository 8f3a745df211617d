// The enemy parent and its shared scripts: freezing far away and in the pause, the walk along the ground,
// stomps, touches and fireballs, the burn to dust and the hit tints as drawn.
#include "tests/game/objects/CourseObjectTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// rm_test_enemies: the floor, its steps, the wall and the ledge over the pit (see the room).
constexpr double floor_top = 448, low_step = 320, high_step = 640, wall_left = 960, ledge = 1248;

class Enemies : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        ASSERT_TRUE(GoToRoom("rm_test_enemies"));
        vel::Global(global::hp) = 3;
    }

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
    CInstance* Fireball(CInstance* target, double damage) {
        const double id = game.Run(vel_Script_instance_create_v, Get(target, var::x),
                                   Get(target, var::bbox_top) + 8, game_assets::obj_brisella_fire, 0)
                              .Real();
        CInstance* fire = Nth(int32_t(id));
        vel::Self(fire, slot::damage) = damage;
        return fire;
    }
    bool Exists(double id) { return game.Call("instance_exists", id).Real() > 0.5; }
    static double Distance(CInstance* from) {
        return vel::Call(from, from, fn::distance_to_object, game_assets::obj_brisella).Real();
    }
    // Moves the heroine sideways to the nearest whole pixel where her box is at least the given distance
    // from the instance.
    void MoveHeroineTo(CInstance* from, double distance) {
        const double away = Get(heroine, var::x) > Get(from, var::x) ? 1 : -1;
        for (int tries = 0; tries < 4; ++tries)
            vel::Builtin(heroine, var::x) =
                Get(heroine, var::x) - away * std::round(Distance(from) - distance);
        for (int tries = 0; tries < 4 && Distance(from) < distance; ++tries)
            vel::Builtin(heroine, var::x) = Get(heroine, var::x) + away;
    }
    double Run(CInstance* self, vel::ScriptFunction script) { return game.RunAs(self, script).Real(); }
    std::vector<std::string> DebugLines() { return game.TakeDebugLines(); }
    static int CountOf(const std::vector<std::string>& lines, const std::string& line) {
        return int(std::count(lines.begin(), lines.end(), line));
    }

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
    game.Call("instance_destroy", double(level->id));

    CInstance* high = StillEnemy(600, floor_top - 62 - 32);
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
    vel::Builtin(heroine, var::x) = Get(heroine, var::x) - 1;
    ASSERT_LT(Distance(keeper), 960);
    Step();
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(Count(game_assets::obj_fake), 0);
    Step(3);
    EXPECT_TRUE(Exists(id)) << "awake within its own distance";
}

TEST_F(Enemies, AnEnemyThatMustNotFreezeStillFreezesInThePauseAfterItsOwnStep) {
    heroine = Heroine(1800, floor_top);
    CInstance* enemy = Create(game_assets::obj_enemy, 200, floor_top);
    const double id = enemy->id;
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
    EXPECT_EQ(moves, (std::vector<double>{-1, 0, -1, 0, -1, 0}));
}

TEST_F(Enemies, AnEightPixelStepIsClimbedInOneStepAndANinePixelOneTurnsTheWalker) {
    for (int32_t object : {game_assets::obj_enemy, game_assets::obj_red_enemy}) {
        SCOPED_TRACE(object);
        for (double step_left : {low_step, high_step}) {
            const bool climbable = step_left == low_step;
            CInstance* enemy = Create(object, step_left - 40, floor_top);
            vel::Self(enemy, slot::hs) = 2;
            vel::Builtin(enemy, var::image_xscale) = 1;
            int steps = 0;
            while (Get(enemy, var::y) == floor_top && Get(enemy, slot::hs) > 0 && steps < 30) {
                const double x = Get(enemy, var::x);
                Step();
                ++steps;
                if (climbable && Get(enemy, var::y) != floor_top)
                    EXPECT_EQ(Get(enemy, var::y), floor_top - 8) << "in one step";
                if (!climbable && Get(enemy, slot::hs) < 0) {
                    EXPECT_EQ(Get(enemy, var::x), x) << "turned without moving";
                    EXPECT_EQ(Get(enemy, var::image_xscale), -1);
                }
            }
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
        vel::Self(heroine, slot::vsp) = c.vsp;
        vel::Self(heroine, slot::invulnerable) = c.invulnerable;
        const double hp = Global(global::hp);
        EXPECT_EQ(Run(enemy, vel_Script_enemy_handle_brisella_collision), c.result);
        EXPECT_EQ(Get(heroine, slot::damaged), c.result == 2 ? 1 : 0);
        EXPECT_EQ(Global(global::hp), hp - (c.result == 2 ? 1 : 0));
        EXPECT_EQ(Get(enemy, slot::falling), c.result == 1 ? 1 : 0);
        game.Call("instance_destroy", double(enemy->id));
        game.Call("instance_destroy", double(heroine->id));
        vel::Global(global::hp) = 3;
    }
}

TEST_F(Enemies, AStompFlipsTheEnemyAndBouncesHerOffASecondEnemyInTheSameStep) {
    CInstance* first = StillEnemy(600, floor_top);
    CInstance* second = StillEnemy(610, floor_top - 4);
    vel::Self(second, slot::hp) = 2;
    const double top = Get(first, var::bbox_top);
    heroine = Heroine(606, top + 3);
    vel::Self(heroine, slot::vsp) = 4;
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
        for (; Get(enemy, slot::damaged) == 1 && tinted < 20; ++tinted)
            Step();
        EXPECT_EQ(tinted, 6) << "drawn orange in 6 steps";
        EXPECT_EQ(Get(enemy, slot::burned), 0);
    }
    EXPECT_EQ(Global(global::score_points), score) << "wounds give nothing";
    const double fire = Fireball(enemy, 1)->id;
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
    for (; Get(enemy, slot::died_alpha) < 1 - 1e-9 && greying < 40; ++greying) {
        Step();
        EXPECT_EQ(Get(enemy, slot::hs), 0);
        EXPECT_EQ(Get(enemy, var::image_speed), 0);
    }
    EXPECT_EQ(greying, 25);
    int squashing = 0;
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
    vel::Builtin(enemy, var::image_speed) = 0;
    const Image plain = CaptureStep();
    vel::Self(enemy, slot::damaged) = 1;
    vel::Self(enemy, slot::damaged_alarm) = 6;
    const Image tinted = CaptureStep();
    vel::Self(enemy, slot::damaged) = 0;
    vel::Self(enemy, slot::burned) = 1;
    vel::Self(enemy, slot::died_alpha) = 0.97; // its step completes the grey, not yet the squash
    const Image grey = CaptureStep();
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
                const double from = (base >> (16 - 8 * c)) & 0xFF;
                EXPECT_NEAR(double((tint >> (16 - 8 * c)) & 0xFF), 0.25 * from + 0.75 * orange[c], 2)
                    << px << "," << py << " channel " << c;
            }
            EXPECT_EQ(Rgb(grey, px, py), 0x808080u) << px << "," << py;
        }
    EXPECT_GT(sprite, 100);
}

} // namespace
