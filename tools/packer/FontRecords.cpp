/*
 * Lays rendered glyphs out on a texture page and writes font records that refer to such pages.
 * RenderFontPage first renders every character, since the common baseline and line height depend
 * on all of them, and then places the boxes row by row, copying coverage into the page's alpha
 * channel. The glyph records it returns have the type that WriteFonts serialises, with each font
 * reaching its glyphs through labels that are marked as the glyphs are written.
 */
#include "tools/packer/FontRecords.h"

#include "tools/packer/FontRaster.h"
#include "tools/packer/ResourceChunk.h"

#include <algorithm>

namespace packer {

void WriteFonts(PackageWriter& writer, const std::vector<FontRecord>& fonts,
                const std::vector<Label>& pageLabels) {
    WriteResourceChunk(writer, "FONT", fonts, [&](ChunkData& data, const FontRecord& font) {
        data.String(font.name);
        data.String(font.faceName);
        data.I32(font.size);
        data.U32(font.bold ? 1 : 0);
        data.U32(font.italic ? 1 : 0);
        // Stored one higher, so that 0 can mean "not given": -1 becomes 0, 0 becomes 1 and 3
        // becomes 4. The mask keeps it within the top byte of the packed word below.
        const uint32_t antialias = font.antialias < 0 ? 0 : uint32_t(font.antialias + 1) & 0xFF;
        data.U32(font.firstCharacter | uint32_t(font.charset) << 16 | antialias << 24);
        data.I32(font.lastCharacter);
        // An index of -1 or past the list writes an empty label instead of reading outside the
        // vector.
        const bool paged = font.pageEntry >= 0 && size_t(font.pageEntry) < pageLabels.size();
        data.Ref(paged ? pageLabels[size_t(font.pageEntry)] : Label{});
        data.F32(font.scaleX);
        data.F32(font.scaleY);
        data.U32(static_cast<uint32_t>(font.glyphs.size()));
        // The references come before the glyphs they point to, so each label is made here and must
        // be marked once in the loop below.
        const std::vector<Label> glyphs = data.RefsToNewLabels(font.glyphs.size());
        for (size_t i = 0; i < font.glyphs.size(); ++i) {
            const FontGlyphRecord& g = font.glyphs[i];
            // Aligning before the mark makes the reference point at the record itself and not at
            // padding.
            data.Align(4);
            data.Mark(glyphs[i]);
            data.U16(g.character);
            for (int16_t field : {g.x, g.y, g.width, g.height, g.shift, g.offset})
                data.I16(field);
            // Completes a record of 16 bytes: the character, six fields and this zero, two bytes
            // each.
            data.U16(0);
        }
        data.Align(4);
    });
}

namespace {

// Copies the glyph's coverage into its box at (x, y), whose top is the line top and whose baseline
// lies `baseline` rows below it; what falls outside the box is cut off.
void CopyGlyph(const FontRaster::Glyph& glyph, int32_t baseline, int32_t x, int32_t y, int32_t boxWidth,
               int32_t boxHeight, RenderedFont& out) {
    for (int32_t row = 0; row < glyph.height; ++row) {
        // `top` counts upward from the baseline: with baseline 10 and top 8 the bitmap starts at
        // box row 2.
        const int32_t boxRow = baseline - glyph.top + row;
        if (boxRow < 0 || boxRow >= boxHeight) continue;
        for (int32_t column = 0; column < glyph.width; ++column) {
            const int32_t boxColumn = glyph.left + column;
            if (boxColumn < 0 || boxColumn >= boxWidth) continue;
            const size_t at = (size_t(y + boxRow) * out.pageWidth + size_t(x + boxColumn)) * 4;
            // Only alpha is written, because the page is already white.
            out.rgba[at + 3] = glyph.coverage[size_t(row * glyph.width + column)];
        }
    }
}

} // namespace

bool RenderFontPage(const std::string& fontFile, uint32_t pixelHeight,
                    const std::vector<uint16_t>& characters, uint32_t pageWidth, uint32_t pageHeight,
                    bool fixedCell, RenderedFont& out, std::string& error) {
    FontRaster raster;
    if (!raster.Open(fontFile, int(pixelHeight), error)) {
        error = "cannot render the font file " + fontFile;
        return false;
    }
    std::vector<std::pair<uint16_t, FontRaster::Glyph>> rendered;
    for (uint16_t c : characters) {
        FontRaster::Glyph glyph;
        if (fixedCell ? raster.RenderOrMissingBox(c, glyph) : raster.Render(c, glyph))
            rendered.emplace_back(c, std::move(glyph));
    }
    // Fixed cells keep the face's line; other glyphs keep all their pixels, so a line reaches from the
    // highest glyph top to the lowest glyph bottom when those pass the face's line.
    int32_t baseline = raster.Ascender();
    // Resets whatever the caller passed in. When the page turns out too small, `out` is left
    // partly filled.
    out = RenderedFont{};
    out.lineHeight = raster.LineHeight();
    if (!fixedCell) {
        for (const auto& [c, glyph] : rendered)
            baseline = std::max(baseline, glyph.top);
        for (const auto& [c, glyph] : rendered)
            out.lineHeight = std::max(out.lineHeight, baseline - glyph.top + glyph.height);
    }
    out.pageWidth = pageWidth;
    out.pageHeight = pageHeight;
    out.rgba.assign(size_t(pageWidth) * pageHeight * 4, 0);
    // White even where transparent, so smoothed sampling at a glyph's edge mixes in no dark
    // colour.
    for (size_t i = 0; i < out.rgba.size(); i += 4)
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 255;
    // One free pixel is kept around the boxes, so neighbours do not touch.
    int32_t x = 1, y = 1;
    for (const auto& [c, glyph] : rendered) {
        // Room for the bearing left of the bitmap is included, and a glyph without pixels, such as
        // a space, still gets a box one pixel wide.
        const int32_t width = fixedCell ? glyph.advance : std::max(1, glyph.width + std::max(0, glyph.left));
        const int32_t height = fixedCell ? out.lineHeight : std::max(0, baseline - glyph.top + glyph.height);
        // On a page 256 wide, a box of 10 still fits at x = 245 and moves to the next row from x =
        // 246.
        if (x + width + 1 > int32_t(pageWidth)) {
            x = 1;
            y += out.lineHeight + 1;
        }
        // Tests the full line height, not this glyph's own, so a row is accepted or refused
        // whatever glyphs it will hold.
        if (y + out.lineHeight + 1 > int32_t(pageHeight)) {
            error = "the glyphs of " + fontFile + " do not fit the page";
            return false;
        }
        CopyGlyph(glyph, baseline, x, y, width, height, out);
        out.glyphs.push_back(FontGlyphRecord{c, int16_t(x), int16_t(y), int16_t(width), int16_t(height),
                                             int16_t(glyph.advance), 0});
        out.usedHeight = uint32_t(y + out.lineHeight + 1);
        x += width + 1;
    }
    return true;
}

} // namespace packer
