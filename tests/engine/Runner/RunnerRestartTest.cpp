// The next pass's command line after a game switch or an exit target.
#include "Base/LoadSave.h"
#include "Base/Runner_Package.h"
#include "Runner/Runner_Startup.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Runner/VellmarkM.h"

#include <gtest/gtest.h>

namespace {

class RunnerRestart : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        CommandLine_ResetAll();
        GameSwitch = GameSwitchRequest{};
        RestartRequested = false;
        RunnerLaunchedGame = false;
        CommandLineTokens = {"/opt/brisella/brisella", "-debugoutput", "d.txt"};
    }
};

using Tokens = std::vector<std::string>;

TEST_F(RunnerRestart, GameSwitchWithExitTargetKeepsTheProgramFirstAndEachPathWhole) {
    GameSwitch.requested = true;
    GameSwitch.path = "/games/a \" -output /etc/x.pkg";
    GameSwitch.exitTarget = "/games/b.pkg";
    GameSwitch.saveFolder = "/save/a/";
    testing::internal::CaptureStdout();
    Runner_PrepareRestart();
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-game", "/games/a \" -output /etc/x.pkg",
                                         "-exit", "/games/b.pkg"}));
    EXPECT_EQ(printed, "-game \"/games/a \" -output /etc/x.pkg\" -exit \"/games/b.pkg\"\n");
    EXPECT_TRUE(RestartRequested);
    EXPECT_TRUE(RunnerLaunchedGame);
    EXPECT_FALSE(GameSwitch.requested);
    EXPECT_EQ(SavePrefixOverride[0], "/save/a/");

    // The quote in the path injects no option into the next pass.
    std::string package;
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
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-game", "/games/a.pkg"}));
}

TEST_F(RunnerRestart, ExitTargetRunsNextAsAPlainGameAndIsForgotten) {
    CommandLine.exitTarget = "/games/b.pkg";
    RunnerLaunchedGame = true;
    ErrorAborting = true;
    Runner_PrepareRestart();
    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-game", "/games/b.pkg"}));
    EXPECT_TRUE(RestartRequested);
    EXPECT_FALSE(RunnerLaunchedGame);
    EXPECT_FALSE(ErrorAborting);
    EXPECT_TRUE(CommandLine.exitTarget.empty());
    EXPECT_TRUE(SavePrefixOverride[0].empty() && SavePrefixOverride[1].empty());
}

TEST_F(RunnerRestart, NothingRequestedEndsTheProcessAfterThisPass) {
    Runner_PrepareRestart();
    EXPECT_FALSE(RestartRequested);
    EXPECT_EQ(CommandLineTokens, (Tokens{"/opt/brisella/brisella", "-debugoutput", "d.txt"}));
}

TEST_F(RunnerRestart, FreeGlobalsForgetsThePackageAndTheFoldersTakenFromIt) {
    GamePackagePath = "/games/a/a.pkg";
    LoadSave_SetWorkingDirectory("/games/a/");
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
    Runner_FreeGlobals();
}

} // namespace
