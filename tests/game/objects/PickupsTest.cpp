// Coins, diamonds, experience and the stomp chain: what touching them and the scripts behind them count,
// show and sound, in a test room of pick-ups.
#include "tests/game/objects/CourseObjectTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Pickups : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        vel::Global(global::coins_this_course) = 0; // as the course card leaves it
        ASSERT_TRUE(GoToRoom("rm_test_items"));
    }
};

TEST_F(Pickups, TheHundredthCoinGivesALifeAndStillCountsAndScores) {
    vel::Global(global::coins) = 99;
    vel::Global(global::live_count) = 3;
    vel::Global(global::coins_this_course) = 7;
    const double score = Global(global::score_points);
    CInstance* coin = Nth(game_assets::obj_coin);
    ASSERT_EQ(Get(coin, var::x), 300);
    Heroine(316, 448);
    Step();
    EXPECT_EQ(Global(global::coins), 0);
    EXPECT_EQ(Global(global::live_count), 4);
    EXPECT_EQ(Global(global::coins_this_course), 8);
    EXPECT_EQ(Global(global::score_points), score + 100);
    EXPECT_TRUE(Playing(game_assets::snd_1up_mushroom));
    EXPECT_TRUE(Playing(game_assets::snd_coin));
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].words, "1UP");
    EXPECT_EQ(texts[0].x, 300);
    EXPECT_EQ(texts[0].y, 416);
    EXPECT_EQ(Get(coin, var::sprite_index), game_assets::spr_coin_sparkle);
    // Standing on it while it sparkles counts nothing more; the sparkle lasts 20 steps.
    Step(19);
    EXPECT_EQ(Global(global::coins_this_course), 8);
    EXPECT_EQ(Nth(game_assets::obj_coin), coin);
    Step();
    EXPECT_NE(Nth(game_assets::obj_coin), coin) << "gone";
}

TEST_F(Pickups, TwoCoinsTouchedInOneStepBothCount) {
    vel::Global(global::coins) = 10;
    Heroine(620, 448);
    Step();
    EXPECT_EQ(Global(global::coins), 12);
}

// The coin a block throws up: 8 px a step, stopping 56 px up with the coin sound; it counts when its
// sparkle ends.
TEST_F(Pickups, AJumpingCoinStopsFiftySixUpAndCountsWhenItsSparkleEnds) {
    vel::Global(global::coins) = 0;
    const double id = game.Run(vel_Script_instance_create_v, 1200, 300, game_assets::obj_coin_jump, 0).Real();
    CInstance* coin = Nth(int32_t(id));
    std::vector<double> ys;
    for (int step = 0; step < 8; ++step) {
        Step();
        ys.push_back(Get(coin, var::y));
    }
    EXPECT_EQ(ys, (std::vector<double>{292, 284, 276, 268, 260, 252, 244, 244}));
    EXPECT_TRUE(Playing(game_assets::snd_coin));
    EXPECT_EQ(Global(global::coins), 0) << "not yet";
    int steps = 0;
    for (; Count(game_assets::obj_coin_jump) == 1 && steps < 40; ++steps)
        Step();
    EXPECT_EQ(Global(global::coins), 1);
    EXPECT_EQ(steps, 20) << "the three frames of its sparkle at 0.15 after the stop";
}

TEST_F(Pickups, ADiamondCountsOnceShowsTheTotalAndSparklesForSixtySteps) {
    vel::Global(global::diamonds) = 0;
    CInstance* diamond = Nth(game_assets::obj_diamond);
    Heroine(930, 448);
    Step();
    EXPECT_EQ(Global(global::diamonds), 1);
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].words, "1");
    EXPECT_EQ(texts[0].x, 931);
    EXPECT_EQ(texts[0].y, 424);
    EXPECT_TRUE(Playing(game_assets::snd_collectable));
    EXPECT_EQ(Get(diamond, var::x), 915);
    EXPECT_EQ(Get(diamond, var::y), 408);
    Step(59);
    EXPECT_EQ(Global(global::diamonds), 1) << "counted once";
    EXPECT_EQ(Count(game_assets::obj_diamond), 1);
    Step();
    EXPECT_EQ(Count(game_assets::obj_diamond), 0);
}

