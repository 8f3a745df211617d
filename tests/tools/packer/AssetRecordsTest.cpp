// The packer's pictures from manifest lines: faults name the manifest's file and line, and frames
// are stored trimmed and shared.
#include "tests/support/TempFolder.h"
#include "tools/packer/AssetRecords.h"

#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// What Build reports about one manifest. ok stays false when parsing already fails, so a caller
// learns which stage refused the text from the message alone.
struct Built {
    bool ok = false;
    std::string error;
};

// Builds the records of a manifest in a folder that also holds the given grids.
Built Build(const std::string& manifestText,
            const std::vector<std::pair<std::string, std::string>>& grids = {}) {
    // The grids are written before the manifest is read, each as grids/<name>.grid beside the
    // manifest's path, because a gen=grid:<name> field is resolved against that folder. The
    // manifest itself is not written: its text is passed in memory and its path serves as the
    // source name.
    TempFolder folder;
    std::filesystem::create_directory(folder / "grids");
    for (const auto& [name, text] : grids)
        std::ofstream(folder / ("grids/" + name + ".grid")) << text;
    Built built;
    packer::Manifest manifest;
    const std::string source = folder / "game.manifest";
    if (!packer::ParseManifest(manifestText, source, manifest, built.error)) return built;
    std::vector<uint8_t> bytes;
    built.ok = packer::BuildPackage(manifest, bytes, built.error);
    // Faults begin with the full path of the manifest inside the temporary folder, which the
    // expected texts cannot know. rfind with position 0 tests for a prefix, and a match is cut
    // down to the bare file name, so "<folder>/game.manifest:2: ..." becomes "game.manifest:2:
    // ...". A message that starts otherwise is left as it is.
    if (built.error.rfind(source, 0) == 0) built.error = "game.manifest" + built.error.substr(source.size());
    return built;
}

TEST(AssetRecords, FaultsNameTheManifestLine) {
    // Three grids of increasing trouble: ragged has rows of 2 and 1 cells, square is one sound 2x2
    // frame, and uneven holds two frames, split by the blank line, that are sound by themselves
    // but measure 2x2 and 3x2.
    const std::pair<std::string, std::string> ragged = {"ragged", "legend a=FF0000\naa\na\n"};
    const std::pair<std::string, std::string> square = {"square", "legend a=FF0000\naa\naa\n"};
    const std::pair<std::string, std::string> uneven = {"uneven", "legend a=FF0000\naa\naa\n\naaa\naaa\n"};
    struct Case {
        const char* manifest;
        const char* message; // the start of the message
    } cases[] = {
        {"\nsprite spr_a size=2x2 gen=grid:ragged\n", "game.manifest:2: "},
        {"sprite spr_a size=2x2 frames=2 gen=grid:uneven\n",
         "game.manifest:1: frames of one sprite of different sizes: grid uneven frame 0 is 2x2, frame 1 is "
         "3x2"},
        {"sprite spr_a size=4x4 gen=grid:square\n",
         "game.manifest:1: frames of one sprite of different sizes: frame 0 is 2x2, the asset is 4x4"},
        {"sprite spr_a size=8x8 box=0,0,8,7 gen=fill:FF0000\n",
         "game.manifest:1: the box 0,0,8,7 lies outside the 8x8 frame"},
        {"sprite spr_a size=4097x16 gen=fill:FF0000\n",
         "game.manifest:1: a picture of 4097x16 is larger than a page (4096x4096)"},
        {"background bg_a size=4x4 gen=fill:FF0000 speed=3\n",
         "game.manifest:1: unknown background field \"speed\""},
        {"object obj_a sprite=spr_none\n", "game.manifest:1: \"sprite\" names no sprite \"spr_none\""},
        {"sprite spr_a size=4x4 gen=wobble\n", "game.manifest:1: unknown generator \"wobble\""},
        {"room rm_a size=960x540\n", "game.manifest:1: a room needs speed="},
        {"room rm_a size=960x540 speed=60 view=960x540 follow=obj_none\n",
         "game.manifest:1: \"follow\" names no object \"obj_none\""},
        {"object obj_a\nroom rm_a size=960x540 speed=60 follow=obj_a\n",
         "game.manifest:2: \"follow\" needs view=<width>x<height>"},
        {"room rm_a size=960x540 speed=60 view=960x540 border=480x271\n",
         "game.manifest:1: \"border\" is <horizontal>x<vertical>, each at most half the view"},
        {"room rm_a size=960x540 speed=60 view=960x540 border=200\n", "game.manifest:1: \"border\" is"},
        {"room rm_a size=64x64 speed=60 backgrounds=bg_none\n",
         "game.manifest:1: \"backgrounds\" names no background \"bg_none\""},
        {"background b size=4x4 gen=fill:FF0000\nroom rm_a size=64x64 speed=60 "
         "backgrounds=b,b,b,b,b,b,b,b,b\n",
         "game.manifest:2: a room has 8 background slots"},
        {"font fnt_a file=DejaVuSans-Bold.ttf size=12 range=255-32\n",
         "game.manifest:1: a font needs range="},
        {"font fnt_a file=DejaVuSans-Bold.ttf size=12 range=1-31\n",
         "game.manifest:1: the font DejaVuSans-Bold.ttf has no glyph in 1-31"},
        {"font fnt_a file=NoSuchFace.ttf size=12 range=32-127\n",
         "game.manifest:1: cannot render the font file"},
    };
    for (const Case& c : cases) {
        Built built = Build(c.manifest, {ragged, uneven, square});
        EXPECT_FALSE(built.ok) << c.manifest;
        // Comparing just the first strlen(c.message) characters lets a case pin down as much of
        // the message as it cares about. The ragged case checks no more than the file and line;
        // its wording is checked after the loop.
        EXPECT_EQ(built.error.substr(0, strlen(c.message)), c.message) << built.error;
    }
    EXPECT_NE(Build("sprite spr_a size=2x2 gen=grid:ragged\n", {ragged})
                  .error.find("a grid row of the wrong width"),
              std::string::npos);
}

