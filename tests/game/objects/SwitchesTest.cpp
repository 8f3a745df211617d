// The switches she lands on: the yellow palace's switch with its frozen scene, message, jingle and the
// way on to the next course's card; the P switch and its coins; and the coloured blocks, outlines or item
// blocks by their colour's flag.
#include "IO/IO_Main.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// rm_yellow_palace's switch and ground.
constexpr double switch_x = 3976, switch_y = 656, palace_ground = 704;
// The row of rm_course2's yellow blocks.
constexpr double cavern_blocks_y = 1376;

class Switches : public CourseObjectTest {
  protected:
    void TearDown() override {
        Win32Input_KeyUp(key_a);
        Win32Input_KeyUp(key_x);
    }
    void MoveHeroine(double x, double y) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = y;
        vel::Self(heroine, slot::vsp) = 0;
    }
    // The palace with its switch idle, and her in it.
    void EnterThePalace() {
        vel::Global(global::switch_enabled)[0] = 0;
        // As the palace's card leaves it: the coins before the switch count for the palace.
        vel::Global(global::current_course) = game.Run(vel_Script_game_get_course, "Yellow Palace");
        vel::Global(global::coins_this_course) = 0;
        ASSERT_TRUE(GoToRoom("rm_yellow_palace"));
        heroine = Nth(game_assets::obj_brisella);
        ASSERT_NE(heroine, nullptr);
        palace_switch = Nth(game_assets::obj_switch);
        ASSERT_EQ(Get(palace_switch, var::x), switch_x);
        Step(2); // its colour is read two steps after creation
    }
    double Enabled(int colour) { return vel::Value(vel::Global(global::switch_enabled)[colour]).Real(); }

    CInstance* heroine = nullptr;
    CInstance* palace_switch = nullptr;
};

// Landed on from above: pressed, she is frozen with the palace's message, the jingle comes 1.25 s on
// and the course card of the next course 7.75 s on.
TEST_F(Switches, ThePalaceSwitchPressedFromAboveLeadsToTheNextCourse) {
    EnterThePalace();
    MoveHeroine(switch_x - 100,
                palace_ground); // the view's first step there is slow; sounds run in real time
    Step(2);
    // The course music, looping, as the card would have started it.
    const vel::Value song = game.Call("audio_play_sound", game_assets::snd_coin, 0, true);
    vel::Global(global::song) = song;
    auto gain = [&] { return game.Call("audio_sound_get_gain", song).Real(); };
    MoveHeroine(switch_x + 24, switch_y - 20);
    for (int step = 0; step < 30 && Get(palace_switch, slot::stomped) == 0; ++step)
        Step();
    ASSERT_EQ(Get(palace_switch, slot::stomped), 1);
    EXPECT_EQ(Enabled(0), 1);
    EXPECT_TRUE(Playing(game_assets::snd_press_switch));
    EXPECT_EQ(Get(palace_switch, var::image_index), 3);
    EXPECT_EQ(Get(palace_switch, var::mask_index), game_assets::spr_switch_stomped_mask);
    EXPECT_EQ(Count(game_assets::obj_brisella), 0) << "frozen";
    CInstance* copy = Nth(game_assets::obj_standin);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Get(copy, slot::created_by_pause), 0);
    CInstance* box = Nth(game_assets::obj_message);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(
        TextOf(box, slot::text),
        "- SWITCH PALACE - # The power of the switch you have pushed will reactivate certain '!' Blocks.");
    EXPECT_EQ(Global(global::lock_controls), 1);
    // 7.75 and 1.25 times the room's 62 steps, 480.5 and 77.5, as the alarms store them (to even).
    EXPECT_EQ(vel::Value(vel::Builtin(palace_switch, var::alarm)[0]).Real(), 480);
    EXPECT_EQ(vel::Value(vel::Builtin(palace_switch, var::alarm)[2]).Real(), 78);

    // The keys are locked now; the box closed (as the jump key would close it) leaves her frozen: only the
    // room change ends the scene.
    vel::Self(box, slot::state) = 1;
    int steps = 0;
    bool jingle = false;
    double previous_gain = gain();
    EXPECT_GT(previous_gain, 0.9);
    for (; steps < 80; ++steps) {
        Step();
        jingle = jingle || Playing(game_assets::snd_switch_jingle);
        EXPECT_LT(gain(), previous_gain) << "the music fades over 2000 ms, step " << steps;
        previous_gain = gain();
        if (steps == 24) {
            EXPECT_EQ(Count(game_assets::obj_message), 0);
            EXPECT_EQ(Count(game_assets::obj_brisella), 0);
            EXPECT_EQ(Count(game_assets::obj_standin), 1);
        }
    }
    EXPECT_TRUE(jingle) << "78 steps after the press";
    // 2000 ms of 16 ms frames: silent 125 steps after the press.
    Step(125 - 80 - 1);
    EXPECT_GT(gain(), 0);
    Step();
    EXPECT_EQ(gain(), 0);
    steps = 125;
    const double card = game.Call("asset_get_index", vel::Value("rm_show_course")).Real();
    for (; steps < 800 && Run_RoomIndex != int32_t(card); ++steps)
        Step();
    ASSERT_EQ(Run_RoomIndex, int32_t(card));
    EXPECT_EQ(vel::Value(vel::Global(global::current_course)),
              game.Run(vel_Script_game_get_course, vel::Value("Mysterious Cavern")));
    EXPECT_EQ(Global(global::bonus_course), 0);
    EXPECT_EQ(Global(global::lock_controls), 0) << "given back at the palace's Room End";
}

