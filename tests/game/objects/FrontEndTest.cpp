// The front end of the shipped game: the title screen played from recorded input, the course title card,
// the two screen transitions, the floating text and the poof. Steps are counted from the game's first
// frame.
#include "Run/Run_Room.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Plays the title screen, the course card and the screen effects in real game sessions and pins
// their timing to the exact step. A test first calls Start, with or without a playback script; the
// menu and course tests then move with StepTo, which keeps the absolute step number, while the
// effect tests step the session directly and do their own counting. The small free functions read
// slots, built-in variables and globals as plain numbers. Debug lines are drained before a stretch
// of steps, so that the next read holds only that stretch's output.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes an object index or a single instance's id; the tests use it both ways. They check the
// result against null where the instance might be missing.
CInstance* First(int32_t object) {
    return Command_FindInstance(nullptr, nullptr, object, 0);
}
double Number(CInstance* instance, vel::Slot slot) {
    return vel::Value(vel::Self(instance, slot)).Real();
}
double Builtin(CInstance* instance, const CompiledNameReference& variable) {
    return vel::Value(vel::Builtin(instance, variable)).Real();
}
double GlobalNumber(vel::Slot slot) {
    return vel::Value(vel::Global(slot)).Real();
}

class FrontEnd : public ::testing::Test {
  protected:
    // A session that plays the script (playback text), or none.
    void Start(const std::string& script = "") {
        std::vector<std::string> options;
        if (!script.empty()) options = PlaybackOptions(script, folder);
        // Ends the old session before the next one is built. Assigning alone would construct the
        // new session while the old one was still alive, and the two would share global state such
        // as Run_RoomIndex.
        game.reset();
        game = std::make_unique<GameSession>(options);
        ASSERT_TRUE(game->Ready());
        // Drops the startup output, so that later checks of debug lines begin empty.
        game->TakeDebugLines();
    }
    // Runs up to the step; the session has run step 1.
    void StepTo(int64_t step) {
        // Time only runs forward: a target that already lies behind fails here instead of asking
        // for a negative number of steps.
        ASSERT_LE(steps, step);
        ASSERT_TRUE(game->Step(step - steps));
        steps = step;
    }
    double Count(int32_t object) { return game->Call("instance_number", object).Real(); }
    bool Playing(const vel::Value& sound) { return game->Call("audio_is_playing", sound).Real() > 0.5; }
    double Gain(const vel::Value& sound) { return game->Call("audio_sound_get_gain", sound).Real(); }
    CInstance* Menu() { return First(game_assets::obj_menu); }
    double MenuState() { return Number(Menu(), slot::state); }

    // Declared before the session so that it is destroyed after it: the folder handed to
    // PlaybackOptions outlasts the game that plays from it.
    TempFolder folder;
    std::unique_ptr<GameSession> game;
    // Only StepTo changes this count. A test that calls game->Step itself must not rely on it
    // afterwards.
    int64_t steps = 1;
};

TEST_F(FrontEnd, WithoutInputTheBannerTheLogoAndTheBlinkingPressEnterFollowEachOther) {
    Start();
    StepTo(249);
    // Each change of state is checked on the step before it and on the step itself, which pins it
    // to one exact step.
    EXPECT_EQ(MenuState(), -1);
    StepTo(250);
    EXPECT_EQ(MenuState(), 0);
    StepTo(345);
    EXPECT_EQ(MenuState(), 0);
    StepTo(346);
    EXPECT_EQ(MenuState(), 1);
    const vel::Value song = vel::Global(global::menu_song);
    EXPECT_TRUE(Playing(song));
    // Faded in from silence over half a second (about 30 steps).
    StepTo(347);
    EXPECT_LT(Gain(song), 0.1);
    StepTo(378);
    // The volume setting is a percentage while a gain runs from 0 to 1, hence the division by 100.
    EXPECT_NEAR(Gain(song), GlobalNumber(global::music_volume) / 100, 1e-5);
    // Shown 30 steps (346 to 375), hidden 35, shown 60.
    struct Span {
        // Both ends are included. The text is hidden from 376 to 410, but the first span starts at
        // 379 because the session already stands at 378; 411 to 470 are the 60 shown steps.
        int64_t from, to;
        double alpha;
    } spans[] = {{379, 410, 0}, {411, 470, 1}, {471, 480, 0}};
    for (const Span& span : spans)
        for (int64_t step = span.from; step <= span.to; ++step) {
            StepTo(step);
            // An assertion rather than an expectation, so that a shifted blink stops at its first
            // wrong step instead of reporting up to 102 of them.
            ASSERT_EQ(vel::Value(vel::Self(Menu(), slot::text_alpha)[0]).Real(), span.alpha) << step;
        }
}

