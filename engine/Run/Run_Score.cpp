#include "Run/Run_Score.h"

#include "Graphics/Graphics_Text.h"

HighScoreEntry HighScoreTable[HighScoreCount];

namespace {
bool s_Changed = false;
}

void HighScore_Reset() {
    HighScore_Clear();
    s_Changed = false;
}

// The file format arrives with the high-score built-ins; until then the defaults stand.
void HighScore_Load() {}

void HighScore_Save() {
    if (!s_Changed) return;
    s_Changed = false;
}

void HighScore_Clear() {
    for (HighScoreEntry& entry : HighScoreTable)
        entry = HighScoreEntry{"<nobody>", 0};
}

void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t rowHeight = (y2 - y1) / 10;
    for (int32_t place = 0; place < HighScoreCount; ++place) {
        const auto y = float(y1 + place * rowHeight);
        const HighScoreEntry& entry = HighScoreTable[place];
        Text_Draw(float(x1), y, entry.name.c_str(), -1, -1);
        const std::string value = std::to_string(entry.value);
        Text_Draw(float(x2 - Text_StringWidth(value.c_str(), -1, -1)), y, value.c_str(), -1, -1);
    }
}
