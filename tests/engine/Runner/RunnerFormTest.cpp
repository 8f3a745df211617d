/*
 * Builds game packages in memory with the packer, loads them through the runner's two passes and
 * checks what the load leaves behind. A test usually edits the sample contents, turns them into
 * bytes with Build and passes these to LoadPackageBytes. It then reads the engine's global tables,
 * the header, the options and the captured console text. Those globals outlive a single load, so
 * several tests load a second package to show that values of the first do not linger. Tests that
 * look at one pass at a time place the package in PackageStart and PackageSize themselves, then
 * call Code_Load before LoadGameData.
 */
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_Draw.h"
#include "Debug/DebugOverlay.h"
#include "Language/Language_Manager.h"
#include "Option/Option_Main.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Form.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Background/Background_Main.h"
#include "Extension/Extension_Load.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Shader_Main.h"
#include "Path/Path_Main.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Timeline/Timeline_Main.h"
#include "Support/Support_Various.h"
#include "tests/support/PackageFixture.h"
#include "tools/packer/ShaderRecords.h"
#include "tools/packer/Manifest.h"
#include "tools/packer/Samples.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Code/Code_Function.h"

#include <gtest/gtest.h>

namespace {

// Packs the contents with the chunks in the given order, so a test can add a chunk or rename one.
// A packing error is reported as a failure of the calling test, which still gets the bytes written
// so far.
std::vector<uint8_t> Build(const packer::PackageContents& contents,
                           const std::vector<std::string>& order = packer::GameChunkOrder()) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, order, bytes, error)) << error;
    return bytes;
}

// The "Process Chunk" lines an independent walk of the bytes expects.
std::vector<std::string> ExpectedChunkLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    // The tag has no terminating zero, so its length of 4 is given. The step is the 8 bytes of tag
    // and length plus the data.
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + U32(bytes, at + 4))
        lines.push_back("Process Chunk: " + std::string(reinterpret_cast<const char*>(&bytes[at]), 4) +
                        "   " + std::to_string(U32(bytes, at + 4)) + "\n");
    return lines;
}

using PackageLoad = PackageTest;

// The startup console gets one line for a chunk although two passes run, so the lines can be
// compared one to one with the walk of the bytes.
TEST_F(PackageLoad, EveryChunkIsProcessedInFileOrderWithItsLength) {
    std::vector<uint8_t> bytes = packer::SamplePackage();
    PackageLoadResult result = LoadPackageBytes(bytes);
    EXPECT_TRUE(result.firstPass);
    EXPECT_TRUE(result.secondPass);
    std::vector<std::string> lines = consoles.startup.Lines("Process Chunk: ");
    EXPECT_EQ(lines, ExpectedChunkLines(bytes));
    // The walk and the loader could both stop early at the same wrong length, so the number of
    // lines is also held against the packer's order.
    EXPECT_EQ(lines.size(), packer::GameChunkOrder().size());
    EXPECT_EQ(consoles.error.text, "");
}

TEST_F(PackageLoad, UnknownChunkFailsTheLoadAfterEveryOtherChunkWasRead) {
    std::vector<std::string> order = packer::GameChunkOrder();
    // The third place puts the unknown chunk ahead of the rooms' order check and the textures
    // below, which shows that reading goes on after it.
    order.insert(order.begin() + 2, "ABCD");
    packer::PackageContents contents = packer::SampleContents();
    contents.header.roomOrder = {2, 0, 1};
    PackageLoadResult result = LoadPackageBytes(Build(contents, order));
    EXPECT_FALSE(result.secondPass);
    // The number is the tag read as a little-endian word: A to D are 0x41 to 0x44, which gives
    // 0x44434241 or 1145258561. The single line shows that just one of the passes reports the tag
    // here.
    EXPECT_EQ(consoles.debug.Lines("unknown Chunk"),
              std::vector<std::string>{"unknown Chunk ABCD:1145258561\n"});
    // Chunks after the unknown one were still read.
    EXPECT_EQ(PackageTextureIds.size(), 2u);
    EXPECT_EQ(RoomOrder, (std::vector<int32_t>{2, 0, 1}));
}