TEST_F(FrontEnd, EnterAndXStartANewGameThroughTheCardIntoTheFirstCourse) {
    Start(ReadText(VEL_TEST_DATA_DIR "/front_end.txt"));
    StepTo(349);
    EXPECT_EQ(MenuState(), 1);
    StepTo(350);
    EXPECT_EQ(MenuState(), 2);
    EXPECT_TRUE(Playing(game_assets::snd_menu_pressed_enter));
    StepTo(420);
    EXPECT_EQ(MenuState(), 4);
    EXPECT_STREQ(game->Run(vel_Script_course_get_name, vel::Global(global::current_course)).Text(),
                 "Vadir Evo Vuruverev");
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);

    // The fade darkens for 34 steps, changes the room and is carried into it at full black.
    int64_t arrival = 0;
    // Steps one at a time to catch the very step on which the room changes. The limit of 460 ends
    // the loop if it never does, and the check of the arrival step then fails.
    while (Run_RoomIndex != game_assets::rm_show_course && steps < 460)
        StepTo(steps + 1);
    arrival = steps;
    EXPECT_EQ(arrival, 420 + 34);
    CInstance* fade = First(game_assets::obj_fade_transition);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(Number(fade, slot::alpha), 1);
    EXPECT_EQ(Number(fade, slot::type), 1);
    // Lightening takes as long as darkening did: the fade is still there 33 steps after arrival
    // and gone on the 34th.
    StepTo(arrival + 33);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);
    StepTo(arrival + 34);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 0);

    // The card, created on arrival: its step n is the step cardStart + n.
    CInstance* card = First(game_assets::obj_show_course);
    ASSERT_NE(card, nullptr);
    game->TakeDebugLines();
    // Works back from the card's own counter to its step zero, so the checks below do not depend
    // on when the card was made. A counter of 34 read at step 488, for example, would give 454.
    const int64_t cardStart = steps - int64_t(Number(card, slot::counter));
    StepTo(cardStart + 139);
    EXPECT_TRUE(game->TakeDebugLines().empty());
    StepTo(cardStart + 140);
    EXPECT_EQ(game->TakeDebugLines(),
              (std::vector<std::string>{"Playing a song.", "Song name: Vadir Evo Vuruverev Theme"}));
    const vel::Value song = vel::Global(global::song);
    EXPECT_TRUE(Playing(song));
    // The song is already playing but still silent on its first step, so Playing alone would not
    // show that it fades in.
    EXPECT_EQ(Gain(song), 0);
    StepTo(cardStart + 189);
    EXPECT_EQ(Builtin(card, var::persistent), 0);
    StepTo(cardStart + 190);
    // The card turns persistent on the same step as the fade appears, well before the room
    // changes, because a room change removes instances that are not persistent.
    EXPECT_EQ(Builtin(card, var::persistent), 1);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);

    // The limit leaves room to spare: the fade starts at step 190 of the card and needs 34 steps
    // to darken, so the change is due around step 224.
    while (Run_RoomIndex != game_assets::rm_course1 && steps < cardStart + 240)
        StepTo(steps + 1);
    const int64_t course = steps;
    ASSERT_EQ(Run_RoomIndex, game_assets::rm_course1);
    card = First(game_assets::obj_show_course);
    ASSERT_NE(card, nullptr);
    // Having been carried over, the card gives up its persistence on arrival, so it belongs to the
    // course's room from here on.
    EXPECT_EQ(Builtin(card, var::persistent), 0);
    EXPECT_EQ(GlobalNumber(global::coins_this_course), 0);
    EXPECT_EQ(game->TakeDebugLines(), std::vector<std::string>{"Lost its persistence!"});
    StepTo(course + 49);
    EXPECT_TRUE(game->TakeDebugLines().empty());
    StepTo(course + 50);
    EXPECT_EQ(game->TakeDebugLines(), std::vector<std::string>{"Fade off is true!"});
    // Fading out by 0.05 from that step on: the twentieth takes it away.
    StepTo(course + 68);
    EXPECT_EQ(Count(game_assets::obj_show_course), 1);
    // Step 50 takes the first 0.05 and step 69 the twentieth, and 20 times 0.05 is the whole of
    // the card's strength.
    StepTo(course + 69);
    EXPECT_EQ(Count(game_assets::obj_show_course), 0);
}

