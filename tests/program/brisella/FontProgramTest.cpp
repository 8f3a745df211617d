// The program with fonts in its package: it runs, and a font record whose glyph lies outside the package
// fails the load with the chunk's name.
#include "ProgramRun.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TempFolder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

size_t FontChunkData(const std::vector<uint8_t>& bytes) {
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + ((U32(bytes, at + 4) + 3) & ~3u))
        if (std::memcmp(&bytes[at], "FONT", 4) == 0) return at + 8;
    return 0;
}

ProgramResult RunFixture(const TempFolder& work, const TempFolder& home,
                         const std::vector<uint8_t>& package) {
    std::ofstream(work / "game.pkg", std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
    ProgramRun run;
    run.program = "brisella_fixture";
    run.args = {"-game", "game.pkg"};
    run.folder = work.Path();
    run.env = {
        {"VEL_DISPLAY", "none"}, {"XDG_DATA_HOME", home.Path()}, {"VEL_TEST", "1"}, {"VEL_AUDIO", "none"}};
    return RunBrisella(run);
}

TEST(FontProgram, APackageWithFontsRunsAndADamagedGlyphFailsTheLoad) {
    TempFolder work, home;
    const std::vector<uint8_t> good = WritePackageOf(FontPackageContents({TenPixelFont("fnt_ten")}));
    ProgramResult ran = RunFixture(work, home, good);
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("Failed to load the game"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Damaged game package"), std::string::npos) << ran.out;

    std::vector<uint8_t> damaged = good;
    const size_t font = FontChunkData(damaged);
    ASSERT_NE(font, 0u);
    PutU32(damaged, U32(damaged, font + 4) + 44, uint32_t(damaged.size() - 8)); // the first glyph's offset
    ProgramResult failed = RunFixture(work, home, damaged);
    EXPECT_EQ(failed.exitCode, 0) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("Damaged game package: chunk FONT: font glyph out of bounds\n"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << failed.out;
}

} // namespace