// Experience: the amount shown once (unless asked for quietly), every point scored, each level gained
// shown and sounded once.
TEST_F(Pickups, ExperienceFillsTheQuotaRaisesLevelsAndScoresEveryPoint) {
    struct Case {
        double level, count, max, amount;
        double level_after, count_after, max_after, max_hp_after;
        size_t level_ups;
        bool quiet = false;
    } cases[] = {
        {1, 900, 1000, 300, 2, 200, 3000, 2, 1},
        {1, 0, 1000, 5000, 3, 1000, 4500, 3, 2},
        {1, 900, 1000, 100, 2, 0, 3000, 2, 1},
        {10, 77, 13500, 500, 10, 77, 13500, 2, 0},
        // What is left over past the last level goes to the score only.
        {9, 13000, 13500, 1000, 10, 0, 15000, 2, 1},
        {1, 900, 1000, 300, 2, 200, 3000, 2, 1, true},
    };
    CInstance* heroine = Heroine(480, 448);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " at " << c.count << "/" << c.max);
        ClearTexts();
        game.Call("audio_stop_all");
        vel::Global(global::level) = c.level;
        vel::Global(global::exp_count) = c.count;
        vel::Global(global::exp_max) = c.max;
        vel::Global(global::max_hp) = 2;
        vel::Global(global::score_points) = 1234;
        if (c.quiet)
            game.RunAs(heroine, vel_Script_add_exp, c.amount, 1);
        else
            game.RunAs(heroine, vel_Script_add_exp, c.amount);
        EXPECT_EQ(Global(global::level), c.level_after);
        EXPECT_EQ(Global(global::exp_count), c.count_after);
        EXPECT_EQ(Global(global::exp_max), c.max_after);
        EXPECT_EQ(Global(global::max_hp), c.max_hp_after);
        EXPECT_EQ(Global(global::score_points), 1234 + c.amount);
        std::vector<std::string> expected;
        if (!c.quiet) expected.push_back(game.Call("string", c.amount).Text());
        expected.insert(expected.end(), c.level_ups, "LEVEL UP!");
        EXPECT_EQ(Words(), expected);
        EXPECT_EQ(Playing(game_assets::snd_message), c.level_ups > 0);
    }
}

// A stomp chain on an enemy worth 100: 100, 200, 300, 400, then 400 quietly with a life each time.
TEST_F(Pickups, AStompChainPaysMoreEachTimeThenLives) {
    vel::Global(global::level) = 1;
    vel::Global(global::exp_count) = 0;
    vel::Global(global::exp_max) = 1000000;
    vel::Global(global::live_count) = 3;
    vel::Global(global::combo_count) = 0;
    Heroine(480, 448); // her Create sets up the chain's cap and sounds
    vel::Global(global::combo_count) = 0;
    CInstance* enemy = Nth(game_assets::obj_coin);
    vel::Self(enemy, slot::my_exp) = 100;
    const double chain[] = {1, 2, 3, 4, 4}, gained[] = {100, 200, 300, 400, 400};
    double total = 0;
    for (int stomp = 0; stomp < 5; ++stomp) {
        SCOPED_TRACE(stomp);
        ClearTexts();
        game.RunAs(enemy, vel_Script_brisella_handle_combo);
        total += gained[stomp];
        EXPECT_EQ(Global(global::combo_count), chain[stomp]);
        EXPECT_EQ(Global(global::exp_count), total);
        const bool life = stomp == 4;
        EXPECT_EQ(Global(global::live_count), life ? 4 : 3);
        EXPECT_EQ(Words(), life ? std::vector<std::string>{"1UP!"}
                                : std::vector<std::string>{game.Call("string", gained[stomp]).Text()});
        if (life) {
            EXPECT_TRUE(Playing(game_assets::snd_1up_mushroom));
        }
        EXPECT_TRUE(Playing(game_assets::snd_kill_enemy));
    }
}

// The HUD's bar at (40, 104) of the view, 152 by 32: filled in its colour up to x + 76 at 500 of 1000
// and not at all at 0, over a dark track that shows it is a bar even when empty, in a black frame inside
// a pale one.
TEST_F(Pickups, TheExperienceBarFillsItsTrackToTheShareGathered) {
    const uint32_t bar = 32 << 16 | 132 << 8 | 232, track = 28 << 16 | 36 << 8 | 72,
                   pale = 220u << 16 | 216 << 8 | 228;
    for (double gathered : {500.0, 0.0}) {
        SCOPED_TRACE(gathered);
        vel::Global(global::level) = 1;
        vel::Global(global::exp_count) = gathered;
        vel::Global(global::exp_max) = 1000;
        const Image frame = CaptureStep();
        auto rgb = [&](int x, int y) { return Rgb(frame, x, y); };
        for (int y : {106, 120, 134}) {
            SCOPED_TRACE(y);
            EXPECT_EQ(rgb(39, y), pale) << "frame";
            EXPECT_EQ(rgb(40, y), 0u) << "frame";
            for (int x : {42, 80, 114})
                EXPECT_EQ(rgb(x, y), gathered > 0 ? bar : track) << x;
            for (int x : {118, 150, 190})
                EXPECT_EQ(rgb(x, y), track) << x;
            EXPECT_EQ(rgb(192, y), 0u) << "frame";
            EXPECT_EQ(rgb(193, y), pale) << "frame";
        }
        for (int x : {60, 150}) {
            EXPECT_EQ(rgb(x, 103), pale) << x;
            EXPECT_EQ(rgb(x, 104), 0u) << x;
            EXPECT_EQ(rgb(x, 136), 0u) << x;
            EXPECT_EQ(rgb(x, 137), pale) << x;
        }
    }
}

} // namespace
