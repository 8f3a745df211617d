// The pause screen in a course: Enter pauses behind the heroine's look-alike and lowers the music, the
// lock refuses a second switch, "Resume" ends the pause 20 steps later, the volume slider moves the
// music at once and reaches the save file when the settings are left, "Quit" fades to the title, and
// the captured frames show the veil, the highlight bar, the settings, the books and a locked page.
#include "IO/IO_Main.h"
#include "Run/Run_Room.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class PauseScreen : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        ASSERT_TRUE(GoToRoom("rm_test_goal"));
        Step(30); // she lands and the view settles
    }
    void TearDown() override {
        for (uint32_t key : {key_enter, key_x, key_c, key_left, key_up, key_right, key_down})
            Win32Input_KeyUp(key);
    }
    // Starts a course song at the volume, as the course card leaves it.
    void PlaySong(double volume) {
        vel::Global(global::music_volume) = volume;
        const vel::Value song = game.Call("audio_play_sound", game_assets::song_course1, 0, 1);
        game.Call("audio_sound_gain", song, volume / 100, 0);
        vel::Global(global::song) = song;
    }
    double SongGain() { return game.Call("audio_sound_get_gain", vel::Global(global::song)).Real(); }
    // A key down for one step.
    void Press(uint32_t key) {
        Win32Input_KeyDown(key, false);
        Step();
        Win32Input_KeyUp(key);
    }
    void PressAndStep(uint32_t key, int steps) {
        Press(key);
        Step(steps);
    }
    bool Logged(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    CInstance* Pause() { return Nth(game_assets::obj_pause); }
    vel::Value Menu(vel::Slot which) { return vel::Self(Pause(), which); }
    bool CurrentIs(vel::Slot which) {
        return game.Call("is_array", Menu(which)).Real() > 0.5 && Menu(slot::current_menu) == Menu(which);
    }
    double ControllerAlarm1() {
        return vel::Value(vel::Builtin(Nth(game_assets::obj_controller), var::alarm)[1]).Real();
    }
    std::string SavedVolume() {
        const std::string file = game.ReadSaveFile("save_data.ini").value_or("");
        const size_t at = file.find("Music Volume=\"");
        return at == std::string::npos ? "" : file.substr(at + 14, file.find('"', at + 14) - at - 14);
    }
};

TEST_F(PauseScreen, EnterPausesBehindTheLookAlikeAndXOnResumeEndsThePauseTwentyStepsLater) {
    PlaySong(80);
    game.TakeDebugLines();
    CInstance* heroine = Nth(game_assets::obj_brisella);
    Press(key_enter);
    EXPECT_TRUE(Logged(game.TakeDebugLines(), "Pausing..."));
    EXPECT_EQ(Global(global::pause), 1);
    EXPECT_EQ(Count(game_assets::obj_pause), 1);
    EXPECT_EQ(Count(game_assets::obj_brisella), 0);
    EXPECT_EQ(Count(game_assets::obj_standin), 1);
    EXPECT_TRUE(Playing(game_assets::snd_pause));
    EXPECT_EQ(Get(Pause(), var::depth), -999999);
    Step(7); // the gain moves over 100 ms
    EXPECT_NEAR(SongGain(), 0.4, 1e-4);

    // A switch within 20 steps of the last does nothing and sets no alarm.
    const double alarm = ControllerAlarm1();
    game.Run(vel_Script_toggle_pause);
    EXPECT_EQ(Global(global::pause), 1);
    EXPECT_EQ(Count(game_assets::obj_pause), 1);
    EXPECT_EQ(ControllerAlarm1(), alarm);

    // The screen's begin step runs before the controller reads the keys: it answers a step later.
    game.Call("audio_stop_all");
    PressAndStep(key_x, 1);
    EXPECT_TRUE(Playing(game_assets::snd_unpause));
    EXPECT_TRUE(Playing(game_assets::snd_menu_select));
    game.TakeDebugLines();
    Step(18);
    EXPECT_EQ(Count(game_assets::obj_pause), 1) << "the screen answers while it waits";
    Step();
    EXPECT_TRUE(Logged(game.TakeDebugLines(), "Unpausing..."));
    EXPECT_EQ(Global(global::pause), 0);
    EXPECT_EQ(Count(game_assets::obj_pause), 0);

    // When the lock ends she comes back from behind her look-alike, free to jump again; a look-alike
    // that the pause did not make stays.
    vel::Self(heroine, slot::jump_lock) = 1;
    const double block = game.Call("instance_create", 0, 0, game_assets::obj_solid).Real();
    CInstance* kept = Nth(int32_t(game.Run(vel_Script_make_standin, block).Real()));
    vel::Self(kept, slot::created_by_pause) = 0;
    for (int step = 0; step < 25 && Count(game_assets::obj_brisella) == 0; ++step)
        Step();
    ASSERT_EQ(Count(game_assets::obj_brisella), 1);
    EXPECT_EQ(Get(heroine, slot::jump_lock), 0);
    ASSERT_EQ(Count(game_assets::obj_standin), 1);
    EXPECT_EQ(Nth(game_assets::obj_standin), kept);
}

