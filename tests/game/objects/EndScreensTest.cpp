// The two end screens, stepped from the step after their room began: the game-over timeline without
// and with a new record, its input only in the last state and only once, and the ending's phases, its
// late Enter and the refused second one.
#include "IO/IO_Main.h"
#include "Run/Run_Room.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Plays the two end screens in a running game and checks them by reading instance slots, globals,
// sounds and captured frames. Enter comes first in each test: it stores the screen's instance and
// zeroes the step counter. StepTo, Press and UntilStateLeaves then advance game and counter
// together, so expectations can be written as step numbers on the screen's timeline. CaptureStep
// also runs a step but bypasses the counter, so the tests follow it with ++steps.
class EndScreens : public CourseObjectTest {
  protected:
    // Key state lives outside the fixture object, so both keys are released here lest one stay
    // held for the next test.
    void TearDown() override {
        Win32Input_KeyUp(key_enter);
        Win32Input_KeyUp(key_x);
    }
    // Enters the room straight away; step n of its screen is the n-th step after.
    void Enter(const char* room, int32_t object) {
        ASSERT_TRUE(GoToRoom(room));
        screen = Nth(object);
        ASSERT_NE(screen, nullptr);
        steps = 0;
    }
    // The target is an absolute step, not a distance: at step 75, StepTo(141) runs 66 steps. The
    // current step as target runs none, and an earlier one fails.
    void StepTo(int64_t step) {
        ASSERT_LE(steps, step);
        Step(int(step - steps));
        steps = step;
    }
    // The key is down for exactly one step, so StepTo(n - 1) followed by Press puts the input into
    // step n.
    void Press(uint32_t key) {
        Win32Input_KeyDown(key, false);
        StepTo(steps + 1);
        Win32Input_KeyUp(key);
    }
    double State() { return Get(screen, slot::state); }
    // Runs until the state changes, at most `limit` steps; the step it changed in.
    int64_t UntilStateLeaves(double state, int64_t limit) {
        // The limit is compared with the counter since Enter, not with the steps run here: called
        // at step 554 with 700 it runs at most 146. Reaching the limit returns normally, so
        // callers check the state or the step afterwards.
        while (State() == state && steps < limit)
            StepTo(steps + 1);
        return steps;
    }
    bool Logged(const std::string& line) {
        const std::vector<std::string> lines = game.TakeDebugLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Compares with the region's own top left pixel, so an even background of any colour counts as
    // unlit. The right and bottom edges are exclusive.
    bool AnyLit(const Image& image, int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Rgb(image, x, y) != Rgb(image, left, top)) return true;
        return false;
    }

    CInstance* screen = nullptr;
    int64_t steps = 0;
};

// The score region lies right of the figure and below the picture's band.
constexpr int score_left = 480, score_top = 240, score_right = 700, score_bottom = 340;

TEST_F(EndScreens, GameOverWithoutARecordFollowsItsTimelineAndWritesNothing) {
    vel::Global(global::score_points) = 500;
    vel::Global(global::top_score) = 500;
    // Read before the room starts, so that any write by the screen shows up later; a file missing
    // both times also compares equal.
    const std::optional<std::string> saved = game.ReadSaveFile("save_data.ini");
    Enter("rm_game_over", game_assets::obj_game_over);
    EXPECT_EQ(Global(global::show_hud), 0);
    StepTo(75);
    EXPECT_EQ(Get(screen, var::x), 480 - 75);
    EXPECT_EQ(Get(screen, var::image_alpha), 0);
    // Checking the step before an event and the step of the event pins it exactly: one step early
    // fails the first check, one step late the second.
    StepTo(141);
    EXPECT_FALSE(Playing(game_assets::snd_game_over_jingle_v2));
    StepTo(142);
    EXPECT_TRUE(Playing(game_assets::snd_game_over_jingle_v2));
    StepTo(208);
    EXPECT_LT(Get(screen, var::image_alpha), 1);
    StepTo(209);
    EXPECT_GE(Get(screen, var::image_alpha), 1);
    StepTo(210);
    EXPECT_EQ(Global(global::song), -1);
    StepTo(459);
    EXPECT_FALSE(Playing(game_assets::song_game_over));
    StepTo(460);
    EXPECT_TRUE(Playing(game_assets::song_game_over));
    // The figure walks on from step 390 and arrives 165 steps later.
    StepTo(553);
    EXPECT_EQ(State(), 0);
    StepTo(554);
    // From 480 to 240 is 240 px at one a step. The first 75 steps cover 75 px, and the other 165
    // fall in steps 390 to 554, both included.
    EXPECT_EQ(Get(screen, var::x), 240);
    EXPECT_EQ(State(), 1);
    const int64_t second = UntilStateLeaves(1, 700);
    ASSERT_EQ(State(), 2);
    StepTo(second + 1);
    EXPECT_EQ(State(), 3) << "an equal score is no record";
    const int64_t third = steps;
    // The prompt: first shown 30 steps into state 3, then 60 on and 35 off.
    struct Span {
        int64_t from, to;
        double alpha;
    } spans[] = {{1, 29, 0}, {30, 89, 1}, {90, 124, 0}, {125, 130, 1}};
    // The spans join without a gap: 30 to 89 are the 60 shown steps, 90 to 124 the 35 hidden ones,
    // and 125 onwards proves that the cycle repeats.
    for (const Span& span : spans)
        for (int64_t step = span.from; step <= span.to; ++step) {
            StepTo(third + step);
            ASSERT_EQ(vel::Value(vel::Self(screen, slot::text_alpha)[0]).Real(), span.alpha) << step;
        }
    EXPECT_EQ(game.ReadSaveFile("save_data.ini"), saved);
    const Image frame = CaptureStep();
    ++steps;
    EXPECT_FALSE(AnyLit(frame, score_left, score_top, score_right, score_bottom)) << "no score, no record";
}

