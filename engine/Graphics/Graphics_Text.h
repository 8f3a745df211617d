#pragma once
// Text drawing: the current font and alignments, UTF-8 texts split into lines at line breaks and, with
// a wrap width, at spaces, measured and drawn line by line with the active font.

#include <cstdint>
#include <vector>

class CFontKJ;

// The lines of one text: each points at its first character in the owned buffer and ends at a 0.
struct TextLines {
    std::vector<uint16_t> characters;
    std::vector<const uint16_t*> lines;
};

// A font id that names no font selects the debug font (id -1).
void Text_SetFont(int32_t font);
int32_t Text_GetFont();
// 0, 1 and 2 are kept; any other value sets 0.
void Text_SetHAlign(int32_t value);
void Text_SetVAlign(int32_t value);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// The start-up state: no font, left and top alignment.
void Text_ResetDrawState();
// Destroys the debug font and resets the state.
void Text_Shutdown();
// The current font, or the debug font (made on first need) when the current one is gone.
CFontKJ* Text_ActiveFont();
// The debug font (embedded image 15), made on first use.
CFontKJ* Text_DebugFont();

// Splits the text (rewritten in place: '#' line breaks become CR) with the active font's advances.
// A wrap width below 0 wraps nothing.
void Text_SplitLines(char* text, int32_t wrapWidth, TextLines& out);

// A separation below 0 is the font's line height; a wrap width below 0 wraps nothing.
int32_t Text_StringWidth(const char* text, int32_t separation, int32_t wrapWidth);
int32_t Text_StringHeight(const char* text, int32_t separation, int32_t wrapWidth);
void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth);
void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                          float xscale, float yscale, float angle);
// Corner colours of the whole text: top-left, top-right, bottom-right, bottom-left (script colours).
void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                     const uint32_t colours[4], float alpha);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                float xscale, float yscale, float angle, const uint32_t colours[4],
                                float alpha);
