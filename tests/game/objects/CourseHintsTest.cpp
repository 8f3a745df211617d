// The hints of the first course, driven by her keys: the information block's bump and its message box,
// closed with the jump key; the sign's balloon; the library pages, their save file, the first-page hint
// and their bobbing.
#include "IO/IO_Main.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// rm_course1: the ground's top, the information block, the sign and the first single page.
constexpr double ground = 704, info_x = 3168, info_y = 576, sign_x = 928, page_x = 3520, page_y = 544;

class CourseHints : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        ASSERT_TRUE(GoToRoom("rm_course1"));
        // The course's card starts its coin count; the coins on the course's routes add to it.
        vel::Global(global::coins_this_course) = 0;
        heroine = Nth(game_assets::obj_brisella);
        ASSERT_NE(heroine, nullptr) << "made by the spawn point";
    }
    void TearDown() override { Win32Input_KeyUp(key_x); }

    void MoveHeroine(double x, double y) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = y;
        vel::Self(heroine, slot::vsp) = 0;
    }
    // Moves her onto a spot far from where the view was: a step near it first draws the new place, so
    // the step that takes something there is an ordinary one (sounds are heard in real time).
    void MoveHeroineFar(double x, double y) {
        MoveHeroine(x - 100, ground);
        Step(2);
        MoveHeroine(x, y);
    }
    // Whether she is in play (not frozen behind a look-alike).
    bool Active() { return Count(game_assets::obj_brisella) == 1; }
    std::string MessageText() {
        CInstance* box = Nth(game_assets::obj_message);
        return box ? TextOf(box, slot::text) : "";
    }

    CInstance* heroine = nullptr;
};

// Bumped from below: up 3 px a step to 15, 18 ending the rise, home in step 11; then the game pauses with
// its message, which the jump key held all along closes in its first fully open step.
TEST_F(CourseHints, TheInformationBlockRisesSinksAndOpensItsMessage) {
    CInstance* block = Nth(game_assets::obj_info_block);
    ASSERT_EQ(Get(block, var::x), info_x);
    MoveHeroine(info_x + 16, ground);
    Step();
    game.Call("audio_stop_all");
    Win32Input_KeyDown(key_x, false);
    for (int step = 0; step < 40 && Get(block, var::y) == info_y; ++step)
        Step();
    std::vector<double> rise = {info_y - Get(block, var::y)};
    for (int step = 2; step <= 11; ++step) {
        EXPECT_EQ(Count(game_assets::obj_message), 0) << step;
        Step();
        rise.push_back(info_y - Get(block, var::y));
    }
    EXPECT_EQ(rise, (std::vector<double>{3, 6, 9, 12, 15, 15, 12, 9, 6, 3, 0}));
    EXPECT_EQ(Global(global::pause), 1);
    EXPECT_TRUE(Playing(game_assets::snd_level_up));
    EXPECT_EQ(MessageText(),
              "Leveling up will make you stronger and learn new abilities. You can gain EXP by "
              "defeating enemies and eating Blue Mushrooms.");
    EXPECT_FALSE(Active()) << "frozen";
    EXPECT_EQ(Count(game_assets::obj_standin), 2) << "her look-alike and the fairy's over the pit before";

    CInstance* box = Nth(game_assets::obj_message);
    std::vector<double> sizes;
    for (int step = 0; step < 25; ++step) {
        Step();
        sizes.push_back(Get(box, slot::size));
    }
    EXPECT_NEAR(sizes[0], 0.04, 1e-9);
    EXPECT_NEAR(sizes[23], 0.96, 1e-9);
    EXPECT_NEAR(sizes[24], 1, 1e-9) << "fully open in the 25th step";
    Step();
    EXPECT_EQ(Get(box, slot::state), 1) << "closed by the key held from the start";
    EXPECT_NEAR(Get(box, slot::size), 0.96, 1e-9);
    int steps = 1;
    for (; steps < 40 && Count(game_assets::obj_message) == 1; ++steps) {
        EXPECT_EQ(Global(global::pause), 1);
        Step();
    }
    EXPECT_EQ(steps, 25) << "counting the step of the press";
    EXPECT_EQ(Global(global::pause), 0);
    EXPECT_EQ(Global(global::pause_lock), 0);
    ASSERT_TRUE(Active());
    EXPECT_EQ(Get(heroine, slot::jump_lock), 0);
    EXPECT_EQ(Count(game_assets::obj_standin), 0);

    // Waiting until she has stood on the floor again.
    Win32Input_KeyUp(key_x);
    EXPECT_EQ(Get(block, slot::colliding), 1);
    for (int step = 0; step < 100 && Get(heroine, slot::on_floor) != 1; ++step) {
        EXPECT_EQ(Get(block, slot::colliding), 1);
        Step();
    }
    Step();
    EXPECT_EQ(Get(block, slot::colliding), 0);
}

