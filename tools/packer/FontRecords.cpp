#include "tools/packer/FontRecords.h"

#include "tools/packer/ResourceChunk.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>

namespace packer {

void WriteFonts(PackageWriter& writer, const std::vector<FontRecord>& fonts,
                const std::vector<Label>& pageLabels) {
    WriteResourceChunk(writer, "FONT", fonts, [&](ChunkData& data, const FontRecord& font) {
        data.String(font.name);
        data.String(font.faceName);
        data.I32(font.size);
        data.U32(font.bold ? 1 : 0);
        data.U32(font.italic ? 1 : 0);
        const uint32_t antialias = font.antialias < 0 ? 0 : uint32_t(font.antialias + 1) & 0xFF;
        data.U32(font.firstCharacter | uint32_t(font.charset) << 16 | antialias << 24);
        data.I32(font.lastCharacter);
        const bool paged = font.pageEntry >= 0 && size_t(font.pageEntry) < pageLabels.size();
        data.Ref(paged ? pageLabels[size_t(font.pageEntry)] : Label{});
        data.F32(font.scaleX);
        data.F32(font.scaleY);
        data.U32(static_cast<uint32_t>(font.glyphs.size()));
        const std::vector<Label> glyphs = data.RefsToNewLabels(font.glyphs.size());
        for (size_t i = 0; i < font.glyphs.size(); ++i) {
            const FontGlyphRecord& g = font.glyphs[i];
            data.Align(4);
            data.Mark(glyphs[i]);
            data.U16(g.character);
            for (int16_t field : {g.x, g.y, g.width, g.height, g.shift, g.offset})
                data.I16(field);
            data.U16(0);
        }
        data.Align(4);
    });
}

namespace {

int32_t Pixels26Dot6(FT_Pos value) {
    return static_cast<int32_t>((value + 63) >> 6);
}

struct FaceHandle {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;
    ~FaceHandle() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

bool OpenFace(const std::string& file, uint32_t pixelHeight, FaceHandle& handle, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    handle.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) handle.bytes.clear();
    if (handle.bytes.empty() || FT_Init_FreeType(&handle.library) ||
        FT_New_Memory_Face(handle.library, handle.bytes.data(), FT_Long(handle.bytes.size()), 0,
                           &handle.face) ||
        FT_Set_Pixel_Sizes(handle.face, 0, pixelHeight) ||
        FT_Select_Charmap(handle.face, FT_ENCODING_UNICODE)) {
        error = "cannot render the font file " + file;
        return false;
    }
    return true;
}

// Copies the rendered bitmap into the page at (x, y) from the line top, clipped to the box.
void CopyGlyph(FT_Face face, int32_t x, int32_t y, int32_t boxWidth, int32_t boxHeight, RenderedFont& out) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int32_t left = std::max(0, int32_t(face->glyph->bitmap_left));
    const int32_t top = std::max(0, Pixels26Dot6(face->size->metrics.ascender) - face->glyph->bitmap_top);
    const uint8_t* firstRow =
        bitmap.pitch < 0 ? bitmap.buffer - ptrdiff_t(bitmap.pitch) * (bitmap.rows - 1) : bitmap.buffer;
    for (int32_t row = 0; row < int32_t(bitmap.rows) && top + row < boxHeight; ++row)
        for (int32_t column = 0; column < int32_t(bitmap.width) && left + column < boxWidth; ++column) {
            const uint8_t coverage = firstRow[ptrdiff_t(bitmap.pitch) * row + column];
            const size_t at = (size_t(y + top + row) * out.pageWidth + size_t(x + left + column)) * 4;
            out.rgba[at + 3] = coverage;
        }
}

} // namespace

bool RenderFontPage(const std::string& fontFile, uint32_t pixelHeight,
                    const std::vector<uint16_t>& characters, uint32_t pageWidth, uint32_t pageHeight,
                    bool fixedCell, RenderedFont& out, std::string& error) {
    FaceHandle handle;
    if (!OpenFace(fontFile, pixelHeight, handle, error)) return false;
    FT_Face face = handle.face;
    out = RenderedFont{};
    out.pageWidth = pageWidth;
    out.pageHeight = pageHeight;
    out.rgba.assign(size_t(pageWidth) * pageHeight * 4, 0);
    for (size_t i = 0; i < out.rgba.size(); i += 4)
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 255;
    out.lineHeight = Pixels26Dot6(face->size->metrics.height);
    int32_t x = 1, y = 1;
    for (uint16_t c : characters) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        const int32_t advance = Pixels26Dot6(m.horiAdvance);
        const int32_t width =
            fixedCell ? advance : std::max(1, Pixels26Dot6(m.width) + std::max(0, face->glyph->bitmap_left));
        const int32_t height =
            fixedCell ? out.lineHeight
                      : std::min(out.lineHeight,
                                 Pixels26Dot6(m.height - m.horiBearingY + face->size->metrics.ascender));
        if (x + width + 1 > int32_t(pageWidth)) {
            x = 1;
            y += out.lineHeight + 1;
        }
        if (y + out.lineHeight + 1 > int32_t(pageHeight)) {
            error = "the glyphs of " + fontFile + " do not fit the page";
            return false;
        }
        CopyGlyph(face, x, y, width, std::max(height, 0), out);
        out.glyphs.push_back(FontGlyphRecord{c, int16_t(x), int16_t(y), int16_t(width),
                                             int16_t(std::max(height, 0)), int16_t(advance), 0});
        x += width + 1;
    }
    return true;
}

} // namespace packer
