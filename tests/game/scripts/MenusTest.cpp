// The menu framework, its option kinds, the pause screen's four menus with their signal and actions,
// and the library page view, run on a pause screen instance of the shipped game.
#include "tests/support/GameSession.h"

namespace {

using Lines = std::vector<std::string>;

// One game session serves the whole suite, so globals, the save file and the chosen book carry
// over from one test to the next, while SetUp makes a new pause instance and builds the menus
// again. The tests that change the display scale or the viewed book set them back at their end; a
// new test that changes such shared state has to do the same.
class Menus : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        session = new GameSession;
        // After this early return SetUp stops each test at its first assertion, so no script runs
        // on a game that did not start.
        if (!session->Ready()) return;
        session->Run(vel_Script_create_all_fonts);
        session->Run(vel_Script_save_system_load_data);
    }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    // A fatal assertion here makes googletest skip the test body, so the tests use the session and
    // the pause instance without checking them again.
    void SetUp() override {
        ASSERT_TRUE(session->Ready());
        pause = Command_CreateInstance(game_assets::obj_pause, 0, 0);
        ASSERT_NE(pause, nullptr);
        vel::Global(global::song) = -1;
        Var(slot::pause_menu) = Run(vel_Script_brisella_interfaces_make_pause_menu);
        // The arguments are the starting values of the options. The 0 is why the first press to
        // the right in the fullscreen test gives 1.
        Var(slot::options_menu) = Run(vel_Script_brisella_interfaces_make_settings_menu, 1, 0, 80);
        Var(slot::library_menu) = Run(vel_Script_brisella_interfaces_make_book_menu);
        Var(slot::page_menu) = Run(vel_Script_brisella_interfaces_make_page_menu);
        Var(slot::current_menu) = Var(slot::pause_menu);
        Var(slot::state) = 0;
        // Sounds and debug lines left by an earlier test or by the calls above are dropped, so
        // that a test finds just what its own calls cause.
        session->Call("audio_stop_all");
        session->TakeDebugLines();
    }

    // The pause instance is self for these scripts, so an action that switches the menu changes
    // current_menu and state on that instance, where Var reads them.
    template <typename... Args> vel::Value Run(vel::ScriptFunction script, const Args&... args) {
        return session->RunAs(pause, script, args...);
    }
    // Returns a reference, so a test can assign the instance variable as well as read it; Menu
    // reads the same variable as a value.
    vel::Ref Var(vel::Slot slot) { return vel::Self(pause, slot); }
    vel::Value Menu(vel::Slot slot) { return Var(slot); }
    // Reads entry i of a record's first row. In a menu, 0 is the cursor, 3 tells whether a
    // question is open and 4 is the answer to it; in an option, 1 is the current value.
    static double Field(vel::Value record, int i) { return vel::Value(record[i]).Real(); }
    double Position(vel::Value menu) { return Run(vel_Script_ui_menu_get_current_position, menu).Real(); }
    vel::Value Option(vel::Value menu, int i) { return Run(vel_Script_ui_menu_get_option, menu, i); }
    // The built-in returns a real, and GameMaker takes a real above 0.5 as true.
    bool Playing(int32_t sound) { return session->Call("audio_is_playing", sound).Real() > 0.5; }
    // Compares the identity of the arrays, not their contents, so a second menu built with equal
    // options would not match. The kinds are checked first, so two unset variables do not count as
    // equal.
    bool IsCurrent(vel::Slot menu) {
        vel::Value current = Var(slot::current_menu), wanted = Var(menu);
        return current.Kind() == VALUE_ARRAY && wanted.Kind() == VALUE_ARRAY && current.arr == wanted.arr;
    }
    // Without a file the placeholder text makes a search for a key fail with a readable message.
    static std::string Saved() { return session->ReadSaveFile("save_data.ini").value_or("(no file)"); }
    // A menu over the given options whose signal prints its two arguments.
    vel::Value ProbeMenu(const vel::Value& options) {
        // The menu takes its signal as a script index, so trace is looked up by name. Trace writes
        // its arguments joined by spaces: the signal for "Loud" with value 2 appears as the line
        // "Loud 2".
        return Run(vel_Script_ui_menu_create, options, session->Call("asset_get_index", "trace"));
    }

    CInstance* pause = nullptr;
    static GameSession* session;
};
GameSession* Menus::session = nullptr;

