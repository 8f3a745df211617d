// The start-up splash as the program draws it: the image fitted to the window on black, then the game.
#include "tests/support/GoldenImage.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/TempFolder.h"

#include "Support/Support_TestSwitches.h"
#include "tools/packer/Records.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

constexpr int kWindowWidth = 96, kWindowHeight = 54;

// One room of the window's size, cleared to green.
std::string WriteGreenRoomPackage(const TempFolder& folder) {
    packer::PackageContents contents;
    packer::RoomRecord room;
    room.name = "rm_green";
    room.width = kWindowWidth, room.height = kWindowHeight;
    room.colour = 0x00FF00;
    contents.header.windowWidth = kWindowWidth, contents.header.windowHeight = kWindowHeight;
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    const std::string path = folder / "green.pkg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class Splash : public ::testing::Test {
  protected:
    TempFolder folder;
    void TearDown() override { TestSwitches = TestSwitchValues(); }
};

// A 40 x 20 image is wider than the 96 x 54 window: it fills the width, and the height it needs (48 of 54
// rows) is centred between bands of black three rows high. Its texture is rounded up to 64 x 32, so a
// quad that took the whole texture would show black on its right and bottom.
TEST_F(Splash, FramesShowTheImageFittedOnBlackThenTheFirstRoom) {
    const std::string package = WriteGreenRoomPackage(folder);
    const std::vector<uint8_t> png = PngFileOf(std::vector<uint32_t>(40 * 20, 0xFFFF0000), 40, 20);
    std::ofstream(folder / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    TestSwitches.captureFolder = folder.Path();
    TestSwitches.captureFrames = {1};
    PlayHarness game({"-game", package});
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.Step());

    struct Sample {
        int x, y;
        uint32_t rgb;
        const char* where;
    };
    const Sample samples[] = {
        {48, 1, 0x000000, "band above"},       {48, 52, 0x000000, "band below"},
        {48, 4, 0xFF0000, "top of image"},     {48, 49, 0xFF0000, "bottom of image"},
        {2, 27, 0xFF0000, "left of image"},    {93, 27, 0xFF0000, "right of image"},
        {48, 27, 0xFF0000, "middle of image"},
    };
    for (int i = 0; i < 5; ++i) {
        Image frame;
        ASSERT_TRUE(ReadPng(folder / ("splash_" + std::to_string(i) + ".png"), frame)) << "splash " << i;
        ASSERT_EQ(frame.width, uint32_t(kWindowWidth));
        ASSERT_EQ(frame.height, uint32_t(kWindowHeight));
        for (const Sample& sample : samples)
            EXPECT_EQ(RgbAt(frame, sample.x, sample.y), sample.rgb) << "splash " << i << ", " << sample.where;
    }
    Image room;
    ASSERT_TRUE(ReadPng(folder / "frame_1.png", room));
    for (const Sample& sample : samples)
        EXPECT_EQ(RgbAt(room, sample.x, sample.y), 0x00FF00u) << "first room, " << sample.where;
}

} // namespace
