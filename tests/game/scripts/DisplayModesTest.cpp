// The fonts made at start-up and the three display modes on the shipped game, headless: the window, the
// GUI layer and the globals the menus and screens draw with.
#include "tests/support/GameSession.h"

namespace {

constexpr int kFramesToResize = 12;

class DisplayModes : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        session = new GameSession;
        if (session->Ready()) session->Run(vel_Script_create_all_fonts);
    }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(session->Ready());
        session->TakeDebugLines();
    }
    static double Number(vel::Slot slot) { return vel::Global(slot).Real(); }
    static double Size(const char* builtin) { return session->Call(builtin).Real(); }

    static GameSession* session;
};
GameSession* DisplayModes::session = nullptr;

TEST_F(DisplayModes, EachModeSetsWindowGuiFontsAndScale) {
    struct Case {
        double mode;
        const char* message;
        double width, height, scale;
        vel::Slot large, italic;
    };
    for (const Case& c :
         {Case{0, "Switching to 270p.", 480, 270, 0.5, global::pelwick_12, global::pelwick_12i},
          Case{1.9, "Switching to 540p.", 960, 540, 1, global::pelwick_24, global::pelwick_18i},
          Case{2, "Switching to 1080p.", 1920, 1080, 2, global::pelwick_48, global::pelwick_24i},
          Case{1, "Switching to 540p.", 960, 540, 1, global::pelwick_24, global::pelwick_18i}}) {
        EXPECT_EQ(session->Run(vel_Script_update_resolution, c.mode).Real(), 0);
        EXPECT_EQ(session->TakeDebugLines(), std::vector<std::string>{c.message}) << c.mode;
        // The window takes a new size some frames later, as on a desktop.
        ASSERT_TRUE(session->Step(kFramesToResize));
        EXPECT_EQ(Size("window_get_width"), c.width) << c.mode;
        EXPECT_EQ(Size("window_get_height"), c.height) << c.mode;
        EXPECT_EQ(Size("display_get_gui_width"), c.width) << c.mode;
        EXPECT_EQ(Size("display_get_gui_height"), c.height) << c.mode;
        // The back buffer follows the window (headless too): the default GUI layer is its size.
        session->Call("display_set_gui_size", -1, -1);
        EXPECT_EQ(Size("display_get_gui_width"), c.width) << c.mode;
        EXPECT_EQ(Size("display_get_gui_height"), c.height) << c.mode;
        session->Call("display_set_gui_size", c.width, c.height);
        EXPECT_EQ(Number(global::scale), c.scale) << c.mode;
        EXPECT_EQ(Number(global::screen_width), c.width) << c.mode;
        EXPECT_EQ(Number(global::screen_height), c.height) << c.mode;
        EXPECT_EQ(Number(global::font_course_name), Number(c.large)) << c.mode;
        EXPECT_EQ(Number(global::font_textbox), Number(c.large)) << c.mode;
        EXPECT_EQ(Number(global::font_flavor), Number(c.italic)) << c.mode;
    }
}

// Another mode number leaves the window alone and only follows the GUI width; a GUI width of no mode
// takes the 540p row.
TEST_F(DisplayModes, FontsFollowTheGuiWidthOnly) {
    session->Run(vel_Script_update_resolution, 0);
    ASSERT_TRUE(session->Step(kFramesToResize));
    session->Call("display_set_gui_size", 1920, 1080);
    session->TakeDebugLines();
    session->Run(vel_Script_update_resolution, 3);
    EXPECT_TRUE(session->TakeDebugLines().empty());
    ASSERT_TRUE(session->Step(kFramesToResize));
    EXPECT_EQ(Size("window_get_width"), 480);
    EXPECT_EQ(Number(global::font_course_name), Number(global::pelwick_48));
    EXPECT_EQ(Number(global::scale), 2);

    session->Call("display_set_gui_size", 800, 450);
    session->Run(vel_Script_update_font_size);
    EXPECT_EQ(Number(global::scale), 1);
    EXPECT_EQ(Number(global::screen_width), 960);
    EXPECT_EQ(Number(global::screen_height), 540);
    EXPECT_EQ(Number(global::font_course_name), Number(global::pelwick_24));
    EXPECT_EQ(Number(global::font_flavor), Number(global::pelwick_18i));
    // The shared session is left settled at 540p for the suite's other tests, in whatever order they run.
    session->Run(vel_Script_update_resolution, 1);
    ASSERT_TRUE(session->Step(kFramesToResize));
}

TEST_F(DisplayModes, FontsAreMadeFromTheFileAndTheSprites) {
    std::vector<double> fonts;
    for (vel::Slot slot : {global::pelwick_24, global::pelwick_48, global::pelwick_18i, global::pelwick_24i,
                           global::pelwick_12, global::pelwick_12i}) {
        fonts.push_back(Number(slot));
        EXPECT_TRUE(session->Call("font_exists", vel::Global(slot)).Real() > 0.5);
    }
    EXPECT_EQ(std::set<double>(fonts.begin(), fonts.end()).size(), 6u);
    session->Call("draw_set_font", vel::Global(global::pelwick_48));
    const double big = session->Call("string_height", "A").Real();
    session->Call("draw_set_font", vel::Global(global::pelwick_12));
    EXPECT_GT(big, 2 * session->Call("string_height", "A").Real());

    vel::Value ui_font = vel::Global(global::ui_font);
    const double widths[] = {10, 20, 40};
    for (int i = 0; i < 3; ++i) {
        session->Call("draw_set_font", vel::Value(ui_font[i]));
        EXPECT_EQ(session->Call("string_width", "A").Real(), widths[i]) << i;
        EXPECT_EQ(session->Call("string_width", "~!").Real(), 2 * widths[i]) << i;
    }
    EXPECT_TRUE(session->consoles.error.text.find("pelwick") == std::string::npos)
        << session->consoles.error.text;
}

} // namespace