TEST_F(EndScreens, GameOverWithARecordAnnouncesItFortyStepsIntoStateTwoAndStoresIt) {
    vel::Global(global::score_points) = 1200;
    vel::Global(global::top_score) = 0;
    Enter("rm_game_over", game_assets::obj_game_over);
    StepTo(554);
    UntilStateLeaves(1, 700);
    ASSERT_EQ(State(), 2);
    const int64_t second = steps;
    // Drops what was logged so far, so that the record line can only come from state 2 onwards.
    game.TakeDebugLines();
    StepTo(second + 39);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Get(screen, slot::nhs), 0);
    StepTo(second + 40);
    EXPECT_EQ(State(), 4);
    EXPECT_TRUE(Logged("1200  is bigger than 0 . New record!"));
    EXPECT_EQ(Global(global::top_score), 1200);
    const std::string file = game.ReadSaveFile("save_data.ini").value_or("");
    EXPECT_NE(file.find("[Player Info]"), std::string::npos) << file;
    EXPECT_NE(file.find("top_highscore=\"1200.000000\""), std::string::npos) << file;
    // The record text rises 23 px at 3 a step while it fades in.
    std::vector<double> ys;
    for (int step = 1; step <= 8; ++step) {
        StepTo(second + 40 + step);
        ys.push_back(Get(screen, slot::nhs_y));
    }
    // Counting down from 338, seven steps of 3 reach 317; the eighth would give 314 but stops at
    // 315, 23 px from the start. State 3 begins in that same step.
    EXPECT_EQ(ys, (std::vector<double>{335, 332, 329, 326, 323, 320, 317, 315}));
    EXPECT_EQ(State(), 3);
    const Image frame = CaptureStep();
    ++steps;
    EXPECT_TRUE(AnyLit(frame, score_left, score_top, score_right, score_bottom));
    // Its colour switches every 8 steps.
    const double darker = Get(screen, slot::nhs_color_darker), lighter = Get(screen, slot::nhs_color_lighter);
    const int64_t third = second + 48;
    // The capture was already step third + 1, so the first StepTo here runs nothing.
    for (int64_t step = 1; step <= 24; ++step) {
        StepTo(third + step);
        // Integer division makes blocks of eight: steps 1 to 7 are darker, 8 to 15 lighter, 16 to
        // 23 darker, and 24 is lighter again.
        ASSERT_EQ(Get(screen, slot::nhs_color), (step / 8) % 2 == 1 ? lighter : darker) << step;
    }
}