// The card numbers a course by its place among the main courses (0 for any other); a bonus course is
// named without a number.
TEST_F(FrontEnd, TheCardNumbersAMainCourseAndNamesABonusCourseAlone) {
    Start();
    struct Case {
        const char* course;
        bool bonus;
        // The number on the card counts from one, while game_get_course_position counts from zero:
        // the first course is 0 there and COURSE 1 here.
        const char* text;
    } cases[] = {{"Vadir Evo Vuruverev", false, "COURSE 1#Vadir Evo Vuruverev"},
                 {"Stay the Night", false, "COURSE 4#Stay the Night"},
                 {"Red Palace", false, "COURSE 0#Red Palace"},
                 {"Red Palace", true, "Red Palace"}};
    for (const Case& c : cases) {
        vel::Global(global::current_course) = game->Run(vel_Script_game_get_course, c.course);
        vel::Global(global::bonus_course) = c.bonus;
        const vel::Value id = game->Call("instance_create", 0, 0, game_assets::obj_show_course);
        // No step runs between creation and this read, so the text is built while the card is
        // created. Both globals must therefore be set before instance_create.
        EXPECT_STREQ(vel::Value(vel::Self(First(id.Int32()), slot::course_string)).Text(), c.text);
        game->Call("instance_destroy", id);
    }
}

// SELECT COURSE on a fresh save (every course locked): the page fades in, a locked course only bumps,
// a held right slides to the next course, and C goes back to the menu with the cursor where it was.
TEST_F(FrontEnd, TheCoursePageBrowsesRefusesLockedCoursesAndGoesBack) {
    // Each line of the script gives a step, then a key going down or up, and the last line ends
    // the playback. The steps checked below are tied to these numbers, so moving a key press means
    // moving its checks too.
    Start("350 key down enter\n352 key up enter\n380 key down down\n381 key up down\n400 key down x\n"
          "401 key up x\n450 key down x\n451 key up x\n460 key down right\n462 key up right\n"
          "530 key down c\n531 key up c\nend 600\n");
    StepTo(400);
    EXPECT_EQ(Number(Menu(), slot::selected_option), 1);
    EXPECT_EQ(MenuState(), 6);
    StepTo(420);
    EXPECT_EQ(MenuState(), 5);
    StepTo(440);
    // Twenty steps after the page opened. The comparison has a tolerance because the value is
    // built up from small fractions.
    EXPECT_NEAR(Number(Menu(), slot::course_selection_alpha), 1, 1e-9);

    // Silences everything first, so that a bump heard at step 450 must have been started by the
    // refused press and not by an earlier one.
    game->Call("audio_stop_all");
    StepTo(450);
    EXPECT_TRUE(Playing(game_assets::snd_bump));
    EXPECT_EQ(MenuState(), 5);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 0);

    StepTo(460);
    EXPECT_EQ(Number(Menu(), slot::moving_course_animation), 1);
    EXPECT_EQ(Number(Menu(), slot::destiny_course), 1);
    // The slide lasts 57 steps: the old course stays the selected one through the 56th, and only
    // on the last does the target become current and the target slot go back to -1.
    StepTo(460 + 56);
    EXPECT_EQ(Number(Menu(), slot::current_selected_course), 0);
    StepTo(460 + 57);
    EXPECT_EQ(Number(Menu(), slot::current_selected_course), 1);
    EXPECT_EQ(Number(Menu(), slot::destiny_course), -1);
    EXPECT_EQ(Number(Menu(), slot::moving_course_animation), 0);

    game->Call("audio_stop_all");
    game->TakeDebugLines();
    StepTo(530);
    EXPECT_EQ(MenuState(), 7);
    StepTo(550);
    const std::vector<std::string> lines = game->TakeDebugLines();
    // One line is printed for each step of the page's fade: twenty lines starting at 0.95 fit a
    // loss of 0.05 a step from 1. The size is asserted first because front() on an empty list is
    // undefined.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front(), "0.95");
    EXPECT_EQ(MenuState(), 7);
    // The state outlasts the page's own fade by about twenty steps and changes only 40 steps after
    // the press on C.
    StepTo(569);
    EXPECT_EQ(MenuState(), 7);
    StepTo(570);
    EXPECT_EQ(MenuState(), 2);
    EXPECT_EQ(Number(Menu(), slot::selected_option), 1);
}

// With the first course unlocked, choosing it on the course page starts it.
TEST_F(FrontEnd, AnUnlockedCourseIsChosenOnTheCoursePage) {
    Start("350 key down enter\n352 key up enter\n380 key down down\n381 key up down\n400 key down x\n"
          "401 key up x\n450 key down x\n451 key up x\nend 500\n");
    StepTo(449);
    // Unlocked one step before the X of step 450, since the press is judged by what this list
    // holds at that moment.
    vel::Global(global::unlocked_courses)[0] = 1;
    StepTo(450);
    EXPECT_EQ(MenuState(), 4);
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);
    EXPECT_EQ(game->Run(vel_Script_game_get_course_position, vel::Global(global::current_course)).Real(), 0);
    // The course page leads to the card's room, like a new game does, and not straight into the
    // course.
    EXPECT_EQ(Number(First(game_assets::obj_fade_transition), slot::destiny), game_assets::rm_show_course);
}