TEST_F(PackageLoad, AnUnknownTagReachesTheConsolesWithoutItsControlBytes) {
    std::vector<std::string> order = packer::GameChunkOrder();
    // The tag is the escape byte followed by [2J, a sequence that clears a terminal. The console
    // must get a question mark in place of the escape byte.
    order.insert(order.begin() + 2, "\x1b[2J");
    PackageLoadResult result = LoadPackageBytes(Build(packer::SampleContents(), order));
    EXPECT_FALSE(result.secondPass);
    EXPECT_EQ(consoles.error.Lines("Damaged game package"),
              std::vector<std::string>{"Damaged game package: chunk ?[2J: unknown chunk\n"});
}

TEST_F(PackageLoad, ZeroLengthChunksAreSkippedByBothPasses) {
    packer::PackageWriter writer;
    writer.AddChunk("GEN8");
    // An unknown tag fails a load when its chunk has data. With length 0 it is passed over without
    // a message, though it still gets its Process Chunk line.
    writer.AddChunk("ABCD");
    writer.AddChunk("OPTN");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writer.Write(bytes, error));
    PackageLoadResult result = LoadPackageBytes(bytes);
    EXPECT_TRUE(result.firstPass);
    EXPECT_TRUE(result.secondPass);
    EXPECT_EQ(consoles.debug.text, "");
    EXPECT_EQ(consoles.startup.Lines("Get Header Information").size(), 0u);
    EXPECT_EQ(consoles.startup.Lines("Process Chunk: ").size(), 3u);
}

TEST_F(PackageLoad, WrongFormLengthReadsNoChunkAndFailsTheLoad) {
    for (int32_t change : {-4, 4, 0x10000}) {
        std::vector<uint8_t> bytes = packer::SamplePackage();
        // Adding the unsigned form of -4 wraps around and so subtracts 4. The length is tried too
        // short, slightly too long and far too long.
        PutU32(bytes, 4, U32(bytes, 4) + uint32_t(change));
        consoles.startup.text.clear();
        consoles.error.text.clear();
        PackageLoadResult result = LoadPackageBytes(bytes);
        EXPECT_FALSE(result.firstPass) << change;
        EXPECT_FALSE(result.secondPass) << change;
        EXPECT_EQ(consoles.error.text,
                  "Damaged game package: chunk FORM: length does not match the package size\n")
            << change;
        // The length is compared before the first chunk is touched, so not even a Process Chunk
        // line may appear.
        EXPECT_TRUE(consoles.startup.Lines("Process Chunk: ").empty()) << change;
        EXPECT_TRUE(RoomOrder.empty()) << change;
    }
}

// Bytes of another kind are no game package, whatever their length word says.
TEST_F(PackageLoad, BytesThatDoNotBeginWithFormAreNoGamePackage) {
    std::vector<uint8_t> zip = packer::SamplePackage();
    // Only the four tag bytes change, so the length word still matches the size and the tag alone
    // must cause the refusal.
    memcpy(zip.data(), "PK\3\4", 4);
    // The second case has three bytes, fewer than the tag it is compared with, so the size has to
    // be checked before the tag is read.
    const std::vector<std::vector<uint8_t>> cases = {zip, {'G', 'I', 'F'}, std::vector<uint8_t>(64, 'x')};
    for (const std::vector<uint8_t>& bytes : cases) {
        consoles.error.text.clear();
        consoles.startup.text.clear();
        PackageLoadResult result = LoadPackageBytes(bytes);
        EXPECT_FALSE(result.firstPass) << bytes.size();
        EXPECT_FALSE(result.secondPass) << bytes.size();
        EXPECT_EQ(consoles.error.text, "Not a game package: it does not begin with \"FORM\"\n")
            << bytes.size();
        EXPECT_TRUE(consoles.startup.Lines("Process Chunk: ").empty()) << bytes.size();
    }
}