TEST_F(Menus, CursorWrapsAndPlaysTheMoveSound) {
    vel::Value settings = Menu(slot::options_menu);
    // The cursor starts at 0, so one step up wraps to the last of the four options, 3, and one
    // step down from there returns to 0.
    Run(vel_Script_ui_menu_move_up, settings);
    EXPECT_EQ(Position(settings), 3);
    EXPECT_TRUE(Playing(game_assets::snd_menu_move));
    // Without this the sound of the first move could still be playing and satisfy the second
    // check.
    session->Call("audio_stop_all");
    Run(vel_Script_ui_menu_move_down, settings);
    EXPECT_EQ(Position(settings), 0);
    EXPECT_TRUE(Playing(game_assets::snd_menu_move));

    vel::Value single = Menu(slot::page_menu);
    EXPECT_EQ(Run(vel_Script_ui_menu_get_option_count, single).Real(), 1);
    for (vel::ScriptFunction move : {vel_Script_ui_menu_move_up, vel_Script_ui_menu_move_down}) {
        // With one option both directions wrap onto position 0 itself.
        Run(move, single);
        EXPECT_EQ(Position(single), 0);
    }
    EXPECT_TRUE(session->TakeDebugLines().empty());
}

TEST_F(Menus, BackActionLogsItsPositionAndReturnsToThePauseMenu) {
    Var(slot::current_menu) = Var(slot::options_menu);
    vel::Value settings = Menu(slot::options_menu);
    // Wraps from 0 to 3, the "Back" option.
    Run(vel_Script_ui_menu_move_up, settings);
    session->Call("audio_stop_all");
    Run(vel_Script_ui_menu_select, settings);
    // The order matters: the action writes its line before the menu writes its own. The menu's
    // line still reports position 3, so going back does not reset the cursor.
    EXPECT_EQ(
        session->TakeDebugLines(),
        (Lines{"src/brisella/Interfaces:104: Going back to pause menu.",
               "src/ui/Menu:106: Selected a normal action. The current value of currentPosition is 3."}));
    EXPECT_TRUE(Playing(game_assets::snd_menu_select));
    EXPECT_TRUE(IsCurrent(slot::pause_menu));
    EXPECT_EQ(vel::Value(Var(slot::state)).Real(), 0);
}

// "Scale" keeps its index in scale_mode and the file; scale stays the drawing factor of the mode.
TEST_F(Menus, ScaleSwitchesTheDisplayAndSaves) {
    // Starts at index 2, the last scale, so the press to the right below cannot step any further.
    vel::Value settings = Run(vel_Script_brisella_interfaces_make_settings_menu, 2, 0, 80);
    vel::Value scale = Option(settings, 0);
    Run(vel_Script_ui_menu_move_right, settings);
    EXPECT_EQ(Field(scale, 1), 2);
    // The value did not move, yet the signal was sent and the display switched: a press at the end
    // of the list still applies the value.
    EXPECT_EQ(session->TakeDebugLines(),
              (Lines{"src/brisella/Interfaces:21: Changing scale to 3x.", "Switching to 1080p."}));
    EXPECT_NE(Saved().find("Scale=\"2.000000\"\r\n"), std::string::npos) << Saved();
    EXPECT_EQ(vel::Global(global::scale_mode).Real(), 2);
    // The factor fits the height divided by 540: 1080 / 540 = 2 here, and 270 / 540 = 0.5 for
    // index 0 below.
    EXPECT_EQ(vel::Global(global::scale).Real(), 2);

    // The index goes 2 to 1, 1 to 0, then stays at 0. Each press writes two lines, which makes
    // six, and entries 4 and 5 belong to the last press.
    for (int press = 0; press < 3; ++press)
        Run(vel_Script_ui_menu_move_left, settings);
    EXPECT_EQ(Field(scale, 1), 0);
    Lines lines = session->TakeDebugLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "src/brisella/Interfaces:21: Changing scale to 1x.");
    EXPECT_EQ(lines[5], "Switching to 270p.");
    EXPECT_NE(Saved().find("Scale=\"0.000000\"\r\n"), std::string::npos) << Saved();
    EXPECT_EQ(vel::Global(global::scale_mode).Real(), 0);
    EXPECT_EQ(vel::Global(global::scale).Real(), 0.5);
    // Sideways presses play no move sound; SetUp has stopped whatever was playing before.
    EXPECT_FALSE(Playing(game_assets::snd_menu_move));

    // Sends the signal directly to bring the display back to index 1 for the tests that follow in
    // this session.
    Run(vel_Script_brisella_interfaces_signal, "Scale", 1);
}

