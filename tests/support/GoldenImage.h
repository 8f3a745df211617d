#pragma once
// Compares a drawn image with a stored PNG: each channel may differ by the tolerance, and a count of
// pixels may differ by more. A mismatch writes the actual, expected and difference images into
// GoldenFailureFolder() in the build tree; a match writes nothing. VEL_UPDATE_GOLDENS=1 rewrites the
// stored image instead (never set it in CI).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra; // rows from the top, 4 bytes a pixel: B, G, R, A
};

// A pixel a picture must hold, and what it shows, for the failure message.
struct PixelProbe {
    int x, y;
    uint32_t rgb; // 0xRRGGBB
    const char* what;
};
// The four bytes (B, G, R, A) of the pixel at (x, y).
const uint8_t* PixelBytes(const Image& image, int x, int y);
// The pixel at (x, y) as 0xRRGGBB.
uint32_t RgbAt(const Image& image, int x, int y);
// Expects every probe's colour at its place.
void ExpectPixels(const Image& image, const std::vector<PixelProbe>& probes);

bool ReadPng(const std::string& path, Image& out);
bool WritePng(const std::string& path, const Image& image);

std::string GoldenFailureFolder();

::testing::AssertionResult MatchesGolden(const std::string& goldenPath, const Image& actual, int tolerance,
                                         size_t pixelsAllowedBeyond);
