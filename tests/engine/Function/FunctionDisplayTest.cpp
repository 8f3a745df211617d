// The display, window, GUI size, device mouse, virtual key, system and pause built-ins on the recording
// device, without a window.
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/RendererFixture.h"

#include "Code/Code_Constant.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_Misc.h"
#include "Function/Function_Quoll.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_Draw.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Various.h"
#include "host/window/Window.h"

#include <cstring>

namespace {

using vel::Value;

// Shared setup for the tests below: the built-ins are registered afresh for each test on top of
// the renderer fixture, and the globals that the tests write directly, such as the input state and
// the GUI matrix, are put back afterwards. The globals outlive a test, so one that starts writing
// another global must restore it here or in its own body.
class DisplayBuiltins : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        // The table is emptied before the three Init calls, so the rows that follow come from this
        // registration alone.
        BuiltinFunction_FreeAll();
        Function_Misc_Init();
        Function_Graphics_Init();
        Function_Quoll_Init();
        // Saved before it is overwritten on the next line, since TearDown restores this copy.
        headless = CommandLine.headless;
        CommandLine.headless = true;
        ErrorLast.clear();
        // Several tests read the countdown as proof that a reset was or was not asked for, so it
        // has to start at 0.
        DisplayResetCountdown = 0;
    }
    // Undoes SetUp, with the base class last because its SetUp ran first.
    void TearDown() override {
        BuiltinFunction_FreeAll();
        CommandLine.headless = headless;
        DisplayFullscreen = false;
        DisplayResetCountdown = 0;
        // Replacing the whole state clears the mouse positions and buttons that tests write
        // straight into it.
        IOState = InputState{};
        std::memcpy(g_GUIInverseMatrix, kIdentity, sizeof kIdentity);
        RendererTest::TearDown();
    }
    // With this matrix a GUI coordinate equals the raw one. Elements 0 and 5 hold the x and y
    // scales, and these are the ones the mouse test changes.
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool headless = false;
};

// Each pair is a built-in's name and its registered argument count. That count need not match what
// a test passes: display_reset is registered with 1, yet a later test calls it with 2 arguments.
TEST_F(DisplayBuiltins, TheRowsKeepTheirPlacesAndCounts) {
    ExpectRegistrationOrder({{"display_get_width", 0},
                             {"display_reset", 1},
                             {"window_get_visible_rects", 4},
                             {"draw_getpixel_ext", 2},
                             {"draw_set_color", 1}},
                            false);
    ExpectRegistrationOrder({{"tile_layer_depth", 2},
                             {"surface_create", 2},
                             {"surface_create_ext", 3},
                             {"surface_copy_part", 8},
                             {"draw_enable_swf_aa", 1}},
                            false);
    ExpectRegistrationOrder({{"Quoll_AddVirtualKey", 5},
                             {"virtual_key_hide", 1},
                             {"Quoll_GetTimer", 0},
                             {"code_is_compiled", 0},
                             {"display_get_dpi_x", 0},
                             {"display_set_gui_maximize", 2},
                             {"Quoll_MouseCheckButton", 2},
                             {"device_is_keypad_open", 0},
                             {"Quoll_OSPauseEvent", 0},
                             {"window_has_focus", 0},
                             {"os_is_network_connected", 0},
                             {"os_lock_orientation", 1},
                             {"application_surface_draw_enable", 1},
                             {"application_surface_is_enabled", 0},
                             {"extension_stubfunc_real", 0},
                             {"@@NewVELArray@@", 0}},
                            false);
}

TEST_F(DisplayBuiltins, TheExtensionStubGivesZeroWhateverItIsGiven) {
    // The kind is checked as well as the number, because a zero payload alone would not show that
    // the value is a real.
    EXPECT_EQ(CallBuiltin("extension_stubfunc_real", {}).Kind(), VALUE_REAL);
    EXPECT_EQ(CallBuiltin("extension_stubfunc_real", {}).real, 0);
    EXPECT_EQ(CallBuiltin("extension_stubfunc_real", {1, "http://127.0.0.1:5100", ""}).real, 0);
}

