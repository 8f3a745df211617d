/*
 * Damages copies of a good sample package and checks that loading them fails with a message naming
 * the chunk, or at least stays inside the bytes. Each test cuts or overwrites a copy and hands it
 * to Load, which runs both passes and leaves the error text in the fixture's console. The targeted
 * tests look at that text. The two sweeps at the end ignore the result and rely on a crash or the
 * sanitizer to show a bad read.
 */
#include "Graphics/Graphics_Texture.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "tests/support/PackageFixture.h"
#include "tools/packer/Samples.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Offset of the data of the first chunk with the tag.
size_t ChunkData(const std::vector<uint8_t>& bytes, const char* tag) {
    // Chunks follow the 8-byte FORM header as a 4-byte tag, a 4-byte length and the data, so a
    // chunk of length 20 at offset 8 puts the next one at 36.
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + U32(bytes, at + 4))
        if (memcmp(&bytes[at], tag, 4) == 0) return at + 8;
    // The failure is recorded without stopping the caller, which goes on with offset 0.
    ADD_FAILURE() << "no chunk " << tag;
    return 0;
}

class DamagedPackage : public PackageTest {
  protected:
    // Loads the bytes and expects both passes to stay in bounds; true when the load succeeded.
    bool Load(const std::vector<uint8_t>& bytes) {
        consoles.error.text.clear();
        PackageLoadResult result = LoadPackageBytes(bytes);
        // A load adds its pages to the texture table, so the table is emptied before the next of
        // the many loads in a loop.
        Texture_ResetTable();
        return result.firstPass && result.secondPass;
    }
};

TEST_F(DamagedPackage, TruncatedPackagesFailUnlessCutBetweenChunks) {
    const std::vector<uint8_t> whole = packer::SamplePackage();
    std::set<size_t> boundaries;
    // The break keeps the loop's step from reading a length where fewer than 8 bytes are left.
    for (size_t at = 8; at <= whole.size(); at += 8 + U32(whole, at + 4)) {
        boundaries.insert(at);
        if (at + 8 > whole.size()) break;
    }
    for (size_t size = 8; size < whole.size(); ++size) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
        // The FORM length must match the shortened size, or the load would fail on that before
        // reaching the cut chunk: 100 bytes kept give 92.
        PutU32(cut, 4, uint32_t(size - 8));
        bool loaded = Load(cut);
        // A cut on a boundary leaves whole chunks, so the result of that load is left open.
        if (!boundaries.count(size)) {
            EXPECT_FALSE(loaded) << size;
            EXPECT_NE(consoles.error.text.find("Damaged game package"), std::string::npos) << size;
        }
    }
}

TEST_F(DamagedPackage, ACutChunkHeaderIsNamedByItsTagWhenTheTagIsThere) {
    const std::vector<uint8_t> whole = packer::SamplePackage();
    const size_t options = ChunkData(whole, "OPTN") - 8;
    for (auto [kept, name] : {std::pair<size_t, const char*>{6, "OPTN"}, {4, "OPTN"}, {2, "????"}}) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(options + kept));
        PutU32(cut, 4, uint32_t(cut.size() - 8));
        EXPECT_FALSE(Load(cut)) << kept;
        EXPECT_NE(consoles.error.text.find("Damaged game package: chunk " + std::string(name) +
                                           ": chunk runs past the end of the package\n"),
                  std::string::npos)
            << kept << ": " << consoles.error.text;
    }
}

