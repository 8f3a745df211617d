// Skeleton sprites from files (sprite_add of a ".json" path) and from damaged package records.
#include "Animation/SkeletonAnimation_Class.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/support/FontFixture.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/SaveAreaTest.h"
#include "tests/support/SkeletonFixture.h"
#include "tools/packer/ObjectRecords.h"

#include <filesystem>
#include <fstream>

namespace {

// A recording display, so that page images become textures.
class SkeletonFiles : public RendererTest, public SaveAreaScope {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        // The reset runs here and again in TearDown, so options left by another test can't change
        // these loads and none set here outlive the test.
        CommandLine_ResetAll();
        consoles.Install();
    }
    void TearDown() override {
        CommandLine_ResetAll();
        RendererTest::TearDown();
    }
    // Makes the save area's folder on demand, so only a test that calls this has one. Calling it
    // again is harmless, because create_directories accepts a folder that already exists.
    std::string SaveFolder() {
        const std::string folder = data.Path() + "/Brisella";
        std::filesystem::create_directories(folder);
        return folder;
    }
    // Fixes every argument but the path, so the tests differ only in the file they name. The
    // result is the new sprite's index, or -1 when nothing was added.
    int32_t Add(const char* path) { return Sprite_Add(path, 1, false, false, false, false, 0, 0); }
    // Gives null for an absent sprite, for a sprite of another kind and for a skeleton sprite
    // whose data did not load, so one null check in a test covers all three. The sprite keeps
    // ownership; the pointer is good only while that sprite lives.
    const CSkeletonSprite* SkeletonOf(int32_t index) {
        const CSprite* sprite = Sprite_Data(index);
        return sprite && sprite->kind == SPRITE_KIND_SKELETON ? sprite->skeleton.get() : nullptr;
    }
};

TEST_F(SkeletonFiles, AJsonPathInAnyCaseLoadsTheAtlasAndJsonOfItsName) {
    WriteSkeletonFixtureFiles(game.Path(), MakeSkeletonFixture());
    // The files on disk have lower-case names, so on a case-sensitive file system this works only
    // if the loader swaps the extension for its own instead of opening the path as given.
    const int32_t index = Add("hero.JSON");
    ASSERT_GE(index, 0) << consoles.debug.text;
    const CSkeletonSprite* skeleton = SkeletonOf(index);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(Sprite_Data(index)->frameCount, SPRITE_SKELETON_FRAMES);
    EXPECT_GT(skeleton->atlas->pages[0].texture, 0); // the page image beside it
    // Counting the lines, not just finding one, also catches a load that runs twice.
    EXPECT_EQ(consoles.debug.Lines("First region name: body, x: 0, y: 0\n").size(), 1u)
        << consoles.debug.text;
    EXPECT_EQ(consoles.debug.Lines("First page name: hero.png, size: 32, 16\n").size(), 1u);
    EXPECT_EQ(consoles.debug.Lines("Default skin name: default\n").size(), 1u);
    // A path ending in .json.png is an image, not a skeleton.
    EXPECT_FALSE(Sprite_IsSkeletonPath("hero.json.png"));
    EXPECT_TRUE(Sprite_IsSkeletonPath("x.Json"));
    EXPECT_FALSE(Sprite_IsSkeletonPath("json"));
}

TEST_F(SkeletonFiles, TheSaveAreaWinsAndAFolderedPathKeepsItsFolder) {
    WriteSkeletonFixtureFiles(game.Path(), MakeSkeletonFixture());
    SkeletonFixture saved = MakeSkeletonFixture();
    const std::string walk = R"("walk": {)";
    // The saved copy gets an extra animation in front of "walk", so the name of the first
    // animation tells which of the two files was read. The text searched for must occur in the
    // fixture: replace throws if find returns npos.
    saved.json.replace(saved.json.find(walk), walk.size(), R"("jump": {}, "walk": {)");
    WriteSkeletonFixtureFiles(SaveFolder(), saved);
    const CSkeletonSprite* skeleton = SkeletonOf(Add("hero.json"));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->skeletonData->animations.front()->name, "jump");
    std::filesystem::create_directories(game.Path() + "/gfx");
    // No walker files exist outside gfx, so a lookup that dropped the folder would find nothing.
    WriteSkeletonFixtureFiles(game.Path() + "/gfx", MakeSkeletonFixture(), "walker");
    const CSkeletonSprite* foldered = SkeletonOf(Add("gfx/walker.json"));
    ASSERT_NE(foldered, nullptr);
    EXPECT_EQ(foldered->skeletonData->animations.front()->name, "walk");
}