TEST_F(DisplayBuiltins, ASizeRequestWaitsForTheResetAndTheCurrentSizeAsksForNone) {
    ASSERT_EQ(CallBuiltin("window_get_width", {}).real, 640);
    // A zero width is refused even though the height is valid, so no reset is queued.
    CallBuiltin("window_set_size", {0, 480});
    EXPECT_EQ(DisplayResetCountdown, 0);
    CallBuiltin("window_set_size", {640, 480});
    EXPECT_EQ(DisplayResetCountdown, 0);

    // A size that differs from 640 by 480 starts the countdown at 10. The call itself does not
    // resize the back buffer; the steps below do the work that later frames would.
    CallBuiltin("window_set_size", {480, 270});
    EXPECT_EQ(DisplayResetCountdown, 10);
    // The first frame gives the client area its new size; the reset follows.
    Window_ApplyWindowedSize();
    EXPECT_EQ(CallBuiltin("window_get_width", {}).real, 480);
    EXPECT_EQ(CallBuiltin("window_get_height", {}).real, 270);
    // The window already reports 480 by 270 here. The back buffer is checked only after the reset,
    // which is the step that brings it to the client size.
    ASSERT_TRUE(Display_Reset());
    EXPECT_EQ(DisplayState.backBufferWidth, 480);
    EXPECT_EQ(DisplayState.backBufferHeight, 270);
}

TEST_F(DisplayBuiltins, FullScreenTwiceSavesTheWindowedSizeOnceAndAsksForOneReset) {
    CallBuiltin("window_set_fullscreen", {1});
    EXPECT_EQ(DisplayResetCountdown, 1);
    EXPECT_EQ(MainWindow.windowedWidth, 640);
    // Cleared by hand so that the second, identical request can be seen to leave it at 0.
    DisplayResetCountdown = 0;
    CallBuiltin("window_set_fullscreen", {1});
    EXPECT_EQ(DisplayResetCountdown, 0);
    // The saved width must still be 640 after the repeat, because leaving full screen further down
    // returns to the saved size.
    EXPECT_EQ(MainWindow.windowedWidth, 640);
    EXPECT_EQ(CallBuiltin("window_get_fullscreen", {}).real, 1);

    // Without a window the full screen is the display's size, and windowed again the saved size.
    ASSERT_TRUE(Display_Reset());
    EXPECT_EQ(CallBuiltin("window_get_width", {}).real, Display_GetWidth());
    EXPECT_EQ(CallBuiltin("window_get_height", {}).real, Display_GetHeight());
    // The return to a window also takes effect through a reset, so the size is read only after
    // Display_Reset.
    CallBuiltin("window_set_fullscreen", {0});
    ASSERT_TRUE(Display_Reset());
    EXPECT_EQ(CallBuiltin("window_get_width", {}).real, 640);
    EXPECT_EQ(CallBuiltin("window_get_height", {}).real, 480);
}

TEST_F(DisplayBuiltins, TheGuiWidthFollowsTheSizeAskedForAndElseTheDisplay) {
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).real, 640);
    EXPECT_EQ(CallBuiltin("display_set_gui_size", {480, 270}).real, 0);
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).real, 480);
    EXPECT_EQ(CallBuiltin("display_get_gui_height", {}).real, 270);
    // Called without arguments, maximise drops the 480 by 270 asked for above, and the width falls
    // back to 640.
    CallBuiltin("display_set_gui_maximise", {});
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).real, 640);
    EXPECT_TRUE(g_GuiSettings.maximise);
    // The arguments are x scale, y scale and x offset, in that order. The fourth, the y offset, is
    // not given and so reads as GUI_OFFSET_UNSET rather than 0. The three values differ so that a
    // swapped pair would fail.
    CallBuiltin("display_set_gui_maximize", {2, 3, 10});
    EXPECT_EQ(g_GuiSettings.scaleX, 2);
    EXPECT_EQ(g_GuiSettings.scaleY, 3);
    EXPECT_EQ(g_GuiSettings.offsetX, 10);
    EXPECT_EQ(g_GuiSettings.offsetY, GUI_OFFSET_UNSET);
}

