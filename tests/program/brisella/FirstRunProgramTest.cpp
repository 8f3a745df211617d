// A machine's first run draws what every later run draws. With Mesa's shader cache off every program is
// compiled afresh, as on a first run; the software rasteriser's fast path must then give the very pixels
// of its full path, which a run with the fast path off draws.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Png.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::pair<std::string, std::string> kFirstRun{"MESA_SHADER_CACHE_DISABLE", "true"},
    kFullPath{"LP_PERF", "no_rast_linear"};

// The frames a run captured, in the order named.
std::vector<Image> CapturedFrames(const std::string& folder, const std::vector<int>& frames) {
    std::vector<Image> images;
    for (int frame : frames) {
        Image image;
        EXPECT_TRUE(ReadPng(folder + "/frame_" + std::to_string(frame) + ".png", image)) << frame;
        images.push_back(image);
    }
    return images;
}

void ExpectFramesOfTheFullPath(const std::vector<Image>& firstRun, const std::vector<Image>& fullPath,
                               const std::vector<int>& frames) {
    ASSERT_EQ(firstRun.size(), fullPath.size());
    for (size_t at = 0; at < frames.size(); ++at) {
        EXPECT_EQ(firstRun[at].width, fullPath[at].width) << "frame " << frames[at];
        EXPECT_TRUE(firstRun[at].bgra == fullPath[at].bgra) << "frame " << frames[at];
    }
}

void ExpectChannelsWithinOne(const Image& image, int x, int y, uint32_t rgb, const char* what) {
    const uint32_t drawn = RgbAt(image, x, y);
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int(drawn >> shift & 0xFF), int(rgb >> shift & 0xFF), 1)
            << what << ": drawn " << std::hex << drawn << ", expected " << rgb;
}

constexpr int32_t kTileRoomWidth = 96, kTileRoomHeight = 32;
// Red far from blue, so that one read in place of the other shows.
constexpr uint32_t kTileTexel = 0xE04020, kTileBackdrop = 0x102030;

// A room of two tiles of one opaque picture over the room's colour: one as it is, one at half alpha and
// twice as wide.
packer::PackageContents TileRoom() {
    packer::PackageContents contents = packer::SampleContents();
    contents.header.windowWidth = kTileRoomWidth, contents.header.windowHeight = kTileRoomHeight;
    packer::BackgroundRecord picture;
    picture.name = "bg_tile";
    picture.entry = packer::AddTexturePage(contents, packer::SolidPng(16, 16, kTileTexel << 8 | 0xFF), 16);
    contents.backgrounds = {picture};
    packer::RoomRecord room;
    room.name = "rm_tiles";
    room.width = kTileRoomWidth, room.height = kTileRoomHeight;
    room.colour = (kTileBackdrop & 0xFF) << 16 | (kTileBackdrop & 0xFF00) | kTileBackdrop >> 16; // 0xBBGGRR
    packer::RoomTileRecord opaque;
    opaque.x = 8, opaque.y = 8, opaque.id = 10000001;
    packer::RoomTileRecord faded = opaque;
    faded.x = 40, faded.id = 10000002;
    faded.xscale = 2;
    faded.colour = 0x80FFFFFF;
    room.tiles = {opaque, faded};
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    contents.header.lastTileId = 10000002;
    return contents;
}

TEST(FirstRunProgram, AHalfTransparentScaledTileBesideAnOpaqueOneDrawsThePixelsOfTheFullPath) {
    TempFolder work, home;
    std::vector<uint8_t> package;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(TileRoom(), packer::GameChunkOrder(), package, error)) << error;
    const std::vector<int> frames = {2};
    std::vector<std::vector<Image>> runs;
    for (const auto& path : {kFirstRun, kFullPath}) {
        const std::string shots = work / ("shots_" + path.first);
        const ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), package,
                                                    {{"VEL_TEST_CLOCK", "virtual"},
                                                     {"VEL_TEST_FRAMES", "2"},
                                                     {"VEL_TEST_CAPTURE", shots},
                                                     {"VEL_TEST_CAPTURE_FRAMES", "2"},
                                                     kFirstRun,
                                                     path});
        ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
        runs.push_back(CapturedFrames(shots, frames));
    }
    ExpectFramesOfTheFullPath(runs[0], runs[1], frames);
    const Image& drawn = runs[0][0];
    ASSERT_EQ(drawn.width, uint32_t(kTileRoomWidth));
    ExpectPixels(drawn,
                 {{12, 12, kTileTexel, "the opaque tile"}, {2, 2, kTileBackdrop, "the room's colour"}});
    // Half of the texel over half of the backdrop, along the whole of the doubled width.
    uint32_t half = 0;
    for (int shift : {16, 8, 0})
        half |=
            uint32_t(((kTileTexel >> shift & 0xFF) * 128 + (kTileBackdrop >> shift & 0xFF) * 127 + 127) / 255)
            << shift;
    ExpectChannelsWithinOne(drawn, 41, 12, half, "the faded tile's left end");
    ExpectChannelsWithinOne(drawn, 70, 12, half, "the faded tile's right end");
    EXPECT_EQ(RgbAt(drawn, 73, 12), kTileBackdrop) << "the faded tile is 32 pixels wide";
}

// The studio card fades in as the game starts, and again after the ending: its gold crown and letters on
// navy, on a first run as on the full path.
TEST(FirstRunProgram, TheStudioCardFadesInInItsOwnColours) {
    TempFolder work, home;
    const std::vector<int> frames = {10, 30, 60};
    std::vector<std::vector<Image>> runs;
    for (const auto& path : {kFirstRun, kFullPath}) {
        const std::string shots = work / ("shots_" + path.first);
        ProgramRun run;
        run.args = {"-headless"};
        run.folder = work.Path();
        run.env = RepeatableRunSettings(home.Path(), 60, shots, "10,30,60");
        run.env.push_back(kFirstRun);
        run.env.push_back(path);
        const ProgramResult ran = RunBrisella(run);
        ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
        runs.push_back(CapturedFrames(shots, frames));
    }
    ExpectFramesOfTheFullPath(runs[0], runs[1], frames);
    const Image& shown = runs[0][2];
    ASSERT_EQ(shown.width, 960u);
    const uint32_t letter = RgbAt(shown, 204, 280), ground = RgbAt(shown, 10, 10);
    EXPECT_GT(letter >> 16 & 0xFF, (letter & 0xFF) + 0x40) << std::hex << letter << ": gold, red above blue";
    EXPECT_GT(ground & 0xFF, ground >> 16 & 0xFF) << std::hex << ground << ": navy, blue above red";
}

} // namespace
