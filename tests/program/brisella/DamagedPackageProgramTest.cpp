// The program run on packages damaged by a seeded walk over every chunk: each run ends by itself,
// either with 0 or with 1 and the system's own message, never by a signal, a crash notice or a hang.
#include "ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Samples.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

std::vector<uint8_t> PackageOfEveryKind() {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(
        packer::WritePackage(packer::EveryKindContents(), packer::EveryKindChunkOrder(), bytes, error))
        << error;
    return bytes;
}

struct Chunk {
    size_t data, length;
};

std::vector<Chunk> ChunksOf(const std::vector<uint8_t>& package) {
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 8 <= package.size();) {
        uint32_t length;
        std::memcpy(&length, &package[at + 4], 4);
        chunks.push_back({at + 8, length});
        at += 8 + size_t(length);
    }
    return chunks;
}

// One seeded change: the package cut inside a chunk, a byte of a chunk flipped, or a word of a chunk
// set to a value that readers are known to mishandle (counts, offsets and sizes at their limits).
std::vector<uint8_t> Damage(std::vector<uint8_t> package, std::mt19937& random, std::string& what) {
    const std::vector<Chunk> chunks = ChunksOf(package);
    const Chunk chunk = chunks[random() % chunks.size()];
    // The chunk's tag and length words too.
    const size_t at = std::min(chunk.data - 8 + random() % (chunk.length + 8), package.size() - 1);
    const uint32_t limits[] = {0,          1,          0x7FFF,     0xFFFF,
                               0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, uint32_t(package.size())};
    switch (random() % 3) {
    case 0:
        what = "cut at " + std::to_string(at);
        package.resize(at);
        break;
    case 1:
        what = "byte " + std::to_string(at) + " flipped";
        package[at] ^= uint8_t(1 + random() % 255);
        break;
    default: {
        const size_t word = std::min(at & ~size_t(3), package.size() - 4);
        const uint32_t value = limits[random() % std::size(limits)];
        what = "word " + std::to_string(word) + " set to " + std::to_string(value);
        std::memcpy(&package[word], &value, 4);
    }
    }
    return package;
}

TEST(DamagedPackageProgram, EverySeededDamageEndsWithZeroOrTheSystemsMessage) {
    TempFolder home, work;
    const std::vector<uint8_t> package = PackageOfEveryKind();
    ASSERT_FALSE(package.empty());
    std::mt19937 random(20261213);
    for (int run = 0; run < 60; ++run) {
        std::string what;
        const std::vector<uint8_t> damaged = Damage(package, random, what);
        std::ofstream(work / "damaged.pkg", std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        ProgramRun program;
        program.program = "brisella_fixture";
        program.args = {"-headless", "-game", "damaged.pkg"};
        program.folder = work.Path();
        program.env = {{"VEL_DISPLAY", "none"},
                       {"XDG_DATA_HOME", home.Path()},
                       {"VEL_TEST", "1"},
                       {"VEL_AUDIO", "none"},
                       {"VEL_TEST_FRAMES", "3"}};
        program.timeoutSeconds = 60;
        const ProgramResult result = RunBrisella(program);
        const bool told = result.err.find("Damaged game package: ") != std::string::npos ||
                          result.err.find("Failed to create Direct3D Device.") != std::string::npos;
        EXPECT_TRUE(result.exitCode == 0 || (result.exitCode == 1 && told))
            << "run " << run << ": " << what << "\nexit " << result.exitCode << "\n"
            << result.out << result.err;
        EXPECT_EQ(result.out.find("Exception detected"), std::string::npos) << "run " << run << ": " << what;
        EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << "run " << run << ": " << what;
        EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << "run " << run << ": " << what;
    }
}

} // namespace
