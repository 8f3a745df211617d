#include "Run/Run_Score.h"

HighScoreEntry HighScoreTable[HighScoreCount];

namespace {
bool s_Changed = false;
}

void HighScore_Reset() {
    for (HighScoreEntry& entry : HighScoreTable)
        entry = HighScoreEntry{"<nobody>", 0};
    s_Changed = false;
}

// The file format arrives with the high-score built-ins; until then the defaults stand.
void HighScore_Load() {}

void HighScore_Save() {
    if (!s_Changed) return;
    s_Changed = false;
}
