// The heroine's palette drawing through the whole program: the game's sprites and palette shaders, run
// headless by brisella_fixture_play on the palette fixture, checked on a captured frame.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using Rgba = std::array<int, 4>; // R, G, B, A

// The palettes' eight colours (#RRGGBB).
constexpr uint32_t kNormal[8] = {0x000000, 0xE05000, 0xFFA000, 0x787878,
                                 0xFFD8A0, 0x48A810, 0xE8D020, 0xFFFFFF};
// Differs from the normal palette only at indices 3, 5 and 6, which all become the same red. The
// fire colour alone therefore cannot tell these indices apart; the index panel can.
constexpr uint32_t kFire[8] = {0x000000, 0xE05000, 0xFFA000, 0xB01030,
                               0xFFD8A0, 0xB01030, 0xB01030, 0xFFFFFF};

// The image stores four bytes a pixel in the order blue, green, red, alpha, so the first and third
// are swapped here. There is no bounds check: x and y must lie inside the image.
Rgba At(const Image& image, int32_t x, int32_t y) {
    const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
    return {p[2], p[1], p[0], p[3]};
}

// Splits 0xRRGGBB into channels and attaches the alpha it is given, so 0xE05000 with 255 becomes
// {224, 80, 0, 255}.
Rgba Opaque(uint32_t rgb, int alpha) {
    return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), alpha};
}

// Borrows the pixel's own alpha for the comparison, so only the colour decides and
// half-transparent pixels match too.
int NormalIndex(const Rgba& pixel) {
    for (int i = 0; i < 8; ++i)
        if (Opaque(kNormal[i], pixel[3]) == pixel) return i;
    // No palette colour matched exactly.
    return -1;
}

// The captured frame holds three panels side by side, one step apart: the source sprite, its grey
// indices and the fire version. Each pixel is compared with its counterparts at the same place in
// the other panels.
TEST(PaletteProgram, TheHeroineIsEncodedAsGreyIndicesAndDrawnInTheFirePalette) {
    TempFolder home, work;
    const std::vector<uint8_t> package =
        PaletteFixturePackage(VEL_TEST_DATA_DIR "/../../assets/game.manifest");
    ASSERT_FALSE(package.empty());
    WritePackageFile(work / "palette.pkg", package);
    ProgramRun run;
    run.program = "brisella_fixture_play";
    run.args = {"-headless", "-game", "palette.pkg", "-debugoutput", "debug.txt"};
    run.folder = work.Path();
    run.env = {
        {"VEL_DISPLAY", "none"},         {"XDG_DATA_HOME", home.Path()}, {"VEL_TEST", "1"},
        {"VEL_TEST_CLOCK", "virtual"},   {"VEL_TEST_FRAMES", "3"},       {"VEL_TEST_CAPTURE", work / "shots"},
        {"VEL_TEST_CAPTURE_FRAMES", "2"}};
    const ProgramResult result = RunBrisella(run);
    std::ifstream debug(work / "debug.txt");
    const std::string log((std::istreambuf_iterator<char>(debug)), std::istreambuf_iterator<char>());
    ASSERT_EQ(result.exitCode, 0) << log << result.err;
    // Any mention of a shader in the debug output fails the test.
    EXPECT_EQ(log.find("shader"), std::string::npos) << log;

    Image frame;
    ASSERT_TRUE(ReadPng(work / "shots/frame_2.png", frame));
    ASSERT_EQ(frame.width, uint32_t(kPaletteFixtureWidth));
    const int32_t step = kPaletteFixturePanelStep;
    std::set<int> indicesSeen;
    int opaque = 0;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 96; ++x) {
            const Rgba source = At(frame, x, y), index = At(frame, x + step, y),
                       fire = At(frame, x + 2 * step, y);
            // Green 0x48A810 has index 5 and must appear as grey 80.
            const int i = NormalIndex(source);
            // A colour of the normal palette becomes grey 16 i with its alpha; any other colour vanishes.
            const Rgba grey = i < 0 ? Rgba{0, 0, 0, 0} : Rgba{16 * i, 16 * i, 16 * i, source[3]};
            // An assertion rather than an expectation, so the first wrong pixel ends the test
            // instead of reporting up to 7680 of them.
            ASSERT_EQ(index, grey) << "index pixel (" << x << ", " << y << ") of source " << source[0] << ","
                                   << source[1] << "," << source[2] << "," << source[3];
            // Past this point i is a real index, since an unmatched colour was just required to
            // have alpha 0.
            if (index[3] == 0) continue;
            indicesSeen.insert(i);
            opaque += index[3] == 255;
            // Dividing the grey by 16 gives the index back: 80 / 16 = 5 selects 0xB01030.
            ASSERT_EQ(fire, Opaque(kFire[index[0] / 16], index[3]))
                << "fire pixel (" << x << ", " << y << ")";
        }
    // Empty panels would pass every comparison above, so the sprite must also show enough solid
    // pixels and several different indices.
    EXPECT_GE(opaque, 500);
    EXPECT_GE(indicesSeen.size(), 4u);
}

} // namespace