// The second pass must not clear what the first found: a string list out of bounds fails the load.
TEST_F(PackageLoad, DamageFoundByTheFirstPassFailsTheLoad) {
    std::vector<uint8_t> bytes = packer::SamplePackage();
    size_t strings = 8;
    // The search has no end test and relies on the sample holding a STRG chunk.
    while (memcmp(&bytes[strings], "STRG", 4) != 0)
        strings += 8 + U32(bytes, strings + 4);
    // The first data word is the number of strings. At 4 bytes for an offset, 0x40000000 of them
    // need 2^32 bytes, which is 0 in 32 bits.
    PutU32(bytes, strings + 8, 0x40000000);
    PackageLoadResult result = LoadPackageBytes(bytes);
    EXPECT_FALSE(result.firstPass);
    EXPECT_FALSE(result.secondPass);
    EXPECT_NE(consoles.error.text.find("Damaged game package: chunk STRG"), std::string::npos)
        << consoles.error.text;
}

// A resource chunk of three slots, the middle one empty; each record is `recordWords` words of `word`.
void AddResourceChunk(packer::PackageWriter& writer, const std::string& tag, int recordWords, uint32_t word) {
    packer::ChunkData& data = writer.AddChunk(tag);
    // Labels stand for offsets that are not known yet: Ref leaves a place for one and Mark fixes
    // it at the current end of the data.
    packer::Label first = writer.NewLabel(), last = writer.NewLabel();
    // The list is the count followed by three offsets, where 0 means an empty slot. With 4-word
    // records the chunk takes 16 bytes of list and 32 bytes of records.
    data.U32(3);
    data.Ref(first);
    data.U32(0);
    data.Ref(last);
    for (packer::Label label : {first, last}) {
        data.Mark(label);
        for (int i = 0; i < recordWords; ++i)
            data.U32(word);
    }
}

// Gives the readers small chunks of their own kind and compares the size of each table afterwards.
// Most chunks have an empty middle slot, so a count of 3 shows that the slot was kept and later
// resources did not move to a lower index.
TEST_F(PackageLoad, EveryResourceChunkReachesItsReader) {
    packer::PackageWriter writer;
    packer::PackageContents contents = packer::SampleContents();
    contents.header.roomOrder = {2, 0}; // the rooms the chunk below holds
    packer::WriteHeader(writer, contents.header);
    packer::WriteOptions(writer, contents.options);
    for (const char* tag : {"EXTN", "SOND", "AGRP"})
        AddResourceChunk(writer, tag, 4, 0);
    AddResourceChunk(writer, "PATH", 5, 0); // a path without points
    // Shader records without texts; the reader skips an offset of 0 rather than keeping a slot.
    packer::ShaderRecord shader, noShader;
    shader.name = "sh_untexted";
    noShader.empty = true;
    packer::WriteShaders(writer, {shader, noShader, shader});
    AddResourceChunk(writer, "BGND", 5, 0);  // a background without a page entry
    AddResourceChunk(writer, "SPRT", 16, 0); // no frames and a mask count of 0
    AddResourceChunk(writer, "FONT", 11, 0); // a font without glyphs
    packer::TimeLineRecord timeLine, noTimeLine;
    noTimeLine.empty = true;
    packer::WriteTimeLines(writer, {timeLine, noTimeLine, timeLine});
    packer::RoomRecord room, noRoom;
    noRoom.empty = true;
    packer::WriteRooms(writer, {room, noRoom, room}, contents.header.formatVersion);
    AddResourceChunk(writer, "AUDO", 2, 4); // {length 4, 4 bytes}
    // Two script slots, the first empty and the second a record of a name and a number, so the
    // name must turn up at index 1.
    packer::ChunkData& scripts = writer.AddChunk("SCPT");
    scripts.U32(2);
    packer::Label script = writer.NewLabel();
    scripts.U32(0);
    scripts.Ref(script);
    scripts.Mark(script);
    scripts.String("scr_first");
    scripts.U32(7);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writer.Write(bytes, error)) << error;

    // The first pass needs no check of its own, because a failure there also makes the second
    // report failure.
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    for (auto [name, count] :
         std::initializer_list<std::pair<const char*, int32_t>>{{"EXTN", Extension_PackageCount()},
                                                                {"SOND", Audio_SoundCount()},
                                                                {"AGRP", AudioGroup_Count()},
                                                                {"SPRT", Sprite_Number()},
                                                                {"BGND", Background_Number()},
                                                                {"PATH", Path_Number()},
                                                                {"FONT", Font_Number()},
                                                                {"TMLN", TimeLine_Number()},
                                                                {"ROOM", Room_Number()},
                                                                {"AUDO", Audio_DataCount()}})
        EXPECT_EQ(count, 3) << name;
    // Three shader slots were written, but the empty one is dropped, so the last shader moves from
    // index 2 to index 1.
    EXPECT_EQ(Shader_Number(), 2);
    // The two names are read by index next, so a wrong count has to end the test here.
    ASSERT_EQ(Script_Count, 2);
    EXPECT_EQ(Script_Names[0], nullptr);
    EXPECT_STREQ(Script_Names[1], "scr_first");

    // The next load starts from empty tables, the built-ins too: their ids are their places.
    const int32_t builtins = BuiltinFunctionCount;
    // The sample holds neither sprites nor scripts, so the zero counts below can come only from
    // tables emptied between the loads.
    ASSERT_TRUE(LoadPackageBytes(packer::SamplePackage()).secondPass);
    EXPECT_EQ(BuiltinFunctionCount, builtins);
    EXPECT_EQ(Sprite_Number(), 0);
    EXPECT_EQ(Script_Count, 0);
}

