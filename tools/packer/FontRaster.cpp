/*
 * Wraps one FreeType library and one open face, and turns characters into coverage bitmaps that
 * can be measured or pasted into an Image. Open must succeed before any other method is used,
 * since they all reach through the face without testing it. Render and RenderOrMissingBox differ
 * only in how they treat a character the face lacks, and both end in RenderIndex. Draw and Measure
 * walk a text the same way, so a measured width matches the pen's travel when drawn.
 */
#include "tools/packer/FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>

namespace packer {

namespace {

// A 26.6 fixed-point length in whole pixels, rounded up.
int Pixels(FT_Pos value) {
    // A pixel is 64 units, so 64 gives 1 and 65 gives 2.
    return int((value + 63) >> 6);
}

} // namespace

struct FontRaster::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, since closing the library also ends the faces it still holds.
    ~Library() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::string DejaVuPath(const std::string& file) {
    return "/usr/share/fonts/truetype/dejavu/" + file;
}

FontRaster::FontRaster() : library_(std::make_unique<Library>()) {}
FontRaster::~FontRaster() = default;

// May be called again to change the font or size: the library starts once, while the previous face
// is released and its pointer cleared so that it is not released twice.
bool FontRaster::Open(const std::string& path, int pixelSize, std::string& error) {
    if (!library_->library && FT_Init_FreeType(&library_->library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (library_->face) FT_Done_Face(library_->face);
    library_->face = nullptr;
    if (FT_New_Face(library_->library, path.c_str(), 0, &library_->face) != 0 ||
        FT_Select_Charmap(library_->face, FT_ENCODING_UNICODE) != 0) {
        error = "cannot read the font " + path;
        return false;
    }
    // Width 0 tells FreeType to use the height for both. The sign is tested here because the cast
    // would turn a negative size into a huge one.
    if (pixelSize <= 0 || FT_Set_Pixel_Sizes(library_->face, 0, FT_UInt(pixelSize)) != 0) {
        error = "the font " + path + " has no size " + std::to_string(pixelSize);
        return false;
    }
    return true;
}

bool FontRaster::Render(uint32_t character, Glyph& out) {
    // FreeType answers index 0 for a character without a glyph, and glyph 0 is the missing-glyph
    // box.
    const FT_UInt index = FT_Get_Char_Index(library_->face, character);
    return index != 0 && RenderIndex(index, out);
}

bool FontRaster::RenderOrMissingBox(uint32_t character, Glyph& out) {
    return RenderIndex(FT_Get_Char_Index(library_->face, character), out);
}

// Copies everything out of the face's glyph slot, which the next load overwrites.
bool FontRaster::RenderIndex(uint32_t glyphIndex, Glyph& out) {
    FT_Face face = library_->face;
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER) != 0) return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.advance = Pixels(face->glyph->advance.x);
    out.coverage.assign(size_t(out.width) * size_t(out.height), 0);
    // A negative pitch lists the rows bottom up.
    const uint8_t* firstRow =
        bitmap.pitch < 0 ? bitmap.buffer - ptrdiff_t(bitmap.pitch) * (out.height - 1) : bitmap.buffer;
    // Source rows lie `pitch` bytes apart, which can be more than the width; the copy packs them
    // without gaps.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[size_t(y * out.width + x)] = firstRow[ptrdiff_t(bitmap.pitch) * y + x];
    return true;
}

int FontRaster::Ascender() const {
    return Pixels(library_->face->size->metrics.ascender);
}

int FontRaster::LineHeight() const {
    return Pixels(library_->face->size->metrics.height);
}

std::string FontRaster::FamilyName() const {
    return library_->face->family_name ? library_->face->family_name : "";
}

// Each byte is looked up as one character code from 0 to 255, so a multi-byte UTF-8 sequence is
// not joined. Characters the face lacks add no width, just as Draw skips them.
int FontRaster::Measure(const std::string& text) {
    int width = 0;
    Glyph glyph;
    for (unsigned char c : text)
        if (Render(c, glyph)) width += glyph.advance;
    return width;
}

void FontRaster::Draw(Image& image, const std::string& text, int x, int baseline, uint32_t rgba) {
    Glyph glyph;
    for (unsigned char c : text) {
        if (!Render(c, glyph)) continue;
        PasteGlyph(image, glyph, x + glyph.left, baseline - glyph.top, rgba);
        x += glyph.advance;
    }
}

void PasteGlyph(Image& image, const FontRaster::Glyph& glyph, int x, int y, uint32_t rgba) {
    for (int row = 0; row < glyph.height; ++row)
        for (int column = 0; column < glyph.width; ++column) {
            const int coverage = glyph.coverage[size_t(row * glyph.width + column)];
            if (coverage == 0 || !image.Inside(x + column, y + row)) continue;
            uint8_t* pixel = image.At(x + column, y + row);
            // The glyph's colour over what is there, both with their alpha.
            const int alpha = coverage * int(rgba & 0xFF) / 255;
            // What stays visible of the old pixel. Coverage 128 of an opaque colour over an opaque
            // pixel gives alpha 128, below 127 and total 255.
            const int below = pixel[3] * (255 - alpha) / 255;
            const int total = alpha + below;
            // Nothing visible on either side; going on would divide by zero.
            if (total == 0) continue;
            for (int channel = 0; channel < 3; ++channel) {
                // Colours are packed as RRGGBBAA, so red is shifted by 24, green by 16 and blue by
                // 8.
                const int source = int(rgba >> (24 - 8 * channel)) & 0xFF;
                pixel[channel] = uint8_t((source * alpha + pixel[channel] * below) / total);
            }
            pixel[3] = uint8_t(total);
        }
}

} // namespace packer
