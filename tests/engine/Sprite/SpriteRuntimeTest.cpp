/*
 * Builds sprites at run time from decoded pixels and images, then reads their frames back. The
 * helpers make pixel vectors in rows from the top, 0xAARRGGBB, which go through FromDecodedPixels,
 * AddFrameFromImage or CreateFromImage into a CSprite. FrameBitmap then shows what became of each
 * pixel. Most of the pixel patterns carry their own position or a marked colour, so a wrong cut,
 * resize or background key shows in the value read. The tests share no sprite; each one builds
 * what it needs.
 */
#include "Graphics/Graphics_Bitmap32.h"
#include "Platform/TBitmap.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Magenta = 0xFFFF00FF;

// Pixels whose value is their column (opaque), so each frame tells where it was cut from.
std::vector<uint32_t> ColumnPixels(int32_t width, int32_t height) {
    // Row by row: pixel (x, y) ends up at index y x width + x. The column can be read back from
    // the low bits.
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(0xFF000000u | uint32_t(x));
    return pixels;
}

// A 32-bit image of the pixels (0xAARRGGBB).
std::unique_ptr<IBitmap> ImageOf(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    // The loader is destroyed on return, while the frame goes to the caller. Callers also pass
    // temporary vectors, so the image must not depend on the loader or on the pixels afterwards.
    std::unique_ptr<IBitmapLoader> loader(
        BitmapLoader_Create(reinterpret_cast<const uint8_t*>(pixels.data()), width, height));
    return std::unique_ptr<IBitmap>(loader->GetFrame(0));
}

// A sprite of `frames` frames of one colour, made at run time.
std::unique_ptr<CSprite> SolidSprite(int32_t frames, int32_t side, uint32_t pixel) {
    auto sprite = std::make_unique<CSprite>();
    // The frames lie side by side, so the strip is side x frames wide and one side high.
    std::vector<uint32_t> strip(size_t(side) * size_t(side) * size_t(frames), pixel);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(
        sprite->FromDecodedPixels(strip, side * frames, side, frames, false, false, false, 0, 0, true));
    return sprite;
}

// The frame must exist, as the bitmap is used without a null check. The alpha is the top byte.
uint32_t AlphaOf(const CSprite& sprite, int32_t frame) {
    return sprite.FrameBitmap(frame)->Pixel(0, 0) >> 24;
}

TEST(RuntimeSprites, StripsAreCutIntoEqualFrames) {
    // The width of a frame is the strip's width divided by the count, rounded down: 320 / 3 = 106.
    // Counts of 0 and below mean one frame. With 321 frames the width would be 0, so the strip is
    // refused.
    const struct {
        int32_t frames;
        bool cut;
        int32_t count, width;
    } cases[] = {
        {10, true, 10, 32}, {3, true, 3, 106},   {1, true, 1, 320},  {0, true, 1, 320},
        {-4, true, 1, 320}, {320, true, 320, 1}, {321, false, 0, 0}, // no frame may be left without a column
    };
    const std::vector<uint32_t> pixels = ColumnPixels(320, 32);
    for (const auto& c : cases) {
        CSprite sprite;
        const bool cut = sprite.FromDecodedPixels(pixels, 320, 32, c.frames, true, false, false, 5, 6, true);
        ASSERT_EQ(cut, c.cut) << c.frames;
        EXPECT_EQ(sprite.frameCount, c.count) << c.frames;
        // A refused strip leaves no frames, so there is nothing further to look at.
        if (!c.cut) continue;
        EXPECT_EQ(sprite.width, c.width) << c.frames;
        EXPECT_EQ(sprite.height, 32);
        EXPECT_EQ(sprite.originX, 5);
        EXPECT_EQ(sprite.originY, 6);
        const CBitmap32* last = sprite.FrameBitmap(c.count - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetWidth(), c.width);
        // Frame i starts at column i x width; the columns past the last whole frame are dropped.
        EXPECT_EQ(last->Pixel(0, 0) & 0xFFFF, uint32_t((c.count - 1) * c.width)) << c.frames;
        // With three frames the last one covers columns 212 to 317; columns 318 and 319 belong to
        // no frame.
        EXPECT_EQ(last->Pixel(c.width - 1, 31) & 0xFFFF, uint32_t(c.count * c.width - 1)) << c.frames;
    }
}

TEST(RuntimeSprites, RemovingTheBackgroundClearsTheBottomLeftColour) {
    // Three 4 x 2 frames; magenta at the bottom-left and in the middle frame.
    std::vector<uint32_t> pixels(12 * 2, 0xFF102030);
    // The index is row x 12 + column, and a frame is 4 columns wide: 5 is column 1 of frame 1, and
    // 12 + 9 is column 1 of frame 2 in the second row.
    pixels[12] = Magenta;     // bottom-left
    pixels[5] = Magenta;      // frame 1, top row
    pixels[12 + 9] = Magenta; // frame 2, bottom row
    for (bool removeBackground : {true, false}) {
        CSprite sprite;
        // The last argument keeps the decoded alpha. It has to be false for the background to be
        // cleared, as the next test shows.
        ASSERT_TRUE(sprite.FromDecodedPixels(pixels, 12, 2, 3, false, removeBackground, false, 0, 0,
                                             !removeBackground));
        ASSERT_EQ(sprite.frameCount, 3);
        EXPECT_EQ(sprite.transparent, removeBackground);
        // The key colour comes from the bottom-left of the whole strip, not of each frame. Frames
        // 1 and 2 have the plain colour in their own bottom-left corner, yet plain pixels stay
        // opaque.
        const struct {
            int32_t frame, x, y;
            bool magenta;
        } probes[] = {{0, 0, 1, true}, {1, 1, 0, true}, {2, 1, 1, true}, {0, 1, 1, false}, {2, 3, 0, false}};
        for (const auto& p : probes) {
            const uint32_t alpha = sprite.FrameBitmap(p.frame)->Pixel(p.x, p.y) >> 24;
            EXPECT_EQ(alpha, p.magenta && removeBackground ? 0u : 255u)
                << p.frame << " " << p.x << "," << p.y << " remove " << removeBackground;
        }
    }
}