TEST_F(PauseScreen, EnterOnThePauseScreenSelectsResumeInsteadOfSwitchingAgain) {
    PlaySong(80);
    Press(key_enter);
    Step(5);
    game.TakeDebugLines();
    PressAndStep(key_enter, 1);
    EXPECT_FALSE(Logged(game.TakeDebugLines(), "Unpausing..."));
    EXPECT_EQ(Global(global::pause), 1);
    EXPECT_GT(vel::Value(vel::Builtin(Pause(), var::alarm)[0]).Real(), 0) << "Resume chosen";
    Step(20);
    EXPECT_EQ(Global(global::pause), 0);
    Step(10);
    EXPECT_NEAR(SongGain(), 0.8, 1e-4);
}

// Select and back in one step both work on the menu of that step: "Options" opens the settings, and
// the back input runs the pause menu's back action (resume), not the settings menu's.
TEST_F(PauseScreen, SelectAndBackInOneStepWorkOnTheMenuTheStepBeganWith) {
    Press(key_enter);
    PressAndStep(key_down, 1);
    PressAndStep(key_down, 1);
    game.Call("audio_stop_all");
    Win32Input_KeyDown(key_x, false);
    Win32Input_KeyDown(key_c, false);
    Step();
    Win32Input_KeyUp(key_x);
    Win32Input_KeyUp(key_c);
    Step();
    EXPECT_TRUE(CurrentIs(slot::options_menu));
    EXPECT_TRUE(Playing(game_assets::snd_unpause));
    EXPECT_GT(vel::Value(vel::Builtin(Pause(), var::alarm)[0]).Real(), 0) << "the pause ends";
}

// Held right: one on the press, then one every step from 1.5 s on, up to 100. The save file takes the
// new volume only when the settings are left or a display setting changes.
TEST_F(PauseScreen, HeldRightOnMusicVolumeRaisesItOnThePressAndEveryStepAfterTheLongDelay) {
    PlaySong(40);
    const std::string saved = SavedVolume();
    ASSERT_FALSE(saved.empty());
    Press(key_enter);
    PressAndStep(key_down, 1);
    PressAndStep(key_down, 1);
    PressAndStep(key_x, 1);
    ASSERT_TRUE(CurrentIs(slot::options_menu));
    PressAndStep(key_down, 1);
    PressAndStep(key_down, 1);

    Win32Input_KeyDown(key_right, false);
    std::vector<double> volumes;
    for (int step = 0; step < 120; ++step) {
        Step();
        volumes.push_back(Global(global::music_volume));
    }
    // Answered a step later (the screen's begin step runs before the keys are read); 1500 ms is 90 steps.
    for (int step = 0; step < 120; ++step) {
        const double expected = step == 0 ? 40 : step <= 90 ? 41 : 41 + (step - 90);
        ASSERT_EQ(volumes[size_t(step)], expected) << "step " << step;
    }
    Step(60);
    EXPECT_EQ(Global(global::music_volume), 100) << "never above 100";
    Win32Input_KeyUp(key_right);
    Step(45); // the gain moves over 700 ms
    EXPECT_NEAR(SongGain(), 0.5, 1e-4);
    EXPECT_EQ(SavedVolume(), saved);

    PressAndStep(key_up, 1);
    PressAndStep(key_up, 1);
    ASSERT_EQ(Global(global::scale_mode), 1);
    PressAndStep(key_left, 1);
    EXPECT_EQ(Global(global::scale_mode), 0);
    EXPECT_EQ(SavedVolume(), "100.000000");
    PressAndStep(key_right, 1);
    EXPECT_EQ(Global(global::scale_mode), 1);
}

