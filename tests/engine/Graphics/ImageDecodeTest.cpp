#include "Graphics/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Decoder = uint8_t* (*)(const uint8_t*, uint32_t, int32_t*, int32_t*);

// The decoded pixels as 0xAARRGGBB words; empty when the decoder gave nothing.
std::vector<uint32_t> Decode(Decoder decode, const std::vector<uint8_t>& file, int32_t& width,
                             int32_t& height) {
    width = height = -1;
    uint8_t* block = decode(file.data(), uint32_t(file.size()), &width, &height);
    if (!block) return {};
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    memcpy(pixels.data(), block, pixels.size() * 4);
    MemoryManager_Free(block);
    return pixels;
}

TEST(ImageDecode, AGreyJpegGivesOpaqueGrey) {
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = Decode(JPEG_Decode, GreyJpegFile(16, 8, 0x80), w, h);
    ASSERT_EQ(pixels.size(), 16u * 8u);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFF808080u);
}

TEST(ImageDecode, GifTransparencyFollowsTheGraphicControlBlock) {
    // Two rows of three pixels: indices 0, 1, 2 / 2, 1, 0.
    const std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
    const std::vector<uint32_t> palette = {0x00FF00, 0xFF0000, 0x0000FF};
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> keyed = Decode(GIF_Decode, GifFileOf({indices}, 3, 2, palette, 0), w, h);
    EXPECT_EQ(keyed, (std::vector<uint32_t>{0x0000FF00, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000,
                                            0x0000FF00}));
    const std::vector<uint32_t> opaque = Decode(GIF_Decode, GifFileOf({indices}, 3, 2, palette, -1), w, h);
    EXPECT_EQ(opaque[0], 0xFF00FF00u);
}

TEST(ImageDecode, AnAnimatedGifGivesItsFirstImage) {
    const std::vector<uint32_t> palette = {0x000000, 0x111111, 0x222222, 0x333333};
    const std::vector<std::vector<uint8_t>> images = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = Decode(GIF_Decode, GifFileOf(images, 2, 2, palette, -1), w, h);
    EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0xFF111111u));
}

// The first image is painted where its descriptor places it, an interlaced one's rows in their places,
// only as far as the screen reaches; the rest of the screen stays clear.
TEST(ImageDecode, AGifsFirstImageIsPaintedWhereItLiesOnTheScreen) {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back(0x111111u * i);
    // 3 x 10, each row its own run of indices.
    std::vector<uint8_t> indices;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 3; ++x)
            indices.push_back(uint8_t((3 * y + x) % 16));
    const struct {
        const char* label;
        GifPlacement place;
    } cases[] = {
        {"interlaced, covering the screen", {3, 10, 0, 0, 3, 10, true}},
        {"interlaced, inside a larger screen", {5, 12, 1, 2, 3, 10, true}},
        {"cut by the screen's right and bottom", {4, 6, 2, 3, 3, 10, false}},
    };
    for (const auto& c : cases) {
        const GifPlacement& p = c.place;
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> pixels = Decode(GIF_Decode, GifImageOnScreen(indices, p, palette), w, h);
        ASSERT_EQ(w, p.screenWidth) << c.label;
        ASSERT_EQ(h, p.screenHeight) << c.label;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t ix = x - p.left, iy = y - p.top;
                const bool inImage = ix >= 0 && ix < p.width && iy >= 0 && iy < p.height;
                const uint32_t expected =
                    inImage ? 0xFF000000u | palette[indices[size_t(iy * p.width + ix)]] : 0u;
                EXPECT_EQ(pixels[size_t(y * w + x)], expected) << c.label << " at " << x << "," << y;
            }
    }
}

// The first image is drawn in the colours of its own table when it brings one, whether the screen has a
// table or not, and in the screen's colours otherwise.
TEST(ImageDecode, AGifsFirstImageTakesTheColoursOfItsOwnTable) {
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0}; // 4 x 2
    const std::vector<uint32_t> screen = {0x000000, 0xFFFFFF, 0x808080, 0x404040},
                                own = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    const struct {
        const char* label;
        std::vector<uint32_t> screenTable, imageTable, colours;
    } cases[] = {
        {"a table of the screen's and one of its own", screen, own, own},
        {"only a table of its own", {}, own, own},
        {"only the screen's table", screen, {}, screen},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> file =
            GifImageOnScreen(indices, {4, 2, 0, 0, 4, 2, false}, c.screenTable, c.imageTable);
        const std::vector<uint32_t> pixels = Decode(GIF_Decode, file, w, h);
        std::vector<uint32_t> expected;
        for (uint8_t index : indices)
            expected.push_back(0xFF000000u | c.colours[index]);
        EXPECT_EQ(pixels, expected) << c.label;
    }
}

