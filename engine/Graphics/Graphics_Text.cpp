/*
 * Turns UTF-8 text into 16-bit characters, cuts these into lines, and measures or draws the lines
 * with the active font. Measuring and drawing both start from a private copy of the text, so a
 * script's string stays unchanged, and both use the same splitter, so sizes match what is drawn.
 * The plain and transformed drawing loops place each line by the shared alignment state and hand
 * it to a small callback that picks the font's draw call. The font is looked up anew in each
 * operation, with the debug font standing in when the current id has no font.
 */
#include "Graphics/Graphics_Text.h"
#include "Support/Support_Angles.h"

#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Base/Function_Math_UTF8.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Run/FrameMarkers.h"
#include "Support/Support_Various.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <string>

namespace {

// The colour of the timing marker of text drawing.
constexpr uint32_t TEXT_MARKER_COLOUR = 0xFFFF00;

// Stands for "no wrapping": negative widths are turned into this value, and it selects the
// splitter that measures nothing.
constexpr int32_t kNoWrap = 10000000;
constexpr uint16_t kCR = 13, kLF = 10, kSpace = 32;
constexpr int32_t kDebugFontFirst = 32, kDebugFontLast = 136;

// -1 means no font. The id can outlive its font, so go through Text_ActiveFont rather than using
// it directly.
int32_t g_font = -1;
int32_t g_hAlign = 0, g_vAlign = 0;
std::unique_ptr<CFontKJ> g_debugFont;

void MakeDebugFont() {
    if (g_debugFont) return;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    int32_t texture = -1;
    if (EmbeddedImages_Entry(EMBEDDED_IMAGE_DEBUG_FONT, &bytes, &size)) {
        // The decoder may convert image bytes in place; the program's table is read-only.
        std::vector<uint8_t> image(bytes, bytes + size);
        // Creation on demand is switched off for this load, as the copied image is gone when this
        // block ends. If the image is not found the font is still made, with texture -1, so
        // callers get a non-null font.
        texture = Texture_CreateFromPNG(image.data(), size, 0, false);
    }
    g_debugFont =
        std::make_unique<CFontKJ>(DebugFontGlyphRectangles, kDebugFontFirst, kDebugFontLast, texture);
}

// One character; a four-byte sequence, which has no 16-bit code, reads as U+FFFD. Never passes the 0.
uint16_t NextCharacter(const char** at) {
    const auto lead = static_cast<uint8_t>(**at);
    if (lead < 0xF0 || lead > 0xF7) return UTF8_GetChar(at);
    // Four bytes whatever follows the lead, as the character count takes them.
    ++*at;
    // Stops early at the end of the text: F0 41 00 takes two bytes and leaves the pointer on the
    // 0.
    for (int i = 0; i < 3 && **at; ++i)
        ++*at;
    return 0xFFFD;
}

// Cuts at each CR or LF by overwriting it with 0. Needs n + 1 characters, because the look-ahead
// reads c[n] and the last line's 0 is written there. A break at the very end adds no empty line:
// "a" CR gives one line.
void SplitWithoutWrap(uint16_t* c, int32_t n, TextLines& out) {
    int32_t i = 0, s = 0;
    uint16_t p = c[0];
    while (s < n) {
        while (i < n && c[i] != kCR && c[i] != kLF) {
            p = c[i + 1];
            ++i;
        }
        // The second character of a CR LF or LF CR pair stays at the head of the next line.
        if ((p == kLF && c[i] == kCR) || (p == kCR && c[i] == kLF)) {
            ++i;
            continue;
        }
        p = c[i];
        c[i] = 0;
        out.lines.push_back(c + s);
        i = s = i + 1;
    }
}

// Takes characters until the width is reached, then moves back to a space. With advances of 10 and
// a wrap of 35, "ab cd" overflows at 'c', goes back to the space and gives "ab" and "cd". CR
// forces a break.
void SplitWithWrap(uint16_t* c, int32_t n, int32_t wrap, CFontKJ& font, TextLines& out) {
    int32_t i = 0, s = 0;
    while (s < n) {
        // Leading spaces stay part of the line but are not measured.
        while (c[i] == kSpace)
            ++i;
        int32_t w = 0;
        while (i < n && w < wrap && c[i] != kCR) {
            w += font.GlyphAdvance(c[i]);
            ++i;
        }
        // The last character crossed the limit, so it is given back; a line exactly as wide as the
        // limit keeps it.
        if (w > wrap) --i;
        if (c[i] == kCR) {
            c[i] = 0;
            out.lines.push_back(c + s);
            i = s = i + 1;
            continue;
        }
        // A first character wider than the wrap width ends the text here.
        if (i == s) break;
        if (i < n && c[i] != kSpace) {
            int32_t space = i;
            while (space > s && c[space] != kSpace)
                --space;
            i = space;
            // A word longer than the width stays whole on its own line.
            if (space == s)
                while (i < n && c[i] != kSpace)
                    ++i;
        }
        // Spaces before the cut are dropped so that they don't count in the width used for
        // alignment.
        while (i > s && c[i - 1] == kSpace)
            --i;
        // Nothing but spaces came before the cut: step past one and try again, so these spaces
        // make no line of their own.
        if (i == s) {
            i = s = i + 1;
            continue;
        }
        c[i] = 0;
        out.lines.push_back(c + s);
        i = s = i + 1;
    }
}

// Height of a line step: the separation, or the font's line height.
int32_t LineStep(const CFontKJ& font, int32_t separation) {
    return separation < 0 ? font.TextHeight() : separation;
}

// The lines point into the characters owned by `lines`, not into the copy, so they stay valid
// after it is destroyed. Null text gives no lines.
void SplitCopy(const char* text, int32_t wrapWidth, TextLines& lines) {
    std::string copy = text ? text : "";
    if (text) Text_SplitLines(copy.data(), wrapWidth, lines);
}

float DrawAlpha() {
    return float(Draw_GetColour() >> 24) / 255.0f;
}

// The line's horizontal start for the alignment, in whole pixels.
int32_t AlignedOffset(int32_t width) {
    // Integer halving keeps the text on whole pixels: a width of 7 moves it by 3.
    if (g_hAlign == 1) return -(width / 2);
    if (g_hAlign == 2) return -width;
    return 0;
}

float AlignedOffset(float width) {
    if (g_hAlign == 1) return -(width * 0.5f);
    if (g_hAlign == 2) return -width;
    return 0.0f;
}

template <typename DrawLine>
void DrawLines(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, DrawLine drawLine) {
    CFontKJ* font = Text_ActiveFont();
    TextLines lines;
    SplitCopy(text, wrapWidth, lines);
    const int32_t h = LineStep(*font, separation);
    const auto count = static_cast<int32_t>(lines.lines.size());
    // Halved as an integer: three lines with a step of 15 move up by 22, not 22.5.
    if (g_vAlign == 1) y -= float(count * h / 2);
    if (g_vAlign == 2) y -= float(count * h);
    for (const uint16_t* line : lines.lines) {
        // An empty line draws nothing but still takes its step below.
        if (*line) drawLine(*font, x + float(AlignedOffset(font->TextWidth(line))), y, line);
        y += float(h);
    }
}

template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                          float xscale, float yscale, float angle, DrawLine drawLine) {
    CFontKJ* font = Text_ActiveFont();
    TextLines lines;
    // Wrapping is done before scaling, so the wrap width is in the font's unscaled units.
    SplitCopy(text, wrapWidth, lines);
    const float a = angle * kPiFloat / 180.0f, s = std::sin(a), c = std::cos(a);
    const float h = float(LineStep(*font, separation));
    // The step from one line to the next, turned with the text. At 90 degrees with a step of 10
    // and yscale 2, each line lies 20 to the right of the one before.
    const float stepX = s * yscale * h, stepY = c * yscale * h;
    const auto count = static_cast<float>(lines.lines.size());
    if (g_vAlign == 1) {
        x -= count * stepX * 0.5f;
        y -= count * stepY * 0.5f;
    } else if (g_vAlign == 2) {
        x -= count * stepX;
        y -= count * stepY;
    }
    for (const uint16_t* line : lines.lines) {
        if (*line) {
            const float d = AlignedOffset(float(font->TextWidth(line)) * xscale);
            // Alignment moves the line along its own turned direction; y is subtracted because it
            // grows downwards while angles turn anticlockwise.
            drawLine(*font, x + c * d, y - s * d, line);
        }
        x += stepX;
        y += stepY;
    }
}

} // namespace