// The volume reaches the save file when the settings are left: by the back input, or by the end of a
// pause that "Resume" began before "Options" was chosen.
TEST_F(PauseScreen, LeavingTheSettingsSavesTheMusicVolume) {
    struct Case {
        const char* how;
        bool resumeFirst;
    };
    for (const Case& c : {Case{"back", false}, Case{"the pause's end", true}}) {
        PlaySong(40);
        game.Run(vel_Script_save_system_save_config);
        Step(25); // the last pause's lock has ended
        Press(key_enter);
        Step(1);
        if (c.resumeFirst) PressAndStep(key_x, 1);
        PressAndStep(key_down, 1);
        PressAndStep(key_down, 1);
        PressAndStep(key_x, 1);
        ASSERT_TRUE(CurrentIs(slot::options_menu)) << c.how;
        PressAndStep(key_down, 1);
        PressAndStep(key_down, 1);
        PressAndStep(key_left, 1);
        ASSERT_EQ(Global(global::music_volume), 39) << c.how;
        EXPECT_EQ(SavedVolume(), "40.000000") << c.how;
        if (!c.resumeFirst) PressAndStep(key_c, 1);
        for (int step = 0; step < 25 && Count(game_assets::obj_pause) > 0 && c.resumeFirst; ++step)
            Step();
        EXPECT_EQ(SavedVolume(), "39.000000") << c.how;
        if (!c.resumeFirst) {
            EXPECT_TRUE(CurrentIs(slot::pause_menu));
            PressAndStep(key_c, 1); // the pause menu's back action resumes
        }
        for (int step = 0; step < 25 && Count(game_assets::obj_pause) > 0; ++step)
            Step();
        ASSERT_EQ(Count(game_assets::obj_pause), 0) << c.how;
    }
}

// A key held since before the pause is no press of the pause screen: held on into the settings it
// changes nothing however long it stays down. Pressed on the screen and held, it moves the slider every
// step after the long delay, but a toggle or the list of scales only once per press.
TEST_F(PauseScreen, AHeldKeyRepeatsOnlyOnTheSliderAndOnlyFromAPressOnTheScreen) {
    const auto displayChanges = [&](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Changing scale") != std::string::npos ||
                   line.find("Switching fullscreen") != std::string::npos;
        });
    };
    const std::string saved = game.ReadSaveFile("save_data.ini").value_or("");

    // Running right into the pause, right still down on "Scale" for 2 s.
    Win32Input_KeyDown(key_right, false);
    Step(10);
    Press(key_enter);
    PressAndStep(key_down, 1);
    PressAndStep(key_down, 1);
    PressAndStep(key_x, 1);
    ASSERT_TRUE(CurrentIs(slot::options_menu));
    game.TakeDebugLines();
    Step(120); // 2 s: the long delay is 90 steps
    Win32Input_KeyUp(key_right);
    Step();
    EXPECT_EQ(displayChanges(game.TakeDebugLines()), 0);
    EXPECT_EQ(Global(global::scale_mode), 1);
    EXPECT_EQ(game.ReadSaveFile("save_data.ini").value_or(""), saved) << "nothing written";

    // Pressed on the screen and held: "Scale", then "Fullscreen Mode", changes once.
    for (int option = 0; option < 2; ++option) {
        SCOPED_TRACE(option);
        Win32Input_KeyDown(key_right, false);
        Step(120); // 2 s: the long delay is 90 steps
        Win32Input_KeyUp(key_right);
        Step();
        EXPECT_EQ(displayChanges(game.TakeDebugLines()), 1);
        PressAndStep(key_left, 1); // back as it was
        game.TakeDebugLines();
        PressAndStep(key_down, 1);
    }
    EXPECT_EQ(Global(global::scale_mode), 1);
    EXPECT_EQ(Global(global::fullscreen_mode), 0);
}

