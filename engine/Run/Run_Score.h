#pragma once
// The high-score table: ten names and values, kept in "hiscore.dat" in the save area.

#include <cstdint>
#include <string>

struct HighScoreEntry {
    std::string name;
    int32_t value = 0;
};
constexpr int HighScoreCount = 10;
extern HighScoreEntry HighScoreTable[HighScoreCount];

// Sets the ten entries to the default name and 0.
void HighScore_Reset();
// The same, leaving the table's changed mark as it is: clearing alone is not written back.
void HighScore_Clear();
// The ten places in rows of a tenth of the height: names at x1, values ending at x2, in the current
// font and colour.
void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void HighScore_Load();
// Writes the table back when it changed.
void HighScore_Save();
