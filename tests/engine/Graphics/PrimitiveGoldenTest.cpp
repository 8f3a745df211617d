// Shapes of the primitive layer rasterised by the real GL device: which pixels they cover.
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"
#include "tests/support/PackageFixture.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "host/gpu/Gpu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Draws shapes on a surfaceless GL device and checks the pixels that come out, which vertex checks
// alone cannot show. SetUp opens a 128 x 128 display and a frame whose view matches it one to one,
// so a drawing coordinate is also a pixel coordinate. Screen() flushes the batch and reads the
// frame back; tests then compare single pixels through At() or the whole image with a stored one.
constexpr int32_t kSize = 128;

class PrimitiveGolden : public ::testing::Test {
  protected:
    void SetUp() override {
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kSize, kSize, 0));
        ASSERT_TRUE(Start_Frame());
        Graphics_SetViewport(0, 0, kSize, kSize);
        Graphics_SetupView2D(0, 0, kSize, kSize, 0);
        Draw_SetAlpha(1.0f);
        Draw_ResetCirclePrecision();
        // The background is a grey with equal channels, different from the colours the pixel test
        // draws, so untouched pixels are easy to tell.
        Draw_Clear(0x202020);
    }
    void TearDown() override {
        End_Frame(false);
        Display_Shutdown();
    }
    Image Screen() {
        // Reading before the flush would miss shapes still held in the batch.
        GraphicsFlush();
        return ReadScreenImage(kSize, kSize);
    }
    // The pixel in script colour order (0xBBGGRR).
    static uint32_t At(const Image& image, int x, int y) {
        const uint8_t* p = image.bgra.data() + (size_t(y) * image.width + size_t(x)) * 4;
        // The image stores blue first, so byte 2 is red and goes into the low byte of the script
        // colour.
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    ConsoleCapture consoles;
};

// An outline lies on the border pixels of the filled rectangle with the same corners, corners closed.
TEST_F(PrimitiveGolden, RectanglesAndTheirOutlinesCoverTheirLastPixel) {
    Draw_SetColour(0x0000FF);
    Draw_Rectangle(0, 0, 10, 10, 0);
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(20, 20, 30, 30, 1);
    const Image image = Screen();
    ASSERT_EQ(image.width, uint32_t(kSize));
    // The filled square reaches pixel 10 and stops before 11. The outline lights 20 and 30,
    // corners included, while 21 inside and 19 and 31 outside keep the background.
    const struct {
        int x, y;
        uint32_t colour;
    } pixels[] = {
        {0, 0, 0x0000FF},   {10, 10, 0x0000FF}, {11, 5, 0x202020},  {5, 11, 0x202020},  {20, 20, 0x00FF00},
        {30, 30, 0x00FF00}, {30, 20, 0x00FF00}, {20, 30, 0x00FF00}, {25, 20, 0x00FF00}, {20, 25, 0x00FF00},
        {21, 21, 0x202020}, {26, 26, 0x202020}, {31, 31, 0x202020}, {19, 19, 0x202020},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.x << ", " << p.y;
}

// The groups of shapes stand apart, so a change in one shows up in its own area. The bar's 60 lies
// a fifth of the way from its middle colour to its maximum.
TEST_F(PrimitiveGolden, ShapesMatchTheirGoldenImage) {
    Draw_SetColour(0x0000FF);
    Draw_Rectangle(8, 8, 40, 30, 0);
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(50, 8, 90, 30, 1);
    Draw_SetColour(0xFF8000);
    Draw_Circle(30, 66, 20, 0);
    Draw_SetColour(0xFFFFFF);
    Draw_Circle(30, 66, 24, 1);
    Draw_SetColour(0x00FFFF);
    Draw_LineWidth(64, 48, 120, 88, 6);
    Draw_Healthbar(8, 100, 119, 119, 60, 0x404040, 0x0000FF, 0x00FFFF, 0x00FF00, 0, true, true);
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/primitive_shapes.png", Screen(), 2, 12));
}

} // namespace