// While a page is read, a held right turns one page on the press and then one every step from the long
// delay on, to the book's last page.
TEST_F(PauseScreen, HeldRightTurnsAPageOnThePressAndEveryStepAfterTheLongDelay) {
    Press(key_enter);
    PressAndStep(key_down, 1);
    PressAndStep(key_x, 1);
    ASSERT_TRUE(CurrentIs(slot::library_menu));
    PressAndStep(key_x, 1);
    ASSERT_EQ(Get(Pause(), slot::state), 2);
    const auto shown = [&] {
        const char* text = vel::Value(vel::Self(Pause(), slot::page_number)).Text();
        return std::string(text ? text : "");
    };
    ASSERT_EQ(shown(), "1/7");
    Win32Input_KeyDown(key_right, false);
    Step(2);
    EXPECT_EQ(shown(), "2/7");
    Step(80);
    EXPECT_EQ(shown(), "2/7") << "before the long delay";
    Step(20);
    EXPECT_EQ(shown(), "7/7");
    Win32Input_KeyUp(key_right);
}

// Quit asks first; yes fades to the title with the question still drawn, and the screen goes with the
// course room.
TEST_F(PauseScreen, QuitAnsweredYesFadesToTheTitleWithTheQuestionStillShown) {
    PlaySong(80);
    Press(key_enter);
    for (int i = 0; i < 3; ++i)
        PressAndStep(key_down, 1);
    PressAndStep(key_x, 1);
    vel::Value menu = Menu(slot::current_menu);
    ASSERT_EQ(vel::Value(menu[3]).Real(), 1) << "the question shows";
    PressAndStep(key_left, 1);
    ASSERT_EQ(vel::Value(menu[4]).Real(), 1) << "yes";
    game.TakeDebugLines();
    PressAndStep(key_x, 1);
    EXPECT_TRUE(Logged(game.TakeDebugLines(), "src/brisella/Interfaces:50: Quitting from the pause menu."));
    EXPECT_EQ(Count(game_assets::obj_fade_transition), 1);

    // Yellow only left of the centre: YES; NO stays white.
    const Image frame = CaptureStep();
    int yellow_left = 0, yellow_right = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t rgb = Rgb(frame, int(x), int(y));
            const bool yellow = (rgb >> 16) > 150 && ((rgb >> 8) & 0xFF) > 150 && (rgb & 0xFF) < 60;
            if (yellow) ++(x < frame.width / 2 ? yellow_left : yellow_right);
        }
    EXPECT_GT(yellow_left, 20);
    EXPECT_EQ(yellow_right, 0);
    EXPECT_EQ(vel::Value(menu[3]).Real(), 1) << "still asking while the fade runs";

    for (int step = 0; step < 60 && Run_RoomIndex != game_assets::rm_menu; ++step)
        Step();
    EXPECT_EQ(Run_RoomIndex, game_assets::rm_menu);
    EXPECT_EQ(Count(game_assets::obj_pause), 0);
}

// The strongest channel of a pixel.
int Level(const Image& image, int x, int y) {
    const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
    return std::max({p[0], p[1], p[2]});
}
bool White(const Image& image, int x, int y) {
    const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
    return p[0] > 245 && p[1] > 245 && p[2] > 245;
}
// The first and last column of the row whose pixels pass the test, -1 and -1 when none does.
template <typename Test> std::pair<int, int> Span(const Image& image, int y, int from, int to, Test test) {
    std::pair<int, int> span{-1, -1};
    for (int x = from; x < to; ++x)
        if (test(image, x, y)) {
            if (span.first < 0) span.first = x;
            span.second = x;
        }
    return span;
}

