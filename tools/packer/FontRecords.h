#pragma once
// FONT records: fonts whose glyphs lie on a texture page, and the glyph pages that FontRaster renders
// for them (fixture fonts, the game's package fonts and the debug font's image).

#include "tools/packer/PackageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

struct FontGlyphRecord {
    uint16_t character = 0;
    int16_t x = 0, y = 0; // on the page, from the page entry's source position
    int16_t width = 0, height = 0;
    int16_t shift = 0, offset = 0;
};

struct FontRecord {
    bool empty = false;
    std::string name;
    std::string faceName;
    int32_t size = 12;
    bool bold = false, italic = false;
    uint16_t firstCharacter = 32;
    uint8_t charset = 0;
    int32_t antialias = -1; // -1: not given
    int32_t lastCharacter = 127;
    int32_t pageEntry = -1; // index into the TPAG entries, -1 for none
    float scaleX = 1.0f, scaleY = 1.0f;
    std::vector<FontGlyphRecord> glyphs; // ascending by character
};

// FONT; pageLabels are the labels of the TPAG entries, which the package places later.
void WriteFonts(PackageWriter& writer, const std::vector<FontRecord>& fonts,
                const std::vector<Label>& pageLabels);

// Glyphs rendered from a font file by FreeType, laid out in rows on one RGBA page (white, coverage as
// alpha). Each glyph box runs from the line top to the glyph's bottom, as the runner measures them; the
// line's baseline is the face's, lowered where a glyph rises above the face's line.
struct RenderedFont {
    uint32_t pageWidth = 0, pageHeight = 0;
    std::vector<uint8_t> rgba;
    std::vector<FontGlyphRecord> glyphs;
    int32_t lineHeight = 0;  // the face's, or the tallest glyph box when taller
    uint32_t usedHeight = 0; // the rows from the top that hold glyphs
};
// Renders the characters at `pixelHeight` pixels; false with a message when the file cannot be read or
// the glyphs do not fit the page. Characters the face lacks are left out, so that a text falls back
// as the runner's fonts do. With fixedCell every character gets the same box (the face's advance by
// its line height, the face's missing-glyph box for one it lacks) and its advance as width.
bool RenderFontPage(const std::string& fontFile, uint32_t pixelHeight,
                    const std::vector<uint16_t>& characters, uint32_t pageWidth, uint32_t pageHeight,
                    bool fixedCell, RenderedFont& out, std::string& error);

} // namespace packer