// Loads a version 2 package, whose header carries a game speed and whose texture records have a
// word more to read, then a version 1 package to show that the version flag goes back.
TEST_F(PackageLoad, VersionTwoPackagesReadTheirOwnLayouts) {
    packer::PackageContents contents = packer::SampleContents();
    contents.header.roomOrder = {2, 0, 1};
    contents.header.majorVersion = 2;
    contents.header.gameSpeed = 30.0f;
    contents.options.flags = packer::kOptionNewAudio; // bits 26 and 27 follow from version 2
    contents.textures[1].extra = 5;
    ASSERT_TRUE(LoadPackageBytes(Build(contents)).secondPass) << consoles.error.text;
    EXPECT_TRUE(PackageIsVersion2);
    EXPECT_EQ(PackageHeader.gameSpeed, 30.0f);
    // The speed in the header also sets the rate of the global frame timer, here 30.
    EXPECT_EQ(GameTimer.rate, 30.0);
    EXPECT_EQ(PackageTextureIds.size(), 2u);
    // The flags written above leave out the bits for these two options, so they are true because
    // of the version alone.
    EXPECT_TRUE(Options.spatialIndex);
    EXPECT_TRUE(Options.boxCompatibility);
    EXPECT_EQ(RoomOrder, (std::vector<int32_t>{2, 0, 1}));

    ASSERT_TRUE(LoadPackageBytes(packer::SamplePackage()).secondPass);
    EXPECT_FALSE(PackageIsVersion2);
    // The timer is global and may still run at 30, so it is put back for the tests that follow.
    GameTimer = FrameTimer();
}

TEST_F(PackageLoad, NullPackageFails) {
    // Without a package in the globals, LoadGameData has nothing to read and must return false.
    FreeGameData();
    EXPECT_FALSE(LoadGameData());
}

