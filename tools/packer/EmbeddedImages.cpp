#include "tools/packer/EmbeddedImages.h"

#include "tools/packer/FontRecords.h"
#include "tools/packer/Png.h"

#include <cstdio>

namespace packer {

namespace {

constexpr uint32_t kDebugFontWidth = 256, kDebugFontHeight = 128;
constexpr uint32_t kDebugFontPixels = 12;

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> BuildEmbeddedImageTable(const std::vector<std::vector<uint8_t>>& images) {
    std::vector<uint8_t> table(4 + 8 * images.size(), 0);
    PutU32(table, 0, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        table.resize((table.size() + 15) & ~size_t{15}, 0);
        PutU32(table, 4 + 8 * i, uint32_t(images[i].size()));
        PutU32(table, 8 + 8 * i, images[i].empty() ? 0 : uint32_t(table.size()));
        table.insert(table.end(), images[i].begin(), images[i].end());
    }
    return table;
}

bool BuildDebugFont(const std::string& fontFile, DebugFont& out, std::string& error) {
    std::vector<uint16_t> characters;
    for (uint16_t c = kDebugFontFirst; c <= kDebugFontLast; ++c)
        characters.push_back(c);
    RenderedFont page;
    if (!RenderFontPage(fontFile, kDebugFontPixels, characters, kDebugFontWidth, kDebugFontHeight, true, page,
                        error))
        return false;
    if (page.glyphs.size() != characters.size()) {
        error = "the debug font's face lacks glyphs";
        return false;
    }
    out.rectangles.clear();
    for (const FontGlyphRecord& g : page.glyphs)
        out.rectangles.push_back({uint8_t(g.x), uint8_t(g.y), uint8_t(g.width), uint8_t(g.height)});
    out.png = EncodePng(page.pageWidth, page.pageHeight, page.rgba);
    return !out.png.empty();
}

std::string GenerateEmbeddedImageSource(const std::vector<uint8_t>& table, const DebugFont& font) {
    std::string text = "// Generated at build time by tools/packer (embedded_images): do not edit.\n"
                       "#include <cstdint>\n\n"
                       "alignas(16) extern const uint8_t EmbeddedImageTable[] = {";
    char number[8];
    for (size_t i = 0; i < table.size(); ++i) {
        snprintf(number, sizeof number, "%u,", table[i]);
        text += (i % 24 == 0 ? "\n    " : "") + std::string(number);
    }
    text += "\n};\n\nextern const uint8_t DebugFontGlyphRectangles[105][4] = {";
    for (const auto& r : font.rectangles) {
        char row[32];
        snprintf(row, sizeof row, "\n    {%u, %u, %u, %u},", r[0], r[1], r[2], r[3]);
        text += row;
    }
    text += "\n};\n";
    return text;
}

} // namespace packer
