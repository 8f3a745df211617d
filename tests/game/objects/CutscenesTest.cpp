// The cutscene frame around a script that ends at once, the gatekeeper of course 4 (its answers, its
// bobbing and its whole scene with the wall broken), and the speech balloon's typing, page turns and input.
#include "IO/IO_Main.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// rm_course4: the ground's top and the gatekeeper's place.
constexpr double keeper_ground = 1728, keeper_x = 12704, keeper_y = 1632;

class Cutscenes : public CourseObjectTest {
  protected:
    void TearDown() override {
        Win32Input_KeyUp(key_x);
        Win32Input_MouseUp(1, 0, 0);
    }

    // Course 4 entered with the diamonds held, without mage clowns unless asked, with the course's music
    // playing and the heroine far from the gatekeeper.
    void EnterCourse4(double diamonds) {
        vel::Global(global::diamonds) = diamonds;
        ASSERT_TRUE(GoToRoom("rm_course4"));
        game.Call("instance_destroy", game_assets::obj_mage_clown);
        vel::Global(global::song) =
            game.Call("audio_play_sound", game_assets::song_course4_placeholder, 0, 1);
        heroine = Nth(game_assets::obj_brisella);
        ASSERT_NE(heroine, nullptr);
        keeper = Nth(game_assets::obj_c4_gatekeeper);
        ASSERT_NE(keeper, nullptr);
        MoveHeroine(keeper_x - 400);
        Step(2);
    }
    void MoveHeroine(double x) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = keeper_ground;
        vel::Self(heroine, slot::vsp) = 0;
    }
    // Her box's right edge lies 14 px right of her x: 114 px from the gatekeeper's box.
    void ComeNear() { MoveHeroine(keeper_x - 16 - 14 - 114); }
    void PressJump() {
        Win32Input_KeyDown(key_x, false);
        Step();
        Win32Input_KeyUp(key_x);
        Step();
    }
    // Presses jump until the balloon is gone; the number of presses.
    int ReadThrough(double balloon) {
        int presses = 0;
        while (presses < 100 && game.Call("instance_exists", balloon).Real() > 0.5) {
            PressJump();
            ++presses;
        }
        return presses;
    }
    CInstance* Balloon() { return Nth(game_assets::obj_custom_txtballoon); }
    double Song() { return vel::Value(vel::Global(global::song)).Real(); }
    double Gain() { return game.Call("audio_sound_get_gain", Song()).Real(); }

    CInstance* heroine = nullptr;
    CInstance* keeper = nullptr;
};

// Counting the step of cutscene_init as 0: HUD gone in step 20, bars full in 51, gone in 83, the end in 102.
TEST_F(Cutscenes, AScriptThatEndsAtOnceStillFramesTheScreen) {
    ASSERT_TRUE(GoToRoom("rm_course1"));
    Step();
    vel::Global(global::hud_alpha) = 1;
    game.Run(vel_Script_cutscene_init, 987654);
    EXPECT_EQ(Global(global::__cutscene), 1);
    EXPECT_EQ(Global(global::movement_lock), 1);
    CInstance* manager = Nth(game_assets::obj_cutscene_manager);
    ASSERT_NE(manager, nullptr);
    game.TakeDebugLines();
    const Image before = CaptureStep(); // step 1
    for (int step = 2; step <= 19; ++step)
        Step();
    EXPECT_GT(Global(global::hud_alpha), 0.01);
    Step(); // 20
    EXPECT_NEAR(Global(global::hud_alpha), 0, 1e-9);
    EXPECT_EQ(Get(manager, slot::letterbox_y), 1);
    for (int step = 21; step <= 50; ++step)
        Step();
    EXPECT_EQ(Get(manager, slot::letterbox_y), 31);
    const Image bars = CaptureStep(); // 51
    EXPECT_EQ(Get(manager, slot::letterbox_y), 32);
    for (int y : {0, 16, 31, 509, 524, 539}) {
        EXPECT_EQ(Rgb(bars, 480, y), 0u) << y;
        EXPECT_EQ(Rgb(bars, 100, y), 0u) << y;
    }
    EXPECT_NE(Rgb(before, 480, 16), 0u) << "no bar before";
    EXPECT_NE(Rgb(bars, 480, 40), 0u) << "under the bar";
    for (int step = 52; step <= 82; ++step)
        Step();
    EXPECT_EQ(Get(manager, slot::letterbox_y), 1);
    Step(); // 83
    EXPECT_EQ(Get(manager, slot::letterbox_y), 0);
    EXPECT_NEAR(Global(global::hud_alpha), 0.05, 1e-9);
    for (int step = 84; step <= 101; ++step)
        Step();
    EXPECT_EQ(Global(global::__cutscene), 1);
    EXPECT_EQ(Global(global::movement_lock), 1);
    EXPECT_EQ(Count(game_assets::obj_cutscene_manager), 1);
    int finished = 0;
    for (const std::string& line : game.TakeDebugLines())
        finished += line == "Finishing cutscene.";
    EXPECT_EQ(finished, 0);
    Step(); // 102
    for (const std::string& line : game.TakeDebugLines())
        finished += line == "Finishing cutscene.";
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Global(global::__cutscene), 0);
    EXPECT_EQ(Global(global::movement_lock), 0);
    EXPECT_EQ(Count(game_assets::obj_cutscene_manager), 0);
    EXPECT_NEAR(Global(global::hud_alpha), 1, 1e-9);
    EXPECT_EQ(game.Call("draw_get_colour").Real(), 0);
    EXPECT_EQ(game.Call("draw_get_alpha").Real(), 1);
}

