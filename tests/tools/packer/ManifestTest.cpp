/*
 * These tests run manifest text through the parser and check what comes out: settings, asset
 * indices, generated constants and error messages. Each one goes through a helper that returns the
 * parser's answer, manifest and error together. The game's own manifest is read from the source
 * tree and must both parse and build into a package. The other texts are a few lines each and show
 * one rule or one fault at a time. Faults appear at two stages, since some manifests parse and are
 * refused only when the package is built.
 */
#include "tools/packer/Manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// This source lies at <repository>/tests/tools/packer/.
const std::string kGameManifestPath =
    (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "assets" / "game.manifest")
        .string();

// A function that returns a value cannot use the ASSERT macros, so a file that fails to open is
// recorded as a failure and the text comes back empty.
std::string GameManifestText() {
    std::ifstream file(kGameManifestPath);
    EXPECT_TRUE(file.is_open());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The error is worth reading only when ok is false, and the manifest only when it is true.
struct ParseResult {
    bool ok;
    packer::Manifest manifest;
    std::string error;
};

// The source name is what error messages begin with, as in "test.manifest:2: ...", so the fault
// cases can spell out their whole text.
ParseResult Parse(const std::string& text, const std::string& sourceName = "test.manifest") {
    ParseResult result;
    result.ok = packer::ParseManifest(text, sourceName, result.manifest, result.error);
    return result;
}

TEST(Manifest, GameManifestGivesTheGamesHeaderAndOptions) {
    ParseResult parsed = Parse(GameManifestText(), kGameManifestPath);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const packer::PackageContents& c = parsed.manifest.contents;
    EXPECT_EQ(c.header.tag, "GEN8");
    EXPECT_EQ(c.header.majorVersion, 1u);
    EXPECT_EQ(c.header.formatVersion, 16);
    EXPECT_EQ(c.header.infoFlags, 0x8A2u);
    EXPECT_EQ(c.header.windowWidth, 960u);
    EXPECT_EQ(c.header.windowHeight, 540u);
    EXPECT_FALSE(c.options.olderLayout);
    EXPECT_EQ(c.options.layoutVersion, 2u);
    // Bits 2, 26 and 27 together make 0x0C000004.
    EXPECT_EQ(c.options.flags, (1u << 2) | (1u << 26) | (1u << 27));
    ASSERT_EQ(c.options.constants.size(), 2u);
    EXPECT_EQ(c.options.constants[0].name, "@@SleepMargin");
    EXPECT_EQ(c.options.constants[0].value, "1");
    // Constant values are kept as text, here the largest 32-bit unsigned number.
    EXPECT_EQ(c.options.constants[1].value, "4294967295");
    EXPECT_EQ(parsed.manifest.chunkOrder, packer::GameChunkOrder());

    // Parsing alone does not show that every listed asset can be written, so the game's manifest
    // is built as well.
    std::vector<uint8_t> package;
    std::string error;
    EXPECT_TRUE(packer::BuildPackage(parsed.manifest, package, error)) << error;
}

TEST(Manifest, PinnedIndicesStayAndOthersFillTheGaps) {
    ParseResult parsed = Parse("object obj_a\n"
                               "object obj_pinned index=1\n"
                               "object obj_b\n"
                               "room rm_first\n"
                               "object obj_c index=5 # trailing comment\n");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::vector<std::pair<std::string, int>> got;
    for (const packer::ManifestAsset& asset : parsed.manifest.assets)
        got.emplace_back(asset.name, asset.index);
    // Indices 1 and 5 are pinned. obj_a takes 0, and obj_b skips 1 and takes 2, while 3 and 4 stay
    // unused. Rooms count from 0 on their own, and rm_first comes after all the objects although
    // its line stands before that of obj_c.
    std::vector<std::pair<std::string, int>> expected = {
        {"obj_a", 0}, {"obj_pinned", 1}, {"obj_b", 2}, {"obj_c", 5}, {"rm_first", 0}};
    EXPECT_EQ(got, expected);

    std::string constants = packer::GenerateConstants(parsed.manifest);
    EXPECT_NE(constants.find("inline constexpr int obj_pinned = 1;"), std::string::npos);
    EXPECT_NE(constants.find("inline constexpr int rm_first = 0;"), std::string::npos);
    // The text sets no window size, so 960 is the default.
    EXPECT_NE(constants.find("inline constexpr int window_width = 960;"), std::string::npos);
}

TEST(Manifest, FaultsNameTheLineAndTheAssets) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"object obj_a index=3\nobject obj_b index=3\n",
         "test.manifest:2: object obj_b and obj_a (line 1) are both pinned to index 3"},
        {"sprite spr\nsprite spr\n", "test.manifest:2: sprite spr is already listed on line 1"},
        {"colour red\n", "test.manifest:1: unknown setting \"colour\""},
        {"header window 960\n", "test.manifest:1: \"header window\" needs a number up to 65535"},
        {"header format_version 300\n",
         "test.manifest:1: \"header format_version\" needs a number up to 255"},
        {"options flag sparkles\n", "test.manifest:1: unknown option flag \"sparkles\""},
        {"object 2bad\n", "test.manifest:1: \"2bad\" is not a name the game's code can use"},
        {"object obj index=-1\n", "test.manifest:1: unknown asset field \"index=-1\""},
        {"chunks GEN8 OPTN GEN8\n", "test.manifest:1: chunk GEN8 is listed twice"},
        {"header tag FORM\n", "test.manifest:1: the header tag is GEN8, GEN7 or GENL"},
        {"chunks GEN8 OPTN ZZZZ\n",
         "test.manifest:1: chunk ZZZZ is not one the runner reads: its load would fail"},
        {"chunks OPTN STRG\n", "test.manifest:1: the chunk list has no header chunk GEN8"},
        {"header tag GEN7\nchunks GEN8 OPTN\n", "test.manifest:2: the chunk list has no header chunk GEN7"},
    };
    for (const Case& c : cases) {
        ParseResult parsed = Parse(c.text);
        EXPECT_FALSE(parsed.ok) << c.text;
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(parsed.error, c.message) << c.text;
    }
}

TEST(Manifest, AssetsWhoseRecordsAreNotWrittenStopTheBuild) {
    ParseResult parsed = Parse("path pth_loop\n");
    // A path is a valid asset to list, so parsing succeeds and the refusal comes from
    // BuildPackage. Its message still gives the source name and line, which the manifest therefore
    // has to carry past parsing.
    ASSERT_TRUE(parsed.ok);
    std::vector<uint8_t> package;
    std::string error;
    EXPECT_FALSE(packer::BuildPackage(parsed.manifest, package, error));
    EXPECT_EQ(error, "test.manifest:1: path records cannot be written yet");
}

} // namespace