// Every cut of a good file and a run of garbage: each decoder ends with an image or nothing, inside
// the bytes it was given (the sanitizer run checks the reads).
TEST(ImageDecode, CutAndDamagedFilesEndCleanly) {
    const struct {
        const char* label;
        Decoder decode;
        std::vector<uint8_t> file;
    } cases[] = {
        {"jpeg", JPEG_Decode, GreyJpegFile(24, 24, 0x40)},
        {"gif", GIF_Decode, GifFileOf({std::vector<uint8_t>(64, 1)}, 8, 8, {0, 0xFFFFFF}, 0)},
    };
    for (const auto& c : cases) {
        for (size_t cut = 0; cut < c.file.size(); ++cut) {
            std::vector<uint8_t> part(c.file.begin(), c.file.begin() + ptrdiff_t(cut));
            int32_t w = 0, h = 0;
            const std::vector<uint32_t> pixels = Decode(c.decode, part, w, h);
            if (!pixels.empty()) {
                EXPECT_EQ(pixels.size(), size_t(w) * size_t(h)) << c.label << " cut at " << cut;
            }
        }
        std::vector<uint8_t> damaged = c.file;
        for (size_t i = 16; i < damaged.size(); i += 7)
            damaged[i] ^= 0x5A;
        int32_t w = 0, h = 0;
        Decode(c.decode, damaged, w, h);
    }
}

// A file whose header names a size but whose pixels are not there: a GIF's screen is painted clear around
// a small first image, and a cut JPEG is filled in to its end, so a few bytes would make the whole size.
std::vector<uint8_t> GifWithScreen(uint16_t width, uint16_t height) {
    std::vector<uint8_t> file = GifFileOf({{1}}, 1, 1, {0, 0x123456}, -1);
    const uint8_t screen[4] = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    memcpy(file.data() + 6, screen, 4);
    return file;
}

std::vector<uint8_t> JpegNamingSize(uint16_t width, uint16_t height) {
    std::vector<uint8_t> file = GreyJpegFile(8, 8, 0x20);
    for (size_t at = 2; at + 9 <= file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == 0xC0) {
            const uint8_t size[4] = {uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                                     uint8_t(width)};
            memcpy(file.data() + at + 5, size, 4);
            return file;
        }
    return {};
}

TEST(ImageDecode, ImagesOfMoreThanTheLargestSurfacesPixelsAreRefused) {
    const struct {
        const char* label;
        Decoder decode;
        std::vector<uint8_t> file;
        int32_t width, height; // 0 when refused
    } cases[] = {
        {"gif screen of 4096 x 60160", GIF_Decode, GifWithScreen(4096, 60160), 0, 0},
        {"gif screen of 65535 x 65535", GIF_Decode, GifWithScreen(65535, 65535), 0, 0},
        {"gif screen one row past 8192 x 8192", GIF_Decode, GifWithScreen(8192, 8193), 0, 0},
        {"gif screen of a long strip", GIF_Decode, GifWithScreen(16384, 4), 16384, 4},
        {"jpeg of 65500 x 65500", JPEG_Decode, JpegNamingSize(65500, 65500), 0, 0},
        {"jpeg one row past 8192 x 8192", JPEG_Decode, JpegNamingSize(8192, 8193), 0, 0},
        {"jpeg of a long strip", JPEG_Decode, JpegNamingSize(16384, 8), 16384, 8},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.label;
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> pixels = Decode(c.decode, c.file, w, h);
        EXPECT_EQ(pixels.size(), size_t(c.width) * size_t(c.height)) << c.label;
        if (c.width == 0) continue;
        EXPECT_EQ(w, c.width) << c.label;
        EXPECT_EQ(h, c.height) << c.label;
    }
}

// Pictures taken in from outside are refused on the size their header names, before any decoder runs:
// more pixels than 8192 x 8192, however the sides share them, and only those.
TEST(ImageDecode, HeadersNamingMorePixelsThanTheLargestPictureAreRefused) {
    ConsoleCapture consoles;
    const struct {
        const char* label;
        std::vector<uint8_t> file;
        bool refused;
    } cases[] = {
        {"png of 8192 x 8192", BlackGreyPng(8192, 8192, 0), false},
        {"png one row past 8192 x 8192", BlackGreyPng(8192, 8193, 0), true},
        {"png of a long strip", BlackGreyPng(65536, 4, 0), false},
        {"png claiming 2^32 - 1 a side", BlackGreyPng(UINT32_MAX, UINT32_MAX, 0), true},
        {"gif screen of 60000 x 60000", GifWithScreen(60000, 60000), true},
        {"gif first image of 65535 x 65535 on a 16 x 16 screen", GifWithFirstImage(65535, 65535), true},
        {"gif first image of 8192 x 8193 on a 16 x 16 screen", GifWithFirstImage(8192, 8193), true},
        {"gif first image of 64 x 64 on a 16 x 16 screen", GifWithFirstImage(64, 64), false},
        {"jpeg of 65500 x 65500", JpegNamingSize(65500, 65500), true},
        {"jpeg of 8192 x 8192", JpegNamingSize(8192, 8192), false},
        {"no picture", {'n', 'o', 'n', 'e'}, false},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.label;
        consoles.debug.text.clear();
        EXPECT_EQ(Image_RefusedForSize(c.file.data(), uint32_t(c.file.size())), c.refused) << c.label;
        EXPECT_EQ(consoles.debug.Lines("Image of ").size(), c.refused ? 1u : 0u) << c.label;
    }
}