TEST_F(Menus, FullscreenIsSetThenSaved) {
    vel::Value settings = Menu(slot::options_menu);
    // Fullscreen is option 1, one step below the scale.
    Run(vel_Script_ui_menu_move_down, settings);
    session->TakeDebugLines();
    Run(vel_Script_ui_menu_move_right, settings);
    EXPECT_EQ(session->TakeDebugLines(),
              Lines{"src/brisella/Interfaces:15: Switching fullscreen value to 1"});
    EXPECT_EQ(vel::Global(global::fullscreen_mode).Real(), 1);
    EXPECT_NE(Saved().find("Fullscreen Mode=\"1.000000\"\r\n"), std::string::npos) << Saved();
    // The option flips from 1 back to 0, which also leaves the shared session out of fullscreen
    // mode.
    Run(vel_Script_ui_menu_move_left, settings);
    EXPECT_EQ(vel::Global(global::fullscreen_mode).Real(), 0);
    EXPECT_NE(Saved().find("Fullscreen Mode=\"0.000000\"\r\n"), std::string::npos) << Saved();
}

TEST_F(Menus, QuitAsksFirstAndRunsOnYes) {
    vel::Value menu = Menu(slot::pause_menu);
    // Quit is the last option, so one step up from 0 reaches it by wrapping.
    Run(vel_Script_ui_menu_move_up, menu);
    // The first select on an option with confirmation runs nothing: it opens the question with the
    // answer set to 0, no.
    Run(vel_Script_ui_menu_select, menu);
    EXPECT_EQ(Field(menu, 3), 1);
    EXPECT_EQ(Field(menu, 4), 0);
    EXPECT_STREQ(Run(vel_Script_ui_menu_get_question, menu).Text(), "Are you sure you want to quit?");
    EXPECT_EQ(session->TakeDebugLines(), Lines{"src/ui/Menu:110: Action with confirmation coming."});
    // With the answer no, select only hides the question.
    Run(vel_Script_ui_menu_select, menu);
    EXPECT_EQ(Field(menu, 3), 0);
    EXPECT_STREQ(Run(vel_Script_ui_menu_get_question, menu).Text(), "");

    // Opens the question again; a sideways press then changes the answer instead of the option.
    Run(vel_Script_ui_menu_select, menu);
    session->Call("audio_stop_all");
    Run(vel_Script_ui_menu_move_right, menu);
    EXPECT_EQ(Field(menu, 4), 1);
    EXPECT_FALSE(Playing(game_assets::snd_menu_select));
    session->TakeDebugLines();
    Run(vel_Script_ui_menu_select, menu);
    EXPECT_EQ(session->TakeDebugLines(), Lines{"src/brisella/Interfaces:50: Quitting from the pause menu."});
    // Running the action does not close the question: both the open flag and the answer yes keep
    // their value.
    EXPECT_EQ(Field(menu, 3), 1);
    EXPECT_EQ(Field(menu, 4), 1);
    // Quitting goes through a fade, so its effect shows as an instance of the transition object.
    EXPECT_GT(session->Call("instance_number", game_assets::obj_fade_transition).Real(), 0);
}

