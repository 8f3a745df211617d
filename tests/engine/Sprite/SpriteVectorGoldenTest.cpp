// Vector sprites drawn by the renderer on a real GL device: a gradient ring with its hole and
// anti-aliased edges, and a clip object that masks the objects up to its clip depth.
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "host/gpu/Gpu.h"
#include "tests/engine/Sprite/VectorFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"

namespace {

constexpr int32_t kVectorSide = 128;
constexpr uint32_t kBackground = 0xFF202020;

// Brings up the GL display with the package, runs `draw` in a frame on a cleared screen and reads the
// screen back.
template <typename Draw> Image DrawnOnGl(const packer::PackageContents& contents, Draw draw) {
    ConsoleCapture consoles;
    CommandLine_ResetAll();
    consoles.Install();
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    Image image;
    EXPECT_TRUE(Display_Init(kVectorSide, kVectorSide, 0));
    EXPECT_TRUE(LoadPackageBytes(WritePackageOf(contents)).secondPass) << consoles.error.text;
    if (Start_Frame()) {
        Graphics_SetViewport(0, 0, kVectorSide, kVectorSide);
        Graphics_SetupView2D(0, 0, kVectorSide, kVectorSide, 0);
        Graphics_SetViewRect(0, 0, kVectorSide, kVectorSide, 0);
        Graphics_Clear(kBackground, 1.0f, 0, 7);
        draw();
        EXPECT_TRUE(End_Frame(false));
        image = ReadScreenImage(kVectorSide, kVectorSide);
        EXPECT_FALSE(image.bgra.empty());
    }
    EXPECT_EQ(consoles.debug.text.find("SWF"), std::string::npos) << consoles.debug.text;
    FreeGameData();
    Display_Shutdown();
    CommandLine_ResetAll();
    return image;
}

TEST(VectorGolden, AGradientRingWithAHoleScaledThreeTimes) {
    VectorSpriteAntiAlias = true;
    const Image image = DrawnOnGl(VectorContents(GradientRing()),
                                  [] { SpriteDraw(Sprite_Data(0), 0, 16, 16, 3, 3, 0, 0xFFFFFF, 1); });
    VectorSpriteAntiAlias = false;
    ASSERT_EQ(image.width, uint32_t(kVectorSide));
    ExpectPixels(
        image, {{64, 64, 0x202020, "the hole shows what lies behind"}, {4, 4, 0x202020, "outside the ring"}});
    // Red on the left border fading to blue on the right one.
    const uint32_t left = RgbAt(image, 17, 64), right = RgbAt(image, 110, 64);
    EXPECT_GT(left >> 16, 0xE0u) << std::hex << left;
    EXPECT_LT(left & 0xFF, 0x20u) << std::hex << left;
    EXPECT_GT(right & 0xFF, 0xE0u) << std::hex << right;
    EXPECT_LT(right >> 16, 0x20u) << std::hex << right;
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/vector_gradient_ring_3x.png", image, 2, 16));
}

// A rectangle of one part in twentieths of a pixel.
packer::VectorPart Rectangle(float width, float height) {
    packer::VectorPart part;
    part.fill = 0;
    part.points = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    part.triangles = {{0, 1, 2}, {0, 2, 3}};
    return part;
}

packer::VectorItem SolidRectangle(uint32_t id, uint32_t argb, float width, float height) {
    packer::VectorFillStyle fill;
    fill.colour = argb;
    return ShapeItem(id, fill, Rectangle(width, height));
}

TEST(VectorGolden, AClipMasksTheObjectsUpToItsClipDepth) {
    packer::VectorSprite sprite;
    sprite.items = {SolidRectangle(1, 0xFF00FF00, 640, 640), SolidRectangle(2, 0xFFFF0000, 640, 640),
                    SolidRectangle(3, 0xFF0000FF, 640, 640), SolidRectangle(4, 0xFFFFFFFF, 1120, 320)};
    sprite.bounds = {0, 2240, 0, 1280};
    packer::VectorFrame frame;
    // The clip: the strip 0..56 x 0..16; green (depth 2) and red (3) inside its reach, blue (4) beyond.
    frame.objects = {ObjectOf(3, 1, 3), MovedObject(ObjectOf(0, 2), 0, 0), MovedObject(ObjectOf(1, 3), 40, 0),
                     MovedObject(ObjectOf(2, 4), 80, 0)};
    sprite.frames = {frame};
    const Image image =
        DrawnOnGl(VectorContents(sprite), [] { SpriteDraw(Sprite_Data(0), 0, 8, 8, 1, 1, 0, 0xFFFFFF, 1); });
    ASSERT_EQ(image.width, uint32_t(kVectorSide));
    ExpectPixels(image, {{16, 16, 0x00FF00, "green inside the clip"},
                         {16, 32, 0x202020, "green below the clip is masked"},
                         {56, 16, 0xFF0000, "red inside the clip"},
                         {72, 16, 0x202020, "red beyond the clip's right side is masked"},
                         {56, 32, 0x202020, "red below the clip is masked"},
                         {104, 32, 0x0000FF, "blue lies deeper than the clip reaches and is whole"},
                         {100, 12, 0x0000FF, "blue beside the clip"}});
}

} // namespace
