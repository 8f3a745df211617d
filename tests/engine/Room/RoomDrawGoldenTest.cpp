// A whole frame of a room on a real GL device: backgrounds, tiles and sprites by depth through two
// views side by side, the cursor on top.
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Room/Room_Draw.h"
#include "Run/Run_Room.h"
#include "Variable/Variable_Global.h"
#include "host/gpu/Gpu.h"
#include "tools/packer/Png.h"
#include "tools/packer/Records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Solid textures, one page entry each covering it: index, size, colour (0xRRGGBBAA).
struct Swatch {
    // The side of the square in pixels, also used as the width and height of the sprites made from
    // it.
    uint16_t size;
    uint32_t rgba;
};
constexpr Swatch kSwatches[] = {
    {16, 0x102060FF}, // 0: the tiled background
    {8, 0xFFFF00FF},  // 1: the foreground
    {32, 0x00FFFFFF}, // 2: the tiles' image
    {24, 0x00C000FF}, // 3: sprite of the deeper instance
    {24, 0xE00000FF}, // 4: sprite of the nearer instance
    {4, 0xFFFFFFFF},  // 5: the cursor
};

// The background: a 16 x 16 image whose top-left quarter is lighter, so its tiling shows.
std::vector<uint8_t> TiledBackgroundPng() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Columns and rows 0 to 7 of each 16 are light (0x305060), the rest dark (0x102060).
            // The pixel checks below rely on this: x 145 is column 1 of its tile, x 158 is column
            // 14.
            const bool light = x < 8 && y < 8;
            for (uint8_t byte :
                 {uint8_t(light ? 0x30 : 0x10), uint8_t(light ? 0x50 : 0x20), uint8_t(0x60), uint8_t(0xFF)})
                rgba.push_back(byte);
        }
    return packer::EncodePng(16, 16, rgba);
}

packer::PackageContents FixtureRoom() {
    packer::PackageContents contents;
    contents.header.windowWidth = 320, contents.header.windowHeight = 120;
    for (size_t i = 0; i < std::size(kSwatches); ++i) {
        const uint16_t size = kSwatches[i].size;
        // Pages are added in table order, and the records below use the table index as the entry
        // number. Inserting a swatch in the middle would shift every entry after it.
        packer::AddTexturePage(
            contents, i == 0 ? TiledBackgroundPng() : packer::SolidPng(size, size, kSwatches[i].rgba), size);
    }
    for (int entry : {0, 1, 2}) {
        packer::BackgroundRecord background;
        background.name = "bg_" + std::to_string(entry);
        background.entry = entry;
        contents.backgrounds.push_back(background);
    }
    // Entries 3, 4 and 5 become sprites 0, 1 and 2. The objects' spriteWord and the cursor sprite
    // use these sprite numbers, not the entries.
    for (int entry : {3, 4, 5}) {
        packer::SpriteRecord sprite;
        sprite.name = "spr_" + std::to_string(entry);
        sprite.width = sprite.height = kSwatches[entry].size;
        sprite.frameCount = 1;
        sprite.frameEntries = {entry};
        contents.sprites.push_back(sprite);
    }
    packer::ObjectRecord deep, near;
    // Greater depths are drawn first, so depth 50 ends up behind depth 0.
    deep.name = "obj_deep", deep.spriteWord = 0, deep.depth = 50;
    near.name = "obj_near", near.spriteWord = 1, near.depth = 0;
    contents.objects = {deep, near};
    packer::RoomRecord room;
    room.name = "rm_fixture";
    room.width = 320, room.height = 240;
    room.flags = packer::kRoomViewsEnabled;
    // Background 0 is tiled in both directions. Background 1 is the foreground, a single 8-pixel
    // square at (4, 4) that covers 4 to 11 both ways.
    room.backgrounds[0] = {true, false, 0, 0, 0, true, true};
    room.backgrounds[1] = {true, true, 1, 4, 4, false, false};
    // View 0 shows the room from x 0 in the left half of the window, view 1 from x 80 in the right
    // half. A room pixel seen through view 1 therefore appears at x + 80: the front tile's 105
    // becomes 185.
    room.views[0] = {true, 0, 0, 160, 120, 0, 0, 160, 120};
    room.views[1] = {true, 80, 0, 160, 120, 160, 0, 160, 120};
    // With 24-pixel sprites the deep instance covers 30 to 53 both ways, and the near one 90 to
    // 113 across and 30 to 53 down.
    room.instances = {{30, 30, 0, 100001}, {90, 30, 1, 100002}};
    // Each tile overlaps one of the instances, and its depth of 100, 20 or -10 decides which of
    // the two shows. The second covers 40 to 55, so (45, 45) lies in both it and the deep
    // instance.
    room.tiles = {{20, 20, 2, 0, 0, 16, 16, 100, 10000001},   // behind the deep instance
                  {40, 40, 2, 0, 0, 16, 16, 20, 10000002},    // between the two
                  {100, 40, 2, 0, 0, 16, 16, -10, 10000003}}; // before the near instance
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    // These match the highest instance and tile ids used above.
    contents.header.lastInstanceId = 100002;
    contents.header.lastTileId = 10000003;
    return contents;
}

