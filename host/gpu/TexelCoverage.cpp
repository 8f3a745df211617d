/*
 * Sorts pixels by their alpha and colour bytes into kinds, and keeps the answers by rectangle in
 * two maps, one for whole rectangles and one for runs of rows. A caller looks an answer up first,
 * and works it out and stores it when the look-up gives null.
 */
#include "host/gpu/TexelCoverage.h"

namespace host::gpu {
namespace {

// Enough answers for every picture of a few texture pages.
constexpr size_t KNOWN_LIMIT = 1 << 14;
constexpr size_t KNOWN_ROWS_LIMIT = 1 << 8;

} // namespace

TexelCoverage::Kind TexelCoverage::OfPixels(const uint8_t* bgra, size_t count) {
    uint8_t any = 0, all = 0xFF, allBlue = 0xFF, allGreen = 0xFF, allRed = 0xFF;
    for (size_t at = 0; at < count; ++at) {
        any |= bgra[at * 4 + 3], all &= bgra[at * 4 + 3];
        // Mixed is settled here without reading on: alphas 0 and 255 give any 0xFF and all 0. No
        // pixels at all count as clear.
        if (any != 0 && all != 0xFF) return MIXED;
        allBlue &= bgra[at * 4], allGreen &= bgra[at * 4 + 1], allRed &= bgra[at * 4 + 2];
    }
    if (any == 0) return CLEAR;
    if (all != 0xFF) return MIXED;
    return (allBlue & allGreen & allRed) == 0xFF ? WHITE : OPAQUE;
}

TexelCoverage::RowRuns TexelCoverage::OfRows(const uint8_t* bgra, size_t width, size_t height, int32_t top) {
    RowRuns runs;
    for (size_t row = 0; row < height; ++row) {
        const Kind kind = OfPixels(bgra + row * width * 4, width);
        // With top 10, two clear rows then two opaque ones give {10, CLEAR}, {12, OPAQUE}.
        if (runs.empty() || runs.back().kind != kind) runs.push_back(RowRun{top + int32_t(row), kind});
    }
    return runs;
}

uint64_t TexelCoverage::Key(const Rect& texels) {
    return uint64_t(uint16_t(texels.left)) | uint64_t(uint16_t(texels.top)) << 16 |
           uint64_t(uint16_t(texels.right)) << 32 | uint64_t(uint16_t(texels.bottom)) << 48;
}

const TexelCoverage::Kind* TexelCoverage::Known(const Rect& texels) const {
    auto found = known.find(Key(texels));
    return found == known.end() ? nullptr : &found->second;
}

void TexelCoverage::Remember(const Rect& texels, Kind kind) {
    // A full map is emptied whole, which ends the pointers Known gave out.
    if (known.size() >= KNOWN_LIMIT) known.clear();
    known.emplace(Key(texels), kind);
}

const TexelCoverage::RowRuns* TexelCoverage::KnownRows(const Rect& texels) const {
    auto found = knownRows.find(Key(texels));
    return found == knownRows.end() ? nullptr : &found->second;
}

void TexelCoverage::RememberRows(const Rect& texels, RowRuns runs) {
    // Rows are asked of the large pictures only: backdrops, a few a room.
    if (knownRows.size() >= KNOWN_ROWS_LIMIT) knownRows.clear();
    knownRows.emplace(Key(texels), std::move(runs));
}

} // namespace host::gpu