TEST_F(SkeletonFiles, MissingOrBadFilesAddNothingAndSayWhy) {
    EXPECT_EQ(Add("hero.json"), -1);
    const SkeletonFixture fixture = MakeSkeletonFixture();
    WriteSkeletonFixtureFiles(game.Path(), fixture);
    // Overwrites the good JSON with its first half and leaves the atlas whole, so the failure has
    // to come from parsing the JSON. The temporary stream closes at the end of the statement,
    // which puts the text on disk before the next add.
    std::ofstream(game.Path() + "/hero.json") << fixture.json.substr(0, fixture.json.size() / 2);
    // The count is taken before the failing add, so a leftover empty slot would show up even
    // though the result is -1.
    const int32_t before = Sprite_Number();
    EXPECT_EQ(Add("hero.json"), -1);
    EXPECT_EQ(Sprite_Number(), before);
    // One line after two failed adds: the first, with no files at all, must not be reported as
    // invalid JSON.
    EXPECT_EQ(consoles.debug.Lines("Error: Invalid skeleton JSON").size(), 1u) << consoles.debug.text;
    std::filesystem::remove(game.Path() + "/hero.atlas");
    EXPECT_EQ(Add("hero.json"), -1);
}

TEST_F(SkeletonFiles, AnAtlasPageNameOutsideTheGameFoldersIsNotOpened) {
    // The read location is a folder inside one that holds the page image.
    const std::string inner = game.Path() + "/inner";
    std::filesystem::create_directories(inner + "/gfx");
    // Moves the game directory down one level, so game.Path() itself is now outside it.
    LoadSave_SetGameDirectory(inner.c_str());
    const SkeletonFixture fixture = MakeSkeletonFixture();
    WriteSkeletonFixtureFiles(game.Path(), fixture);
    // A step to the parent, an absolute path, and a path that enters the real folder gfx and then
    // climbs out of it. All three resolve to the hero.png written in game.Path(), which exists, so
    // a missing texture means the name was refused and not that the file was absent.
    for (const std::string& name :
         {std::string("../hero.png"), game.Path() + "/hero.png", std::string("gfx/../../hero.png")}) {
        SkeletonFixture unsafe = fixture;
        // 8 is the length of "hero.png", so just the page name in the atlas text changes.
        unsafe.atlas.replace(unsafe.atlas.find("hero.png"), 8, name);
        WriteSkeletonFixtureFiles(inner, unsafe);
        const CSkeletonSprite* skeleton = SkeletonOf(Add("hero.json"));
        // A refused page does not fail the sprite: the skeleton still loads, and its page is left
        // with texture 0.
        ASSERT_NE(skeleton, nullptr) << name;
        EXPECT_EQ(skeleton->atlas->pages[0].texture, 0) << name;
    }
}

// Starts from a sound fixture package and swaps only the first sprite's kind data, so a failed
// load can be traced to those bytes.
std::vector<uint8_t> PackageWithSkeletonData(const std::vector<uint8_t>& data) {
    packer::PackageContents contents = SkeletonFixtureContents(MakeSkeletonFixture());
    contents.sprites[0].kindData = data;
    return WritePackageOf(contents);
}

TEST_F(SkeletonFiles, APackageRecordWithBadTextsKeepsASkeletonSpriteThatDrawsNothing) {
    const SkeletonFixture fixture = MakeSkeletonFixture();
    // The record is built from the shortened text, so its lengths agree with its contents and only
    // the JSON parse can fail. The next test covers lengths that don't agree.
    const std::string cut = fixture.json.substr(0, 100);
    ASSERT_TRUE(LoadPackageBytes(PackageWithSkeletonData(
                                     packer::SkeletonSpriteData(cut, fixture.atlas, fixture.png, 32, 16)))
                    .secondPass)
        << consoles.error.text;
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    // The kind stays while the pointer is null, so code that draws has to test the pointer and
    // can't rely on the kind alone.
    EXPECT_EQ(sprite->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(sprite->skeleton, nullptr);
    EXPECT_EQ(consoles.debug.Lines("Error: Invalid skeleton JSON").size(), 1u) << consoles.debug.text;
}

TEST_F(SkeletonFiles, APackageRecordWhoseLengthsPassTheChunkFailsTheLoad) {
    const SkeletonFixture fixture = MakeSkeletonFixture();
    std::vector<uint8_t> data = packer::SkeletonSpriteData(fixture.json, fixture.atlas, fixture.png, 32, 16);
    // Byte offsets of the second, third and fourth of the record's five 32-bit words, damaged one
    // at a time so each needs its own check.
    for (const size_t word : {4u, 8u, 12u}) {
        std::vector<uint8_t> damaged = data;
        // The value is close to the top of the 32-bit range. Added to the 20 bytes of the five
        // words it wraps to 4, so an end computed in 32 bits would seem to lie inside the chunk.
        PutU32(damaged, word, 0xFFFFFFF0u);
        // Without this, the search below could match the message of an earlier pass.
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(PackageWithSkeletonData(damaged)).secondPass) << word;
        EXPECT_NE(consoles.error.text.find("skeleton sprite data outside the package"), std::string::npos)
            << consoles.error.text;
    }
    // Cut short before its five words.
    EXPECT_FALSE(LoadPackageBytes(PackageWithSkeletonData({0, 0, 0, 0})).secondPass);
}

} // namespace
