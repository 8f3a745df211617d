#include "Graphics/Graphics_RowBands.h"

#include "Graphics/Graphics_Texture.h"

#include <unordered_map>

namespace {

std::unordered_map<const TexturePageEntry*, std::vector<RowBand>> g_bands;

// Below this size a picture costs the rasteriser too little for extra draws to pay.
constexpr int32_t kLeastSide = 32;

bool RowAlphaIs(const uint8_t* row, int32_t width, uint8_t alpha) {
    for (int32_t x = 0; x < width; ++x)
        if (row[4 * x + 3] != alpha) return false;
    return true;
}

} // namespace

void RowBands_Record(const TexturePageEntry* entry, const uint8_t* pagePixels, int32_t pitch,
                     int32_t pageWidth, int32_t pageHeight) {
    if (!entry || !pagePixels) return;
    g_bands.erase(entry);
    const int32_t width = entry->width, height = entry->height;
    if (width < kLeastSide || height < kLeastSide || width != entry->cropWidth ||
        height != entry->cropHeight || entry->x < 0 || entry->y < 0 || entry->x + width > pageWidth ||
        entry->y + height > pageHeight)
        return;
    std::vector<RowBand> bands;
    bool anyPlain = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pagePixels + int64_t(entry->y + y) * pitch + int64_t(entry->x) * 4;
        const bool transparent = RowAlphaIs(row, width, 0);
        const bool opaque = !transparent && RowAlphaIs(row, width, 255);
        anyPlain |= transparent || opaque;
        if (!bands.empty() && bands.back().transparent == transparent && bands.back().opaque == opaque)
            bands.back().bottom = int16_t(y + 1);
        else
            bands.push_back({int16_t(y), int16_t(y + 1), transparent, opaque});
    }
    if (anyPlain) g_bands.emplace(entry, std::move(bands));
}

const std::vector<RowBand>* RowBands_Of(const TexturePageEntry* entry) {
    const auto found = g_bands.find(entry);
    return found == g_bands.end() ? nullptr : &found->second;
}

void RowBands_Clear() {
    g_bands.clear();
}
