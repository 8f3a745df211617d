// The next pass's command line after a game switch or an exit target, and the values every pass starts
// from whatever the last one left.
#include "Base/LoadSave.h"
#include "Base/Runner_Package.h"
#include "Runner/Runner_Startup.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Runner/VellmarkM.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Window.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_Draw.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Variable/Variable_Global.h"
#include "Value/ValueConversion.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// Resets on both sides of a test, because the restart state lives in globals that outlast the
// fixture.
class RunnerRestart : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        CommandLine_ResetAll();
        GameSwitch = GameSwitchRequest{};
        RestartRequested = false;
        RunnerLaunchedGame = false;
        // The extra option lets a test tell whether the old tokens were replaced or kept; the
        // program's own path comes first, as in a real command line.
        CommandLineTokens = {"/opt/brisella/brisella", "-debugoutput", "d.txt"};
    }
};

using Tokens = std::vector<std::string>;

TEST_F(RunnerRestart, GameSwitchWithExitTargetKeepsTheProgramFirstAndEachPathWhole) {
    GameSwitch.requested = true;
    // The quote and the option-like text inside the path would split it if the new command line
    // were built as one string and parsed again.
    GameSwitch.path = "/games/a \" -output /etc/x.pkg";
    GameSwitch.exitTarget = "/games/b.pkg";
    GameSwitch.saveFolder = "/save/a/";
    testing::internal::CaptureStdout();
    Runner_PrepareRestart();
    std::string printed = testing::internal::GetCapturedStdout();

    // The tokens are rebuilt from the program's path and the switch alone, so -debugoutput from
    // the old pass is gone.
    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-game", "/games/a \" -output /etc/x.pkg",
                                         "-exit", "/games/b.pkg"}));
    // The printed form does put quotes around each path, but it is only output; the next pass
    // reads the tokens.
    EXPECT_EQ(printed, "-game \"/games/a \" -output /etc/x.pkg\" -exit \"/games/b.pkg\"\n");
    EXPECT_TRUE(RestartRequested);
    EXPECT_TRUE(RunnerLaunchedGame);
    // The request is used up here; left set, it would switch again after the next pass.
    EXPECT_FALSE(GameSwitch.requested);
    // The folder named by the switch becomes the first save prefix of the game that follows.
    EXPECT_EQ(SavePrefixOverride[0], "/save/a/");

    // The quote in the path injects no option into the next pass.
    std::string package;
    // Feeds the new tokens to the parser as the next pass does, to show the path comes back in one
    // piece.
    ParseCommandLine(CommandLineTokens, package);
    EXPECT_EQ(package, "/games/a \" -output /etc/x.pkg");
    EXPECT_EQ(CommandLine.exitTarget, "/games/b.pkg");
    EXPECT_TRUE(CommandLine.outputFile.empty());
}

TEST_F(RunnerRestart, GameSwitchWithoutExitTargetPrintsNothing) {
    GameSwitch.requested = true;
    GameSwitch.path = "/games/a.pkg";
    testing::internal::CaptureStdout();
    Runner_PrepareRestart();
    // The line is printed only when the switch names an exit target; the tokens are replaced
    // either way.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-game", "/games/a.pkg"}));
}

TEST_F(RunnerRestart, ExitTargetRunsNextAsAPlainGameAndIsForgotten) {
    // No switch is requested, so the exit target left from an earlier command line decides what
    // runs next.
    CommandLine.exitTarget = "/games/b.pkg";
    RunnerLaunchedGame = true;
    // An abort that ended the last game must not carry over into the one started now.
    ErrorAborting = true;
    Runner_PrepareRestart();
    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-game", "/games/b.pkg"}));
    EXPECT_TRUE(RestartRequested);
    EXPECT_FALSE(RunnerLaunchedGame);
    EXPECT_FALSE(ErrorAborting);
    // Clearing the target keeps it from being started again when its own game ends.
    EXPECT_TRUE(CommandLine.exitTarget.empty());
    EXPECT_TRUE(SavePrefixOverride[0].empty() && SavePrefixOverride[1].empty());
}

TEST_F(RunnerRestart, NothingRequestedEndsTheProcessAfterThisPass) {
    Runner_PrepareRestart();
    EXPECT_FALSE(RestartRequested);
    // Without a restart the tokens stay as they were.
    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-debugoutput", "d.txt"}));
}

TEST_F(RunnerRestart, FreeGlobalsForgetsThePackageAndTheFoldersTakenFromIt) {
    GamePackagePath = "/games/a/a.pkg";
    LoadSave_SetWorkingDirectory("/games/a/");
    // This call also makes the folder known before the globals are freed, so the check after the
    // next package would catch a remembered one.
    ASSERT_STREQ(GetGameDirectory(), "/games/a/");
    PackageHeader.gameId = 7;
    PackageHeader.windowWidth = 960;
    PackageIsVersion2 = true;

    Runner_FreeGlobals();
    EXPECT_TRUE(GamePackagePath.empty());
    EXPECT_EQ(PackageHeader.gameId, 0);
    EXPECT_EQ(PackageHeader.windowWidth, 0);
    EXPECT_FALSE(PackageIsVersion2);
    EXPECT_TRUE(LoadSave_CurrentRoots().workingDirectory.empty());

    // The next pass's package gives both folders anew.
    GamePackagePath = "/games/b/b.pkg";
    EXPECT_STREQ(GetGameDirectory(), "/games/b/");
    // Leaves no package path behind for the tests that follow.
    Runner_FreeGlobals();
}

// Each value a pass may change, changed as a first game would, with what a new pass must find.
struct PassValue {
    const char* name;
    std::function<void()> change;
    std::function<bool()> atStart;
};