TEST_F(Cutscenes, TheGatekeeperBobs244StepsAndIsFirstDrawn32PixelsHigh) {
    ASSERT_TRUE(GoToRoom("rm_course4"));
    keeper = Nth(game_assets::obj_c4_gatekeeper);
    EXPECT_EQ(Get(keeper, slot::timer), 0) << "made, not yet stepped";
    std::vector<double> extray = {0}, timer = {0};
    for (int step = 1; step <= 245; ++step) {
        Step();
        extray.push_back(Get(keeper, slot::extray));
        timer.push_back(Get(keeper, slot::timer));
    }
    EXPECT_EQ(extray[1], -32) << "its first step";
    EXPECT_EQ(timer[1], 1);
    EXPECT_EQ(timer[61], 61);
    EXPECT_EQ(extray[61], -1);
    EXPECT_EQ(extray[60], 0);
    EXPECT_EQ(timer[183], -61);
    EXPECT_EQ(timer[245], 1) << "step 245 is step 1 again";
    EXPECT_EQ(extray[245], -32);
    EXPECT_EQ(Get(keeper, var::y), keeper_y);
}

// Without four diamonds, or with a mage clown left, the gatekeeper only answers in a sign message.
TEST_F(Cutscenes, TheGatekeeperAnswersWithoutDiamondsOrWhileMageClownsRemain) {
    struct Case {
        double diamonds;
        bool clown;
        std::string text;
    };
    const std::vector<Case> cases = {
        {3, false,
         "I could easily disable the protection mechanism behind me if someone gave me the \\Afour "
         "diamonds\\N from Sky City."},
        {4, true, "I want to talk in private... could you defeat the \\OMage Clowns\\N?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diamonds);
        EnterCourse4(c.diamonds);
        if (c.clown)
            game.Call("instance_create", keeper_x - 200, keeper_ground - 64, game_assets::obj_mage_clown);
        ComeNear();
        Step();
        ASSERT_EQ(Count(game_assets::obj_info_sign_message), 1);
        CInstance* sign = Nth(game_assets::obj_info_sign_message);
        EXPECT_EQ(TextOf(sign, slot::text), c.text);
        EXPECT_EQ(Get(sign, var::x), keeper_x);
        EXPECT_EQ(Get(sign, var::y), keeper_y - 106);
        EXPECT_EQ(Get(sign, slot::creator), keeper->id);
        EXPECT_EQ(Get(sign, var::image_alpha), 0);
        for (int step = 1; step <= 10; ++step) {
            ComeNear();
            Step();
            EXPECT_NEAR(Get(sign, var::image_alpha), 0.1 * step, 1e-6) << step;
        }
        EXPECT_EQ(Global(global::__cutscene), 0);
        EXPECT_EQ(Count(game_assets::obj_cutscene_manager), 0);
        // Away, it fades out and goes.
        MoveHeroine(keeper_x - 400);
        Step(11);
        EXPECT_EQ(Count(game_assets::obj_info_sign_message), 0);
        EXPECT_EQ(Get(keeper, slot::balloon), -1);
    }
}

// The whole scene: the walk, the first balloon read through, the wall broken block by block, the return,
// the goodbye and the flight, and the music lowered meanwhile.
TEST_F(Cutscenes, TheGatekeeperWithFourDiamondsOpensTheWall) {
    EnterCourse4(4);
    std::vector<double> blocks;
    for (int n = 0; n < 9; ++n)
        blocks.push_back(vel::Value(vel::Value(vel::Self(keeper, slot::block))[n]).Real());
    for (int n = 0; n < 9; ++n) {
        CInstance* block = Nth(int32_t(blocks[n]));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Get(block, var::x), 12960);
        EXPECT_EQ(Get(block, var::y), 1440 + 32 * n);
    }
    ComeNear();
    Step(); // step 0: the cutscene starts
    ASSERT_EQ(Global(global::__cutscene), 1);
    EXPECT_EQ(Global(global::movement_lock), 1);

    // The walk: x 12608 reached exactly, then standing still; 25 steps after she stops, the balloon.
    int stopped = -1, step = 0;
    while (step < 400 && !Balloon()) {
        Step();
        ++step;
        if (stopped < 0 && Get(heroine, slot::walking) == 0) stopped = step;
        if (stopped >= 0) {
            EXPECT_EQ(Get(heroine, var::x), 12608) << step;
        }
    }
    ASSERT_NE(Balloon(), nullptr);
    ASSERT_GT(stopped, 0);
    EXPECT_EQ(step - stopped, 25);
    EXPECT_NEAR(Gain(), 0.3 * Global(global::music_volume) / 100, 1e-6) << "lowered over 500 ms";
    CInstance* balloon = Balloon();
    EXPECT_EQ(Get(balloon, var::x), keeper_x);
    EXPECT_EQ(Get(balloon, var::y), keeper_y);
    EXPECT_EQ(Get(balloon, slot::total_lines), 13);
    EXPECT_EQ(Get(balloon, slot::textbox_sprite), game_assets::spr_fancybox_white_bigger2);
    EXPECT_EQ(Get(keeper, slot::balloon), balloon->id);

    // Read through with jump; then the flight to the wall, 100 moving steps.
    Step(20);
    EXPECT_GT(ReadThrough(balloon->id), 13);
    int moves = 0;
    double last_x = Get(keeper, var::x), last_y = Get(keeper, var::y);
    for (step = 0; step < 400 && Get(keeper, slot::destroying_blocks) == 0; ++step) {
        Step();
        if (Get(keeper, var::x) != last_x || Get(keeper, var::y) != last_y) ++moves;
        last_x = Get(keeper, var::x);
        last_y = Get(keeper, var::y);
    }
    EXPECT_EQ(moves, 100);
    EXPECT_EQ(last_x, 12804);
    EXPECT_EQ(last_y, 1536);
    EXPECT_EQ(Get(keeper, var::image_index), 1);
    EXPECT_EQ(Get(keeper, var::image_xscale), -1);

    // The blocks break 25 steps apart in the order of instance_find, the first in this step.
    std::vector<int> breaks;
    for (step = 0; step < 9 * 25; ++step) {
        int broken = 0;
        for (double id : blocks)
            broken += game.Call("instance_exists", id).Real() < 0.5;
        if (broken > int(breaks.size())) {
            breaks.push_back(step);
            ASSERT_EQ(broken, int(breaks.size())) << "one at a time";
            EXPECT_TRUE(Playing(game_assets::snd_gatekeeper_destroy_block));
            game.Call("audio_stop_sound", game_assets::snd_gatekeeper_destroy_block);
            for (int n = 0; n < broken; ++n)
                EXPECT_LT(game.Call("instance_exists", blocks[n]).Real(), 0.5) << n;
            const int n = broken - 1;
            CInstance* copy = Nth(game_assets::obj_not_solid, Count(game_assets::obj_not_solid) - 1);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(Get(copy, var::x), 12960);
            EXPECT_EQ(Get(copy, var::y), 1440 + 32 * n);
            EXPECT_EQ(Get(copy, var::sprite_index), game_assets::spr_gatekeeper_block);
            EXPECT_EQ(Get(copy, var::image_index), 1);
        }
        Step();
    }
    ASSERT_EQ(breaks.size(), 9u);
    for (size_t n = 0; n < breaks.size(); ++n)
        EXPECT_EQ(breaks[n], int(25 * n)) << n;
    EXPECT_EQ(Count(game_assets::obj_gatekeeper_block), 0);

    // Back where it stood, exactly, before the goodbye.
    for (step = 0; step < 400 && Count(game_assets::obj_custom_txtballoon) == 0; ++step)
        Step();
    ASSERT_NE(Balloon(), nullptr);
    balloon = Balloon();
    EXPECT_EQ(Get(keeper, var::x), keeper_x);
    EXPECT_EQ(Get(keeper, var::y), keeper_y);
    EXPECT_EQ(Get(keeper, var::image_index), 0);
    EXPECT_EQ(Get(keeper, slot::floating), 1);
    EXPECT_EQ(Get(balloon, slot::total_lines), 2);
    EXPECT_EQ(Get(balloon, slot::textbox_sprite), game_assets::spr_fancybox_white_bigger2);
    EXPECT_EQ(Get(keeper, slot::balloon), balloon->id);
    Step(20);
    ReadThrough(balloon->id);

    // The flight: 300 moving steps to (13304, 1504), then gone with the music back.
    moves = 0;
    last_x = Get(keeper, var::x);
    last_y = Get(keeper, var::y);
    const double gatekeeper = keeper->id;
    for (step = 0; step < 500 && game.Call("instance_exists", gatekeeper).Real() > 0.5; ++step) {
        if (Get(keeper, var::x) != last_x) ++moves;
        last_x = Get(keeper, var::x);
        last_y = Get(keeper, var::y);
        Step();
    }
    EXPECT_EQ(Count(game_assets::obj_c4_gatekeeper), 0);
    EXPECT_EQ(moves, 300);
    EXPECT_EQ(last_x, 13304);
    EXPECT_EQ(last_y, 1504);
    Step(40);
    EXPECT_NEAR(Gain(), Global(global::music_volume) / 100, 1e-6);
    EXPECT_EQ(Count(game_assets::obj_gatekeeper_block), 0);
    Step(110);
    EXPECT_EQ(Global(global::__cutscene), 0);
    EXPECT_EQ(Global(global::movement_lock), 0);
}

