// The high-score file: its layout byte for byte, and damaged files that leave the reset table.
#include "Run/Run_Score.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// A path that cannot be opened gives an empty vector, so the size checks after each call are what
// catch a file that was not written.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before a test reads it back. Opening it also truncates, which lets one path hold damaged
// files of different lengths in turn.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a little-endian number: the bytes 44, 1, 0, 0 give 44 + 256 = 300. The index is not
// checked, so a caller first makes sure that four bytes exist at that place.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

bool TableIsReset() {
    for (int place = 1; place <= HighScoreCount; ++place)
        if (std::string(HighScore_GetName(place)) != "<nobody>" || HighScore_GetValue(place) != 0)
            return false;
    return true;
}

// The table is global state, so it is reset on both sides of each test and no score leaks into the
// next one.
struct HighScoreFile : testing::Test {
    void SetUp() override { HighScore_Reset(); }
    void TearDown() override { HighScore_Reset(); }
    TempFolder folder;
};

TEST_F(HighScoreFile, NamesArePaddedWithF0AndTheSizeFieldIsTheFilesLength) {
    // The scores are added from highest to lowest, so the entries' places match the order of these
    // calls.
    HighScore_Add("Ann", 300);
    HighScore_Add("Bert", 200);
    HighScore_Add("", 100);
    EXPECT_TRUE(HighScore_Changed());
    const std::string path = folder / "scores/hiscore.dat";
    HighScore_WriteFile(path.c_str());
    EXPECT_FALSE(HighScore_Changed());
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Header, "Ann" (4 + 4 + 4), "Bert" (4 + 4 + 4), the empty name (4 + 4), seven "<nobody>" (4 + 8 + 4).
    ASSERT_EQ(bytes.size(), 8u + 12 + 12 + 8 + 7 * 16);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
    EXPECT_EQ(U32At(bytes, 4), bytes.size());
    // The length counts only the three letters. One F0 fills the name up to four bytes, and the
    // value follows as 44 + 1 * 256 = 300.
    const std::vector<uint8_t> ann = {3, 0, 0, 0, 'A', 'n', 'n', 0xF0, 44, 1, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 20), ann);
    const std::vector<uint8_t> bert = {4, 0, 0, 0, 'B', 'e', 'r', 't', 200, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 32), bert);
    // An empty name takes neither text nor padding, so the value comes straight after the zero
    // length.
    const std::vector<uint8_t> nameless = {0, 0, 0, 0, 100, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 40), nameless);

    HighScore_Reset();
    HighScore_ReadFile(path.c_str());
    EXPECT_EQ(std::string(HighScore_GetName(1)), "Ann");
    EXPECT_EQ(HighScore_GetValue(2), 200);
    EXPECT_EQ(std::string(HighScore_GetName(3)), "");
    EXPECT_EQ(HighScore_GetValue(3), 100) << "a nameless score keeps its value";
    EXPECT_EQ(std::string(HighScore_GetName(4)), "<nobody>");
}

TEST_F(HighScoreFile, EveryShortOrDamagedFileLeavesTheResetTable) {
    HighScore_Add("Ann", 300);
    HighScore_Add("Bert", 200);
    const std::vector<uint8_t> whole = HighScore_Encode();
    const std::string path = folder / "hiscore.dat";
    std::vector<std::vector<uint8_t>> damaged;
    // Takes each proper prefix, from no bytes at all to one byte short. The full length is left
    // out because that file would load.
    for (size_t length = 0; length < whole.size(); ++length)
        damaged.emplace_back(whole.begin(), whole.begin() + long(length));
    std::vector<uint8_t> badMagic = whole;
    badMagic[0] = 'X';
    damaged.push_back(badMagic);
    std::vector<uint8_t> sizePastEnd = whole;
    // The whole file is 8 + 12 + 12 + 8 * 16 = 160 bytes, so 161 still fits in the low byte of the
    // size field and the other three stay zero.
    sizePastEnd[4] = uint8_t(whole.size() + 1);
    damaged.push_back(sizePastEnd);
    for (const std::vector<uint8_t>& bytes : damaged) {
        HighScore_Reset();
        WriteBytes(path, bytes);
        HighScore_ReadFile(path.c_str());
        EXPECT_TRUE(TableIsReset()) << bytes.size() << " bytes";
        EXPECT_FALSE(HighScore_Changed());
    }
    // The next save writes a whole file again.
    HighScore_Add("Cleo", 7);
    HighScore_WriteFile(path.c_str());
    const std::vector<uint8_t> rewritten = ReadBytes(path);
    ASSERT_GE(rewritten.size(), 8u);
    EXPECT_EQ(U32At(rewritten, 4), rewritten.size());
    HighScore_Reset();
    HighScore_ReadFile(path.c_str());
    EXPECT_EQ(std::string(HighScore_GetName(1)), "Cleo");
}

TEST_F(HighScoreFile, AnOverlongNameEndsTheReadingWithThatEntryNameless) {
    HighScore_Add("Ann", 300);
    HighScore_Add("Bert", 200);
    std::vector<uint8_t> bytes = HighScore_Encode();
    // The second entry's length becomes 300: above the longest name.
    bytes[20] = 300 & 0xFF;
    // The second entry starts at 8 + 12 = 20. 300 is 1 * 256 + 44, so the low byte 44 goes to 20
    // and the high byte 1 to 21.
    bytes[21] = 300 >> 8;
    const std::string path = folder / "hiscore.dat";
    WriteBytes(path, bytes);
    HighScore_Reset();
    HighScore_ReadFile(path.c_str());
    EXPECT_EQ(std::string(HighScore_GetName(1)), "Ann");
    EXPECT_EQ(HighScore_GetValue(1), 300);
    // Unlike a file cut short, this one is kept up to the bad length: the first entry stays, the
    // second has lost its name and the third still has its reset name.
    EXPECT_EQ(std::string(HighScore_GetName(2)), "");
    EXPECT_EQ(std::string(HighScore_GetName(3)), "<nobody>");
    // A missing file changes nothing.
    HighScore_ReadFile((folder / "missing.dat").c_str());
    EXPECT_EQ(std::string(HighScore_GetName(1)), "Ann");
}

} // namespace