TEST_F(DisplayBuiltins, RawMousePositionsAndTheirGuiCoordinates) {
    // Positions are written directly into the input state, so no window messages are needed.
    // Device 3 is given 127 for the rounding case at the end of the test.
    IOState.deviceMouseX[0] = 100, IOState.deviceMouseY[0] = 50;
    IOState.deviceMouseX[3] = 127, IOState.deviceMouseY[3] = 127;
    const struct {
        const char* name;
        int device;
        double value;
    } identity[] = {
        {"device_mouse_raw_x", 0, 100},   {"device_mouse_raw_y", 0, 50}, {"device_mouse_raw_x", 11, 0},
        {"device_mouse_raw_x", -1, 0},    {"device_mouse_raw_y", 10, 0}, {"device_mouse_x_to_gui", 0, 100},
        {"device_mouse_y_to_gui", 0, 50},
    };
    for (const auto& c : identity)
        EXPECT_EQ(CallBuiltin(c.name, {c.device}).real, c.value) << c.name << " " << c.device;
    // A device out of range gets undefined from the GUI conversion, whereas the raw position
    // built-ins above answer a real 0 for the same indices.
    for (int device : {10, -1})
        EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {device}).Kind(), VALUE_UNDEFINED) << device;

    // Scales both axes by a half, so device 0 at 100, 50 becomes 50, 25.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(g_GUIInverseMatrix, half, sizeof half);
    EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {0}).real, 50);
    EXPECT_EQ(CallBuiltin("device_mouse_y_to_gui", {0}).real, 25);
    // Device 3 is used because 127 times 0.1 leaves a fraction, and rounding to nearest would give
    // 13. Device 0 would give a whole 10 and show nothing.
    const float tenth[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(g_GUIInverseMatrix, tenth, sizeof tenth);
    EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {3}).real, 12); // 12.7 goes down
}

