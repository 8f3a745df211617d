#pragma once
// Image files made in memory for the tests of the image loaders.

#include <cstdint>
#include <vector>

// A PNG of 0xAARRGGBB pixels, rows from the top.
std::vector<uint8_t> PngFileOf(const std::vector<uint32_t>& pixels, int32_t width, int32_t height);
// A grey PNG of width x height black pixels whose first `rows` rows are there, deflated a row at a time
// as they are made: with every row, a file of about a thousandth of the image (16,000 x 16,000 in about
// a quarter of a megabyte); with fewer, a header claiming more than the file holds.
std::vector<uint8_t> BlackGreyPng(uint32_t width, uint32_t height, uint32_t rows);
// A grey PNG of black pixels whose image data goes on past its rows with `extraMebibytes` MiB more
// zeros, in a file of about a thousandth of them: 4096 MiB in about 4 MB.
std::vector<uint8_t> BlackGreyPngInflatingPast(uint32_t width, uint32_t height, bool interlaced,
                                               uint32_t extraMebibytes);
// A one-component (grey) JPEG of one grey level.
std::vector<uint8_t> GreyJpegFile(int32_t width, int32_t height, uint8_t grey);
// A baseline JPEG of samples (rows from the top, `components` a pixel: 1 grey, 3 red, green, blue) at a
// quality of 1 to 100.
std::vector<uint8_t> JpegFileOf(const std::vector<uint8_t>& samples, int32_t width, int32_t height,
                                int components, int quality);
// An 8-bit grey PNG of the levels, rows from the top.
std::vector<uint8_t> GreyPngOf(const std::vector<uint8_t>& levels, uint32_t width, uint32_t height);
// Bytes that no coder packs: the same for the same seed.
std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed);
// A GIF whose images each cover the whole screen, one colour index a pixel; the palette's colours are
// 0xRRGGBB. A transparent index of -1 writes no graphic control blocks.
std::vector<uint8_t> GifFileOf(const std::vector<std::vector<uint8_t>>& images, int32_t width, int32_t height,
                               const std::vector<uint32_t>& palette, int32_t transparentIndex);
// Where a GIF's one image lies on its screen, and whether its rows are interlaced.
struct GifPlacement {
    int32_t screenWidth, screenHeight;
    int32_t left, top, width, height;
    bool interlaced;
};
// A GIF of one image of width x height colour indices (rows from the top) placed on its screen, no
// transparent index; colours are 0xRRGGBB. The palette is the screen's colour table (none when empty),
// the image palette the image's own (none when empty).
std::vector<uint8_t> GifImageOnScreen(const std::vector<uint8_t>& indices, const GifPlacement& place,
                                      const std::vector<uint32_t>& palette,
                                      const std::vector<uint32_t>& imagePalette = {});
// A 16 x 16 GIF whose first image descriptor names another size (its pixels are those of 16 x 16).
std::vector<uint8_t> GifWithFirstImage(uint16_t width, uint16_t height);
// The data of a PNG's first IDAT chunk.
std::vector<uint8_t> PngImageData(const std::vector<uint8_t>& png);
// The PNG with its first IDAT chunk's data replaced, its length and checksum made to match: damage that
// the chunk checksums do not show.
std::vector<uint8_t> PngWithImageData(const std::vector<uint8_t>& png, const std::vector<uint8_t>& data);
