// A rotated, scaled sprite over a tiled background, drawn by the renderer on a real GL device.
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "host/gpu/Gpu.h"
#include "tests/support/FontFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Png.h"

#include <cstring>

namespace {

// Display, viewport, view and the image read back all use this side, so one unit of the view is
// one pixel of the result.
constexpr int32_t kSide = 128;

// A 64 x 32 page: a 32 x 32 sprite frame of four coloured quarters with a white top row on the left,
// and a 16 x 16 checked background tile on the right.
std::vector<uint8_t> PagePixels() {
    // The buffer starts as zeros, so the part of the page that neither loop fills stays fully
    // transparent.
    std::vector<uint8_t> rgba(64 * 32 * 4);
    // The colour's highest byte is written first, so 0xE03030FF is stored as E0, 30, 30, FF: red,
    // green, blue, alpha.
    auto put = [&](int x, int y, uint32_t colour) {
        for (int i = 0; i < 4; ++i)
            rgba[(size_t(y) * 64 + size_t(x)) * 4 + size_t(i)] = uint8_t(colour >> (24 - 8 * i));
    };
    static constexpr uint32_t kQuarters[4] = {0xE03030FF, 0x30E030FF, 0x3030E0FF, 0xE0E030FF};
    // The index takes the row of quarters times two plus the column: pixel (20, 5) gives 0 * 2 + 1
    // = 1. The white row and four different colours make a flipped or wrongly turned sprite
    // visible.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            put(x, y, y == 0 ? 0xFFFFFFFF : kQuarters[(y / 16) * 2 + x / 16]);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            put(32 + x, y, ((x / 4 + y / 4) % 2) ? 0x404040FF : 0x808080FF);
    return rgba;
}

packer::PackageContents GoldenContents() {
    packer::PackageContents contents = packer::SampleContents();
    contents.textures.push_back({0, 0, packer::EncodePng(64, 32, PagePixels())});
    // The index is taken after the push, so it names the page just added behind the sample's own
    // textures. The entry indices below are read before their push for the same reason.
    const auto page = int16_t(contents.textures.size() - 1);
    packer::SpriteRecord sprite;
    sprite.name = "spr_quarters";
    sprite.width = sprite.height = 32;
    sprite.originX = sprite.originY = 16;
    sprite.frameCount = 1;
    sprite.frameEntries = {int(contents.texturePageEntries.size())};
    contents.texturePageEntries.push_back({0, 0, 32, 32, 0, 0, 32, 32, 32, 32, page});
    packer::BackgroundRecord background;
    background.name = "bg_checks";
    background.entry = int(contents.texturePageEntries.size());
    contents.texturePageEntries.push_back({32, 0, 16, 16, 0, 0, 16, 16, 16, 16, page});
    // The sample's lists are replaced, not extended, so the test finds both assets under number 0.
    contents.sprites = {sprite};
    contents.backgrounds = {background};
    return contents;
}

TEST(SpriteGolden, ARotatedScaledSpriteOverATiledBackground) {
    ConsoleCapture consoles;
    CommandLine_ResetAll();
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    ASSERT_TRUE(Display_Init(kSide, kSide, 0));
    ASSERT_TRUE(LoadPackageBytes(WritePackageOf(GoldenContents())).secondPass) << consoles.error.text;
    ASSERT_TRUE(Start_Frame());
    Graphics_SetViewport(0, 0, kSide, kSide);
    Graphics_SetupView2D(0, 0, kSide, kSide, 0);
    Graphics_SetViewRect(0, 0, kSide, kSide, 0);
    // The tiles should hide this black completely, so a gap in the tiling would show in the image.
    Graphics_Clear(0xFF000000, 1.0f, 0, 7);
    // Tiles of 16 starting at 4 must also continue backwards to -12, or a strip of 4 pixels would
    // stay bare at the left and top.
    Background_Data(0)->DrawTiled(4, 4, 1, 1, true, true, 0, 0, kSide, kSide, 0xFFFFFF, 1);
    // The frame becomes 64 x 48 and turns about its centre. Its corners are sqrt(32 * 32 + 24 *
    // 24) = 40 from (64, 64), so it stays inside the image at any angle.
    SpriteDraw(Sprite_Data(0), 0, 64, 64, 2, 1.5f, 30, 0xFFFFFF, 1);
    ASSERT_TRUE(End_Frame(false));
    const Image image = ReadScreenImage(kSide, kSide);
    ASSERT_FALSE(image.bgra.empty());
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/sprite_turned_over_tiles.png", image, 2, 16));
    EXPECT_EQ(consoles.debug.text.find("Error attempting"), std::string::npos) << consoles.debug.text;
    // The game data was loaded after the display was started, so it is released first, while the
    // device still exists.
    FreeGameData();
    Display_Shutdown();
    CommandLine_ResetAll();
}

} // namespace
