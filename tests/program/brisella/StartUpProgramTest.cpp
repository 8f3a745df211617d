// The game started as a player starts it, headless on the virtual clock for 400 frames without input: it
// ends by itself, and leaves the first-start save file and the heroine's last index sprite strip
// ("sheet.png") in the save area.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Pictures.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The index encoding of the spinning heroine, her eight frames side by side: each pixel of
// palette colour i becomes grey 16 * i with its alpha, any other pixel transparent black.
packer::Image SpinningIndexStrip() {
    std::vector<packer::Image> frames;
    std::string error;
    EXPECT_TRUE(packer::GeneratePicture({"player:spin", 96, 80, 8, 1, ""}, frames, error)) << error;
    const std::vector<uint32_t> palette = packer::PaletteColours("normal");
    packer::Image strip(96 * 8, 80);
    for (size_t f = 0; f < frames.size(); ++f)
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x) {
                const uint8_t* source = frames[f].At(x, y);
                const uint32_t colour = uint32_t(source[0]) << 16 | uint32_t(source[1]) << 8 | source[2];
                uint8_t* out = strip.At(int(f) * 96 + x, y);
                for (uint32_t i = 0; i < palette.size(); ++i)
                    if (source[3] > 0 && palette[i] == colour) {
                        out[0] = out[1] = out[2] = uint8_t(16 * i);
                        out[3] = source[3];
                    }
            }
    return strip;
}

TEST(StartUpProgram, FourHundredFramesLeaveTheSaveFileAndTheIndexStrip) {
    TempFolder home, work;
    ProgramRun run;
    run.args = {"-headless", "-debugoutput", work / "debug.txt"};
    run.folder = work.Path();
    run.env = {{"VEL_TEST", "0"},
               {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_SEED", "44"},
               {"VEL_TEST_FRAMES", "400"},
               {"XDG_DATA_HOME", home.Path()}};
    ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(FileText(work / "debug.txt").find("Switching to 540p.\n"), std::string::npos)
        << FileText(work / "debug.txt");
    EXPECT_EQ(FileText(home / "Brisella/save_data.ini"), kSaveFileAfterFirstStart);

    Image sheet;
    ASSERT_TRUE(ReadPng(home / "Brisella/sheet.png", sheet));
    ASSERT_EQ(sheet.width, 768u);
    ASSERT_EQ(sheet.height, 80u);
    const packer::Image expected = SpinningIndexStrip();
    int opaque = 0, wrong = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 768; ++x) {
            const uint8_t* want = expected.At(x, y);
            const uint8_t* got = &sheet.bgra[(size_t(y) * 768 + size_t(x)) * 4];
            opaque += want[3] == 255;
            if (got[2] != want[0] || got[1] != want[1] || got[0] != want[2] || got[3] != want[3]) {
                if (wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got[2]) << "," << int(got[1])
                                  << "," << int(got[0]) << "," << int(got[3]) << " for " << int(want[0])
                                  << "," << int(want[3]);
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(opaque, 1000) << "the strip shows the heroine";
}

} // namespace