// A new per-pass global belongs here. Its change must make atStart false, otherwise the row passes
// without proving anything; CurrentView, for instance, goes to 3 and must come back as 0.
const PassValue kPassValues[] = {
    {"draw events", [] { DrawEventEnabled = false; }, [] { return DrawEventEnabled; }},
    {"application surface off", [] { g_ApplicationSurfaceEnabled = g_ApplicationSurfaceInUse = 0; },
     [] { return g_ApplicationSurfaceEnabled == 1 && g_ApplicationSurfaceInUse == 1; }},
    {"application surface not drawn", [] { g_ApplicationSurfaceDrawEnabled = 0; },
     [] { return g_ApplicationSurfaceDrawEnabled == 1; }},
    {"application surface size",
     [] {
         g_ApplicationSurfaceWidth = 1920, g_ApplicationSurfaceHeight = 1080;
         g_ApplicationSurfaceRestoreWidth = 320, g_ApplicationSurfaceRestoreHeight = 240;
     },
     [] {
         // The start values differ in kind: the size itself starts at -1, the restore size at 0.
         return g_ApplicationSurfaceWidth == -1 && g_ApplicationSurfaceHeight == -1 &&
                g_ApplicationSurfaceRestoreWidth == 0 && g_ApplicationSurfaceRestoreHeight == 0;
     }},
    {"application surface resize pending",
     [] {
         g_ApplicationSurfaceResizePending = 1, g_ApplicationSurfaceNewWidth = 100,
         g_ApplicationSurfaceNewHeight = 60;
     },
     [] {
         // The pending flag and the requested size go back together, so an old 100 x 60 request
         // cannot resize the next game's surface.
         return g_ApplicationSurfaceResizePending == 0 && g_ApplicationSurfaceNewWidth == -1 &&
                g_ApplicationSurfaceNewHeight == -1;
     }},
    {"application surface id", [] { ApplicationSurfaceId = 3; },
     [] { return ApplicationSurfaceId == SURFACE_NONE; }},
    {"port scale", [] { g_PortScaleX = 2, g_PortScaleY = 3; },
     [] { return g_PortScaleX == 1 && g_PortScaleY == 1; }},
    {"GUI size", [] { g_GuiSettings.width = 480, g_GuiSettings.height = 270; },
     [] { return g_GuiSettings.width == -1 && g_GuiSettings.height == -1; }},
    {"visible rectangles", [] { Window_SetVisibleRect(2, 0, 0, 320, 240, 0, 0, 320, 240, 0, -1, -1); },
     [] { return VisibleViewCount == 0 && !VisibleViews[2].used; }},
    {"running", [] { Run_Running = true; }, [] { return !Run_Running; }},
    {"debugger paused", [] { Run_DebuggerPaused = true; }, [] { return !Run_DebuggerPaused; }},
    {"quit received", [] { QuitReceived = true; }, [] { return !QuitReceived; }},
    {"room change", [] { PendingRoomChange = 2; }, [] { return PendingRoomChange == -1; }},
    {"steps run", [] { Run_StepCounter = 500; }, [] { return Run_StepCounter == 0; }},
    {"view_current", [] { CurrentView = 3; }, [] { return CurrentView == 0; }},
    {"score, lives and health", [] { GameGlobals.score = 10, GameGlobals.lives = 2, GameGlobals.health = 5; },
     [] { return GameGlobals.score == 0 && GameGlobals.lives == -1 && GameGlobals.health == 100.0; }},
    {"what is shown",
     [] { GameGlobals.showScore = false, GameGlobals.showLives = GameGlobals.showHealth = true; },
     [] { return GameGlobals.showScore && !GameGlobals.showLives && !GameGlobals.showHealth; }},
    {"show_score assigned", [] { GameGlobals.showScoreAssigned = true; },
     [] { return !GameGlobals.showScoreAssigned; }},
    {"transition kind and cursor", [] { GameGlobals.transitionKind = 4, GameGlobals.cursorSprite = 2; },
     [] { return GameGlobals.transitionKind == 0 && GameGlobals.cursorSprite == -1; }},
    {"captions", [] { ValueSetString(&GameGlobals.captionScore, "Points: "); },
     [] { return (GameGlobals.captionScore.kind & VALUE_KIND_MASK) != VALUE_STRING; }},
    {"game_id", [] { PackageHeader.gameId = 7; }, [] { return PackageHeader.gameId == 0; }},
};

// Runs the table twice because the pass end and the next start must each restore the values
// without help from the other.
TEST(PassValues, ThePassEndAndTheNextStartGiveEveryValueItsStartValue) {
    // All values are changed before anything is reset, so one reset has to undo the whole set.
    for (const PassValue& value : kPassValues)
        value.change();
    Runner_FreePass();
    for (const PassValue& value : kPassValues)
        EXPECT_TRUE(value.atStart()) << value.name << " after the pass end";

    // The pass end has already put everything back; without changing it again, the checks after
    // InitRunnerGlobals would pass even if it reset nothing.
    for (const PassValue& value : kPassValues)
        value.change();
    ASSERT_TRUE(InitRunnerGlobals());
    for (const PassValue& value : kPassValues)
        EXPECT_TRUE(value.atStart()) << value.name << " at the next start";
    // The start also fills in the health caption's default text, while the table requires that the
    // score caption is not a string at this point.
    EXPECT_STREQ(ValueGetStringText(&GameGlobals.captionHealth), "Health: ");
    // Releases what InitRunnerGlobals set up, so later tests start from an ended pass.
    Runner_FreePass();
}

} // namespace
