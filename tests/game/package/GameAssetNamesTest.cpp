// The game's own package: every asset constant generated from the manifest is what asset_get_index
// finds by the asset's name, and the heroine's sprites have the facts the game's code relies on.
#include "Code/Code_Constant.h"
#include "Code/Code_Main.h"
#include "Function/Function_Resource.h"
#include "Value/CompiledGameInfo.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "GameManifest.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class GameAssetNames : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        std::string error;
        ASSERT_TRUE(ParseGameManifest(manifest, error)) << error;
        // The package the program embeds, which the build packed from this manifest; the rooms' creation
        // codes must name the game's compiled code.
        CompiledGameInfo game;
        GetCompiledGameInfo(&game);
        Code_SetCompiledGame(game);
        ASSERT_TRUE(
            LoadPackageBytes({game.packageAddress, game.packageAddress + game.packageSize}).secondPass);
        BuiltinFunction_FreeAll();
        Function_Resource_Init();
        Constant_FreeAll();
        RegisterBuiltinConstants();
        CommandLine.headless = true;
    }
    void TearDown() override {
        Constant_FreeAll();
        BuiltinFunction_FreeAll();
        PackageTest::TearDown();
        Code_SetCompiledGame(CompiledGameInfo{});
    }
    packer::Manifest manifest;
};

TEST_F(GameAssetNames, EveryGeneratedConstantIsFoundByItsName) {
    // The kind number asset_get_type gives each kind of the manifest that the lookup covers.
    const std::map<std::string, double> kinds = {{"sprite", 1},     {"sound", 2}, {"room", 3},
                                                 {"background", 4}, {"font", 7},  {"object", 0}};
    int32_t checked = 0;
    for (const packer::ManifestAsset& asset : manifest.assets) {
        const auto kind = kinds.find(asset.kind);
        if (kind == kinds.end()) continue; // the extension; shaders join the lookup with their issue
        EXPECT_EQ(CallBuiltin("asset_get_index", {asset.name.c_str()}).Real(), asset.index) << asset.name;
        EXPECT_EQ(CallBuiltin("asset_get_type", {asset.name.c_str()}).Real(), kind->second) << asset.name;
        ++checked;
    }
    EXPECT_GT(checked, 350);
}

TEST_F(GameAssetNames, TheHeroinesSpritesStandOnTheirOrigin) {
    for (const char* name : {"spr_brisella", "spr_brisella_walking", "spr_brisella_mask"}) {
        const vel::Value sprite = CallBuiltin("asset_get_index", {name});
        ASSERT_GE(sprite.Real(), 0) << name;
        EXPECT_EQ(CallBuiltin("sprite_get_yoffset", {sprite}).Real(), 80) << name;
        EXPECT_EQ(CallBuiltin("sprite_get_xoffset", {sprite}).Real(), 48) << name;
        EXPECT_EQ(CallBuiltin("sprite_get_width", {sprite}).Real(), 96) << name;
        EXPECT_EQ(CallBuiltin("sprite_get_height", {sprite}).Real(), 80) << name;
    }
    EXPECT_EQ(CallBuiltin("sprite_get_number", {CallBuiltin("asset_get_index", {"spr_brisella"})}).Real(),
              10);
}

} // namespace