TEST_F(DisplayBuiltins, DeviceButtonsOfMinusOneAndZeroAskForAnyAndNone) {
    // The stored button index is one less than the script's number, so slot 1 is button 2. In the
    // cases below, device 2 therefore answers 1 for button 2 and 0 for button 1.
    IOState.mouseDown[2][1] = 1;
    const struct {
        // Button -1 asks whether any button is down and 0 whether none is, so the two give
        // opposite answers for the same device. Device 12 is out of range and answers as a device
        // with nothing pressed: 1 for button 0.
        int device, button;
        double down;
    } cases[] = {{2, -1, 1}, {2, 0, 0}, {2, 2, 1}, {2, 1, 0}, {2, 4, 0}, {0, -1, 0}, {0, 0, 1}, {12, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin("device_mouse_check_button", {c.device, c.button}).real, c.down)
            << c.device << " " << c.button;
}

// The first add is expected to return handle 1, so the table must be empty when this test begins.
// Handles count from 1 while table entries count from 0.
TEST_F(DisplayBuiltins, VirtualKeysFillTheTableAndBadHandlesChangeNothing) {
    EXPECT_EQ(CallBuiltin("virtual_key_add", {10, 20, 30, 40, 65}).real, 1);
    EXPECT_EQ(IO_VirtualKeyTable[0].flags, VIRTUAL_KEY_ACTIVE);
    // The arguments are x, y, width, height and key, but the table stores edges: 10 + 30 gives
    // right 40, and 20 + 40 gives bottom 60.
    EXPECT_EQ(IO_VirtualKeyTable[0].right, 40);
    EXPECT_EQ(IO_VirtualKeyTable[0].bottom, 60);
    EXPECT_EQ(IO_VirtualKeyTable[0].key, 65);
    // Fills every remaining entry, so the next add finds no room and returns -1. An ASSERT is used
    // because the steps after the loop depend on a full table.
    for (int i = 1; i < IO_VIRTUAL_KEY_COUNT; ++i)
        ASSERT_EQ(CallBuiltin("Quoll_AddVirtualKey", {0, 0, 1, 1, 32}).real, i + 1);
    EXPECT_EQ(CallBuiltin("virtual_key_add", {0, 0, 1, 1, 32}).real, -1);

    // A byte copy of the whole table, so that a bad handle changing any entry would show up in the
    // comparison.
    VirtualKey before[IO_VIRTUAL_KEY_COUNT];
    std::memcpy(before, IO_VirtualKeyTable, sizeof before);
    // 0 and 129 lie just outside the valid handles 1 to 128. The error text is cleared on each
    // pass, so a message left by the previous handle cannot satisfy the check.
    for (int handle : {0, 129, -5}) {
        ErrorLast.clear();
        CallBuiltin("virtual_key_show", {handle});
        EXPECT_NE(ErrorLast.find("\nIllegal virtual key handle\n"), std::string::npos) << handle;
    }
    EXPECT_EQ(std::memcmp(before, IO_VirtualKeyTable, sizeof before), 0);

    // Showing adds the visible bit and hiding removes only that bit; the active bit stays set
    // through both.
    CallBuiltin("virtual_key_show", {1});
    EXPECT_EQ(IO_VirtualKeyTable[0].flags, VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_VISIBLE);
    CallBuiltin("virtual_key_hide", {1});
    EXPECT_EQ(IO_VirtualKeyTable[0].flags, VIRTUAL_KEY_ACTIVE);
    // With the table full, the only free entry is the one deleted here, so the next add has to
    // hand out 128 again.
    CallBuiltin("virtual_key_delete", {128});
    EXPECT_EQ(CallBuiltin("virtual_key_add", {0, 0, 1, 1, 32}).real, 128);
}

TEST_F(DisplayBuiltins, SettingsOutsideTheirRangesAreLeftAsTheyWere) {
    CallBuiltin("display_set_timing_method", {1});
    // 2 is refused rather than clamped, so the 1 set just before is what reads back. The method is
    // then set to 0 for later tests.
    CallBuiltin("display_set_timing_method", {2});
    EXPECT_EQ(CallBuiltin("display_get_timing_method", {}).real, 1);
    CallBuiltin("display_set_timing_method", {0});

    // Kept so that it can be compared after the refused 3 and restored after the accepted 2.
    const double method = CallBuiltin("display_get_windows_vertex_buffer_method", {}).real;
    CallBuiltin("display_set_windows_vertex_buffer_method", {3});
    EXPECT_EQ(CallBuiltin("display_get_windows_vertex_buffer_method", {}).real, method);
    CallBuiltin("display_set_windows_vertex_buffer_method", {2});
    EXPECT_EQ(CallBuiltin("display_get_windows_vertex_buffer_method", {}).real, 2);
    CallBuiltin("display_set_windows_vertex_buffer_method", {method});

    // The level is clamped instead of refused: 1.5 reads back as 1, and -0.5 as 0 although the
    // level before it was 1.
    CallBuiltin("draw_set_swf_aa_level", {1.5});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).real, 1);
    CallBuiltin("draw_set_swf_aa_level", {-0.5});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).real, 0);

    // The margin is a global that outlives the test, and the -1 written below must not remain in
    // it.
    const int margin = SleepMargin;
    CallBuiltin("display_set_sleep_margin", {-1});
    EXPECT_EQ(CallBuiltin("display_get_sleep_margin", {}).real, 4294967295.0); // read unsigned
    SleepMargin = margin;
}

TEST_F(DisplayBuiltins, DisplayResetTakesTheLevelAndVsyncForTheNextFrame) {
    const bool vsync = DisplayFlags.vsync;
    // Of the 260 passed, a level of 4 is kept. The countdown becomes 1, against the 10 that a
    // window size request sets.
    CallBuiltin("display_reset", {256 + 4, 0});
    EXPECT_EQ(Display_GetAA(), 4);
    EXPECT_FALSE(DisplayFlags.vsync);
    EXPECT_EQ(DisplayResetCountdown, 1);
    // A level of 3 becomes 0, not the nearest of 2 or 4.
    CallBuiltin("display_reset", {3, 1});
    EXPECT_EQ(Display_GetAA(), 0);
    DisplayFlags.vsync = vsync;
    // A desktop window keeps the desktop's mode: the setters answer 0.
    EXPECT_EQ(CallBuiltin("display_set_all", {800, 600, 60, 32}).real, 0);
    EXPECT_EQ(CallBuiltin("display_get_orientation", {}).real, 0);
}