// Writes header fields with values unlike one another, so that a field read from the wrong place
// shows up as a wrong number, and checks them after both passes.
TEST_F(PackageLoad, HeaderRoundTrip) {
    packer::PackageContents contents = packer::SampleContents();
    contents.header.roomOrder = {2, 0, 1};
    packer::HeaderRecord& h = contents.header;
    h.debugDisabled = 1;
    h.configName = "Release";
    h.projectName = "Brisella";
    h.displayName = "Brisella!";
    h.gameId = 77;
    h.lastInstanceId = 100941;
    h.lastTileId = 10000123;
    // The first and the last byte of the identifier are set, so a copy that is shifted or one byte
    // short is noticed.
    h.identifier[0] = 0xAB;
    h.identifier[15] = 0xCD;
    // Bits 2 and 57 are set, one in each half, so a read of only 32 bits or with the halves
    // swapped gives another value.
    h.featureMask = 0x0200000000000004ull;
    h.steamAppId = 480;
    LoadPackageBytes(Build(contents));

    EXPECT_EQ(PackageHeader.kind, 800);
    EXPECT_EQ(PackageHeader.debugDisabled, 1);
    EXPECT_EQ(PackageHeader.formatVersion, 16u);
    EXPECT_EQ(PackageHeader.configName, "Release");
    EXPECT_EQ(PackageHeader.projectName, "Brisella");
    EXPECT_EQ(PackageHeader.displayName, "Brisella!");
    EXPECT_EQ(PackageHeader.gameId, 77);
    EXPECT_EQ(PackageHeader.identifier[0], 0xAB);
    EXPECT_EQ(PackageHeader.identifier[15], 0xCD);
    EXPECT_EQ(PackageHeader.majorVersion, 1);
    EXPECT_FALSE(PackageIsVersion2);
    EXPECT_EQ(PackageHeader.windowWidth, 960);
    EXPECT_EQ(PackageHeader.windowHeight, 540);
    EXPECT_EQ(PackageHeader.infoFlags, 0x8A2u);
    EXPECT_FALSE(PackageHeader.objectStyle);
    EXPECT_EQ(PackageHeader.featureMask, 0x0200000000000004ull);
    EXPECT_EQ(PackageHeader.steamAppId, 480u);
    EXPECT_TRUE(PackageHeader.newerCodeLayout);
    // The last ids are checked in the room globals, where the load puts them beside the header.
    EXPECT_EQ(Room_LastInstanceId, 100941);
    EXPECT_EQ(Room_LastTileId, 10000123);
    EXPECT_EQ(RoomOrder, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(GlobalScriptCount, 1u);
    // The script list is a pointer to raw package data, so its entries are read with
    // Package_ReadU32 and not as an array of integers.
    EXPECT_EQ(Package_ReadU32(GlobalScriptList), 675u);
}

TEST_F(PackageLoad, InAWindowClearsTheFullScreenBitInBothPasses) {
    packer::PackageContents contents = packer::SampleContents();
    // Full screen is bit 0: 0x8A3 without it is 0x8A2, the value expected after each pass.
    contents.header.infoFlags = 0x8A3;
    std::vector<uint8_t> bytes = Build(contents);
    CommandLine.windowed = true;
    // The package is placed by hand because LoadPackageBytes would run both passes at once, and
    // the header has to be looked at between them.
    PackageSize = uint32_t(bytes.size());
    PackageStart = static_cast<uint8_t*>(VEL_ALLOC(PackageSize, false));
    memcpy(PackageStart, bytes.data(), bytes.size());
    ASSERT_TRUE(Code_Load(PackageStart, PackageSize));
    EXPECT_EQ(PackageHeader.infoFlags, 0x8A2u);
    PackageHeader.infoFlags = 0x8A3; // the second pass reads the header again
    ASSERT_TRUE(LoadGameData());
    EXPECT_EQ(PackageHeader.infoFlags, 0x8A2u);
}

TEST_F(PackageLoad, OlderHeaderTagsKeepKind700AfterTheSecondPass) {
    for (const char* tag : {"GEN7", "GENL"}) {
        packer::PackageContents contents = packer::SampleContents();
        contents.header.tag = tag;
        std::vector<std::string> order = packer::GameChunkOrder();
        // The header chunk stands first in the order, and its name there must agree with the tag
        // set in the contents.
        order[0] = tag;
        std::vector<uint8_t> bytes = Build(contents, order);
        PackageSize = uint32_t(bytes.size());
        // The round before left its package loaded, so it is freed before PackageStart takes a new
        // block.
        FreeGameData();
        PackageSize = uint32_t(bytes.size());
        PackageStart = static_cast<uint8_t*>(VEL_ALLOC(PackageSize, false));
        memcpy(PackageStart, bytes.data(), bytes.size());
        ASSERT_TRUE(Code_Load(PackageStart, PackageSize));
        // The first pass reports 800 for the older tags as well; 700 appears only once the second
        // pass has read the header.
        EXPECT_EQ(PackageHeader.kind, 800) << tag;
        ASSERT_TRUE(LoadGameData());
        EXPECT_EQ(PackageHeader.kind, 700) << tag;
    }
    // A load of the current header must bring back 800, so the 700 of the rounds above does not
    // stick.
    LoadPackageBytes(packer::SamplePackage());
    EXPECT_EQ(PackageHeader.kind, 800);
}

// The texture index of each TPAG entry of the loaded package, and the entries' other fields.
std::vector<packer::TexturePageEntryRecord> LoadedTexturePageEntries() {
    std::vector<packer::TexturePageEntryRecord> entries;
    ChunkWalker walker(PackageStart, PackageSize);
    PackageChunk chunk;
    while (walker.Next(chunk)) {
        if (chunk.Tag() != Package_Tag("TPAG")) continue;
        uint32_t count;
        std::vector<uint32_t> offsets;
        // The list holds offsets from the start of the package, not from the chunk, which is why
        // they are added to PackageStart below.
        EXPECT_TRUE(chunk.OffsetList(0, count, offsets));
        for (uint32_t offset : offsets) {
            const uint8_t* e = PackageStart + offset;
            // An entry is eleven 16-bit words, 22 bytes in all. The two offsets at 8 and 10 and
            // the texture index at 20 are signed, so a stored 0xFFFF reads back as -1.
            auto u16 = [&](int at) { return Package_ReadU16(e + at); };
            entries.push_back({u16(0), u16(2), u16(4), u16(6), int16_t(u16(8)), int16_t(u16(10)), u16(12),
                               u16(14), u16(16), u16(18), int16_t(u16(20))});
        }
    }
    return entries;
}

// Compares two entries without their texture index, because the load replaces the page number
// there with a runner texture id.
bool SameEntry(const packer::TexturePageEntryRecord& a, const packer::TexturePageEntryRecord& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.xOffset == b.xOffset &&
           a.yOffset == b.yOffset && a.targetWidth == b.targetWidth && a.targetHeight == b.targetHeight &&
           a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight;
}

TEST_F(PackageLoad, TexturePageEntriesGetRunnerTextureIds) {
    ASSERT_EQ(Texture_AddDevice(nullptr, 1, 1), 0); // the display's white texture
    ASSERT_TRUE(LoadPackageBytes(packer::SamplePackage()).secondPass);

    // The white texture holds slot 0, so page 0 becomes texture 1 and page 1 becomes texture 2.
    // Ids that differ from page numbers show whether the translation took place.
    EXPECT_EQ(PackageTextureIds, (std::vector<int32_t>{1, 2}));
    std::vector<packer::TexturePageEntryRecord> loaded = LoadedTexturePageEntries();
    std::vector<packer::TexturePageEntryRecord> written = packer::SampleContents().texturePageEntries;
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].textureIndex, 1);
    EXPECT_EQ(loaded[1].textureIndex, 2);
    // The third entry has no texture, and the load marks it with -1. The message expected below
    // appears once for the three entries.
    EXPECT_EQ(loaded[2].textureIndex, -1);
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_TRUE(SameEntry(loaded[i], written[i])) << i;
    EXPECT_EQ(consoles.debug.Lines("what!!!!"), std::vector<std::string>{"what!!!!\n"});
    // The slot is dereferenced next, so a null has to end the test here.
    ASSERT_NE(Texture_GetSlot(2), nullptr);
    EXPECT_EQ(Texture_GetSlot(2)->width, 100);
    EXPECT_EQ(Texture_GetSlot(2)->height, 2);
}