// Left and right on the book selector only step; select opens the book shown on the page menu.
TEST_F(Menus, BookSelectorOpensTheBookOnSelect) {
    vel::Value books = Menu(slot::library_menu);
    Run(vel_Script_ui_menu_move_right, books);
    EXPECT_EQ(Field(Option(books, 0), 1), 1);
    EXPECT_TRUE(session->TakeDebugLines().empty());
    Run(vel_Script_ui_menu_select, books);
    Lines lines = session->TakeDebugLines();
    // The lines are the menu's own, the book name, the unlocked status and the opening. Four means
    // that the page is not collected, since a collected page adds a line with its text.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "src/ui/Menu:115: Selecting 1 from a multiple value option.");
    EXPECT_EQ(lines[1], "book name: Creatures");
    EXPECT_EQ(lines[3], "src/brisella/Interfaces:31: Opening a book.");
    EXPECT_EQ(vel::Value(Var(slot::state)).Real(), 2);
    EXPECT_TRUE(IsCurrent(slot::page_menu));
    EXPECT_STREQ(vel::Value(Var(slot::page_number)).Text(), "1/10");

    // Called directly, this action leads from the page menu back to the library and sets state
    // from 2 to 0.
    Run(vel_Script_brisella_interfaces_library_menu_action);
    EXPECT_TRUE(IsCurrent(slot::library_menu));
    EXPECT_EQ(vel::Value(Var(slot::state)).Real(), 0);
    // Makes Lands the viewed book again for the tests that follow.
    Run(vel_Script_library_manager_choose_book_to_view, 0);
}

TEST_F(Menus, PauseMenuActions) {
    vel::Value menu = Menu(slot::pause_menu);
    Run(vel_Script_ui_menu_select, menu);
    EXPECT_TRUE(Playing(game_assets::snd_unpause));
    EXPECT_TRUE(Playing(game_assets::snd_menu_select));
    // Resuming does not end the pause at once: it sets alarm 0 to 20 steps.
    EXPECT_EQ(vel::Value(vel::Builtin(pause, var::alarm)[0]).Real(), 20);
    Run(vel_Script_ui_menu_move_down, menu);
    Run(vel_Script_ui_menu_select, menu);
    EXPECT_TRUE(IsCurrent(slot::library_menu));
    // The moves work on the menu passed in, not on current_menu, so this menu still steps from 1
    // to 2 although the library is now the current one.
    Run(vel_Script_ui_menu_move_down, menu);
    session->TakeDebugLines();
    Run(vel_Script_ui_menu_select, menu);
    EXPECT_TRUE(IsCurrent(slot::options_menu));
    // Only the first line is compared, because the menu writes its own line about the selected
    // action after it.
    EXPECT_EQ(session->TakeDebugLines().front(), "src/brisella/Interfaces:44: Going to options menu.");
    EXPECT_EQ(Field(menu, 6), 1);
    // Entry 8 holds a script index: the resume script for the pause menu, and the return to the
    // library for the page menu.
    EXPECT_EQ(Field(menu, 8), vel::Global(global::f_brisella_interfaces_make_pause_menu_resume).Real());
    EXPECT_EQ(Field(Menu(slot::page_menu), 8),
              vel::Global(global::f_brisella_interfaces_library_menu_action).Real());
}