void Text_SetFont(int32_t font) {
    if (Font_Exists(font)) {
        g_font = font;
        return;
    }
    MakeDebugFont();
    g_font = -1;
}

int32_t Text_GetFont() {
    return g_font;
}

void Text_SetHAlign(int32_t value) {
    g_hAlign = value >= 0 && value <= 2 ? value : 0;
}

void Text_SetVAlign(int32_t value) {
    g_vAlign = value >= 0 && value <= 2 ? value : 0;
}

int32_t Text_GetHAlign() {
    return g_hAlign;
}

int32_t Text_GetVAlign() {
    return g_vAlign;
}

// The draw colour's own reset belongs to the primitive layer.
void Text_ResetDrawState() {
    g_font = -1;
    g_hAlign = g_vAlign = 0;
    Draw_SetAlpha(1.0f);
    Draw_SetColour(0);
}

void Text_Shutdown() {
    // Pointers obtained earlier from Text_DebugFont or Text_ActiveFont dangle after this; a later
    // request makes a new font.
    g_debugFont.reset();
    Text_ResetDrawState();
}

CFontKJ* Text_DebugFont() {
    MakeDebugFont();
    return g_debugFont.get();
}

CFontKJ* Text_ActiveFont() {
    if (CFontKJ* font = Font_Data(g_font)) return font;
    MakeDebugFont();
    return g_debugFont.get();
}