// The window's pixels after the frame (none when they cannot be read).
Image ReadWindow() {
    return ReadScreenImage(320, 120);
}

class RoomDrawGolden : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        // The system has to be chosen before Display_Init, which brings the display up on it. The
        // surfaceless backend needs no window.
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(320, 120, 0));
    }
    void TearDown() override {
        // The run ends while the display still exists, then the display, then the package fixture:
        // the reverse of the set-up.
        Run_Finish();
        EndDisplayAsAPassEnds();
        PackageTest::TearDown();
    }
};

TEST_F(RoomDrawGolden, TilesAndInstancesInterleaveByDepthInBothViews) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(FixtureRoom(), packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    Run_Restart();
    // Sprite 2 is the white 4-pixel swatch, entry 5.
    GameGlobals.cursorSprite = 2;
    ASSERT_TRUE(Start_Frame());
    DrawRoom();
    ASSERT_TRUE(End_Frame(true));
    const Image image = ReadWindow();
    ASSERT_EQ(image.width, 320u);
    // Each point tells one layer from its neighbours, so a failure names the wrong layer, while
    // the golden image after it covers the whole frame.
    ExpectPixels(image, {
                            {32, 32, 0x00C000, "the deep instance over the tile behind it"},
                            {45, 45, 0x00FFFF, "the middle tile over the deep instance"},
                            {95, 35, 0xE00000, "the near instance"},
                            {105, 45, 0x00FFFF, "the front tile over the near instance"},
                            {185, 45, 0x00FFFF, "the front tile through view 1"},
                            {175, 35, 0xE00000, "the near instance through view 1"},
                            {6, 6, 0xFFFF00, "the foreground"},
                            {1, 1, 0xFFFFFF, "the cursor over the foreground"},
                            {158, 100, 0x102060, "the tiled background"},
                            {145, 100, 0x305060, "its lighter quarter, every 16 pixels"},
                            {161, 97, 0x305060, "the same through view 1, shifted by its view"},
                        });
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/room_draw.png", image, 0, 0));
}

// With interpolation on, the application surface drawn at its own size onto a window of that size shows
// the same pixels as the surface drawn through the filter: every edge of the room lands where it did.
TEST_F(RoomDrawGolden, TheApplicationSurfaceAtItsOwnSizeLooksTheSameUnfiltered) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(FixtureRoom(), packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    Run_Restart();
    // Switched on before the frame, so that presenting the application surface has a filter to
    // deal with and to restore.
    GPU_SetTexInterpolationAll(true);
    ASSERT_TRUE(Start_Frame());
    DrawRoom();
    ASSERT_TRUE(End_Frame(true));
    const Image presented = ReadWindow();
    ASSERT_EQ(presented.width, 320u);
    // The comparison only means something if the surface is as wide as the window, one surface
    // pixel to one window pixel.
    ASSERT_EQ(Surface_GetWidth(ApplicationSurfaceId), 320);
    EXPECT_EQ(GPUState.GetSamplerState(0, eGPUSS_MagFilter), 1u)
        << "the game's filter is back after the frame";
    EXPECT_EQ(GPUState.GetSamplerState(0, eGPUSS_MinFilter), 1u);

    // The second frame does not draw the room again. It stretches the surface left by the first
    // one over the window, this time with the game's filter on.
    ASSERT_TRUE(Start_Frame());
    Graphics_SetViewport(0, 0, 320, 120);
    Graphics_SetupView2D(0, 0, 320, 120, 0);
    GPU_SetBlendMode(0);
    ASSERT_TRUE(Surface_DrawStretched(ApplicationSurfaceId, 0, 0, 320, 120, 0xFFFFFF, 1.0f));
    GraphicsFlush();
    ASSERT_TRUE(End_Frame(true));
    const Image filtered = ReadWindow();
    ASSERT_EQ(filtered.width, 320u);
    size_t differing = 0;
    // Compares four bytes at a time, so the count is of pixels and not of channels.
    for (size_t i = 0; i < presented.bgra.size(); i += 4)
        differing += !std::equal(&presented.bgra[i], &presented.bgra[i] + 4, &filtered.bgra[i]);
    EXPECT_EQ(differing, 0u) << "pixels of " << presented.bgra.size() / 4;
    // 144 is 9 * 16, so the light quarter covers columns 144 to 151 and the dark part starts at
    // 152. A filter that blended neighbouring columns would show at that edge first.
    ExpectPixels(presented, {{145, 100, 0x305060, "the background's lighter quarter"},
                             {144, 100, 0x305060, "its last column"},
                             {152, 100, 0x102060, "the column after it"}});
}

} // namespace