TEST(AssetRecords, FramesAreTrimmedAndEqualFramesShareAnEntry) {
    // Frame 0 and 2 are equal; frame 1 is one pixel.
    const std::pair<std::string, std::string> grid = {"dots", "legend a=FF0000 b=00FF00\n"
                                                              "....\n.aa.\n.aa.\n....\n\n"
                                                              "....\n....\n...b\n....\n"};
    // With scale=2 the 4x4 grid becomes an 8x8 frame, so the numbers below are grid cells doubled.
    // A size that left out the scale would be refused as differing from the frames.
    packer::Manifest manifest;
    TempFolder folder;
    std::filesystem::create_directory(folder / "grids");
    std::ofstream(folder / "grids/dots.grid") << grid.second;
    std::string error;
    ASSERT_TRUE(packer::ParseManifest("sprite spr_dots size=8x8 frames=3 gen=grid:dots scale=2\n",
                                      folder / "game.manifest", manifest, error))
        << error;
    // BuildAssetRecords fills a copy of what the parser has already stored in the manifest's
    // contents, so the copy has to be made after parsing and before building.
    packer::PackageContents contents = manifest.contents;
    ASSERT_TRUE(packer::BuildAssetRecords(manifest, contents, error)) << error;
    ASSERT_EQ(contents.sprites.size(), 1u);
    // Three frames need two entries: frame 2 points back to entry 0 because its pixels equal those
    // of frame 0.
    EXPECT_EQ(contents.sprites[0].frameEntries, (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(contents.texturePageEntries.size(), 2u);
    const packer::TexturePageEntryRecord& square = contents.texturePageEntries[0];
    // The block of a covers columns 1 to 2 and rows 1 to 2 of the grid. Doubled, it starts at (2,
    // 2) and measures 4x4, while frameWidth and frameHeight keep the untrimmed 8x8, without which
    // the offsets would have nothing to refer to.
    EXPECT_EQ(std::vector<int>({square.xOffset, square.yOffset, square.width, square.height,
                                square.frameWidth, square.frameHeight}),
              std::vector<int>({2, 2, 4, 4, 8, 8}));
    const packer::TexturePageEntryRecord& dot = contents.texturePageEntries[1];
    // The single b at column 3, row 2 becomes a 2x2 square at (6, 4).
    EXPECT_EQ(std::vector<int>({dot.xOffset, dot.yOffset, dot.width, dot.height}),
              std::vector<int>({6, 4, 2, 2}));
    // The box is the union over the frames, with inclusive edges. The block spans 2 to 5 both ways
    // and the dot spans 6 to 7 across and 4 to 5 down, which gives left 2, right 7, top 2 and
    // bottom 5.
    EXPECT_EQ(contents.sprites[0].bboxLeft, 2);
    EXPECT_EQ(contents.sprites[0].bboxRight, 7);
    EXPECT_EQ(contents.sprites[0].bboxTop, 2);
    EXPECT_EQ(contents.sprites[0].bboxBottom, 5);
    EXPECT_EQ(contents.textures.size(), 1u);
}

// The contents a manifest without grids gives.
packer::PackageContents ContentsOf(const std::string& manifestText) {
    // The checks here are EXPECT and not ASSERT because a fatal assertion cannot stand in a
    // function that returns a value. After a failure the caller still gets whatever contents
    // exist, so a test should assert the counts it relies on before indexing.
    packer::Manifest manifest;
    TempFolder folder;
    std::string error;
    EXPECT_TRUE(packer::ParseManifest(manifestText, folder / "game.manifest", manifest, error)) << error;
    packer::PackageContents contents = manifest.contents;
    EXPECT_TRUE(packer::BuildAssetRecords(manifest, contents, error)) << error;
    return contents;
}

// Looks at the first frame alone, which is enough for sprites of one frame. An unknown name
// records a failure and gives -1, which is no valid page index.
int PageOf(const packer::PackageContents& contents, const std::string& sprite) {
    for (const packer::SpriteRecord& record : contents.sprites)
        if (record.name == sprite)
            return contents.texturePageEntries[size_t(record.frameEntries[0])].textureIndex;
    ADD_FAILURE() << "no sprite " << sprite;
    return -1;
}

// Width and height of a page, from its PNG header.
std::pair<uint32_t, uint32_t> PageSize(const packer::TextureRecord& page) {
    // PNG stores its numbers with the highest byte first. The width follows the 8-byte signature
    // and the length and type of the first chunk, 4 bytes each, so it starts at byte 16, with the
    // height at 20. Each byte is widened before the shift, since a byte of 0x80 or more shifted by
    // 24 would not fit a signed int.
    auto word = [&](size_t at) {
        return uint32_t(page.png[at]) << 24 | uint32_t(page.png[at + 1]) << 16 |
               uint32_t(page.png[at + 2]) << 8 | page.png[at + 3];
    };
    return {word(16), word(20)};
}

TEST(AssetRecords, PicturesOfAPageGroupSharePagesOnlyWithEachOther) {
    const packer::PackageContents contents =
        ContentsOf("sprite spr_a size=8x8 gen=fill:FF0000 page=room1\n"
                   "sprite spr_b size=8x8 gen=fill:00FF00 page=room2\n"
                   "sprite spr_c size=8x8 gen=fill:0000FF\n"
                   "sprite spr_d size=8x8 gen=fill:FF0000 page=room2\n"
                   "sprite spr_e size=8x8 gen=fill:FFFF00 page=room1\n"
                   "sprite spr_f size=16x1 gen=fill:FFFFFF page=alone\n");
    // The four pages are the shared one, room1, room2 and alone. spr_a and spr_d are the same red
    // 8x8 picture wanted by two groups, so it moves to the shared page beside spr_c, which has no
    // group. That leaves spr_e on room1 and spr_b on room2.
    ASSERT_EQ(contents.textures.size(), 4u);
    // The picture of both groups is stored once, on the shared page.
    EXPECT_EQ(contents.sprites[0].frameEntries, contents.sprites[3].frameEntries);
    EXPECT_EQ(PageOf(contents, "spr_a"), PageOf(contents, "spr_c"));
    const std::set<int> pages = {PageOf(contents, "spr_a"), PageOf(contents, "spr_b"),
                                 PageOf(contents, "spr_e"), PageOf(contents, "spr_f")};
    EXPECT_EQ(pages.size(), 4u);
    // A page is cut to its content and not padded to a power of two: one 16x1 picture gives a 16x1
    // page.
    EXPECT_EQ(PageSize(contents.textures[size_t(PageOf(contents, "spr_f"))]), std::make_pair(16u, 1u));
}

TEST(AssetRecords, AGroupsPagesTakeTheSizesThatRoundUpToFewestPixels) {
    // Three of 700 x 700: two side by side and one under them would round up to 2048 x 2048; two on one
    // page and one on another round up to 2048 x 1024 and 1024 x 1024.
    const packer::PackageContents contents =
        ContentsOf("sprite spr_a size=700x700 gen=fill:FF0000 page=room\n"
                   "sprite spr_b size=700x700 gen=fill:00FF00 page=room\n"
                   "sprite spr_c size=700x700 gen=fill:0000FF page=room\n");
    // The cost of a page is counted with both sides rounded up to a power of two. Two pictures
    // side by side round up to 2048x1024, or 2 x 1024 x 1024, and the third to 1024x1024, together
    // 3 x 1024 x 1024. All three on one page would cost 4 x 1024 x 1024. The colours differ so
    // that the pictures are not merged as equal.
    uint64_t pixels = 0;
    for (const packer::TextureRecord& page : contents.textures) {
        const auto [width, height] = PageSize(page);
        // Widening the first factor makes the product 64 bits wide, so large pages cannot overflow
        // it.
        pixels += uint64_t(std::bit_ceil(width)) * std::bit_ceil(height);
    }
    EXPECT_EQ(pixels, 3u * 1024 * 1024);
    EXPECT_EQ(contents.textures.size(), 2u);
}

TEST(AssetRecords, PicturesOverAPagesSideShareTheLargerPagesOfTheirGroupOnly) {
    // Four of 2240 x 540: three under each other round up to 4096 x 2048, the fourth to 4096 x 1024, where
    // four pages of their own would round up to four of 4096 x 1024. Outside a group one has a page of its
    // own, of its very size.
    const packer::PackageContents contents =
        ContentsOf("background bg_a size=2240x540 gen=fill:FF0000 page=town\n"
                   "background bg_b size=2240x540 gen=fill:00FF00 page=town\n"
                   "background bg_c size=2240x540 gen=fill:0000FF page=town\n"
                   "background bg_d size=2240x540 gen=fill:FFFF00 page=town\n"
                   "background bg_e size=2240x540 gen=fill:00FFFF\n");
    // Counting pages by rounded size makes the check independent of the order in which the pages
    // are stored.
    std::map<std::pair<uint32_t, uint32_t>, int> rounded;
    for (const packer::TextureRecord& page : contents.textures) {
        const auto [width, height] = PageSize(page);
        ++rounded[{std::bit_ceil(width), std::bit_ceil(height)}];
    }
    // Three pictures of 540 make 1620 rows, which round up to 2048, and the width of 2240 rounds
    // up to 4096. The fourth of the group and the ungrouped bg_e each round up to 4096x1024, hence
    // the count of 2 for that size.
    EXPECT_EQ(rounded, (std::map<std::pair<uint32_t, uint32_t>, int>{{{4096, 1024}, 2}, {{4096, 2048}, 1}}));
    ASSERT_EQ(contents.backgrounds.size(), 5u);
    const packer::BackgroundRecord& outside = contents.backgrounds[4];
    const int page = contents.texturePageEntries[size_t(outside.entry)].textureIndex;
    EXPECT_EQ(PageSize(contents.textures[size_t(page)]), std::make_pair(2240u, 540u));
}

TEST(AssetRecords, PreciseSpritesGetOneMaskAFrameFromTheirAlphaOthersOneSolidMask) {
    // 4 x 2 frames at scale 1: frame 0 has (1, 0) and (2, 1), frame 1 has (3, 0).
    const std::string grid = "legend a=FF0000\n.a..\n..a.\n\n...a\n....\n";
    packer::Manifest manifest;
    TempFolder folder;
    std::filesystem::create_directory(folder / "grids");
    std::ofstream(folder / "grids/pair.grid") << grid;
    std::string error;
    ASSERT_TRUE(packer::ParseManifest("sprite spr_pair size=4x2 frames=2 gen=grid:pair mask=precise\n"
                                      "sprite spr_plain size=4x2 frames=2 gen=grid:pair\n",
                                      folder / "game.manifest", manifest, error))
        << error;
    packer::PackageContents contents = manifest.contents;
    ASSERT_TRUE(packer::BuildAssetRecords(manifest, contents, error)) << error;
    ASSERT_EQ(contents.sprites.size(), 2u);
    EXPECT_EQ(contents.sprites[0].collisionKind, 1);
    EXPECT_EQ(contents.sprites[0].maskCount, 2u);
    // A mask row takes whole bytes, and the leftmost pixel is the highest bit. Pixel 1 of row 0 is
    // therefore 0x40 and pixel 2 of row 1 is 0x20, then frame 1 follows with pixel 3 as 0x10 and
    // an empty row. The four bits past the 4 pixel width stay 0.
    EXPECT_EQ(contents.sprites[0].maskBits, (std::vector<uint8_t>{0x40, 0x20, 0x10, 0x00}));
    // Without a mask an instance of the sprite would be missed by every point test.
    EXPECT_EQ(contents.sprites[1].collisionKind, 0);
    EXPECT_EQ(contents.sprites[1].maskCount, 1u);
    // The solid mask is one byte for each of the 2 rows with the bits past the width set as well,
    // and both frames share it.
    EXPECT_EQ(contents.sprites[1].maskBits, (std::vector<uint8_t>{0xFF, 0xFF}));
}

// Like ContentsOf, but with a bare relative source name and no folder behind it, so it suits
// manifests whose lines name no grid or room contents to be read from beside them.
packer::PackageContents BuildContents(const std::string& manifestText) {
    packer::Manifest manifest;
    std::string error;
    packer::PackageContents contents;
    EXPECT_TRUE(packer::ParseManifest(manifestText, "game.manifest", manifest, error)) << error;
    contents = manifest.contents;
    EXPECT_TRUE(packer::BuildAssetRecords(manifest, contents, error)) << error;
    return contents;
}

TEST(AssetRecords, RoomsFollowTheirLinesInTheRoomOrderWhereverTheirIndexIs) {
    const packer::PackageContents contents = BuildContents("object obj_hero\n"
                                                           "room rm_b size=64x48 speed=30\n"
                                                           "room rm_a index=2 size=640x480 speed=62 "
                                                           "view=320x240 follow=obj_hero\n"
                                                           "room rm_c size=64x48 speed=30\n");
    // The order lists room indices by manifest line. rm_b takes 0, rm_a asks for 2, and rm_c gets
    // the free index 1, so the order is 0, 2, 1 while the rooms themselves are stored by index.
    EXPECT_EQ(contents.header.roomOrder, (std::vector<uint32_t>{0, 2, 1}));
    ASSERT_EQ(contents.rooms.size(), 3u);
    const packer::RoomRecord& followed = contents.rooms[2];
    EXPECT_EQ(followed.name, "rm_a");
    EXPECT_EQ(followed.speed, 62);
    EXPECT_EQ(followed.flags & packer::kRoomViewsEnabled, packer::kRoomViewsEnabled);
    // Fields the line leaves out are derived: the port takes the size of the view, and the border
    // is half the view, 160x120. The last 0 is the index of obj_hero.
    const packer::RoomViewRecord& view = followed.views[0];
    EXPECT_EQ(std::vector<int>({view.wview, view.hview, view.wport, view.hport, view.hborder, view.vborder,
                                view.objectFollowed}),
              std::vector<int>({320, 240, 320, 240, 160, 120, 0}));
    EXPECT_EQ(contents.rooms[0].flags & packer::kRoomViewsEnabled, 0u);
    EXPECT_FALSE(contents.rooms[0].views[0].visible);
}

// A view that rests on the room's bottom while its object walks there keeps the object nearer its edge.
TEST(AssetRecords, ARoomsBorderLineKeepsItsObjectThatFarInsideTheView) {
    const packer::PackageContents contents = BuildContents(
        "object obj_hero\nroom rm_a size=640x480 speed=60 view=320x240 border=160x72 follow=obj_hero\n");
    ASSERT_EQ(contents.rooms.size(), 1u);
    const packer::RoomViewRecord& view = contents.rooms[0].views[0];
    // The vertical 72 is the telling value, as 160 is also the default for a view 320 wide,
    // whereas the default for a height of 240 would be 120.
    EXPECT_EQ(std::vector<int>({view.hborder, view.vborder}), std::vector<int>({160, 72}));
}

// A test variant continues the game's manifest from a folder of its own: its rooms follow the game's in
// the room order, their contents come from beside its manifest, and its faults name its file.
TEST(AssetRecords, AnAddedManifestsRoomsFollowWithContentsFromItsOwnFolder) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "game/rooms");
    std::filesystem::create_directories(folder / "variant/rooms");
    std::ofstream(folder / "game/rooms/rm_game.room") << "obj_wall 0 0\n";
    std::ofstream(folder / "variant/rooms/rm_test.room") << "obj_wall 32 64\nobj_wall 96 64\n";
    const std::string game = folder / "game/game.manifest", variant = folder / "variant/test.manifest";
    // Parses the game and the added text as one manifest in two parts, each under its own path,
    // then builds the records. A false result may come from either stage, and error then holds
    // that stage's message.
    auto build = [&](const std::string& added, packer::PackageContents& contents, std::string& error) {
        packer::Manifest manifest;
        if (!packer::ParseManifest({{game, "object obj_wall\n"
                                           "room rm_game size=64x48 speed=30 contents=rooms/rm_game.room\n"
                                           "room rm_last index=5 size=64x48 speed=30\n"},
                                    {variant, added}},
                                   manifest, error))
            return false;
        contents = manifest.contents;
        return packer::BuildAssetRecords(manifest, contents, error);
    };
    packer::PackageContents contents;
    std::string error;
    ASSERT_TRUE(build("room rm_test size=128x96 speed=60 contents=rooms/rm_test.room\n", contents, error))
        << error;
    // rm_test is listed last but takes the free index 1, because rm_last claimed 5 for itself.
    EXPECT_EQ(contents.header.roomOrder, (std::vector<uint32_t>{0, 5, 1}));
    // The first fault spans both files, so its message gives a place in each. The second names a
    // file that exists beside the game's manifest but not beside the variant's, which shows that
    // the path is not looked up in the game's folder as a fallback.
    struct Fault {
        const char* added;
        std::string message;
    } faults[] = {{"room rm_game size=64x48 speed=30\n",
                   variant + ":1: room rm_game is already listed on " + game + " line 2"},
                  {"room rm_test size=64x48 speed=30 contents=rooms/rm_game.room\n",
                   "cannot read the room contents " + (folder / "variant/rooms/rm_game.room")}};
    for (const Fault& fault : faults) {
        EXPECT_FALSE(build(fault.added, contents, error)) << fault.added;
        EXPECT_EQ(error, fault.message);
    }
}