// The rows depend on their order. A constant that selects nothing leaves the earlier cursor in
// place, so 5, -5 and -23 still show entry 13 from the -20 before them, although window_get_cursor
// returns each constant as it was set.
TEST_F(DisplayBuiltins, CursorConstantsAreStoredAndOnlyKnownOnesSelect) {
    const struct {
        int constant;
        int entry; // the preloaded cursor selected afterwards
    } cases[] = {{-20, 13}, {5, 13}, {-5, 13}, {-23, 13}, {-15, 11}, {-22, 14}, {0, 0}};
    for (const auto& c : cases) {
        CallBuiltin("window_set_cursor", {c.constant});
        EXPECT_EQ(CallBuiltin("window_get_cursor", {}).real, c.constant);
        EXPECT_EQ(Window_SelectedCursor(), c.entry) << c.constant;
    }
}

TEST_F(DisplayBuiltins, ProgramPrioritiesStayShortOfRealTimeAndUnknownOnesAreNormal) {
    // Pairs of script priority and Unix nice value, where a lower nice value means a higher
    // priority. The highest priority, 3, gives -10 and not the limit of -20. 7 and -4 lie outside
    // -3 to 3 and give 0.
    const std::pair<int32_t, int32_t> cases[] = {{-3, 15}, {-2, 10}, {-1, 5}, {0, 0},
                                                 {1, -5},  {3, -10}, {7, 0},  {-4, 0}};
    for (const auto& [priority, nice] : cases)
        EXPECT_EQ(ProgramPriorityNice(priority), nice) << priority;
}

TEST_F(DisplayBuiltins, TheClipboardWithoutADisplayIsTheProgramsOwn) {
    CallBuiltin("clipboard_set_text", {"Brisella"});
    EXPECT_EQ(CallBuiltin("clipboard_has_text", {}).real, 1);
    EXPECT_EQ(TextOf(CallBuiltin("clipboard_get_text", {})), "Brisella");
    // Setting an empty text counts as having no text, and reading it still gives an empty string.
    CallBuiltin("clipboard_set_text", {""});
    EXPECT_EQ(CallBuiltin("clipboard_has_text", {}).real, 0);
    EXPECT_EQ(TextOf(CallBuiltin("clipboard_get_text", {})), "");
    EXPECT_EQ(CallBuiltin("clipboard_set_text", {Value(3)}).real, 0); // no text
}

TEST_F(DisplayBuiltins, CaptionAndColourReadBackAsSet) {
    CallBuiltin("window_set_caption", {"Brisella - Course 1"});
    EXPECT_EQ(TextOf(CallBuiltin("window_get_caption", {})), "Brisella - Course 1");
    // Set under one spelling and read under the other, so both names must reach the same stored
    // colour.
    CallBuiltin("window_set_colour", {0x123456});
    EXPECT_EQ(CallBuiltin("window_get_color", {}).real, 0x123456);
}

TEST_F(DisplayBuiltins, TheOneVirtualDisplayGivesEightValues) {
    // The first four results are the rectangle clipped to the display: left -100 becomes 0, while
    // bottom 5000 becomes the display height. The last four are the display's own rectangle.
    const Value rects = CallBuiltin("window_get_visible_rects", {-100, 100, 300, 5000});
    // These ASSERTs stop the test before it would follow the array pointer of another kind of
    // value or read past a shorter row.
    ASSERT_EQ(rects.Kind(), VALUE_ARRAY);
    ASSERT_EQ(rects.arr->rows[0].length, 8);
    const double expected[8] = {0,
                                100,
                                300,
                                double(Display_GetHeight()),
                                0,
                                0,
                                double(Display_GetWidth()),
                                double(Display_GetHeight())};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rects.arr->rows[0].values[i].real, expected[i]) << i;
    // A rectangle wholly off the display gives 0 for both left and right, an empty overlap rather
    // than negative coordinates.
    const Value apart = CallBuiltin("window_get_visible_rects", {-100, -100, -50, -50});
    EXPECT_EQ(apart.arr->rows[0].values[0].real, 0);
    EXPECT_EQ(apart.arr->rows[0].values[2].real, 0);
}