// The cavern's yellow blocks over the way to its moving platform: outlines she passes through until the
// palace's switch is pressed, then solid item blocks; its green block stays an outline.
TEST_F(Switches, ThePalaceSwitchMakesTheCavernsYellowOutlinesSolidBlocks) {
    auto yellowOutlines = [&] {
        int n = 0;
        for (int i = 0; i < Count(game_assets::obj_not_solid); ++i) {
            CInstance* outline = Nth(game_assets::obj_not_solid, i);
            n += Get(outline, var::image_index) == 0 && Get(outline, var::solid) == 0 &&
                 Get(outline, var::y) == cavern_blocks_y;
        }
        return n;
    };
    vel::Global(global::switch_enabled)[0] = 0;
    ASSERT_TRUE(GoToRoom("rm_course2"));
    EXPECT_EQ(Count(game_assets::obj_yellow_block), 0);
    EXPECT_EQ(yellowOutlines(), 4);

    EnterThePalace();
    MoveHeroine(switch_x + 24, switch_y - 20);
    for (int step = 0; step < 30 && Get(palace_switch, slot::stomped) == 0; ++step)
        Step();
    ASSERT_EQ(Enabled(0), 1);
    ASSERT_TRUE(GoToRoom("rm_course2"));
    ASSERT_EQ(Count(game_assets::obj_yellow_block), 4);
    for (int i = 0; i < 4; ++i) {
        CInstance* block = Nth(game_assets::obj_yellow_block, i);
        EXPECT_EQ(Get(block, var::y), cavern_blocks_y);
        EXPECT_EQ(Get(block, var::solid), 1);
        EXPECT_EQ(Get(block, slot::item), game_assets::obj_mushroom);
    }
    EXPECT_EQ(yellowOutlines(), 0);
    EXPECT_EQ(Count(game_assets::obj_not_solid), 1) << "the green block";
}

// The keys are locked for the whole scene, so the box she cannot close stays open; the scene still ends
// with the room change 7.75 s after the press, which takes the box and gives the keys back.
TEST_F(Switches, TheSwitchScenesBoxStaysOpenUntilTheRoomChanges) {
    EnterThePalace();
    MoveHeroine(switch_x - 100, palace_ground);
    Step(2);
    MoveHeroine(switch_x + 24, switch_y - 20);
    for (int step = 0; step < 30 && Get(palace_switch, slot::stomped) == 0; ++step)
        Step();
    ASSERT_EQ(Get(palace_switch, slot::stomped), 1);
    CInstance* box = Nth(game_assets::obj_message);
    ASSERT_NE(box, nullptr);
    Win32Input_KeyDown(key_x, false);
    Step(100);
    EXPECT_EQ(Get(box, slot::state), 0) << "jump held, but the keys are locked";
    EXPECT_NEAR(Get(box, slot::size), 1, 1e-9);
    const double card = game.Call("asset_get_index", vel::Value("rm_show_course")).Real();
    for (int step = 0; step < 800 && Run_RoomIndex != int32_t(card); ++step)
        Step();
    ASSERT_EQ(Run_RoomIndex, int32_t(card));
    EXPECT_EQ(Count(game_assets::obj_message), 0);
    EXPECT_EQ(Global(global::lock_controls), 0);
}