TEST_F(PackageLoad, OptionsRoundTripWithTheSpecialConstants) {
    packer::PackageContents contents = packer::SampleContents();
    contents.options.constants.push_back({"MyConst", "5"});
    contents.options.constants.push_back({"VersionMajor", "3"});
    contents.options.constants.push_back({"VersionMinor", "12"});
    // Both globals start with values the load must change, so the checks for 1 and true cannot
    // pass on old state.
    SleepMargin = 10;
    ShowErrorDialogs = false; // "-noerrors"
    ASSERT_TRUE(LoadPackageBytes(Build(contents)).secondPass);
    EXPECT_EQ(SleepMargin, 1);
    EXPECT_EQ(Draw_GetColour(), 0xFFFFFFFFu);
    EXPECT_EQ(Options.defaultDrawColour, 0xFFFFFFFFu);
    // The two version constants stay in the list with the ordinary one, in the order written, and
    // also supply the version shown by the overlay.
    EXPECT_EQ(Options.constantNames, (std::vector<std::string>{"MyConst", "VersionMajor", "VersionMinor"}));
    EXPECT_EQ(Options.constantValues, (std::vector<std::string>{"5", "3", "12"}));
    // The debug overlay's header band names the game with that version.
    EXPECT_EQ(DebugOverlay_GameLine(), "Game : Brisella v3.12");
    EXPECT_TRUE(Options.newAudio);
    EXPECT_TRUE(Options.spatialIndex);
    EXPECT_TRUE(Options.boxCompatibility);
    EXPECT_TRUE(ShowErrorDialogs);
}