// Three pages, no input, at 60 steps a second: fade-in 20 steps, a character every third step, each
// complete page turned after 126 steps, fade-out 20 steps.
TEST_F(Cutscenes, ABalloonOfThreePagesTypesWaitsTurnsAndCloses) {
    EnterCourse4(0);
    const vel::Value pages = game.Run(vel_Script_pack, "One two.", "Three.", "Four five six.");
    const double id =
        game.Run(vel_Script_instance_create_v, 400, 400, game_assets::obj_custom_txtballoon, pages).Real();
    CInstance* balloon = Nth(int32_t(id));
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(Get(balloon, var::image_alpha), 0);
    Step(19);
    EXPECT_EQ(Get(balloon, slot::spawning), 1);
    Step();
    EXPECT_EQ(Get(balloon, var::image_alpha), 1);
    EXPECT_EQ(Get(balloon, slot::spawning), 0);
    EXPECT_EQ(Get(balloon, slot::cutoff), 0);
    const std::vector<int> lengths = {8, 6, 14};
    int restarts = 0;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        for (int c = 1; c <= lengths[page]; ++c) {
            Step(2);
            EXPECT_EQ(Get(balloon, slot::cutoff), c - 1);
            const vel::Value sound = vel::Self(balloon, slot::my_audio);
            Step();
            EXPECT_EQ(Get(balloon, slot::cutoff), c);
            const vel::Value now = vel::Self(balloon, slot::my_audio);
            if (c == 1 && page == 0) {
                EXPECT_EQ(sound.Kind(), VALUE_UNDEFINED);
            } else if (now.Real() != sound.Real()) {
                EXPECT_LT(game.Call("audio_is_playing", sound).Real(), 0.5) << "started again once ended";
                ++restarts;
            }
        }
        Step(125);
        EXPECT_EQ(Get(balloon, slot::current_line), page) << "still waiting";
        EXPECT_EQ(Get(balloon, slot::kill), 0);
        Step();
        if (page < 2) {
            EXPECT_EQ(Get(balloon, slot::current_line), page + 1);
            EXPECT_EQ(Get(balloon, slot::cutoff), 0);
        }
    }
    EXPECT_GT(restarts, 3) << "the sound is shorter than a page";
    EXPECT_EQ(Get(balloon, slot::kill), 1);
    Step(19);
    EXPECT_EQ(Count(game_assets::obj_custom_txtballoon), 1);
    Step();
    EXPECT_EQ(Count(game_assets::obj_custom_txtballoon), 0);
}