TEST_F(EndScreens, GameOverTakesJumpOrPauseOnlyInItsLastStateAndOnlyOnce) {
    vel::Global(global::score_points) = 10;
    vel::Global(global::top_score) = 10;
    Enter("rm_game_over", game_assets::obj_game_over);
    for (int64_t step : {40, 300, 556}) {
        StepTo(step - 1);
        Press(step % 2 ? key_x : key_enter);
        EXPECT_EQ(Count(game_assets::obj_fade_transition), 0) << step;
        EXPECT_EQ(Global(global::score_points), 10) << step;
    }
    UntilStateLeaves(1, 700);
    StepTo(steps + 1);
    ASSERT_EQ(State(), 3);
    Press(key_enter);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);
    EXPECT_EQ(Global(global::score_points), 0) << "globals reset for a new game";
    // A marker other than 0, because a second reset would go unnoticed on a score that the first
    // one had already cleared.
    vel::Global(global::score_points) = 777;
    StepTo(steps + 3);
    Press(key_x);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);
    EXPECT_EQ(Global(global::score_points), 777) << "no second reset";
    for (int step = 0; step < 60 && Run_RoomIndex != game_assets::rm_menu; ++step)
        StepTo(steps + 1);
    EXPECT_EQ(Run_RoomIndex, game_assets::rm_menu);
    EXPECT_FALSE(Playing(game_assets::song_game_over));
}

TEST_F(EndScreens, TheEndingRunsItsPhasesAndTakesEnterOnceFromTheThreeHundredAndFirstStepOfTheLast) {
    vel::Global(global::hud_alpha) = 1;
    vel::Global(global::score_points) = 10;
    Enter("rm_game_finished", game_assets::obj_thank_you);
    EXPECT_EQ(Get(screen, var::x), 0);
    EXPECT_EQ(Get(screen, var::y), 0);
    // The veil is black even when other drawing left another colour.
    game.Call("draw_set_colour", 16777215);
    const Image veil = CaptureStep();
    ++steps;
    EXPECT_EQ(Rgb(veil, 480, 270), 0u);
    EXPECT_EQ(Rgb(veil, 10, 10), 0u);

    const int64_t phase1 = UntilStateLeaves(0, 100);
    EXPECT_EQ(phase1, 40);
    EXPECT_TRUE(Playing(game_assets::song_ending));
    const int64_t phase2 = UntilStateLeaves(1, 1000);
    EXPECT_EQ(phase2 - phase1, 667);
    EXPECT_EQ(Get(screen, slot::credits_y), 540);
    // The credits rise one pixel a step, and 540 down to -3200 is 3740 px. The state only changes
    // in the step after they arrive.
    StepTo(phase2 + 3740);
    EXPECT_EQ(Get(screen, slot::credits_y), -3200);
    EXPECT_EQ(State(), 2);
    StepTo(phase2 + 3741);
    EXPECT_EQ(State(), 3);
    const int64_t phase3 = steps;
    const int64_t phase4 = UntilStateLeaves(3, phase3 + 400);
    EXPECT_EQ(phase4 - phase3, 171);
    EXPECT_NEAR(Get(screen, slot::ty_alpha), 1, 1e-9) << "not above 1";

    for (int64_t step : {5, 150, 300}) {
        StepTo(phase4 + step - 1);
        Press(key_enter);
        EXPECT_EQ(Count(game_assets::obj_fade_transition), 0) << step;
    }
    EXPECT_EQ(Global(global::score_points), 10);
    Press(key_enter); // step 301
    const int64_t left = steps;
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);
    EXPECT_EQ(Global(global::score_points), 0) << "globals reset for a new game";
    vel::Global(global::score_points) = 777;
    Press(key_enter);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);
    EXPECT_EQ(Global(global::score_points), 777) << "the second Enter is refused";
    StepTo(steps + 28); // half a second of the 3 s fade-out
    // Press and 28 steps make 29 since the accepted Enter, about 0.5 s at 60 steps a second. A
    // sixth of the 3 s fade is gone, leaving 5/6; the tolerance of 0.03 is worth about five steps.
    EXPECT_NEAR(game.Call("audio_sound_get_gain", vel::Self(screen, slot::music_ending)).Real(), 5.0 / 6,
                0.03);
    while (Run_RoomIndex != game_assets::rm_menu && steps < left + 100)
        StepTo(steps + 1);
    EXPECT_EQ(steps - left, 67);
    EXPECT_FALSE(Playing(game_assets::song_ending));
}

// The song starts only when state 0 ends at step 40, so leaving after 5 steps runs the room's exit
// with no music to stop.
TEST_F(EndScreens, TheEndingLeftBeforeItsMusicStartsStopsNothing) {
    Enter("rm_game_finished", game_assets::obj_thank_you);
    Step(5);
    EXPECT_TRUE(GoToRoom("rm_menu"));
    EXPECT_TRUE(game.Step());
}

} // namespace
