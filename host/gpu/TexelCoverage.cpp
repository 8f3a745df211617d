#include "host/gpu/TexelCoverage.h"

#include <algorithm>

namespace host::gpu {
namespace {

TexelCoverage::Kind KindOfAlpha(uint8_t alpha) {
    return alpha == 0 ? TexelCoverage::CLEAR : alpha == 0xFF ? TexelCoverage::OPAQUE : TexelCoverage::MIXED;
}

// Enough answers for every picture of a few texture pages.
constexpr size_t KNOWN_LIMIT = 1 << 14;

} // namespace

TexelCoverage::TexelCoverage(const uint8_t* bgra, uint32_t width, uint32_t height) : width(width) {
    rowStart.reserve(size_t(height) + 1);
    for (uint32_t y = 0; y < height; ++y) {
        rowStart.push_back(static_cast<uint32_t>(runEnd.size()));
        const uint8_t* row = bgra + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            const Kind kind = KindOfAlpha(row[size_t(x) * 4 + 3]);
            if (x > 0 && runKind.back() == kind) {
                runEnd.back() = static_cast<uint16_t>(x + 1);
                continue;
            }
            runEnd.push_back(static_cast<uint16_t>(x + 1));
            runKind.push_back(kind);
        }
    }
    rowStart.push_back(static_cast<uint32_t>(runEnd.size()));
}

TexelCoverage::Kind TexelCoverage::Of(const Rect& texels) {
    const uint64_t key = uint64_t(uint16_t(texels.left)) | uint64_t(uint16_t(texels.top)) << 16 |
                         uint64_t(uint16_t(texels.right)) << 32 | uint64_t(uint16_t(texels.bottom)) << 48;
    if (auto found = known.find(key); found != known.end()) return found->second;
    if (known.size() >= KNOWN_LIMIT) known.clear();
    const Kind kind = Scan(texels);
    known.emplace(key, kind);
    return kind;
}

TexelCoverage::Kind TexelCoverage::Scan(const Rect& texels) const {
    if (texels.left < 0 || texels.top < 0 || texels.right <= texels.left || texels.bottom <= texels.top ||
        uint32_t(texels.right) > width || size_t(texels.bottom) + 1 > rowStart.size())
        return MIXED;
    Kind kind = MIXED;
    for (int32_t y = texels.top; y < texels.bottom; ++y) {
        const auto first = runEnd.begin() + rowStart[size_t(y)],
                   last = runEnd.begin() + rowStart[size_t(y) + 1];
        // The run holding the left texel must reach the right one.
        const auto run = std::upper_bound(first, last, uint16_t(texels.left));
        if (run == last || *run < texels.right) return MIXED;
        const Kind rowKind = static_cast<Kind>(runKind[size_t(run - runEnd.begin())]);
        if (rowKind == MIXED || (y > texels.top && rowKind != kind)) return MIXED;
        kind = rowKind;
    }
    return kind;
}

} // namespace host::gpu
