// The program with sprites and backgrounds on a page: it runs, and a sprite or background record whose
// page entry or mask block lies outside the package fails the load with the chunk's name.
#include "ProgramRun.h"
#include "tests/engine/Sprite/SpriteFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(SpriteProgram, SpritesAndBackgroundsLoadAndDamagedRecordsFailTheLoad) {
    TempFolder work, home;
    const std::vector<uint8_t> good = WritePackageOf(FramedContents());
    ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), good);
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("Damaged game package"), std::string::npos) << ran.out;

    struct Case {
        const char* chunk;
        uint32_t word; // of the first record
        uint32_t value;
        const char* message;
    } cases[] = {
        {"SPRT", 15, 0, "Damaged game package: chunk SPRT: sprite frame entry outside the package\n"},
        {"SPRT", 19, 1000000, "Damaged game package: chunk SPRT: sprite mask block outside the record\n"},
        {"BGND", 4, 0, "Damaged game package: chunk BGND: background entry outside the package\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = good;
        const size_t chunk = PackageChunkData(damaged, c.chunk);
        ASSERT_NE(chunk, 0u) << c.chunk;
        const uint32_t value = c.value ? c.value : uint32_t(damaged.size() - 8);
        PutU32(damaged, U32(damaged, chunk + 4) + 4 * c.word, value);
        ProgramResult failed = RunFixturePackage(work.Path(), home.Path(), damaged);
        EXPECT_NE(failed.out.find(c.message), std::string::npos)
            << c.chunk << " word " << c.word << failed.out;
        EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << failed.out;
    }
}

// A room whose view is about 2^31 pixels wide over a tiled background: the frames are drawn in time.
TEST(SpriteProgram, AViewBillionsOfPixelsWideOverATiledBackgroundRunsItsFrames) {
    TempFolder work, home;
    packer::PackageContents contents = FramedContents();
    contents.header.roomOrder = {0};
    packer::RoomRecord& room = contents.rooms[0];
    room.flags = packer::kRoomViewsEnabled;
    room.views[0] = {true, 0, 0, 0x7FFFF000, 480, 0, 0, 640, 480};
    room.backgrounds[0].visible = true;
    room.backgrounds[0].index = 0;
    const std::vector<uint8_t> package = WritePackageOf(contents);
    ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), package, {{"VEL_TEST_FRAMES", "5"}});
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
}

} // namespace
