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
void HighScore_Load();
// Writes the table back when it changed.
void HighScore_Save();