TEST_F(DisplayBuiltins, APauseLastsOneFrameAndIsToldOnTheConsoleBothWays) {
    // Activation lost to a window of this program: no pause.
    Window_Procedure(host::WM_ACTIVATE, host::WA_INACTIVE, 1234);
    Function_Quoll_Tick();
    EXPECT_EQ(CallBuiltin("os_is_paused", {}).real, 0);

    // A zero last argument means that no window of this program took the activation, so this one
    // does count as a pause. It is only noted here; the next tick makes it visible to scripts.
    Window_Procedure(host::WM_ACTIVATE, host::WA_INACTIVE, 0);
    Window_Procedure(host::WM_ACTIVATE, host::WA_INACTIVE, 0); // twice in one frame: one pause
    // Cleared after the messages and before the tick, so the text compared below holds only what
    // the ticks print.
    consoles.debug.text.clear();
    Function_Quoll_Tick();
    EXPECT_EQ(CallBuiltin("os_is_paused", {}).real, 1);
    EXPECT_EQ(CallBuiltin("Quoll_OSPauseEvent", {}).real, 1);
    EXPECT_EQ(consoles.debug.text, "Pause event has been registered for this frame\n");
    // With no new message the second tick ends the pause and prints the second line.
    Function_Quoll_Tick();
    EXPECT_EQ(CallBuiltin("os_is_paused", {}).real, 0);
    EXPECT_EQ(consoles.debug.text,
              "Pause event has been registered for this frame\nPause event has been unregistered\n");
    // A tick without a change of state prints nothing, so the text stays at two lines.
    Function_Quoll_Tick();
    EXPECT_EQ(consoles.debug.text,
              "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(DisplayBuiltins, FixedAnswersOfTheSystemQueries) {
    // All of these are called without arguments, even os_lock_orientation, which is registered
    // with one.
    const std::pair<const char*, double> cases[] = {
        {"Quoll_GetPlatform", 0},  {"Quoll_GetDevice", -1},    {"Quoll_GetCPUDetails", 0},
        {"code_is_compiled", 1},   {"device_get_tilt_x", 0},   {"device_is_keypad_open", 0},
        {"display_get_dpi_x", 96}, {"os_lock_orientation", 0}, {"application_surface_is_enabled", 1},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(CallBuiltin(name, {}).real, value) << name;
    // The setting is switched back on two lines below, because the table above expects 1 as the
    // starting state.
    CallBuiltin("application_surface_enable", {0});
    EXPECT_EQ(CallBuiltin("application_surface_is_enabled", {}).real, 0);
    CallBuiltin("application_surface_enable", {1});
    EXPECT_EQ(TextOf(CallBuiltin("os_get_config", {})), PackageHeader.configName);
}

TEST_F(DisplayBuiltins, TheSystemInfoMapHasFiveKeysAnAdapterAndTheMachineId) {
    // The keys looked up below name adapter 0, so there has to be at least one adapter.
    ASSERT_GT(Display_AdapterCount(), 0);
    // The built-in returns a map id as a real, and the map itself is found through that id.
    const int32_t id = int32_t(CallBuiltin("os_get_info", {}).real);
    CDS_Map* map = DS_GetMap(id);
    ASSERT_NE(map, nullptr);
    // Five keys for each adapter plus the single udid: two adapters would give 11.
    EXPECT_EQ(map->Size(), 5 * Display_AdapterCount() + 1);
    for (const char* key : {"udid", "video_adapter_0_name", "video_adapter_0_device_identifier"}) {
        const Value name(key);
        EXPECT_TRUE(map->Exists(&name)) << key;
    }
    // The map stays in the global store after the call, so it is released here; the pointer must
    // not be used after this.
    DS_DestroyAll();
}

TEST_F(DisplayBuiltins, TheGamePositionIsTheWholeBackBufferWithoutKeptAspect) {
    const Value position = CallBuiltin("application_get_position", {});
    ASSERT_EQ(position.Kind(), VALUE_ARRAY);
    const ArrayRow& row = position.arr->rows[0];
    // Checked with ASSERT because the loop below reads four values from the row.
    ASSERT_EQ(row.length, 4);
    const double expected[4] = {0, 0, 640, 480};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row.values[i].real, expected[i]) << i;
}

TEST_F(DisplayBuiltins, TheLanguageComesFromTheLocaleThroughTheRunnersCodes) {
    const char* saved = std::getenv("LC_ALL");
    // Copied because the setenv calls below may invalidate the pointer that getenv returned.
    const std::string keep = saved ? saved : "";
    const struct {
        const char* locale;
        const char* language;
        const char* region;
    } cases[] = {{"da_DK.UTF-8", "da", "DK"}, {"cs_CZ", "cs", "CZ"}, {"km_KH.UTF-8", "kh", "KH"},
                 {"sr_RS@latin", "hr", "RS"}, {"xx_YY", "--", "YY"}, {"C", "--", ""},
                 {"nb_NO.UTF-8", "no", "NO"}};
    for (const auto& c : cases) {
        // LC_ALL takes precedence over the other locale variables, so the machine's own settings
        // do not affect the cases.
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(TextOf(CallBuiltin("os_get_language", {})), c.language) << c.locale;
        EXPECT_EQ(TextOf(CallBuiltin("os_get_region", {})), c.region) << c.locale;
    }
    // The pointer is tested, not the copied text, so a variable that was unset is removed again
    // rather than left set to an empty string.
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace

namespace {

double ConstantValue(const char* name) {
    const ScriptValue* value = Constant_FindExact(name);
    // A missing constant gives -12345, a number none of the expected values uses. Zero or -1 would
    // not do, since os_windows is 0 and browser_not_a_browser is -1.
    return value ? value->real : -12345;
}

// This test does not use the fixture above, so it builds the constant table itself in each round
// and empties it at the end.
TEST(PlatformConstants, NinetyFourForAVersionOnePackageAndTheKeyboardOnesFromVersionTwo) {
    const bool version2 = PackageIsVersion2;
    for (const bool v2 : {false, true}) {
        // Without this the second round would add to the constants of the first and the count
        // would be wrong.
        Constant_FreeAll();
        // The registrar has to be in place before the built-in constants are registered.
        Constant_SetPlatformRegistrar(Quoll_Constants_Init);
        RegisterBuiltinConstants();
        // Set before the package's constants are added, since their number depends on it: 94 for
        // version 1, and 93 + 23 = 116 for version 2.
        PackageIsVersion2 = v2;
        Quoll_Constants_AddForPackage();
        EXPECT_EQ(Constant_Count(), CONSTANT_BUILTIN_COUNT + (v2 ? 93 + 23 : 94)) << v2;
        const std::pair<const char*, double> values[] = {
            {"os_windows", 0},        {"browser_not_a_browser", -1},    {"os_llvm_winphone", 65543},
            {"device_emulator", 256}, {"achievement_stat_event", 1015}, {"asset_timeline", 8},
            {"ds_type_priority", 6},  {"fb_login_forcing_safari", 5},
        };
        for (const auto& [name, value] : values)
            EXPECT_EQ(ConstantValue(name), value) << name;
        EXPECT_EQ(Constant_FindExact("kbv_type_numbers") != nullptr, v2);
        // The value is looked up only in the round where the keyboard constants exist; in the
        // other it would read as -12345.
        if (v2) {
            EXPECT_EQ(ConstantValue("kbv_autocapitalize_characters"), 3);
        }
    }
    // The package version and the registrar are globals shared with other tests, so both are reset
    // before the table is emptied.
    PackageIsVersion2 = version2;
    Constant_SetPlatformRegistrar(nullptr);
    Constant_FreeAll();
}

} // namespace