// One page: it never closes by itself; jump during the fade-in is ignored; a click on the balloon acts as
// jump, one outside it does nothing.
TEST_F(Cutscenes, AOnePageBalloonWaitsForJumpOrAClickOnIt) {
    EnterCourse4(0);
    // The balloon stands where a click in the window's middle lands in the room.
    Win32Input_MouseMove(480, 270);
    Step();
    const double mx = Get(heroine, var::mouse_x), my = Get(heroine, var::mouse_y);
    const double id =
        game.Run(vel_Script_instance_create_v, mx, my, game_assets::obj_custom_txtballoon, "A single page.")
            .Real();
    CInstance* balloon = Nth(int32_t(id));
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(Get(balloon, slot::total_lines), 1);
    PressJump();
    EXPECT_EQ(Get(balloon, slot::cutoff), 0) << "ignored while fading in";
    Step(24);
    const double cutoff = Get(balloon, slot::cutoff);
    EXPECT_GT(cutoff, 0);
    EXPECT_LT(cutoff, 14);

    auto click = [&](int x, int y) {
        Win32Input_MouseMove(x, y);
        Win32Input_MouseDown(1, x, y);
        Step();
        Win32Input_MouseUp(1, x, y);
    };
    click(480 + 239, 270);
    EXPECT_LT(Get(balloon, slot::cutoff), 14) << "239 px to the side is outside";
    click(480, 270 + 161);
    EXPECT_LT(Get(balloon, slot::cutoff), 14) << "161 px below is outside";
    click(480 - 238, 270 - 160);
    EXPECT_EQ(Get(balloon, slot::cutoff), 14) << "the first click completes the page";
    Step(1000);
    EXPECT_EQ(Count(game_assets::obj_custom_txtballoon), 1) << "never closes by itself";
    EXPECT_EQ(Get(balloon, slot::kill), 0);
    click(480 + 200, 270);
    EXPECT_EQ(Get(balloon, slot::kill), 1) << "the next closes it";
    Step(20);
    EXPECT_EQ(Count(game_assets::obj_custom_txtballoon), 0);
}

// A balloon given no pages fades in and out and goes, instead of reading a page that is not there.
TEST_F(Cutscenes, ABalloonWithoutPagesClosesItself) {
    EnterCourse4(0);
    const vel::Value none = game.Call("array_create", 0);
    const double id =
        game.Run(vel_Script_instance_create_v, 400, 400, game_assets::obj_custom_txtballoon, none).Real();
    CInstance* balloon = Nth(int32_t(id));
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(Get(balloon, slot::total_lines), 0);
    Step(39);
    EXPECT_EQ(Count(game_assets::obj_custom_txtballoon), 1);
    Step();
    EXPECT_EQ(Count(game_assets::obj_custom_txtballoon), 0);
    EXPECT_EQ(game.consoles.error.text.find("ERROR"), std::string::npos) << game.consoles.error.text;
}

} // namespace
