#include "host/gpu/TexelCoverage.h"

namespace host::gpu {
namespace {

// Enough answers for every picture of a few texture pages.
constexpr size_t KNOWN_LIMIT = 1 << 14;

} // namespace

TexelCoverage::Kind TexelCoverage::OfPixels(const uint8_t* bgra, size_t count) {
    uint8_t any = 0, all = 0xFF;
    for (size_t at = 0; at < count; ++at) {
        any |= bgra[at * 4 + 3], all &= bgra[at * 4 + 3];
        if (any != 0 && all != 0xFF) return MIXED;
    }
    return any == 0 ? CLEAR : all == 0xFF ? OPAQUE : MIXED;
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
    if (known.size() >= KNOWN_LIMIT) known.clear();
    known.emplace(Key(texels), kind);
}

} // namespace host::gpu