// Walking into its side presses nothing.
TEST_F(Switches, ThePalaceSwitchTouchedFromTheSideStaysIdle) {
    EnterThePalace();
    MoveHeroine(switch_x + 48 + 16, palace_ground);
    Step(2);
    Win32Input_KeyDown(key_a, false);
    Step(30);
    EXPECT_LE(Get(heroine, var::bbox_left) - Get(palace_switch, var::bbox_right), 2) << "against it";
    EXPECT_EQ(Get(palace_switch, slot::stomped), 0);
    EXPECT_EQ(Enabled(0), 0);
    EXPECT_EQ(Count(game_assets::obj_message), 0);
}

class SwitchRoom : public Switches {
  protected:
    void Enter(double yellow, double red) {
        vel::Global(global::switch_enabled)[0] = yellow;
        vel::Global(global::switch_enabled)[1] = red;
        vel::Global(global::switch_enabled)[2] = 0;
        vel::Global(global::switch_enabled)[3] = 0;
        vel::Global(global::coins_this_course) = 0;
        ASSERT_TRUE(GoToRoom("rm_test_switches"));
    }
};

// A block whose colour is off is a passable outline of its colour; on, it is a solid item block of its
// own look and content.
TEST_F(SwitchRoom, ColouredBlocksAreOutlinesUntilTheirColourIsOn) {
    Enter(0, 0);
    EXPECT_EQ(Count(game_assets::obj_special_block), 0);
    ASSERT_EQ(Count(game_assets::obj_not_solid), 4);
    CInstance* outline = Nth(game_assets::obj_not_solid);
    EXPECT_EQ(Get(outline, var::x), 700);
    EXPECT_EQ(Get(outline, var::sprite_index), game_assets::spr_unactive_block);
    EXPECT_EQ(Get(outline, var::image_index), 0);
    EXPECT_EQ(Get(outline, var::solid), 0);
    EXPECT_EQ(Get(Nth(game_assets::obj_not_solid, 1), var::image_index), 1) << "red";

    Enter(1, 1);
    EXPECT_EQ(Count(game_assets::obj_not_solid), 2) << "blue and green";
    CInstance* yellow = Nth(game_assets::obj_yellow_block);
    CInstance* red = Nth(game_assets::obj_red_block);
    ASSERT_NE(yellow, nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(Get(yellow, var::solid), 1);
    EXPECT_EQ(Get(yellow, var::sprite_index), game_assets::spr_yellow_block);
    EXPECT_EQ(Get(yellow, var::image_speed), 0);
    EXPECT_EQ(Get(yellow, slot::item), game_assets::obj_mushroom);
    EXPECT_EQ(Get(red, var::sprite_index), game_assets::spr_red_block);
    EXPECT_EQ(Get(red, slot::item), game_assets::obj_fire_crown);
}

// Landed on, the P switch flattens, lets her through and goes in 3 s; the P coins show for 15 s from the
// press, and one taken stays taken.
TEST_F(SwitchRoom, ThePSwitchShowsThePCoinsForFifteenSeconds) {
    Enter(0, 0);
    CInstance* p = Nth(game_assets::obj_basic_p);
    ASSERT_EQ(Count(game_assets::obj_p_coin), 2);
    EXPECT_EQ(Get(Nth(game_assets::obj_p_coin), var::visible), 0);
    heroine = Heroine(316, 380);
    int steps = 0;
    for (; steps < 30 && Get(p, slot::stomped) == 0; ++steps)
        Step();
    ASSERT_EQ(Get(p, slot::stomped), 1);
    EXPECT_TRUE(Playing(game_assets::snd_press_p));
    EXPECT_EQ(Get(p, var::sprite_index), game_assets::spr_p_pushed);
    EXPECT_EQ(Get(p, var::solid), 0);
    CInstance* kept = Nth(game_assets::obj_p_coin, 1);
    EXPECT_EQ(Get(Nth(game_assets::obj_p_coin), var::visible), 1);
    EXPECT_EQ(Get(kept, var::visible), 1);
    // One taken: the other hides again 900 steps (15 s at 60) after the press.
    MoveHeroine(516, 448);
    Step(30);
    EXPECT_EQ(Count(game_assets::obj_p_coin), 1);
    EXPECT_EQ(Count(game_assets::obj_basic_p), 1);
    Step(150);
    EXPECT_EQ(Count(game_assets::obj_basic_p), 0) << "gone 3 s after the press";
    Step(900 - 180 - 1);
    EXPECT_EQ(Get(kept, var::visible), 1);
    Step();
    EXPECT_EQ(Get(kept, var::visible), 0);
}

} // namespace