TEST(RuntimeSprites, AStripThatKeepsItsAlphaIsTakenAsDecoded) {
    // Three 4 x 2 frames: the bottom-left colour again at alphas 200, 128 and 64, and a clear pixel
    // whose neighbours smoothing would thin.
    std::vector<uint32_t> pixels(12 * 2, 0xFF102030);
    pixels[12] = Magenta;
    pixels[1] = 0xC8FF00FF;
    pixels[6] = 0x80FF00FF;
    // A fully clear pixel must keep its colour bits as well, since whole values are compared
    // below.
    pixels[9] = 0x00405060;
    pixels[12 + 10] = 0x40FF00FF;
    for (int32_t frames : {1, 3})
        for (bool removeBackground : {false, true})
            for (bool smooth : {false, true}) {
                CSprite sprite;
                ASSERT_TRUE(sprite.FromDecodedPixels(pixels, 12, 2, frames, false, removeBackground, smooth,
                                                     0, 0, true));
                // The flag still follows the argument, although no pixel was cleared.
                EXPECT_EQ(sprite.transparent, removeBackground);
                const int32_t width = 12 / frames;
                for (int32_t f = 0; f < frames; ++f)
                    for (int32_t y = 0; y < 2; ++y)
                        for (int32_t x = 0; x < width; ++x)
                            EXPECT_EQ(sprite.FrameBitmap(f)->Pixel(x, y),
                                      pixels[size_t(y * 12 + f * width + x)])
                                << frames << " frames, remove " << removeBackground << ", smooth " << smooth
                                << ": frame " << f << " at " << x << "," << y;
            }
}

TEST(RuntimeSprites, AlphaFromASpriteWithFewerFramesRepeatsItsFrames) {
    // Opaque white at first, so any alpha other than 255 comes from the source sprite.
    std::unique_ptr<CSprite> target = SolidSprite(5, 2, 0xFFFFFFFF);
    auto source = std::make_unique<CSprite>();
    // Frame 0 black (intensity 0), frame 1 grey 0x60.
    const std::vector<uint32_t> strip = {0xFF000000, 0xFF000000, 0xFF606060, 0xFF606060};
    ASSERT_TRUE(source->FromDecodedPixels(strip, 4, 1, 2, false, false, false, 0, 0, true));
    // Target frame f takes source frame f mod 2, so the alphas run 0, 0x60, 0, 0x60, 0. The
    // source's intensity becomes the alpha.
    target->SetAlphaFromSprite(*source);
    const uint32_t expected[] = {0, 0x60, 0, 0x60, 0};
    for (int32_t frame = 0; frame < 5; ++frame)
        EXPECT_EQ(AlphaOf(*target, frame), expected[frame]) << frame;
}

TEST(RuntimeSprites, MergedFramesTakeTheDestinationsSize) {
    std::unique_ptr<CSprite> destination = SolidSprite(1, 32, 0xFF0000FF);
    std::vector<uint32_t> big = ColumnPixels(128, 64); // two 64 x 64 frames
    CSprite source;
    ASSERT_TRUE(source.FromDecodedPixels(big, 128, 64, 2, false, false, false, 0, 0, true));
    // The two source frames go behind the destination's one, so source frame 1 becomes frame 2.
    ASSERT_TRUE(destination->Merge(source));
    ASSERT_EQ(destination->frameCount, 3);
    const CBitmap32* merged = destination->FrameBitmap(2);
    ASSERT_EQ(merged->GetWidth(), 32);
    ASSERT_EQ(merged->GetHeight(), 32);
    // Nearest neighbour: column x of the 32-wide frame is source column 2x of frame 1 (64 + 2x).
    EXPECT_EQ(merged->Pixel(5, 7) & 0xFFFF, 64u + 10u);
    // Merging leaves the source its own frames.
    EXPECT_EQ(source.frameCount, 2);
}

TEST(RuntimeSprites, FramesFromImagesKeepNameAndTakeTheFirstSize) {
    CSprite sprite;
    sprite.name = "spr_kept";
    sprite.index = 7;
    std::unique_ptr<IBitmap> wide = ImageOf(ColumnPixels(6, 3), 6, 3);
    // The sprite is still empty, so this image sets its size to 6 x 3. Later frames are fitted to
    // that.
    sprite.AddFrameFromImage(wide.get(), false, false, true);
    EXPECT_EQ(sprite.frameCount, 1);
    EXPECT_EQ(sprite.width, 6);
    EXPECT_EQ(sprite.height, 3);
    std::unique_ptr<IBitmap> small = ImageOf(ColumnPixels(3, 3), 3, 3);
    sprite.AddFrameFromImage(small.get(), false, false, true);
    EXPECT_EQ(sprite.frameCount, 2);
    EXPECT_EQ(sprite.FrameBitmap(1)->GetWidth(), 6); // resized to the sprite
    // Starts over: the old frames go, and the size comes from the new image, 3 wide, instead of
    // the image being resized. Name and index survive.
    sprite.CreateFromImage(small.get(), true, false, false, false, 1, 2, true);
    EXPECT_EQ(sprite.frameCount, 1);
    EXPECT_EQ(sprite.width, 3);
    EXPECT_STREQ(sprite.name, "spr_kept");
    EXPECT_EQ(sprite.index, 7);
    EXPECT_FALSE(sprite.preload);
    EXPECT_EQ(sprite.originY, 2);
}

} // namespace
