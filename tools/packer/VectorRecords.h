#pragma once
// Vector sprite data as the runner reads it from a kind-1 SPRT record or a ".qqs" file: shapes already cut
// into triangles, bitmaps, and frames that place shapes. Every value is written as a whole little-endian
// word; coordinates are in twentieths of a pixel.

#include <array>
#include <cstdint>
#include <vector>

namespace packer {

struct VectorPoint {
    float x = 0, y = 0;
};

// A 2D matrix: (x, y) -> (m[0] x + m[1] y + m[2], m[3] x + m[4] y + m[5]); m[6..8] are written as given.
using VectorMatrix = std::array<float, 9>;
constexpr VectorMatrix kVectorIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct VectorGradientStop {
    uint32_t ratio = 0;  // 0..255
    uint32_t colour = 0; // 0xAARRGGBB, written as bytes red, green, blue, alpha
};

// kind 1 solid, 2 gradient, 3 bitmap; any other kind is written as the kind word alone.
struct VectorFillStyle {
    uint32_t kind = 1;
    uint32_t colour = 0xFFFFFFFF;
    uint32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t gradientEntry = -1; // version 8 and later: the sprite's page entry with the colour strip
    VectorMatrix matrix = kVectorIdentity;
    std::vector<VectorGradientStop> stops;
    uint32_t bitmapMode = 0;
    uint32_t bitmapId = 0;
};

struct VectorPart {
    uint32_t first = 0;
    int32_t fill = -1, line = -1;
    std::vector<VectorPoint> points;
    std::vector<std::array<uint32_t, 2>> edges;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<VectorPoint> linePoints;
    std::vector<std::array<uint32_t, 3>> lineTriangles;
    std::vector<std::array<uint32_t, 2>> aaEdges; // version 5 and later
    std::vector<VectorPoint> aaOffsets;
    std::vector<std::array<uint32_t, 2>> lineAaEdges; // version 6 and later
    std::vector<VectorPoint> lineAaOffsets;
};

struct VectorSubshape {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours; // 0xAARRGGBB
    std::vector<VectorPart> parts;
};

// kind 1 a shape, 2 a bitmap; any other kind is written as {kind, id} alone.
struct VectorItem {
    uint32_t kind = 1;
    uint32_t id = 0;
    std::array<float, 4> bounds{};
    std::vector<VectorSubshape> subshapes;
    uint32_t format = 6, width = 0, height = 0;
    int32_t pageEntry = -1; // version 8 and later
    std::vector<uint8_t> image, alpha, colourTable;
};

struct VectorObject {
    uint32_t visible = 1;
    uint32_t item = 0, depth = 1, clipDepth = 0;
    std::array<int32_t, 4> multiply = {256, 256, 256, 256}; // red, green, blue, alpha
    std::array<int32_t, 4> add = {0, 0, 0, 0};
    std::array<float, 4> extra{};
    VectorMatrix matrix = kVectorIdentity;
};

struct VectorFrame {
    std::array<float, 4> bounds{};
    std::vector<VectorObject> objects;
};

struct VectorSprite {
    uint32_t version = 8;
    bool versionWord = true; // false: the old header (H = L, version 4)
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItem> items;
    std::array<float, 4> bounds{}; // min x, max x, min y, max y, in pixels x 20
    uint32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks; // run-length bytes of each mask
    std::vector<VectorFrame> frames;
};

// The data block of a vector sprite (the whole content of a ".qqs" file).
std::vector<uint8_t> VectorBlock(const VectorSprite& sprite);

// A solid-filled or gradient-filled square ring of one part: the outer square from (0, 0) to (outer,
// outer) with a square hole from inset to outer - inset, in twentieths, cut into eight triangles, with
// anti-alias edges on both borders.
VectorPart VectorSquareRing(float outer, float inset, int32_t fill);

} // namespace packer
