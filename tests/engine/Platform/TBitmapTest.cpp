// Bitmaps: blocks made by the runner, BMP files (padded rows, palettes) and the frame loader.
#include "Platform/TBitmap.h"
#include "Support/Support_Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The vector must already hold at least at + 4 bytes, since nothing grows it here. Copying instead
// of casting lets a field sit at an unaligned offset such as 2 or 10.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    memcpy(bytes.data() + at, &value, 4);
}

// A BMP file of that size and bit count whose pixel rows (bottom first, already padded) follow the palette.
std::vector<uint8_t> BmpFile(int32_t width, int32_t height, uint16_t bits,
                             const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows) {
    // 54 is the 14-byte file header plus the 40-byte info header. The vector starts zeroed, so
    // header fields not set below read as 0, among them the compression field, where 0 means plain
    // rows.
    std::vector<uint8_t> bytes(54 + palette.size());
    bytes[0] = 'B', bytes[1] = 'M';
    Put32(bytes, 10, uint32_t(54 + palette.size()));
    Put32(bytes, 14, 40);
    Put32(bytes, 18, uint32_t(width));
    Put32(bytes, 22, uint32_t(height));
    bytes[26] = 1;
    bytes[28] = uint8_t(bits);
    if (!palette.empty()) memcpy(bytes.data() + 54, palette.data(), palette.size());
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    // The total size can only be filled in once the rows are appended.
    Put32(bytes, 2, uint32_t(bytes.size()));
    return bytes;
}

// The stream is rewound so that reading starts at the header and not behind the bytes just
// written. A refused file is not reported here: callers see it as a bitmap of width 0.
std::unique_ptr<TBitmap> Load(const std::vector<uint8_t>& file) {
    CStream stream;
    stream.Write(file.data(), int64_t(file.size()));
    stream.Seek(0, 0);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(&stream);
    return bitmap;
}

TEST(TBitmapTest, LockingAnEmptyBitmapMakesItsBlock) {
    TBitmap bitmap;
    bitmap.SetWidth(10);
    bitmap.SetHeight(4);
    int32_t stride = 0;
    uint8_t* row = nullptr;
    uint8_t* pixels = bitmap.Lock(2, &row, &stride);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(stride, 40);
    // Row 2 starts 2 * 40 = 80 bytes in, while the return value stays at the first row.
    EXPECT_EQ(row, pixels + 80);
    pixels[159] = 7; // the last byte of 52 + 160 is ours
    TBitmap copy;
    copy.CopyFrom(&bitmap);
    EXPECT_EQ(copy.Lock(0, nullptr, nullptr)[159], 7); // a runner block keeps its pixel start
}

TEST(TBitmapTest, BmpRowsArePaddedAndFlipped) {
    // 3 pixels of 24 bits: 9 bytes a row, padded to 12.
    const std::vector<uint8_t> rows = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0,
                                       4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0};
    std::unique_ptr<TBitmap> bitmap = Load(BmpFile(3, 2, 24, {}, rows));
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetFormat(), BITMAP_FORMAT_24);
    EXPECT_EQ(bitmap->Stride(), 12);
    const uint8_t* pixels = bitmap->Lock(0, nullptr, nullptr);
    EXPECT_EQ(pixels[0], 4); // the bottom row of the file is now the last
    EXPECT_EQ(pixels[12], 1);
    TBitmap copy;
    // A copy that flipped the rows a second time would show 4 at byte 12.
    copy.CopyFrom(bitmap.get());
    EXPECT_EQ(copy.Lock(0, nullptr, nullptr)[12], 1);
}

TEST(TBitmapTest, PaletteImagesBecomeOpaque32BitPixels) {
    const std::vector<uint8_t> palette = {10, 20, 30, 0, 40, 50, 60, 0};
    // The row holds index 1, then index 0, then two padding bytes, so the second palette entry
    // must come out first. Both entries have 0 as their fourth byte, yet the pixels must have
    // alpha 255.
    std::unique_ptr<TBitmap> bitmap = Load(BmpFile(2, 1, 8, palette, {1, 0, 0, 0}));
    EXPECT_EQ(bitmap->GetFormat(), BITMAP_FORMAT_32);
    const uint8_t* pixels = bitmap->Lock(0, nullptr, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8),
              (std::vector<uint8_t>{40, 50, 60, 255, 10, 20, 30, 255}));
}

TEST(TBitmapTest, FilesThatPromiseMoreThanTheyHoldOrAreNoBmpAreRefused) {
    // The header promises 100 * 100 * 4 = 40000 bytes of pixels and 4 follow.
    EXPECT_EQ(Load(BmpFile(100, 100, 32, {}, {1, 2, 3, 4}))->GetWidth(), 0);
    std::vector<uint8_t> notBmp = BmpFile(1, 1, 32, {}, {1, 2, 3, 4});
    notBmp[0] = 'X';
    EXPECT_EQ(Load(notBmp)->GetWidth(), 0);
}

TEST(TBitmapTest, TheLoaderHandsOutOneNewFrame) {
    const uint32_t pixels[2] = {0xFF0000FF, 0xFF00FF00};
    std::unique_ptr<IBitmapLoader> loader(
        BitmapLoader_Create(reinterpret_cast<const uint8_t*>(pixels), 2, 1));
    EXPECT_FALSE(loader->HasSeparateFrames());
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    // Each frame belongs to the caller. Handing out the same object twice would delete it twice
    // here.
    std::unique_ptr<IBitmap> first(loader->GetFrame(0)), second(loader->GetFrame(0));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetWidth(), 2);
    EXPECT_EQ(memcmp(first->Lock(0, nullptr, nullptr), pixels, 8), 0);
}

} // namespace