// The signal the menu sends on left and right, seen through a signal that prints its arguments.
TEST_F(Menus, SidewaysSignalsByOptionKind) {
    vel::Value labels = session->Run(vel_Script_pack, "a", "b", "c");
    // The order gives each option the index used by the loops below. "Quiet" passes the extra 1
    // that makes a list signal on select, and "Loud" starts on its last label, index 2.
    vel::Value options = session->Run(vel_Script_pack, Run(vel_Script_ui_action_create, "Resume", -1),
                                      Run(vel_Script_ui_empty_option_create, "Page"),
                                      Run(vel_Script_ui_multiple_values_create, "Quiet", labels, 0, 1),
                                      Run(vel_Script_ui_multiple_values_create, "Loud", labels, 2),
                                      Run(vel_Script_ui_slider_create, "Music Volume", 100),
                                      Run(vel_Script_ui_toggle_create, "Toggle", 2));
    vel::Value menu = ProbeMenu(options);
    struct Case {
        vel::ScriptFunction move;
        Lines printed;
    };
    // Row i is played on option i. The action signals 0, the empty option nothing, and "Quiet"
    // steps silently. "Loud" and the slider are at their upper end, yet still signal their
    // unchanged value.
    const Case cases[] = {
        {vel_Script_ui_menu_move_left, {"Resume 0"}},
        {vel_Script_ui_menu_move_right, {}},
        {vel_Script_ui_menu_move_right, {}},
        {vel_Script_ui_menu_move_right, {"Loud 2"}},
        {vel_Script_ui_menu_move_right, {"Music Volume 100"}},
        {vel_Script_ui_menu_move_left, {"Toggle 1"}},
    };
    for (int i = 0; i < 6; ++i) {
        // Writes the cursor directly, which reaches option i without the move sound.
        session->Call("array_set", menu, 0, i);
        Run(cases[i].move, menu);
        EXPECT_EQ(session->TakeDebugLines(), cases[i].printed) << i;
    }
    EXPECT_EQ(Field(Option(menu, 2), 1), 1); // stepped without a signal

    // Select signals only for a list that signals on select; the other kinds stay silent.
    for (int i = 1; i < 6; ++i) {
        session->Call("array_set", menu, 0, i);
        Run(vel_Script_ui_menu_select, menu);
        Lines expected;
        // The value is 1 because the loop above moved "Quiet" one step from 0.
        if (i == 2) expected = {"src/ui/Menu:115: Selecting 1 from a multiple value option.", "Quiet 1"};
        EXPECT_EQ(session->TakeDebugLines(), expected) << i;
    }
    EXPECT_FALSE(Playing(game_assets::snd_menu_select));
}

