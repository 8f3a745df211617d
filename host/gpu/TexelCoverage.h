#pragma once
// Whether rectangles of a texture's texels are wholly clear, wholly opaque or neither: a draw can then tell
// whether a picture will only cover, or only leave alone, what lies under it. Each rectangle is read once,
// when first asked about, until the texture's pixels change.

#include "host/gpu/Gpu.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace host::gpu {

class TexelCoverage {
  public:
    // WHITE is opaque with every texel white: a colour times it is that colour, exactly.
    enum Kind : uint8_t { CLEAR = 0, OPAQUE = 1, MIXED = 2, WHITE = 3 };
    static bool Opaque(Kind kind) { return kind == OPAQUE || kind == WHITE; }

    // Of pixels in memory order B, G, R, A.
    static Kind OfPixels(const uint8_t* bgra, size_t count);
    // Rows of one kind, from the row first to the next run's first or the rectangle's bottom.
    struct RowRun {
        int32_t first = 0;
        Kind kind = MIXED;
    };
    using RowRuns = std::vector<RowRun>;
    // Of the rows of width pixels each, top first; the top row is row top.
    static RowRuns OfRows(const uint8_t* bgra, size_t width, size_t height, int32_t top);

    const Kind* Known(const Rect& texels) const;
    void Remember(const Rect& texels, Kind kind);
    const RowRuns* KnownRows(const Rect& texels) const;
    void RememberRows(const Rect& texels, RowRuns runs);
    void Forget() { known.clear(), knownRows.clear(); }

  private:
    static uint64_t Key(const Rect& texels);

    std::unordered_map<uint64_t, Kind> known; // the same pictures are asked about frame after frame
    std::unordered_map<uint64_t, RowRuns> knownRows;
};

} // namespace host::gpu
