#pragma once
// The packer's one FreeType renderer, over the DejaVu fonts of fonts-dejavu-core: pictures of text,
// the sprite fonts' glyphs, and the glyph pages of fonts (RenderFontPage, FontRecords.h).

#include "tools/packer/Pictures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace packer {

// The path of a font file of fonts-dejavu-core ("DejaVuSans-Bold.ttf").
std::string DejaVuPath(const std::string& file);

class FontRaster {
  public:
    FontRaster();
    ~FontRaster();
    FontRaster(const FontRaster&) = delete;
    FontRaster& operator=(const FontRaster&) = delete;

    // False with a message when the file is no font or the size cannot be set.
    bool Open(const std::string& path, int pixelSize, std::string& error);

    struct Glyph {
        int width = 0, height = 0; // of the coverage bitmap
        int left = 0, top = 0;     // from the pen position to the bitmap's top-left, top upward
        int advance = 0;
        std::vector<uint8_t> coverage; // one byte a pixel, 255 fully covered
    };
    // False when the font has no glyph for the character.
    bool Render(uint32_t character, Glyph& out);
    // As Render, but a character the font lacks gets the font's missing-glyph box.
    bool RenderOrMissingBox(uint32_t character, Glyph& out);
    int Ascender() const;
    int LineHeight() const;
    std::string FamilyName() const;
    int Measure(const std::string& text);
    // Draws a line of text whose pen starts at (x, baseline); pixels take the colour with the glyph's
    // coverage as their alpha.
    void Draw(Image& image, const std::string& text, int x, int baseline, uint32_t rgba);

  private:
    bool RenderIndex(uint32_t glyphIndex, Glyph& out);

    struct Library;
    std::unique_ptr<Library> library_;
};

// Pastes a glyph with its top-left at (x, y): colour with the coverage as alpha, over what is there.
void PasteGlyph(Image& image, const FontRaster::Glyph& glyph, int x, int y, uint32_t rgba);

} // namespace packer