TEST_F(PackageLoad, GameOptionsLeaveTheConstantListEmpty) {
    ASSERT_TRUE(LoadPackageBytes(packer::SamplePackage()).secondPass);
    EXPECT_TRUE(Options.constantNames.empty());
    EXPECT_EQ(DebugOverlay_GameLine(), "Game : Brisella v0.0");
}

// Writes options that differ from the defaults under layout version 3 and expects the defaults:
// the scale stays 100 although 50 is in the chunk.
TEST_F(PackageLoad, OptionsLayoutVersion3LeavesTheDefaults) {
    packer::PackageContents contents = packer::SampleContents();
    contents.options.layoutVersion = 3;
    contents.options.flags |= packer::kOptionFullScreen | packer::kOptionPauseInactive;
    contents.options.scale = 50;
    ASSERT_TRUE(LoadPackageBytes(Build(contents)).secondPass);
    EXPECT_FALSE(Options.fullScreen);
    EXPECT_FALSE(Options.pauseWhenInactive);
    EXPECT_EQ(Options.scale, 100);
    EXPECT_TRUE(Options.constantNames.empty());
    EXPECT_EQ(DebugOverlay_GameLine(), "Game : Brisella v0.0");
}

// Another layout version is passed over whatever its length; only version 2 must hold all its words.
TEST_F(PackageLoad, ShortOptionsChunkOfAnotherVersionIsPassedOver) {
    for (uint32_t version : {3u, 2u}) {
        packer::PackageWriter writer;
        writer.AddChunk("GEN8");
        packer::ChunkData& options = writer.AddChunk("OPTN");
        options.U32(0x80000000u);
        // The chunk ends after this second word. Version 3 is skipped and the load succeeds, while
        // version 2 needs the words that are not there and fails with a message.
        options.U32(version);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(writer.Write(bytes, error)) << error;
        consoles.error.text.clear();
        PackageLoadResult result = LoadPackageBytes(bytes);
        EXPECT_EQ(result.secondPass, version != 2) << version;
        EXPECT_EQ(consoles.error.text.empty(), version != 2) << version << consoles.error.text;
        EXPECT_EQ(Options.scale, 100) << version;
    }
}

// Writes the same values in the older and the newer option layout and checks them against one
// list, so both readers must agree field by field.
TEST_F(PackageLoad, BothOptionLayoutsReadTheSameValues) {
    for (bool older : {false, true}) {
        packer::PackageContents contents = packer::SampleContents();
        contents.options.olderLayout = older;
        // The flags are assigned, not added to those of the sample, so the cursor and Alt+Enter
        // options must read false. Bit 13 has to arrive in keptFlags[13], with its neighbour 12
        // left clear.
        contents.options.flags = packer::kOptionFullScreen | packer::kOptionNewAudio |
                                 packer::kOptionPauseInactive | packer::kOptionChangeResolution | (1u << 13);
        contents.options.scale = 75;
        contents.options.windowColour = 0x123456;
        contents.options.colourDepth = 2;
        contents.options.resolution = 4;
        contents.options.refreshRate = 5;
        contents.options.valueA = 7;
        contents.options.valueB = 9;
        ASSERT_TRUE(LoadPackageBytes(Build(contents)).secondPass) << older;
        EXPECT_TRUE(Options.fullScreen) << older;
        EXPECT_TRUE(Options.newAudio) << older;
        EXPECT_TRUE(Options.pauseWhenInactive) << older;
        EXPECT_TRUE(Options.changeResolution) << older;
        EXPECT_FALSE(Options.showCursor) << older;
        EXPECT_FALSE(Options.altEnterFullScreen) << older;
        EXPECT_TRUE(Options.keptFlags[13]) << older;
        EXPECT_FALSE(Options.keptFlags[12]) << older;
        EXPECT_EQ(Options.scale, 75) << older;
        EXPECT_EQ(Options.windowColour, 0x123456u) << older;
        EXPECT_EQ(Options.colourDepth, 2) << older;
        EXPECT_EQ(Options.resolution, 4) << older;
        EXPECT_EQ(Options.refreshRate, 5) << older;
        EXPECT_EQ(Options.valueA, 7) << older;
        EXPECT_EQ(Options.valueB, 9) << older;
        EXPECT_EQ(SleepMargin, 1) << older;
    }
}

