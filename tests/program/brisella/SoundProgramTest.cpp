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
    EXPECT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    return bytes;
}

// The data offset of the first chunk with the tag.
size_t ChunkData(const std::vector<uint8_t>& bytes, const char* tag) {
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + ((U32(bytes, at + 4) + 3) & ~3u))
        if (std::memcmp(&bytes[at], tag, 4) == 0) return at + 8;
    return 0;
}

ProgramResult RunFixture(const TempFolder& work, const TempFolder& home,
                         const std::vector<uint8_t>& package) {
    std::ofstream(work / "game.pkg", std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
    ProgramRun run;
    run.program = "brisella_fixture";
    run.args = {"-game", "game.pkg", "-debugoutput", "debug.txt"};
    run.folder = work.Path();
    run.env = {
        {"VEL_DISPLAY", "none"}, {"XDG_DATA_HOME", home.Path()}, {"VEL_TEST", "1"}, {"VEL_AUDIO", "none"}};
    return RunBrisella(run);
}

TEST(SoundProgram, APackageWithSoundsRunsAndADamagedSoundChunkFailsTheLoad) {
    TempFolder work, home;
    const std::vector<uint8_t> good = PackageWithASound();
    ProgramResult ran = RunFixture(work, home, good);
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("Audio_Load()\n"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Damaged game package"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Failed to load the game"), std::string::npos) << ran.out;

    std::vector<uint8_t> damaged = good;
    const size_t sond = ChunkData(damaged, "SOND");
    ASSERT_NE(sond, 0u);
    PutU32(damaged, U32(damaged, sond + 4), 0xFFFFFF00u); // the first sound's name offset
    ProgramResult failed = RunFixture(work, home, damaged);
    EXPECT_EQ(failed.exitCode, 0) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("Damaged game package: chunk SOND: a sound's name lies outside the package\n"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("Failed to load the game\n"), std::string::npos) << failed.out;
}

} // namespace
