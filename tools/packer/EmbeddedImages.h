#pragma once
// The program's embedded-image table: a u32 count, then {u32 size, u32 offset from the table's start}
// per entry, then the images. Entries 1 to 14 are the particle shapes, entry 15 the debug font's image;
// the others stay empty until their pictures exist.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace packer {

constexpr size_t kEmbeddedImageCount = 18;
constexpr size_t kDebugFontImage = 15;
constexpr uint16_t kDebugFontFirst = 32, kDebugFontLast = 136;
constexpr int kFirstParticleShapeImage = 1, kParticleShapeCount = 14;

std::vector<uint8_t> BuildEmbeddedImageTable(const std::vector<std::vector<uint8_t>>& images);

struct DebugFont {
    std::vector<uint8_t> png;                       // 256 by 128
    std::vector<std::array<uint8_t, 4>> rectangles; // {x, y, width, height} per character 32 to 136
};
// Renders DejaVu Sans Mono (or another monospaced face) into the debug font's image.
bool BuildDebugFont(const std::string& fontFile, DebugFont& out, std::string& error);

// Particle shape n (0 to 13): 64 by 64 RGBA pixels, white with the shape in the alpha channel.
std::vector<uint8_t> ParticleShapePixels(int shape);
// Every image of the program's table, as PNG bytes by entry: the particle shapes and the debug font.
std::vector<std::vector<uint8_t>> ProgramEmbeddedImages(const DebugFont& font);

// C++ source defining EmbeddedImageTable and DebugFontGlyphRectangles.
std::string GenerateEmbeddedImageSource(const std::vector<uint8_t>& table, const DebugFont& font);

} // namespace packer