TEST_F(DamagedPackage, FieldsPointingOutsideThePackageFailWithAMessage) {
    const std::vector<uint8_t> whole = packer::SamplePackage();
    // The word is an index of 32-bit words from the start of the chunk's data. A count of
    // 0x40000000 four-byte entries makes 2^32 bytes, which is 0 in 32 bits, so a bounds check must
    // not multiply in 32 bits. Offset 2 lies inside the package and must be refused all the same.
    struct Case {
        const char* tag;
        size_t word;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"GEN8", 2, 0xFFFFFFF0, "Damaged game package: chunk GEN8: header text out of bounds\n"},
        {"GEN8", 10, 2, "Damaged game package: chunk GEN8: header text out of bounds\n"},
        {"GEN8", 32, 0x40000000, "Damaged game package: chunk GEN8: room order runs past the chunk\n"},
        {"OPTN", 15, 0x20000000, "Damaged game package: chunk OPTN: option constants out of bounds\n"},
        {"OPTN", 16, 0x7FFFFFFF, "Damaged game package: chunk OPTN: option constant text out of bounds\n"},
        {"SPRT", 0, 0x40000000, "Damaged game package: chunk SPRT: record list out of bounds\n"},
        {"GLOB", 0, 0xFFFFFFFF, "Damaged game package: chunk GLOB: global script list out of bounds\n"},
        {"TPAG", 1, 0xFFFFFFF0, "Damaged game package: chunk TPAG: entry list out of bounds\n"},
        {"TXTR", 0, 3, "Damaged game package: chunk TXTR: texture record out of bounds\n"},
        {"TXTR", 0, 0x1000000, "Damaged game package: chunk TXTR: texture list out of bounds\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = whole;
        PutU32(bytes, ChunkData(bytes, c.tag) + 4 * c.word, c.value);
        EXPECT_FALSE(Load(bytes)) << c.tag << " word " << c.word;
        EXPECT_NE(consoles.error.text.find(c.message), std::string::npos)
            << c.tag << ": " << consoles.error.text;
    }
}

TEST_F(DamagedPackage, LanguageCountsBeyondTheChunkFail) {
    packer::PackageContents contents = packer::SampleContents();
    contents.languages.entryNames = {"hello"};
    contents.languages.languages = {{"English", "GB", {"Hello"}}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error));
    for (size_t word : {1, 2}) {
        std::vector<uint8_t> damaged = bytes;
        PutU32(damaged, ChunkData(damaged, "LANG") + 4 * word, 0x10000);
        EXPECT_FALSE(Load(damaged)) << word;
        EXPECT_EQ(consoles.error.text, "Damaged game package: chunk LANG: language table out of bounds\n");
    }
}

TEST_F(DamagedPackage, TexturePagesMustBeCompletePngs) {
    std::vector<uint8_t> bytes = packer::SamplePackage();
    size_t textures = ChunkData(bytes, "TXTR");
    // The word after the count is the offset of the first record, and the record's second word is
    // that of its PNG. Both count from the start of the package.
    uint32_t record = U32(bytes, textures + 4);
    uint32_t png = U32(bytes, record + 4);
    std::vector<uint8_t> notPng = bytes;
    notPng[png + 1] = 'X';
    EXPECT_FALSE(Load(notPng));
    std::vector<uint8_t> pastEnd = bytes;
    PutU32(pastEnd, record + 4, uint32_t(bytes.size()));
    EXPECT_FALSE(Load(pastEnd));
    EXPECT_NE(consoles.error.text.find("texture page is not a complete PNG"), std::string::npos);
}

// Every word of the package replaced by values that make offsets and counts go wrong: the load may
// fail but must stay inside the package (the sanitizer build checks the reads).
TEST_F(DamagedPackage, AnyWordMayBeWrongWithoutReadingOutOfBounds) {
    const std::vector<uint8_t> whole = packer::SamplePackage();
    for (size_t at = 8; at + 4 <= whole.size(); at += 4) {
        // The size less 2 lies inside the package, but a 4-byte read there runs two bytes past the
        // end. The other two overflow as soon as a little is added to them.
        for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFF0u, uint32_t(whole.size()) - 2}) {
            std::vector<uint8_t> bytes = whole;
            PutU32(bytes, at, value);
            Load(bytes);
        }
    }
}

TEST_F(DamagedPackage, RandomByteDamageNeverCrashes) {
    const std::vector<uint8_t> whole = packer::SamplePackage();
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = whole;
        // The first 8 bytes stay whole, so that the damage reaches the chunks and is not stopped
        // by the FORM check.
        for (int i = 0; i < 4; ++i)
            bytes[8 + next() % (bytes.size() - 8)] = uint8_t(next() >> 24);
        Load(bytes);
    }
}

} // namespace