// ---- Effects, created in the title screen's room ----

TEST_F(FrontEnd, FloatingTextStandsStillWhilePausedThenRisesFadesAndGoes) {
    Start();
    vel::Global(global::pause) = 1;
    const vel::Value id =
        game->Run(vel_Script_instance_create_v, 100, 200, game_assets::obj_fluctuating_text, "1UP");
    CInstance* text = First(id.Int32());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(vel::Value(vel::Self(text, slot::text)).Text(), "1UP");
    // Ten paused steps must leave the timer at 0 as well as the height; otherwise time spent
    // paused would shorten the text's life.
    game->Step(10);
    EXPECT_EQ(Builtin(text, var::y), 200);
    EXPECT_EQ(Number(text, slot::timer), 0);

    vel::Global(global::pause) = 0;
    // Each step it rises 0.6 and, past 70 running steps, fades by 0.01 until nothing is left.
    int32_t running = 0;
    double y = 200;
    while (Count(game_assets::obj_fluctuating_text) > 0 && running < 400) {
        ASSERT_TRUE(game->Step());
        ++running;
        // The step may just have destroyed the text, so the loop leaves before reading through its
        // pointer.
        if (Count(game_assets::obj_fluctuating_text) == 0) break;
        // Compares with the previous height and not with 200 - 0.6 * running, so that small
        // rounding errors do not add up over some 170 steps.
        EXPECT_NEAR(Builtin(text, var::y), y - 0.6, 1e-3) << running;
        y = Builtin(text, var::y);
        EXPECT_EQ(Builtin(text, var::image_alpha) < 1, running >= 72) << running;
    }
    // 71 steps at full strength, then 100 of fading (the last in single precision at most 0).
    EXPECT_GE(running, 71 + 100);
    // One extra step is allowed, because a hundred subtractions of 0.01 in single precision may
    // leave a tiny rest above 0.
    EXPECT_LE(running, 71 + 101);
    // The drawing alpha is shared by whatever is drawn next, so a text that faded must leave it at
    // 1.
    EXPECT_EQ(game->Call("draw_get_alpha").Real(), 1);
}

TEST_F(FrontEnd, PoofGoesAtTheEndOfItsAnimation) {
    Start();
    game->Call("instance_create", 10, 10, game_assets::obj_poof);
    int32_t lived = 0;
    while (Count(game_assets::obj_poof) > 0 && lived < 100) {
        ASSERT_TRUE(game->Step());
        ++lived;
    }
    // The step that removes the poof is counted too, so it is gone after the seventeenth step.
    EXPECT_EQ(lived, 17);
}

TEST_F(FrontEnd, CloseEffectShrinksThenFadesToItsRoomOrToTheEnding) {
    struct Case {
        int32_t sprite;
        bool ending;
        // The step on which the shape reaches scale 0, which differs between the two sprites.
        int32_t closingSteps;
        int32_t room;
    } cases[] = {{game_assets::spr_close_screen_effect2, false, 150, game_assets::rm_show_course},
                 {game_assets::spr_close_screen_effect, true, 157, game_assets::rm_game_finished}};
    for (const Case& c : cases) {
        // A fresh session for each case, so that the song, the fade and the course name of the
        // first cannot reach the second.
        Start();
        // Both cases ask for rm_show_course below; the course name "Ending" alone sends the second
        // to rm_game_finished instead.
        if (c.ending) vel::Global(global::current_course) = "Ending";
        // The last argument makes the song loop, so it cannot run out by itself and a stop must
        // come from the effect.
        vel::Global(global::song) = game->Call("audio_play_sound", game_assets::song_menu_8bit, 0, 1);
        const vel::Value id =
            game->Run(vel_Script_instance_create_v, 480, 270, game_assets::obj_close_screen_effect,
                      game_assets::rm_show_course, c.sprite);
        CInstance* effect = First(id.Int32());
        ASSERT_NE(effect, nullptr);
        // Stops one step short of the end, where the shape is still open, the song plays and no
        // fade exists. The next single step must change all three at once.
        ASSERT_TRUE(game->Step(c.closingSteps - 1));
        EXPECT_GT(Builtin(effect, var::image_xscale), 0) << c.sprite;
        EXPECT_EQ(Count(game_assets::obj_fade_transition), 0);
        EXPECT_TRUE(Playing(vel::Global(global::song)));
        ASSERT_TRUE(game->Step());
        EXPECT_EQ(Builtin(effect, var::image_xscale), 0) << c.sprite;
        EXPECT_FALSE(Playing(vel::Global(global::song)));
        CInstance* fade = First(game_assets::obj_fade_transition);
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(Number(fade, slot::destiny), c.room) << c.sprite;
    }
}

} // namespace