TEST(AssetRecords, AFontsGlyphsLieSortedOnAnEntryOfItsOwnWithoutTheCharactersTheFaceLacks) {
    const packer::PackageContents contents =
        BuildContents("font fnt_a file=DejaVuSans-Bold.ttf size=16 range=120-170 bold=1\n");
    ASSERT_EQ(contents.fonts.size(), 1u);
    const packer::FontRecord& font = contents.fonts[0];
    // The record keeps the range as the manifest wrote it, even though characters inside it have
    // no glyph.
    EXPECT_EQ(font.firstCharacter, 120);
    EXPECT_EQ(font.lastCharacter, 170);
    EXPECT_TRUE(font.bold);
    std::vector<uint16_t> characters;
    for (const packer::FontGlyphRecord& glyph : font.glyphs)
        characters.push_back(glyph.character);
    std::vector<uint16_t> expected;
    // Characters 127 to 159 are left out, so 120 to 126 and 160 to 170 remain, 18 glyphs in rising
    // order. Comparing whole vectors checks the order as well as the selection.
    for (uint16_t c = 120; c <= 170; ++c)
        if (c < 127 || c >= 160) expected.push_back(c); // DejaVu has no delete and no C1 controls
    EXPECT_EQ(characters, expected);
    // This has to stop the test, since a negative entry turned into size_t would index far outside
    // the vector.
    ASSERT_GE(font.pageEntry, 0);
    const packer::TexturePageEntryRecord& entry = contents.texturePageEntries[size_t(font.pageEntry)];
    EXPECT_EQ(std::vector<int>({entry.xOffset, entry.yOffset}), std::vector<int>({0, 0}));
    // Glyph positions are relative to the font's entry, so x plus width may reach the entry's
    // width but not pass it.
    for (const packer::FontGlyphRecord& glyph : font.glyphs) {
        EXPECT_LE(glyph.x + glyph.width, entry.width) << glyph.character;
        EXPECT_LE(glyph.y + glyph.height, entry.height) << glyph.character;
    }
    EXPECT_LE(entry.height, entry.width);
}

} // namespace
