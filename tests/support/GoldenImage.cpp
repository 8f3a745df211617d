/*
 * Compares a rendered image with a stored PNG and gives the result as a googletest assertion.
 * MatchesGolden either rewrites the stored file on request or reads it, checks the size and counts
 * the pixels that differ too much. A failed comparison leaves images in the failure folder to look
 * at. The pixel helpers check single points without a stored file. Images are held as tightly
 * packed rows of four bytes in blue, green, red, alpha order, and all the index arithmetic depends
 * on that.
 */
#include "tests/support/GoldenImage.h"
#include "host/compiler/FalseReports.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

bool ReadPng(const std::string& path, Image& out) {
    png_image png;
    // libpng's simplified interface needs a zeroed structure with the version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE, which depends on it: a 2 by 3 image takes 2 * 3 * 4 = 24
    // bytes. libpng converts other pixel layouts to this one.
    png.format = PNG_FORMAT_BGRA;
    out.width = png.width;
    out.height = png.height;
    out.bgra.assign(PNG_IMAGE_SIZE(png), 0);
    // The 0 stands for rows without padding. On failure here the output already has its new size,
    // so callers must go by the return value.
    bool ok = png_image_finish_read(&png, nullptr, out.bgra.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// The image must hold width * height * 4 bytes, and the target folder must already exist.
bool WritePng(const std::string& path, const Image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.bgra.data(), 0, nullptr) != 0;
}

std::string GoldenFailureFolder() {
    VEL_FALSE_STRING_SUM_REPORT_BEGIN
    return std::string(VEL_TEST_BIN_DIR) + "/golden_failures";
    VEL_FALSE_REPORT_END
}

namespace {

bool UpdateWanted() {
    const char* update = std::getenv("VEL_UPDATE_GOLDENS");
    // Only the exact text "1" counts. CI being set, even to nothing, turns updating off, so such a
    // run compares instead of rewriting what it should check.
    return update && std::strcmp(update, "1") == 0 && !std::getenv("CI");
}

// Red where a channel differs beyond the tolerance, grey where it is within it, black where equal.
Image Difference(const Image& a, const Image& b, int tolerance, size_t& beyond) {
    // Both images must have the same size, since the second is indexed by the first one's length;
    // MatchesGolden checks that beforehand.
    Image diff{a.width, a.height, std::vector<uint8_t>(a.bgra.size(), 0)};
    beyond = 0;
    for (size_t pixel = 0; pixel < a.bgra.size() / 4; ++pixel) {
        int worst = 0;
        for (int channel = 0; channel < 4; ++channel)
            worst = std::max(worst, std::abs(a.bgra[pixel * 4 + channel] - b.bgra[pixel * 4 + channel]));
        // A pixel is judged by its worst channel, alpha included, and so counts once however many
        // channels differ. With tolerance 2, a difference of 2 is grey and one of 3 is red and
        // counted.
        uint8_t* out = &diff.bgra[pixel * 4];
        // Opaque, so equal pixels show as black rather than transparent.
        out[3] = 255;
        if (worst > tolerance) {
            ++beyond;
            out[2] = 255;
        } else if (worst > 0) {
            out[0] = out[1] = out[2] = 128;
        }
    }
    return diff;
}

// Made only when a comparison fails, so a passing run leaves nothing behind.
std::string ArtefactStem(const std::string& goldenPath) {
    const std::filesystem::path folder = GoldenFailureFolder();
    std::error_code ignored;
    // An error here is ignored, so the comparison's own failure is still what the test reports.
    std::filesystem::create_directories(folder, ignored);
    // Only the file name without its extension is kept: goldens/menu.png gives
    // golden_failures/menu. Goldens need distinct file names for their artefacts to stay apart.
    return (folder / std::filesystem::path(goldenPath).stem()).string();
}

} // namespace

::testing::AssertionResult MatchesGolden(const std::string& goldenPath, const Image& actual, int tolerance,
                                         size_t pixelsAllowedBeyond) {
    // Comes before any reading, so an update can also create a golden that does not exist yet.
    // Tolerances play no part in it.
    if (UpdateWanted()) {
        if (!WritePng(goldenPath, actual))
            return ::testing::AssertionFailure() << "cannot write " << goldenPath;
        return ::testing::AssertionSuccess() << "rewrote " << goldenPath;
    }
    Image expected;
    // Also taken when the file exists but cannot be decoded.
    if (!ReadPng(goldenPath, expected)) {
        const std::string stem = ArtefactStem(goldenPath);
        WritePng(stem + ".actual.png", actual);
        return ::testing::AssertionFailure()
               << "no golden image " << goldenPath << "; actual image in " << stem << ".actual.png";
    }
    if (expected.width != actual.width || expected.height != actual.height) {
        const std::string stem = ArtefactStem(goldenPath);
        WritePng(stem + ".actual.png", actual);
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", golden "
                                             << expected.width << "x" << expected.height;
    }
    size_t beyond = 0;
    Image diff = Difference(actual, expected, tolerance, beyond);
    // The limit itself passes: with 3 allowed, 3 pixels pass and 4 fail.
    if (beyond <= pixelsAllowedBeyond) return ::testing::AssertionSuccess();
    const std::string stem = ArtefactStem(goldenPath);
    WritePng(stem + ".actual.png", actual);
    WritePng(stem + ".expected.png", expected);
    WritePng(stem + ".diff.png", diff);
    return ::testing::AssertionFailure()
           << beyond << " pixels differ by more than " << tolerance << " (allowed " << pixelsAllowedBeyond
           << "); see " << stem << ".{actual,expected,diff}.png";
}

const uint8_t* PixelBytes(const Image& image, int x, int y) {
    // In an image 10 wide, x 3 and y 2 give (2 * 10 + 3) * 4 = byte 92. Nothing checks the range,
    // so the point must lie inside the image; the pointer lasts as long as the pixel buffer is
    // unchanged.
    return &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
}

uint32_t RgbAt(const Image& image, int x, int y) {
    const uint8_t* p = PixelBytes(image, x, y);
    // Turns the stored order round and drops alpha: bytes 0x30, 0x20, 0x10 give 0x102030.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void ExpectPixels(const Image& image, const std::vector<PixelProbe>& probes) {
    // EXPECT_EQ carries on after a mismatch, so one run reports every wrong probe, each with its
    // own description.
    for (const PixelProbe& probe : probes)
        EXPECT_EQ(RgbAt(image, probe.x, probe.y), probe.rgb) << probe.what;
}
