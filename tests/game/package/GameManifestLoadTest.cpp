// The game's package, as the program embeds it, loaded by the runner's loader with the game's code that
// its rooms' creation codes name.
#include "Code/Code_Main.h"
#include "Language/Language_Manager.h"
#include "Option/Option_Main.h"
#include "Value/CompiledGameInfo.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Various.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

namespace {

using PackageLoad = PackageTest;

TEST_F(PackageLoad, TheGameManifestsPackageLoads) {
    // The package the program embeds, packed from the manifest by the build (the packer's own test holds
    // it equal to a fresh run); the rooms' creation codes must name the game's compiled code.
    CompiledGameInfo game;
    GetCompiledGameInfo(&game);
    Code_SetCompiledGame(game);
    PackageLoadResult result =
        LoadPackageBytes({game.packageAddress, game.packageAddress + game.packageSize});
    EXPECT_TRUE(result.firstPass);
    EXPECT_TRUE(result.secondPass);
    EXPECT_EQ(consoles.startup.Lines("Process Chunk: ").size(), 21u);
    EXPECT_EQ(PackageHeader.majorVersion, 1);
    EXPECT_FALSE(PackageIsVersion2);
    EXPECT_EQ(PackageHeader.formatVersion, 16u);
    EXPECT_EQ(PackageHeader.infoFlags, 0x8A2u);
    EXPECT_EQ(PackageHeader.windowWidth, 960);
    EXPECT_EQ(PackageHeader.windowHeight, 540);
    EXPECT_TRUE(Options.newAudio);
    EXPECT_TRUE(Options.spatialIndex);
    EXPECT_TRUE(Options.boxCompatibility);
    EXPECT_EQ(SleepMargin, 1);
    EXPECT_TRUE(Options.constantNames.empty());
    EXPECT_EQ(Language_Current, -1);
}

} // namespace
