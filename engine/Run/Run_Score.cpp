/*
 * Holds the ten scores in one global array and turns them into bytes and back. HighScore_Add puts
 * a score in by rank and raises s_Changed; HighScore_Save writes only while that mark is up, going
 * through HighScore_Encode and an atomic file write. HighScore_Load takes the opposite path,
 * through HighScore_ReadFile to HighScore_Decode, and leaves the mark down once a path was found.
 * HighScore_Clear and HighScore_SetEntry touch the array but not the mark, so their changes reach
 * the file only along with an added score.
 */
#include "Run/Run_Score.h"

#include "Function/Function_File.h"
#include "Graphics/Graphics_Text.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Bytes.h"
#include <cstring>

HighScoreEntry HighScoreTable[HighScoreCount];
HighScoreDisplaySettings HighScoreDisplay;

namespace {

bool s_Changed = false;

constexpr char kFileName[] = "hiscore.dat";
constexpr size_t kHeaderSize = 8;
constexpr uint32_t kLongestName = 256;
constexpr uint8_t kPadding = 0xF0;

// Low byte first whatever the machine's own order: 258 goes out as 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

bool ValidPlace(int32_t place) {
    return place >= 1 && place <= HighScoreCount;
}

} // namespace

void HighScore_Reset() {
    HighScore_Clear();
    s_Changed = false;
}

// Takes the empty name as it is set at the time of the call; changing HighScoreDisplay later does
// not rename the rows.
void HighScore_Clear() {
    for (HighScoreEntry& entry : HighScoreTable)
        entry = HighScoreEntry{HighScoreDisplay.emptyName, 0};
}

void HighScore_SetEntry(int32_t place, const char* name, int32_t value) {
    if (!ValidPlace(place)) return;
    HighScoreTable[place - 1] = HighScoreEntry{name ? name : "", value};
}

void HighScore_Add(const char* name, int32_t value) {
    int place = 0;
    // Counts on the rows running from high to low, which HighScore_SetEntry does not enforce. With
    // 100, 80, 80, 50 an added 80 stops at index 3 and pushes the 50 down.
    while (place < HighScoreCount && HighScoreTable[place].value >= value)
        ++place;
    if (place == HighScoreCount) return;
    // From the bottom up, so that a row is moved on before the one above overwrites it.
    for (int i = HighScoreCount - 1; i > place; --i)
        HighScoreTable[i] = std::move(HighScoreTable[i - 1]);
    HighScoreTable[place] = HighScoreEntry{name ? name : "", value};
    s_Changed = true;
}

int32_t HighScore_GetValue(int32_t place) {
    return ValidPlace(place) ? HighScoreTable[place - 1].value : 0;
}

// The pointer leads into the table's own string, so it holds only until that row is changed.
const char* HighScore_GetName(int32_t place) {
    return ValidPlace(place) ? HighScoreTable[place - 1].name.c_str() : nullptr;
}

void HighScore_Show(int32_t) {}

bool HighScore_Changed() {
    return s_Changed;
}

// In 64 bits: a script may give any corners.
void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Whole division: a height of 205 gives rows of 20.
    const int64_t rowHeight = (int64_t(y2) - y1) / 10;
    for (int32_t place = 0; place < HighScoreCount; ++place) {
        const auto y = float(y1 + place * rowHeight);
        const HighScoreEntry& entry = HighScoreTable[place];
        Text_Draw(float(x1), y, entry.name.c_str(), -1, -1);
        const std::string value = std::to_string(entry.value);
        Text_Draw(float(x2 - int64_t(Text_StringWidth(value.c_str(), -1, -1))), y, value.c_str(), -1, -1);
    }
}

// An entry without a name keeps its value: writing it as a bare zero would lose a score the player made.
std::vector<uint8_t> HighScore_Encode() {
    // The last four zeros keep room for the size, known only after the rows are written.
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const HighScoreEntry& entry : HighScoreTable) {
        const auto length = uint32_t(entry.name.size());
        PutU32(out, length);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        // Header, lengths and values all fill multiples of four, so padding by the total size pads
        // the name: "Bob" gets one byte, a name of four gets none.
        while (out.size() % 4 != 0)
            out.push_back(kPadding);
        PutU32(out, uint32_t(entry.value));
    }
    const auto size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(size >> (8 * i));
    return out;
}

void HighScore_Decode(const uint8_t* bytes, size_t size) {
    s_Changed = false;
    // The order matters: the mark and the size field are read only once the header is known to be
    // there.
    if (!bytes || size < kHeaderSize || std::memcmp(bytes, "HISC", 4) != 0 || Bytes_ReadU32(bytes + 4) > size)
        return;
    size_t at = kHeaderSize;
    for (HighScoreEntry& entry : HighScoreTable) {
        // Cleared before the checks, so a cut-off row ends up nameless while its value and the
        // rows below stay as they were.
        entry.name.clear();
        if (size - at < 4) return;
        const uint32_t length = Bytes_ReadU32(bytes + at);
        at += 4;
        // Rounds up to four: 5 gives 8, and 8 stays 8.
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        // The extra 4 covers the value behind the name, which keeps both reads below in bounds and
        // at from passing size.
        if (length > kLongestName || size - at < padded + 4) return;
        entry.name.assign(reinterpret_cast<const char*>(bytes + at), length);
        at += padded;
        entry.value = int32_t(Bytes_ReadU32(bytes + at));
        at += 4;
    }
}

void HighScore_WriteFile(const char* path) {
    s_Changed = false;
    if (!path || !path[0]) return;
    File_CreateParentDirectory(path);
    const std::vector<uint8_t> bytes = HighScore_Encode();
    LoadSave_WriteFileAtomic(path, bytes.data(), bytes.size());
}

void HighScore_ReadFile(const char* path) {
    s_Changed = false;
    int size = 0;
    void* bytes = path ? LoadSave_ReadFile(path, &size) : nullptr;
    if (!bytes) return;
    HighScore_Decode(static_cast<const uint8_t*>(bytes), size_t(size));
    // The buffer from LoadSave_ReadFile belongs to this function; decoding has copied the names
    // out of it.
    MemoryManager_Free(bytes);
}

void HighScore_Load() {
    char path[1024];
    if (LoadSave_GetSaveFileName(path, sizeof path, kFileName)) HighScore_ReadFile(path);
}

void HighScore_Save() {
    if (!s_Changed) return;
    char path[1024];
    if (LoadSave_GetSaveFileName(path, sizeof path, kFileName))
        HighScore_WriteFile(path);
    else
        s_Changed = false;
}