// A progressive JPEG of one grey level and as many components (each at full resolution), whose every
// scan is the same AC band of the first component, empty: one end-of-band code of one bit.
std::vector<uint8_t> JpegOfScans(int32_t scans, uint16_t side = 8, uint8_t components = 1) {
    std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    file.insert(file.end(), 64, 1);
    const uint16_t frameLength = uint16_t(8 + 3 * components);
    std::vector<uint8_t> frame = {0xFF,
                                  0xC2,
                                  uint8_t(frameLength >> 8),
                                  uint8_t(frameLength),
                                  8,
                                  uint8_t(side >> 8),
                                  uint8_t(side),
                                  uint8_t(side >> 8),
                                  uint8_t(side),
                                  components};
    for (uint8_t component = 1; component <= components; ++component)
        frame.insert(frame.end(), {component, 0x11, 0});
    std::vector<uint8_t> table = {0xFF, 0xC4, 0x00, 0x14, 0x10, 1};
    table.insert(table.end(), 16, 0);
    const std::vector<uint8_t> scan = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 1, 63, 0x00, 0x7F};
    file.insert(file.end(), frame.begin(), frame.end());
    file.insert(file.end(), table.begin(), table.end());
    for (int32_t i = 0; i < scans; ++i)
        file.insert(file.end(), scan.begin(), scan.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

// Each scan is a pass over every block of the image, so a file of many small scans costs without bound.
TEST(ImageDecode, AProgressiveJpegOfMoreThan500ScansIsRefused) {
    const struct {
        int32_t scans;
        bool decodes;
    } cases[] = {{1, true}, {500, true}, {501, false}, {5000, false}};
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> pixels = Decode(JPEG_Decode, JpegOfScans(c.scans), w, h);
        EXPECT_EQ(pixels.size(), c.decodes ? 64u : 0u) << c.scans << " scans";
        if (c.decodes) {
            EXPECT_EQ(pixels[0], 0xFF808080u) << c.scans << " scans";
        }
    }
}

// A progressive JPEG keeps a plane of coefficients for every component before its first row: no more
// may be held than the largest picture's pixels take, and a pixel has at most four channels. Refused
// pictures cost little (measured in the optimised build: the sanitizers' allocator keeps freed blocks).
TEST(ImageDecode, AProgressiveJpegsPlanesAreHeldToTheLargestPicture) {
    const struct {
        uint16_t side;
        uint8_t components;
        int32_t scans;
        bool decodes;
    } cases[] = {
        {8192, 3, 5000, false},                                        // 384 MiB of planes
        {8192, 10, 5000, false}, {8, 5, 1, false}, {4096, 3, 1, true}, // 96 MiB of planes
        {8, 4, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " a side, " + std::to_string(c.components) + " components");
        const std::vector<uint8_t> file = JpegOfScans(c.scans, c.side, c.components);
        const bool measured = ResetPeakMemory();
        const int64_t before = PeakMemory();
        int32_t w = 0, h = 0;
        uint8_t* pixels = JPEG_Decode(file.data(), uint32_t(file.size()), &w, &h);
        const int64_t grown = PeakMemory() - before;
        EXPECT_EQ(pixels != nullptr, c.decodes);
        if (pixels) {
            EXPECT_EQ(w, c.side);
            EXPECT_EQ(h, c.side);
        }
        MemoryManager_Free(pixels);
#if !defined(VEL_SANITIZED_TREE)
        if (measured && before > 0 && !c.decodes) {
            EXPECT_LT(grown, int64_t(64) << 20);
        }
#endif
        (void)measured, (void)grown;
    }
}

TEST(ImageDecode, FilesAreDecodedByTheirContent) {
    const std::vector<uint8_t> gif = GifFileOf({{1}}, 1, 1, {0, 0x123456}, -1);
    const std::vector<uint8_t> png = PngFileOf({0x80ABCDEF}, 1, 1);
    const std::vector<uint8_t> jpeg = GreyJpegFile(1, 1, 0x20);
    std::vector<uint8_t> gifHeaderOnPng = png;
    memcpy(gifHeaderOnPng.data(), "GIF8", 4); // not a GIF, and no longer a PNG either
    const struct {
        const char* label;
        std::vector<uint8_t> file;
        bool decodes;
        uint32_t pixel;
    } cases[] = {
        {"gif", gif, true, 0xFF123456},   {"png", png, true, 0x80ABCDEF},
        {"jpeg", jpeg, true, 0xFF202020}, {"broken", gifHeaderOnPng, false, 0},
        {"empty", {}, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> pixels;
        int32_t w = 0, h = 0;
        ASSERT_EQ(Image_DecodeFile(c.file.data(), uint32_t(c.file.size()), pixels, w, h), c.decodes)
            << c.label;
        if (!c.decodes) continue;
        ASSERT_EQ(pixels.size(), 1u) << c.label;
        EXPECT_EQ(pixels[0], c.pixel) << c.label;
    }
}

} // namespace