void Text_SplitLines(char* text, int32_t wrapWidth, TextLines& out) {
    out.lines.clear();
    out.characters.clear();
    if (!text) return;
    const int32_t wrap = wrapWidth < 0 ? kNoWrap : wrapWidth;
    const int32_t n = ConvertHashToNewline(text);
    // Sized once, with a 0 to spare, before any line pointer is taken. Resizing it later would
    // leave the lines dangling.
    out.characters.assign(size_t(n) + 1, 0);
    const char* at = text;
    for (int32_t k = 0; k < n && *at; ++k)
        out.characters[size_t(k)] = NextCharacter(&at);
    if (wrap == kNoWrap)
        SplitWithoutWrap(out.characters.data(), n, out);
    else
        SplitWithWrap(out.characters.data(), n, wrap, *Text_ActiveFont(), out);
}

int32_t Text_StringWidth(const char* text, int32_t separation, int32_t wrapWidth) {
    CFontKJ* font = Text_ActiveFont();
    TextLines lines;
    SplitCopy(text, wrapWidth, lines);
    int32_t widest = 0;
    for (const uint16_t* line : lines.lines)
        widest = std::max(widest, font->TextWidth(line));
    return widest;
}

int32_t Text_StringHeight(const char* text, int32_t separation, int32_t wrapWidth) {
    CFontKJ* font = Text_ActiveFont();
    TextLines lines;
    SplitCopy(text, wrapWidth, lines);
    if (lines.lines.empty()) return 0;
    // The last line counts with its full height, the others with their step: three lines of height
    // 16 with separation 20 give 16 + 2 × 20 = 56.
    return font->TextHeight() + int32_t(lines.lines.size() - 1) * LineStep(*font, separation);
}

void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth) {
    const FrameMarkerScope marker(TEXT_MARKER_COLOUR, "Text");
    // The draw colour holds alpha in its top byte; the font takes the two separately.
    const uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = DrawAlpha();
    DrawLines(x, y, text, separation, wrapWidth,
              [&](CFontKJ& font, float lx, float ly, const uint16_t* line) {
                  font.Draw(lx, ly, line, colour, alpha);
              });
}

void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                          float xscale, float yscale, float angle) {
    const FrameMarkerScope marker(TEXT_MARKER_COLOUR, "Text");
    const uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = DrawAlpha();
    DrawLinesTransformed(x, y, text, separation, wrapWidth, xscale, yscale, angle,
                         [&](CFontKJ& font, float lx, float ly, const uint16_t* line) {
                             font.DrawTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
}

void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                     const uint32_t colours[4], float alpha) {
    // Colour and alpha come from the caller here, so the current draw colour has no part in it.
    DrawLines(x, y, text, separation, wrapWidth,
              [&](CFontKJ& font, float lx, float ly, const uint16_t* line) {
                  font.DrawColour(lx, ly, line, colours, alpha);
              });
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                float xscale, float yscale, float angle, const uint32_t colours[4],
                                float alpha) {
    DrawLinesTransformed(x, y, text, separation, wrapWidth, xscale, yscale, angle,
                         [&](CFontKJ& font, float lx, float ly, const uint16_t* line) {
                             font.DrawTransformedColour(lx, ly, line, xscale, yscale, angle, colours, alpha);
                         });
}
