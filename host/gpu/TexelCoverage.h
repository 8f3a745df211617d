#pragma once
// Which texels of a texture are wholly clear, wholly opaque or neither, kept row by row as runs of one
// kind: a draw can then tell whether a rectangle of texels will only cover, or only leave alone, what
// lies under it.

#include "host/gpu/Gpu.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace host::gpu {

class TexelCoverage {
  public:
    enum Kind : uint8_t { CLEAR = 0, OPAQUE = 1, MIXED = 2 };

    // Pixels in memory order B, G, R, A, rows packed.
    TexelCoverage(const uint8_t* bgra, uint32_t width, uint32_t height);
    // The kind of every texel of the rectangle (right and bottom exclusive, inside the texture), MIXED when
    // they differ.
    Kind Of(const Rect& texels);

  private:
    Kind Scan(const Rect& texels) const;

    uint32_t width = 0;
    std::vector<uint32_t> rowStart; // the first run of each row, and one past the last row's
    std::vector<uint16_t> runEnd;   // one past each run's last texel
    std::vector<uint8_t> runKind;
    std::unordered_map<uint64_t, Kind> known; // the same pictures are asked about frame after frame
};

} // namespace host::gpu
