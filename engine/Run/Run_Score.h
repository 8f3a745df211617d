#pragma once
// The high-score table: the ten best scores with names, highest first, kept in "hiscore.dat" in the
// save area. Read when the built-in families are registered, written back at shutdown after an add.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HighScoreEntry {
    std::string name; // empty for an entry saved without a name
    int32_t value = 0;
};
constexpr int HighScoreCount = 10;
extern HighScoreEntry HighScoreTable[HighScoreCount];

// How the table would be shown. Only the empty-entry name shows here: the table window of other
// platforms does not exist on this one.
struct HighScoreDisplaySettings {
    int32_t background = -1;
    bool border = true;
    int32_t backgroundColour = 0;
    int32_t newEntryColour = 0;
    int32_t otherColour = 0;
    std::string fontName = "Times New Roman";
    int32_t fontSize = 0;
    std::string caption = "Top Ten Players";
    std::string emptyName = "<nobody>";
    std::string escapeText = "press <Escape> to close";
};
extern HighScoreDisplaySettings HighScoreDisplay;

// Sets the ten entries to the empty-entry name and 0 and forgets any change.
void HighScore_Reset();
// The same, leaving the changed mark as it is: clearing alone is not written back.
void HighScore_Clear();
// Places 1 to 10; a null name stores an empty one.
void HighScore_SetEntry(int32_t place, const char* name, int32_t value);
// Goes in above the first entry of a lower value (below equal ones); the tenth falls out. A value no
// higher than the tenth changes nothing.
void HighScore_Add(const char* name, int32_t value);
// Places outside 1 to 10 give 0 and null.
int32_t HighScore_GetValue(int32_t place);
const char* HighScore_GetName(int32_t place);
// The table window of other platforms: nothing on this one.
void HighScore_Show(int32_t score);
// A score was added since the table was last read or written.
bool HighScore_Changed();
// The ten places in rows of a tenth of the height: names at x1, values ending at x2, in the current
// font and colour.
void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The file's bytes for the table: "HISC", the size, ten entries of a length, the name padded with
// 0xF0 to four bytes and the value.
std::vector<uint8_t> HighScore_Encode();
// Reads the table from a file's bytes. A file without "HISC", shorter than its header or whose size
// field passes its end changes nothing; an entry whose name passes the end (or is longer than 256
// bytes) ends the reading with that entry nameless.
void HighScore_Decode(const uint8_t* bytes, size_t size);
// Through a temporary file renamed over the old one, so an interrupted write loses no scores.
void HighScore_WriteFile(const char* path);
void HighScore_ReadFile(const char* path);
// "hiscore.dat" in the save area.
void HighScore_Load();
// Writes the table back when it changed.
void HighScore_Save();
