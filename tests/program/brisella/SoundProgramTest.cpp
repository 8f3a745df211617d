// The program with sounds in its package: it plays through the silent device in test runs, and a
// damaged sound chunk fails the load with the chunk's name.
#include "ProgramRun.h"
#include "tests/engine/Sound/AudioTestSupport.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Builds on the sample contents and swaps in a single sound record with one block of wave data:
// 4800 equal 16-bit samples at 48000 Hz, a tenth of a second.
std::vector<uint8_t> PackageWithASound() {
    packer::PackageContents contents = packer::SampleContents();
    contents.options.flags |= packer::kOptionNewAudio;
    contents.textures.clear(); // sounds alone
    contents.texturePageEntries.clear();
    packer::SoundRecord sound;
    sound.name = "snd_jump";
    sound.fileName = "jump.wav";
    contents.sounds = {sound};
    contents.audioData = {audiotest::Wav16(1, 48000, std::vector<int16_t>(4800, 1000))};
    std::vector<uint8_t> bytes;
    std::string error;
    // An ASSERT cannot stand in a function that returns a value, so a failed write is recorded
    // here and the bytes are still returned.
    EXPECT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    return bytes;
}

TEST(SoundProgram, APackageWithSoundsRunsAndADamagedSoundChunkFailsTheLoad) {
    TempFolder work, home;
    const std::vector<uint8_t> good = PackageWithASound();
    // The intact package runs first, so that the later failure can be put down to the one word
    // changed in its copy.
    ProgramResult ran = RunFixturePackage(work.Path(), home.Path(), good);
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("Audio_Load()\n"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Damaged game package"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Failed to load the game"), std::string::npos) << ran.out;

    std::vector<uint8_t> damaged = good;
    const size_t sond = PackageChunkData(damaged, "SOND");
    // An offset of 0 means the chunk was not found; going on would patch unrelated bytes.
    ASSERT_NE(sond, 0u);
    // The word at sond + 4 holds the first record's offset from the package start, and that
    // record's first word is overwritten. 0xFFFFFF00 lies far past the end of so small a package.
    PutU32(damaged, U32(damaged, sond + 4), 0xFFFFFF00u); // the first sound's name offset
    ProgramResult failed = RunFixturePackage(work.Path(), home.Path(), damaged);
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("Damaged game package: chunk SOND: a sound's name lies outside the package\n"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << failed.out;
}

} // namespace
