// The program with fonts in its package: it runs, and a font record whose glyph lies outside the package
// fails the load with the chunk's name.
#include "ProgramRun.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TempFolder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(FontProgram, APackageWithFontsRunsAndADamagedGlyphFailsTheLoad) {
    TempFolder work, home;
    const std::vector<uint8_t> good = WritePackageOf(FontPackageContents({TenPixelFont("fnt_ten")}));
    ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), good);
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("Failed to load the game"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Damaged game package"), std::string::npos) << ran.out;

    std::vector<uint8_t> damaged = good;
    const size_t font = PackageChunkData(damaged, "FONT");
    ASSERT_NE(font, 0u);
    PutU32(damaged, U32(damaged, font + 4) + 44, uint32_t(damaged.size() - 8)); // the first glyph's offset
    ProgramResult failed = RunFixturePackage(work.Path(), home.Path(), damaged);
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("Damaged game package: chunk FONT: font glyph out of bounds\n"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << failed.out;
}

} // namespace