TEST_F(PauseScreen, TheFramesShowTheVeilTheBarTheSettingsTheBooksAndALockedPage) {
    PlaySong(75);
    const Image before = CaptureStep();
    Press(key_enter);
    const Image paused = CaptureStep();
    // The whole room behind the menu at a fifth of its brightness.
    for (int y = 4; y < 540; y += 48)
        for (int x : {4, 100, 860, 955}) {
            const uint8_t* was = &before.bgra[(size_t(y) * before.width + size_t(x)) * 4];
            const uint8_t* now = &paused.bgra[(size_t(y) * paused.width + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(now[c], was[c] * 0.2, 2) << x << "," << y;
        }
    // The bar of "Resume", 528 px wide around the centre: its first row is free of text.
    int bar_top = -1;
    for (int y = 0; y < 540 && bar_top < 0; ++y)
        if (White(paused, 480 - 262, y)) bar_top = y;
    ASSERT_GE(bar_top, 0);
    EXPECT_EQ(Span(paused, bar_top, 0, 960, White), std::make_pair(480 - 264, 480 + 264));

    // The settings: "75%" starts 16 px right of the centre, its caption ends 16 px left of it.
    PressAndStep(key_down, 1);
    PressAndStep(key_down, 1);
    Press(key_x);
    const Image settings = CaptureStep();
    game.Call("draw_set_font", game_assets::fnt_grapesoda);
    const double h = game.Call("string_height", vel::Value("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).Real();
    const double width = game.Call("string_width", vel::Value("75%")).Real();
    // The third of four rows: the block's top is 2 rows above the centre.
    const auto lit = [](const Image& image, int x, int y) { return Level(image, x, y) > 200; };
    std::pair<int, int> caption{960, -1}, value{960, -1};
    for (int y = 270; y < 270 + int(h); ++y) {
        const std::pair<int, int> left = Span(settings, y, 0, 480, lit),
                                  right = Span(settings, y, 480, 960, lit);
        if (left.first >= 0)
            caption = {std::min(caption.first, left.first), std::max(caption.second, left.second)};
        if (right.first >= 0)
            value = {std::min(value.first, right.first), std::max(value.second, right.second)};
    }
    EXPECT_NEAR(caption.second, 480 - 16, 3);
    EXPECT_NEAR(value.first, 480 + 16, 3);
    EXPECT_NEAR(value.second - value.first, width, 5);

    // The books: three pictures 300 px apart from view x 180, 22 px above the centre.
    PressAndStep(key_c, 1);
    PressAndStep(key_up, 1);
    Press(key_x);
    const Image books = CaptureStep();
    ASSERT_TRUE(CurrentIs(slot::library_menu));
    const auto bright = [](const Image& image, int x, int y) { return Level(image, x, y) > 60; };
    for (int i = 0; i < 3; ++i) {
        const int bx = 180 + 300 * i;
        const std::pair<int, int> book = Span(books, 270 - 22, bx - 100, bx + 100, bright);
        EXPECT_EQ(book, std::make_pair(bx - 80, bx + 79)) << "book " << i;
    }

    // A page not collected: the page, its number and the question mark; no title, picture or text.
    Press(key_x);
    const Image locked = CaptureStep();
    ASSERT_EQ(Get(Pause(), slot::state), 2);
    ASSERT_EQ(Get(Pause(), slot::unlocked_page), 0);
    // Title and text would be black on the light page; only the number's outline is dark.
    int white_number = 0, dark_elsewhere = 0, number_left = 960;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 958; ++x) {
            const bool number = x >= 760 && x < 880 && y >= 440 && y < 490;
            if (number && White(locked, x, y)) {
                ++white_number;
                number_left = std::min(number_left, x);
            }
            if (!number) dark_elsewhere += Level(locked, x, y) < 100;
        }
    EXPECT_GT(white_number, 20) << "the page number";
    EXPECT_NEAR(number_left, 800, 3) << "left-aligned at view x 800";
    EXPECT_EQ(dark_elsewhere, 0);
}

} // namespace