// The balloon comes while she is under 32 px from the sign (31 px), fades in 0.1 a step, and at 32 px
// fades out and goes.
TEST_F(CourseHints, TheSignsBalloonFadesInNearAndOutAway) {
    CInstance* sign = Nth(game_assets::obj_info_sign);
    ASSERT_EQ(Get(sign, var::x), sign_x);
    // Her box's right edge is 14 px right of her x: 31 and 32 px from the sign's left edge.
    const double near_x = sign_x - 14 - 31, far_x = sign_x - 14 - 32;
    MoveHeroine(far_x, ground);
    Step();
    EXPECT_EQ(Count(game_assets::obj_info_sign_message), 0) << "32 px away";
    MoveHeroine(near_x, ground);
    Step();
    ASSERT_EQ(Count(game_assets::obj_info_sign_message), 1);
    CInstance* balloon = Nth(game_assets::obj_info_sign_message);
    EXPECT_EQ(Get(balloon, var::image_alpha), 0);
    EXPECT_EQ(TextOf(balloon, slot::text), "Welcome to Vadir Evo Vuruverev! Enjoy your visit ~");
    EXPECT_EQ(Get(balloon, slot::creator), sign->id);
    for (int step = 1; step <= 10; ++step) {
        MoveHeroine(near_x, ground);
        Step();
        EXPECT_NEAR(Get(balloon, var::image_alpha), 0.1 * step, 1e-6) << step;
        EXPECT_EQ(Get(sign, var::image_alpha), 1) << "the balloon fades, never the sign";
    }
    int steps = 0;
    for (; steps < 20 && Count(game_assets::obj_info_sign_message) == 1; ++steps) {
        MoveHeroine(far_x, ground);
        Step();
        EXPECT_EQ(Get(sign, var::image_alpha), 1);
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(Get(sign, slot::balloon), -1);
}

// The first single page ever taken unlocks its page in the save file, stores the hint as seen and shows
// it; a later page shows none.
TEST_F(CourseHints, TheFirstPageUnlocksItselfAndShowsTheLibraryHintOnce) {
    ASSERT_EQ(Global(global::got_first_page), 0) << "a fresh save";
    MoveHeroineFar(page_x + 16, page_y + 60);
    Step();
    Step();
    EXPECT_TRUE(Playing(game_assets::snd_get_page));
    EXPECT_EQ(MessageText(),
              "Any page that you collect will appear in your personal library. You can check it on "
              "the pause menu.");
    EXPECT_EQ(Global(global::pause), 1);
    EXPECT_FALSE(Active());
    const std::string save = game.ReadSaveFile("save_data.ini").value_or("");
    EXPECT_NE(save.find("FP=\"1.000000\""), std::string::npos) << save;
    EXPECT_NE(save.find("LandUnlocked=\"1000000\""), std::string::npos) << save;

    // The box closed, she takes the page of the high platforms: no hint.
    game.Call("instance_destroy", game_assets::obj_message);
    game.Call("instance_activate_object", game_assets::obj_brisella);
    game.Call("instance_destroy", game_assets::obj_standin);
    vel::Global(global::pause) = 0;
    MoveHeroineFar(5168 + 16, 160 + 60);
    Step();
    EXPECT_EQ(Count(game_assets::obj_message), 0);
    const std::string later = game.ReadSaveFile("save_data.ini").value_or("");
    EXPECT_NE(later.find("CreaturesUnlocked=\"1000000000\""), std::string::npos) << later;
}

// Made again once its page is unlocked, a page is half transparent; taking it still sounds and writes.
TEST_F(CourseHints, AnUnlockedPageIsHalfTransparentAndStillTaken) {
    game.Run(vel_Script_save_system_unlock_page, 0, 0);
    vel::Global(global::got_first_page) = 1;
    ASSERT_TRUE(GoToRoom("rm_course1"));
    heroine = Nth(game_assets::obj_brisella);
    CInstance* page = Nth(game_assets::obj_page);
    ASSERT_EQ(Get(page, var::xstart), page_x);
    EXPECT_EQ(Get(page, var::image_alpha), 0.5);
    MoveHeroineFar(page_x + 16, page_y + 60);
    game.RemoveSaveFile("save_data.ini");
    Step();
    EXPECT_TRUE(Playing(game_assets::snd_get_page));
    EXPECT_NE(game.ReadSaveFile("save_data.ini").value_or("").find("LandUnlocked=\"1000000\""),
              std::string::npos);
}

// A page floats 24 px above its place at timer 0 and rests there at either end, a cycle of 182 steps.
TEST_F(CourseHints, APageBobsOnAnEasedSine) {
    CInstance* page = Nth(game_assets::obj_page);
    auto expected = [&](double timer) {
        return page_y + std::floor(game.Run(vel_Script_EaseInOutSine, timer, -24, 24, 90).Real());
    };
    std::vector<double> ys;
    for (int step = 0; step < 400; ++step) {
        Step();
        const double timer = Get(page, slot::timer);
        EXPECT_EQ(Get(page, var::y), expected(timer)) << "timer " << timer;
        ys.push_back(Get(page, var::y));
    }
    EXPECT_EQ(expected(0), page_y - 24);
    EXPECT_EQ(expected(90), page_y);
    for (size_t i = 0; i + 182 < ys.size(); ++i)
        ASSERT_EQ(ys[i], ys[i + 182]) << i;
}

// The box is drawn at the GUI scale: twice as wide at 2 as at 1, and at 0.5 (the 270p factor) while the
// scale still holds the settings' option index 0, never at size 0.
TEST_F(CourseHints, TheMessageBoxIsDrawnAtTheGuiScale) {
    struct Case {
        double scale, width;
    } cases[] = {{1, 480}, {2, 960}, {0, 240}};
    const int row = int(Global(global::screen_height) / 2) + 10;
    const int centre = int(Global(global::screen_width) / 2);
    // The pixels of a row that the box changes, left and right of the screen's centre.
    auto span = [&](const Image& without, const Image& with) {
        int left = centre, right = centre;
        while (left > 0 && Rgb(with, left - 1, row) != Rgb(without, left - 1, row))
            --left;
        while (right < int(with.width) - 1 && Rgb(with, right + 1, row) != Rgb(without, right + 1, row))
            ++right;
        return right - left + 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        vel::Global(global::scale) = c.scale;
        const Image without = CaptureStep();
        const double id = game.Run(vel_Script_instance_create_v, 0, 0, game_assets::obj_message, "").Real();
        vel::Self(Nth(int32_t(id)), slot::size) = 1;
        const Image with = CaptureStep();
        EXPECT_NEAR(span(without, with), std::min(c.width, double(with.width)), c.width / 10);
        game.Call("instance_destroy", id);
    }
}

// The box's text is drawn in white with the font made from the game's font file, which lies beside
// the package.
TEST_F(CourseHints, TheMessageBoxShowsItsTextInTheGamesFontFile) {
    vel::Global(global::scale) = 1;
    auto whitePixels = [&](const char* text) {
        const double id = game.Run(vel_Script_instance_create_v, 0, 0, game_assets::obj_message, text).Real();
        vel::Self(Nth(int32_t(id)), slot::size) = 1;
        const Image frame = CaptureStep();
        game.Call("instance_destroy", id);
        int white = 0;
        for (int y = 0; y < int(frame.height); ++y)
            for (int x = 0; x < int(frame.width); ++x)
                white += Rgb(frame, x, y) == 0xFFFFFF;
        return white;
    };
    const int box = whitePixels("");
    EXPECT_GT(whitePixels("HELLO WORLD"), box + 300);
}

// Each palace's switch message at 540p: its words keep 8 pixels inside the box's edges (the yellow
// palace's longest line, 462 pixels of the 465 the box wraps at, leaves just that on its right).
TEST_F(CourseHints, EachPalacesSwitchMessageKeepsAMarginInsideItsBox) {
    for (const char* palace : {"rm_yellow_palace", "rm_red_palace", "rm_blue_palace"}) {
        ASSERT_TRUE(GoToRoom(palace));
        CInstance* button = Nth(game_assets::obj_switch);
        ASSERT_NE(button, nullptr) << palace;
        const std::string text = TextOf(button, slot::message);
        {
            SCOPED_TRACE(palace);
            const double scale = 1;
            vel::Global(global::scale) = scale;
            auto boxShowing = [&](const std::string& words) {
                const double id =
                    game.Run(vel_Script_instance_create_v, 0, 0, game_assets::obj_message, words.c_str())
                        .Real();
                vel::Self(Nth(int32_t(id)), slot::size) = 1;
                const Image frame = CaptureStep();
                game.Call("instance_destroy", id);
                return frame;
            };
            const Image empty = boxShowing(""), written = boxShowing(text);
            int left = int(written.width), right = -1, top = int(written.height), bottom = -1;
            for (int y = 0; y < int(written.height); ++y)
                for (int x = 0; x < int(written.width); ++x)
                    if (Rgb(written, x, y) != Rgb(empty, x, y)) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "the words are drawn";
            // The box is 480 by 135 at scale 1, centred on the screen.
            const double cx = Global(global::screen_width) / 2, cy = Global(global::screen_height) / 2;
            const double inset = 8 * scale;
            EXPECT_GE(left, cx - 240 * scale + inset);
            EXPECT_LE(right, cx + 240 * scale - inset);
            EXPECT_GE(top, cy - 67 * scale + inset);
            EXPECT_LE(bottom, cy + 68 * scale - inset);
        }
    }
}

} // namespace
