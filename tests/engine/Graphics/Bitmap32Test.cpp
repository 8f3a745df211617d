// The 32-bit frame images of sprites and backgrounds.
#include "Graphics/Graphics_Bitmap32.h"
#include "Platform/TBitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<uint32_t> PixelsOf(const CBitmap32& bitmap) {
    // The cast comes before the multiplication, so the count is worked out in size_t and not in
    // 32-bit ints.
    return std::vector<uint32_t>(bitmap.Pixels(),
                                 bitmap.Pixels() + size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()));
}

// The copy runs for as long as the list, not the image: pass exactly w * h values, top row first,
// or it writes past the pixels.
CBitmap32 Filled(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    CBitmap32 bitmap(w, h, 0);
    std::copy(pixels.begin(), pixels.end(), bitmap.Pixels());
    return bitmap;
}

TEST(Bitmap32, SolidColoursTradeRedAndBlue) {
    struct Case {
        // Colours hold red in the low byte, pixels hold blue there. -65536 is 0xFFFF0000: its top
        // byte is dropped and the blue 0xFF lands in the pixel's low byte.
        int32_t colour;
        uint32_t pixel;
    } cases[] = {{0x0000FF, 0xFFFF0000}, {-65536, 0xFF0000FF}, {0x123456, 0xFF563412}};
    for (const Case& c : cases)
        EXPECT_EQ(CBitmap32(2, 2, c.colour).Pixel(1, 1), c.pixel) << c.colour;
    // Sizes below 1 are raised to 1, so 0 by -3 gives a single pixel.
    const CBitmap32 raised(0, -3, 0);
    EXPECT_EQ(raised.GetWidth(), 1);
    EXPECT_EQ(raised.GetHeight(), 1);
}

TEST(Bitmap32, SmoothingTakes32FromEachNeighbourOfATransparentPixel) {
    CBitmap32 bitmap(3, 3, 0xFFFFFF);
    bitmap.Pixels()[4] = 0x00FFFFFF;
    // The one clear pixel touches all eight others, diagonals included, so each falls from 255 to
    // 255 - 32 = 223. The centre is already 0 and stays there.
    bitmap.SmoothEdges();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bitmap.Pixels()[i] >> 24, i == 4 ? 0u : 223u) << i;
}

TEST(Bitmap32, RemovingTheBackgroundKeysOutTheBottomLeftColour) {
    const uint32_t magenta = 0xFFFF00FF, green = 0xFF00FF00;
    CBitmap32 bitmap = Filled(3, 2, {magenta, green, magenta, magenta, magenta, green});
    // Only side neighbours lend their colour: index 3 touches green at index 1 by a corner alone
    // and so stays magenta, while 0, 2 and 4 have green beside them and take it at alpha 0.
    bitmap.RemoveBackground();
    // The bottom-left pixel has no opaque neighbour and keeps its colour.
    EXPECT_EQ(PixelsOf(bitmap),
              (std::vector<uint32_t>{0x0000FF00, green, 0x0000FF00, 0x00FF00FF, 0x0000FF00, green}));
}

TEST(Bitmap32, GradientsMixTheColoursAlongTheirKind) {
    const CBitmap32 horizontal(256, 1, 0x000000, 0xFFFFFF, 0);
    EXPECT_EQ(horizontal.Pixel(128, 0), 0xFF808080u);
    EXPECT_EQ(horizontal.Pixel(0, 0), 0xFF000000u);
    // The weight is the row over the height, 2 / 4 = 0.5, so red and blue both come to 127.5 and
    // round to 128. Dividing by height - 1 would give 2 / 3 instead.
    const CBitmap32 vertical(1, 4, 0x0000FF, 0xFF0000, 1);
    EXPECT_EQ(vertical.Pixel(0, 2), 0xFF800080u); // half way: ties round to even
    // A kind that is neither 0 nor 1 gives opaque black, whatever the two colours are.
    const CBitmap32 unknown(2, 2, 0xFFFFFF, 0xFFFFFF, 9);
    EXPECT_EQ(unknown.Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(CBitmap32::LerpColour(0x000000, 0x030303, 0.5), 0x020202);
}

TEST(Bitmap32, ResizeAndAlphaFromAnotherImage) {
    CBitmap32 bitmap = Filled(2, 2, {1, 2, 3, 4});
    bitmap.Resize(4, 4);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    CBitmap32 shaded(2, 1, 0xFFFFFF);
    // Both mask pixels are opaque, so the new alpha must come from their colour: white gives 255,
    // black gives 0.
    const CBitmap32 mask = Filled(2, 1, {0xFFFFFFFF, 0xFF000000});
    shaded.SetAlphaFromBitmap(&mask);
    EXPECT_EQ(PixelsOf(shaded), (std::vector<uint32_t>{0xFFFFFFFF, 0x00FFFFFF}));
}

TEST(Bitmap32, OpaqueBoundsAndSubRectangles) {
    // Alpha 1 already counts as opaque, and right and bottom are inclusive: columns 1 and 2 of row
    // 1 give 1, 1, 2, 1.
    const CBitmap32 bitmap = Filled(4, 3, {0, 0, 0, 0, 0, 0xFF000000, 0x01000000, 0, 0, 0, 0, 0});
    const PixelBounds bounds = bitmap.GetOpaqueBounds();
    EXPECT_EQ((std::vector<int32_t>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
              (std::vector<int32_t>{1, 1, 2, 1}));
    const PixelBounds none = CBitmap32(4, 3, 0, 0, 9).GetOpaqueBounds();
    EXPECT_EQ(none.left, 0); // opaque black
    const CBitmap32 part(bitmap, 1, 1, 2, 1);
    EXPECT_EQ(PixelsOf(part), (std::vector<uint32_t>{0xFF000000, 0x01000000}));
    // Columns 3 and 4 are asked of a width of 4; the copy is refused, not clipped.
    EXPECT_FALSE(CBitmap32(bitmap, 3, 0, 2, 1).IsValid());
    // With nothing opaque the bounds come back crossed, left 1 past right 0, which tells an empty
    // image from a one-pixel box.
    const PixelBounds clear = Filled(2, 2, {0, 0, 0, 0}).GetOpaqueBounds();
    EXPECT_EQ((std::vector<int32_t>{clear.left, clear.top, clear.right, clear.bottom}),
              (std::vector<int32_t>{1, 1, 0, 0}));
}

TEST(Bitmap32, ImagesComeInOpaqueOrWithTheirAlphaAndGoOutAsRgba) {
    const CBitmap32 source = Filled(2, 1, {0x00112233, 0x80445566});
    std::unique_ptr<IBitmap> image(source.ToImage());
    ASSERT_NE(image, nullptr);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    image->Lock(0, &row, &stride);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x80}));
    // Back in as B, G, R, A bytes (the image's memory order).
    row[0] = 0x33, row[2] = 0x11, row[4] = 0x66, row[6] = 0x44;
    // The last flag decides the alpha: false forces 255 even on the pixel stored with 0, true
    // keeps the stored bytes.
    const CBitmap32 opaque(image.get(), false, false, false);
    EXPECT_EQ(PixelsOf(opaque), (std::vector<uint32_t>{0xFF112233, 0xFF445566}));
    const CBitmap32 kept(image.get(), false, false, true);
    EXPECT_EQ(PixelsOf(kept), (std::vector<uint32_t>{0x00112233, 0x80445566}));
}

} // namespace
