/*
 * Splits the rows of a texture page entry into runs that are wholly transparent or not, and keeps
 * them by entry in g_bands for later lookup. A page may arrive in several pieces: RowBands_Record
 * continues the runs left by the call before, so the pieces must come from the top down.
 * RowBands_Of returns a pointer into the map, which stops being valid once the entry is erased or
 * the map cleared.
 */
#include "Graphics/Graphics_RowBands.h"

#include "Graphics/Graphics_Texture.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::unordered_map<const TexturePageEntry*, std::vector<RowBand>> g_bands;

// Below this size a picture costs the rasteriser too little for extra draws to pay.
constexpr int32_t kLeastSide = 32;

bool RowIsTransparent(const uint8_t* row, int32_t width) {
    for (int32_t x = 0; x < width; ++x)
        if (row[4 * x + 3] != 0) return false;
    return true;
}

} // namespace

void RowBands_Record(const TexturePageEntry* entry, const PngBand& pageRows) {
    if (!entry || !pageRows.rows) return;
    const int32_t width = entry->width, height = entry->height, left = entry->x, above = entry->y;
    if (width < kLeastSide || height < kLeastSide || width != entry->cropWidth ||
        height != entry->cropHeight || left < 0 || above < 0 || left + width > pageRows.width ||
        above + height > pageRows.height) {
        g_bands.erase(entry);
        return;
    }
    const int32_t top = std::max(above, pageRows.first);
    const int32_t bottom = std::min(above + height, pageRows.first + pageRows.count);
    if (top >= bottom) return;
    std::vector<RowBand>& bands = g_bands[entry];
    // The piece with the entry's first row starts afresh, so recording an entry again doesn't add
    // to its old runs.
    if (top == above) bands.clear();
    for (int32_t y = top - above; y < bottom - above; ++y) {
        const uint8_t* row =
            pageRows.rows + int64_t(above + y - pageRows.first) * pageRows.pitch + int64_t(left) * 4;
        const bool transparent = RowIsTransparent(row, width);
        if (!bands.empty() && bands.back().transparent == transparent)
            bands.back().bottom = int16_t(y + 1);
        else
            bands.push_back({int16_t(y), int16_t(y + 1), transparent});
    }
    const bool anyTransparent =
        std::any_of(bands.begin(), bands.end(), [](const RowBand& band) { return band.transparent; });
    // Only the last piece can settle that no row was transparent; before it the runs must stay.
    if (bottom == above + height && !anyTransparent) g_bands.erase(entry);
}

const std::vector<RowBand>* RowBands_Of(const TexturePageEntry* entry) {
    const auto found = g_bands.find(entry);
    return found == g_bands.end() ? nullptr : &found->second;
}

void RowBands_Clear() {
    g_bands.clear();
}
