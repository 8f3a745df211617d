// The program with many texture pages, made on its GL device at load: one damaged page among them fails
// the load as it would if the pages were read one by one, whichever pages the other ones are.
#include "ProgramRun.h"
#include "tests/support/TextChecks.h"
#include "tests/engine/Sprite/SpriteFixture.h"
#include "tests/support/FontFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

constexpr int kPages = 12;

// Pages of different sizes and colours, so that they take different times to decode.
packer::PackageContents ManyPages() {
    packer::PackageContents contents = packer::SampleContents();
    for (uint32_t page = 0; page < kPages; ++page)
        contents.textures.push_back(
            {0, 0, packer::SolidPng(64 + 96 * (page % 4), 32 + 40 * page, 0xFF000000u | (page * 0x131313u))});
    return contents;
}

// The data of the first IDAT chunk of the PNG of TXTR record `page`.
size_t FirstImageData(const std::vector<uint8_t>& package, int page) {
    const size_t textures = PackageChunkData(package, "TXTR");
    const uint32_t record = U32(package, textures + 4 + 4 * size_t(page));
    size_t at = U32(package, record + 4) + 8;
    while (memcmp(&package[at + 4], "IDAT", 4) != 0)
        at += 12 +
              (uint32_t(package[at]) << 24 | package[at + 1] << 16 | package[at + 2] << 8 | package[at + 3]);
    return at + 8;
}

TEST(TexturePageProgram, OneDamagedPageAmongManyFailsTheLoadOnceWithItsMessage) {
    TempFolder work, home;
    const std::vector<uint8_t> whole = WritePackageOf(ManyPages());
    const ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), whole);
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("Damaged game package"), std::string::npos) << ran.out;

    // The sample package has pages of its own before these; each case damages pages counted from the
    // first of ours. Two damaged pages still give one message: the load stops at the first.
    const int ours = int(packer::SampleContents().textures.size());
    const std::vector<std::vector<int>> cases = {{0}, {5}, {kPages - 1}, {3, 4}, {2, kPages - 1}};
    for (const std::vector<int>& damaged : cases) {
        std::vector<uint8_t> package = whole;
        for (int page : damaged)
            package[FirstImageData(package, ours + page) + 2] ^= 0x5A;
        const ProgramResult failed = RunFixturePackage(work.Path(), home.Path(), package);
        const std::string name = "first damaged page " + std::to_string(damaged.front());
        EXPECT_EQ(failed.exitCode, 1) << name << failed.out << failed.err;
        EXPECT_EQ(
            CountOf(failed.out, "Damaged game package: chunk TXTR: texture page is not a complete PNG\n"), 1)
            << name << failed.out;
        EXPECT_EQ(CountOf(failed.out, "Damaged game package"), 1) << name << failed.out;
        EXPECT_EQ(CountOf(failed.out, "ReadPNG :: a PNG error occured"), 1) << name << failed.out;
        // libpng's own complaint is printed for the first damaged page only, as a one-by-one load would.
        EXPECT_EQ(CountOf(failed.out, "libpng error: "), 1) << name << failed.out;
        EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << name << failed.out;
    }
}

// A page wider or higher than any texture fails the load from its header, before anything is decoded: a
// small package must not make the program take the memory of its decoded pages.
TEST(TexturePageProgram, APageLargerThanTheLargestTextureFailsTheLoadBeforeDecoding) {
    TempFolder work, home;
    for (auto [width, height] : {std::pair{32768u, 1u}, {1u, 32768u}}) {
        packer::PackageContents contents = packer::SampleContents();
        contents.textures.push_back({0, 0, packer::SolidPng(width, height, 0xFF336699u)});
        const ProgramResult failed = RunFixturePackage(work.Path(), home.Path(), WritePackageOf(contents));
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        EXPECT_EQ(failed.exitCode, 1) << name << failed.out << failed.err;
        EXPECT_EQ(CountOf(failed.out,
                          "Damaged game package: chunk TXTR: texture page larger than the largest texture\n"),
                  1)
            << name << failed.out;
        EXPECT_EQ(failed.out.find("ReadPNG"), std::string::npos) << name << failed.out;
        EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << name << failed.out;
    }
}

// "CreateTexturesOnDemand" in the options.ini beside the package makes each page on the device when
// first drawn, from the bytes the package holds: the first frames are the ones made at load draws.
TEST(TexturePageProgram, TexturesMadeOnDemandDrawTheSameFirstFrames) {
    TempFolder work, home;
    packer::PackageContents contents = FramedContents();
    contents.header.roomOrder = {0};
    contents.rooms[0].backgrounds[0].visible = true;
    contents.rooms[0].backgrounds[0].index = 0;
    contents.rooms[0].backgrounds[0].tileHorizontally = false;
    contents.rooms[0].backgrounds[0].tileVertically = false;
    const std::vector<uint8_t> package = WritePackageOf(contents);
    WritePackageFile(work.Path() + "/game.pkg", package);
    std::vector<Image> firstFrames;
    for (const char* onDemand : {"0", "1"}) {
        std::ofstream(work.Path() + "/options.ini")
            << "[Windows]\nCreateTexturesOnDemand=" << onDemand << "\n";
        const std::string shots = work.Path() + "/shots" + onDemand;
        ProgramRun run;
        run.program = "brisella_fixture";
        run.args = {"-game", work.Path() + "/game.pkg", "-debugoutput", "debug.txt"};
        run.folder = work.Path();
        run.env = {{"VEL_DISPLAY", "none"},     {"XDG_DATA_HOME", home.Path()},    {"VEL_TEST", "1"},
                   {"VEL_AUDIO", "none"},       {"VEL_TEST_CLOCK", "virtual"},     {"VEL_TEST_FRAMES", "2"},
                   {"VEL_TEST_CAPTURE", shots}, {"VEL_TEST_CAPTURE_FRAMES", "1,2"}};
        const ProgramResult ran = RunBrisella(run);
        ASSERT_EQ(ran.exitCode, 0) << onDemand << ran.out << ran.err;
        for (const char* frame : {"/frame_1.png", "/frame_2.png"}) {
            Image image;
            ASSERT_TRUE(ReadPng(shots + frame, image)) << onDemand << frame;
            firstFrames.push_back(image);
        }
    }
    ASSERT_EQ(firstFrames.size(), 4u);
    // The background's white texels are drawn beside the room's colour, so the frames show the pages' pixels.
    const std::vector<uint8_t>& first = firstFrames[0].bgra;
    ASSERT_GE(first.size(), 4u);
    bool uniform = true;
    for (size_t at = 4; at < first.size() && uniform; at += 4)
        uniform = std::equal(first.begin(), first.begin() + 4, first.begin() + long(at));
    EXPECT_FALSE(uniform);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(firstFrames[2 + frame].width, firstFrames[frame].width) << frame;
        EXPECT_TRUE(firstFrames[2 + frame].bgra == firstFrames[frame].bgra) << "frame " << frame + 1;
    }
}

} // namespace