TEST_F(PackageLoad, InAWindowKeepsFullScreenOptionOff) {
    packer::PackageContents contents = packer::SampleContents();
    // The package asks for full screen while the command line asks for a window, and the command
    // line must win.
    contents.options.flags |= packer::kOptionFullScreen;
    CommandLine.windowed = true;
    ASSERT_TRUE(LoadPackageBytes(Build(contents)).secondPass);
    EXPECT_FALSE(Options.fullScreen);
}

TEST_F(PackageLoad, LanguagesRoundTrip) {
    packer::PackageContents contents = packer::SampleContents();
    contents.languages.entryNames = {"hello", "bye"};
    // A language's values stand in the order of the entry names, so index 1 is the text for bye.
    contents.languages.languages = {{"English", "GB", {"Hello", "Bye"}}, {"Deutsch", "DE", {"Hallo", ""}}};
    ASSERT_TRUE(LoadPackageBytes(Build(contents)).secondPass);
    ASSERT_EQ(Language_Count, 2);
    ASSERT_EQ(Language_EntryCount, 2);
    EXPECT_EQ(Language_Current, 0);
    EXPECT_STREQ(Language_EntryNames[1], "bye");
    EXPECT_STREQ(Language_Languages[1].name, "Deutsch");
    EXPECT_STREQ(Language_Languages[1].region, "DE");
    EXPECT_STREQ(Language_Languages[0].values[1], "Bye");
    // A loaded value can be null, so code that shows a text has to check for it first.
    EXPECT_EQ(Language_Languages[1].values[1], nullptr);
}

TEST_F(PackageLoad, LanguagesWithoutEntriesLeaveNoCurrentLanguage) {
    packer::PackageContents contents = packer::SampleContents();
    // A language without entry names is not kept: the count stays 0 and the current language is
    // -1, not index 0.
    contents.languages.languages = {{"English", "GB", {}}};
    ASSERT_TRUE(LoadPackageBytes(Build(contents)).secondPass);
    EXPECT_EQ(Language_Count, 0);
    EXPECT_EQ(Language_Current, -1);
    ASSERT_TRUE(LoadPackageBytes(packer::SamplePackage()).secondPass);
    EXPECT_EQ(Language_Current, -1);
}

TEST_F(PackageLoad, EmbeddedImagesRoundTrip) {
    packer::PackageContents contents = packer::SampleContents();
    contents.embeddedImages = {{"particle_disk", {1, 2, 3}}, {"splash_image", {4, 5}}};
    std::vector<std::string> order = packer::GameChunkOrder();
    // EMBI is not part of the usual chunk order, so it has to be added for the images to be
    // written.
    order.push_back("EMBI");
    ASSERT_TRUE(LoadPackageBytes(Build(contents, order)).secondPass);
    // With true a part of the name is enough, so splash finds splash_image. With false the whole
    // name must match, and the same search below returns null.
    const EmbeddedImage* splash = EmbeddedImage_Find("splash", true);
    ASSERT_NE(splash, nullptr);
    EXPECT_STREQ(splash->name, "splash_image");
    EXPECT_EQ(splash->data[1], 5);
    EXPECT_EQ(EmbeddedImage_Find("splash", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("particle_disk", false)->data[0], 1);
}

} // namespace