TEST_F(Menus, OptionsStepWithoutWrapping) {
    struct Case {
        vel::Value option;
        vel::ScriptFunction operation;
        int times;
        double value;
    };
    vel::Value labels = session->Run(vel_Script_pack, "1x", "2x", "4x");
    vel::Value one = session->Run(vel_Script_pack, "only");
    // The limits stop a step but do not correct a starting value: 120 stays 120 on increase, and
    // two decreases give 118. A list at 2 goes to 1, 0 and stays at 0 after three decreases. A
    // toggle turns 1 into 0, and the other starting values here, even the text "on", into 1.
    const Case cases[] = {
        {Run(vel_Script_ui_slider_create, "s", 100), vel_Script_ui_option_increase, 1, 100},
        {Run(vel_Script_ui_slider_create, "s", 0), vel_Script_ui_option_decrease, 1, 0},
        {Run(vel_Script_ui_slider_create, "s", 120), vel_Script_ui_option_increase, 1, 120},
        {Run(vel_Script_ui_slider_create, "s", 120), vel_Script_ui_option_decrease, 2, 118},
        {Run(vel_Script_ui_multiple_values_create, "m", labels, 2), vel_Script_ui_option_increase, 1, 2},
        {Run(vel_Script_ui_multiple_values_create, "m", labels, 2), vel_Script_ui_option_decrease, 3, 0},
        {Run(vel_Script_ui_multiple_values_create, "m", one, 0), vel_Script_ui_option_increase, 1, 0},
        {Run(vel_Script_ui_toggle_create, "t", 0), vel_Script_ui_option_toggle, 1, 1},
        {Run(vel_Script_ui_toggle_create, "t", 1), vel_Script_ui_option_toggle, 1, 0},
        {Run(vel_Script_ui_toggle_create, "t", 2), vel_Script_ui_option_toggle, 1, 1},
        {Run(vel_Script_ui_toggle_create, "t", "on"), vel_Script_ui_option_toggle, 1, 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        // The operations change the option record in place, so the result is read from the same
        // record afterwards.
        for (int i = 0; i < c.times; ++i)
            Run(c.operation, c.option);
        EXPECT_EQ(Field(c.option, 1), c.value) << "row " << row++;
    }
    EXPECT_EQ(Field(Run(vel_Script_ui_multiple_values_create, "m", one, 0), 2), 0);
    // Entry 4 is the flag for signalling on select; it is 0 when the argument is left out.
    EXPECT_EQ(Field(Run(vel_Script_ui_multiple_values_create, "m", labels, 0), 4), 0);
    EXPECT_EQ(Field(Run(vel_Script_ui_multiple_values_create, "m", labels, 0, 1), 4), 1);
    vel::Value back = Option(Menu(slot::options_menu), 3);
    EXPECT_STREQ(Run(vel_Script_ui_option_get_name, back).Text(), "Back");
    // Element [1, 0] of a record refers to its class record, so comparing the array pointers shows
    // that "Back" is a plain action.
    EXPECT_EQ(vel::Value(back(1, 0)).arr, vel::Value(vel::Global(global::mt_ui_action)).arr);
}

TEST_F(Menus, StdStringOfValues) {
    struct Case {
        vel::Value value;
        const char* text;
    };
    // Fractions come out without padding, so 0.5 gives "0.5", and an undefined value becomes the
    // text "null".
    for (const Case& c : {Case{vel::Value(), "null"}, Case{2, "2"}, Case{0.5, "0.5"}, Case{-1.25, "-1.25"},
                          Case{100, "100"}, Case{"text", "text"}, Case{0, "0"}}) {
        vel::Value text = Run(vel_Script_ui_Std_string, c.value);
        // Text is null for a value that is not a string, so this stops the test before the
        // comparison.
        ASSERT_NE(text.Text(), nullptr) << c.text;
        EXPECT_STREQ(text.Text(), c.text);
    }
}

// The page view: a collected page shows its title and text and is marked read once.
TEST_F(Menus, PageViewMarksACollectedPageReadOnce) {
    Run(vel_Script_library_manager_choose_book_to_view, 0);
    vel::Value lands = vel::Global(global::g_library_manager_lands);
    // Entry 2 of a book is its current page, counted from 0. An earlier test may have turned it.
    session->Call("array_set", lands, 2, 0);
    Run(vel_Script_save_system_unlock_page, 0, 0);
    // Taken after the page is unlocked, so a later difference in the file comes from viewing the
    // page alone.
    const std::string before = Saved();
    session->TakeDebugLines();
    Run(vel_Script_pause_menu_update_page);
    Lines lines = session->TakeDebugLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "book name: Lands");
    EXPECT_EQ(lines[1], "Unlocked status: 1");
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(lines[2].rfind("Book info:  Page 1: ", 0), 0u) << lines[2];
    EXPECT_STREQ(vel::Value(Var(slot::page_number)).Text(), "1/7");
    EXPECT_EQ(vel::Value(Var(slot::unlocked_page)).Real(), 1);
    // One digit for each of the seven pages; the first is now read.
    EXPECT_NE(Saved().find("LandRead=\"1000000\"\r\n"), std::string::npos) << Saved();
    EXPECT_NE(Saved(), before);

    const std::string after = Saved();
    // With the file gone any save would create it again, so its absence after the next update
    // proves that nothing was written.
    session->RemoveSaveFile("save_data.ini");
    Run(vel_Script_pause_menu_update_page);
    EXPECT_FALSE(session->ReadSaveFile("save_data.ini")) << "a page already read writes nothing";
    // Puts the saved state back for the rest of the suite.
    session->WriteSaveFile("save_data.ini", after);

    // A page not collected keeps the last title shown.
    const std::string title = vel::Value(Var(slot::title)).Text();
    Run(vel_Script_library_book_go_right, lands);
    Run(vel_Script_pause_menu_update_page);
    // Two updates have run since the lines were last taken: three lines for the collected page and
    // two for this one, which has no text line.
    EXPECT_EQ(session->TakeDebugLines().size(), 5u);
    EXPECT_STREQ(vel::Value(Var(slot::page_number)).Text(), "2/7");
    EXPECT_EQ(vel::Value(Var(slot::unlocked_page)).Real(), 0);
    EXPECT_EQ(vel::Value(Var(slot::title)).Text(), title);
}

} // namespace
