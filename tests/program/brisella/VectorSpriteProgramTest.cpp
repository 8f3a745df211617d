// The program with an instance showing a vector sprite: the gradient ring is drawn with its hole, and a
// package whose vector record is damaged fails the load with the reason.
#include "ProgramRun.h"
#include "tests/engine/Sprite/VectorFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Room 0 shows one instance of an object whose sprite is the ring, at (100, 100) in a 640 x 480 window.
packer::PackageContents RingRoom() {
    packer::PackageContents contents = VectorContents(GradientRing());
    contents.header.windowWidth = 640, contents.header.windowHeight = 480;
    packer::ObjectRecord object;
    object.name = "obj_ring";
    object.spriteWord = 0;
    contents.objects = {object};
    contents.rooms[0].colour = 0x204020; // 0xBBGGRR
    contents.rooms[0].instances = {{100, 100, 0, 100001}};
    contents.header.roomOrder = {0};
    return contents;
}

TEST(VectorSpriteProgram, AnInstanceShowsItsVectorSpriteAndDamagedRecordsFailTheLoad) {
    TempFolder work, home;
    const std::vector<uint8_t> good = WritePackageOf(RingRoom());
    ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), good,
                                          {{"VEL_TEST_FRAMES", "3"},
                                           {"VEL_TEST_CLOCK", "virtual"},
                                           {"VEL_TEST_CAPTURE", work / "shots"},
                                           {"VEL_TEST_CAPTURE_FRAMES", "2"}});
    ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("Damaged game package"), std::string::npos) << ran.out;
    Image frame;
    ASSERT_TRUE(ReadPng(work / "shots/frame_2.png", frame));
    ASSERT_EQ(frame.width, 640u);
    ExpectPixels(frame, {{116, 116, 0x204020, "the hole shows the room's colour"},
                         {300, 300, 0x204020, "the room beside the sprite"}});
    const uint32_t left = RgbAt(frame, 101, 116), right = RgbAt(frame, 130, 116);
    EXPECT_GT(left >> 16, 0xC0u) << std::hex << left;    // red at the left border
    EXPECT_GT(right & 0xFF, 0xC0u) << std::hex << right; // blue at the right one

    // The frame's object count (byte 556 of the block) names more objects than there are.
    std::vector<uint8_t> damaged = good;
    const size_t chunk = PackageChunkData(damaged, "SPRT");
    ASSERT_NE(chunk, 0u);
    const uint32_t record = U32(damaged, chunk + 4);
    const size_t block = record + 4 * 19; // after the header, the kind's words, the version and no entries
    ASSERT_EQ(U32(damaged, block), 0x80000000u);
    PutU32(damaged, block + 556, 2);
    ProgramResult failed = RunFixturePackage(work.Path(), home.Path(), damaged);
    EXPECT_NE(failed.out.find("Damaged game package: chunk SPRT: vector sprite data: more objects than the "
                              "data holds\n"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << failed.out;
}

} // namespace
