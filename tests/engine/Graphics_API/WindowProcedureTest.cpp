// What the main window's procedure makes of sizing, mouse capture, Alt+Return and Alt+F4.
#include "IO/Gamepad_Class.h"
#include "tests/support/InputDriver.h"

#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Option/Option_Main.h"
#include "Run/Run_Command.h"
#include "Runner/GameSwitch.h"
#include "Base/Runner_Package.h"

#include <cstdlib>

namespace {

using namespace sdl_events;

// The window state, the reset countdown and the full screen flag are globals. They are reset on
// both sides of each test, because the procedure's answer to a size depends on what came before
// it.
class WindowProcedure : public InputDriver {
  protected:
    void SetUp() override {
        InputDriver::SetUp();
        // A fresh state also brings back the rule that the first size message is ignored, which
        // the sizing tests count on.
        MainWindow = MainWindowState{};
        DisplayResetCountdown = 0;
        DisplayFullscreen = false;
    }
    void TearDown() override {
        MainWindow = MainWindowState{};
        DisplayResetCountdown = 0;
        DisplayFullscreen = false;
        // These are changed by single tests, and are put back here so that a failed check in a
        // test cannot leave them set for the next.
        Options.altEnterFullScreen = true;
        RunnerLaunchedGame = false;
        PendingRoomChange = -1;
        InputDriver::TearDown();
    }
    // Calls the procedure directly, without an SDL event: the kind of sizing is the first
    // parameter, width and height are packed into the second.
    static void Size(uintptr_t kind, int width, int height) {
        Window_Procedure(host::WM_SIZE, kind, host::PackPoint(width, height));
    }
};

// The steps build on each other: the first message is used up by being ignored, and the countdown
// is set to 0 by hand before each later part so that a new start can be seen.
TEST_F(WindowProcedure, TheFirstSizeIsIgnoredThenEachSetsThePendingSize) {
    Size(host::SIZE_RESTORED, 800, 600);
    EXPECT_EQ(MainWindow.pendingWidth, -1);
    EXPECT_EQ(DisplayResetCountdown, 0);
    Size(host::SIZE_MINIMIZED, 0, 0);
    EXPECT_EQ(DisplayResetCountdown, 0);
    Size(host::SIZE_MAXIMIZED, 1920, 1017);
    EXPECT_EQ(MainWindow.pendingWidth, 1920);
    EXPECT_EQ(MainWindow.pendingHeight, 1017);
    EXPECT_EQ(DisplayResetCountdown, 10);
    EXPECT_TRUE(MainWindow.userResized);
    // One side of 0 is enough to drop the pending size: both sides return to -1, although the
    // height of 600 is usable.
    Size(host::SIZE_RESTORED, 0, 600);
    EXPECT_EQ(MainWindow.pendingWidth, -1);
    EXPECT_EQ(MainWindow.pendingHeight, -1);

    // While the user drags the frame only its end counts; a window without size still gets 1 x 1.
    DisplayResetCountdown = 0;
    // This message marks the start of a drag. The 640 x 480 that follows starts no countdown; the
    // end of the drag does, and takes its size from the window itself.
    Window_Procedure(host::WM_SIZING, 0, 0);
    Size(host::SIZE_RESTORED, 640, 480);
    EXPECT_EQ(DisplayResetCountdown, 0);
    Window_Procedure(host::WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(DisplayResetCountdown, 10);
    EXPECT_EQ(MainWindow.pendingWidth, 1);
    EXPECT_FALSE(MainWindow.userIsSizing);

    DisplayResetCountdown = 0;
    DisplayFullscreen = true;
    Size(host::SIZE_RESTORED, 640, 480);
    EXPECT_EQ(DisplayResetCountdown, 0) << "full screen ignores sizes";
}

TEST_F(WindowProcedure, ThePlayersFirstResizeCountsAfterTheFirstShowing) {
    // The showing uses up the ignored first size, so the resize after it counts. Without that the
    // player's first resize would be lost.
    Send({Window(SDL_WINDOWEVENT_SHOWN)});
    EXPECT_EQ(DisplayResetCountdown, 0);
    Send({Window(SDL_WINDOWEVENT_RESIZED, 800, 600)});
    EXPECT_EQ(MainWindow.pendingWidth, 800);
    EXPECT_EQ(MainWindow.pendingHeight, 600);
    EXPECT_EQ(DisplayResetCountdown, 10);
}

TEST_F(WindowProcedure, CaptureLastsWhileAnyButtonIsHeld) {
    // Capture follows a count of held buttons: two presses make 2, the first release leaves 1 and
    // keeps the capture, the second ends it.
    Send({Button(true, SDL_BUTTON_LEFT), Button(true, SDL_BUTTON_RIGHT)});
    EXPECT_TRUE(host::Window_MouseCaptured());
    Send({Button(false, SDL_BUTTON_LEFT)});
    EXPECT_TRUE(host::Window_MouseCaptured());
    Send({Button(false, SDL_BUTTON_RIGHT)});
    EXPECT_FALSE(host::Window_MouseCaptured());
    // A release without a press must not take the count to -1, or the next press would only bring
    // it back to 0.
    Send({Button(false, SDL_BUTTON_RIGHT)});
    EXPECT_EQ(MainWindow.captureCount, 0) << "never below 0";
}

TEST_F(WindowProcedure, AltReturnSwitchesFullScreenOnlyWhenTheGameAllowsIt) {
    const SDL_Event altReturn = Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    Options.altEnterFullScreen = false;
    Send({altReturn});
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_EQ(DisplayResetCountdown, 0);

    Options.altEnterFullScreen = true;
    // Set by hand, as the windowed size to return to is taken from the back buffer when full
    // screen is entered.
    DisplayState.backBufferWidth = 960;
    DisplayState.backBufferHeight = 540;
    Send({altReturn});
    EXPECT_TRUE(Window_GetFullscreen());
    // The switch uses a countdown of 1, where a resize waits 10 so that further sizes can still
    // arrive.
    EXPECT_EQ(DisplayResetCountdown, 1);
    EXPECT_EQ(MainWindow.windowedWidth, 960) << "the windowed size is kept for the way back";
    Send({Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true)});
    EXPECT_TRUE(Window_GetFullscreen()) << "auto-repeat does not switch back";
    Send({altReturn});
    EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(WindowProcedure, AltF4ClosesUnlessThisGameWasSwitchedTo) {
    const SDL_Event altF4 = Key(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    // Sending the key does not end the run by itself; the flag is looked at after the messages
    // have been processed.
    Send({altF4});
    ProcessMessages();
    EXPECT_FALSE(Run_Running);
    IO_Update();
    // 115 is the virtual key code of F4.
    EXPECT_EQ(IO_KeyDown(115), 0) << "left to the system, not recorded";

    // The first half stopped the run, so both flags are put back before the same key is tried in a
    // switched-to game.
    Run_Running = true;
    QuitReceived = false;
    RunnerLaunchedGame = true;
    Send({altF4});
    ProcessMessages();
    EXPECT_TRUE(Run_Running);
    EXPECT_EQ(PendingRoomChange, -100) << "the switched-to game ends";
    IO_Update();
    EXPECT_EQ(IO_KeyDown(115), 1);
}

// SDL's dummy video driver gives windows without pixels (nor GL) on a 1024 x 768 desktop.
TEST(MainWindowCreation, FitsThePackageSizeToTheScreen) {
    // SDL reads the variable when its video part starts, so it has to be set before the window is
    // created.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    struct Case {
        uint32_t flags;
        int32_t width, height;
    } cases[] = {{WINDOW_FLAG_KEEP_ASPECT, 1024, 512}, {0, 1024, 768}};
    // 2000 x 1000 is too large for the screen. Keeping the aspect scales both sides by 1024 / 2000
    // = 0.512, giving 1024 x 512; without the flag each side is cut to the screen, giving 1024 x
    // 768.
    for (const Case& c : cases) {
        PackageHeader.infoFlags = c.flags;
        Window_Create(2000, 1000);
        ASSERT_TRUE(Window_Exists()) << host::Window_LastError();
        EXPECT_EQ(MainWindow.clientWidth, c.width) << c.flags;
        EXPECT_EQ(MainWindow.clientHeight, c.height) << c.flags;
        EXPECT_EQ(MainWindow.windowedWidth, 2000) << "the package's size is kept for the windowed mode";
        Window_Destroy();
        EXPECT_TRUE(WindowDestroyed);
    }
    PackageHeader.infoFlags = 0;
    MainWindow = MainWindowState{};
    Gamepad_Shutdown(); // the pads come with the window and stay for the pass
}

} // namespace
