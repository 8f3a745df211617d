#pragma once
// The artwork of a vector sprite: a library of shapes (already cut into triangles) and bitmaps, and
// frames that place shapes with a matrix, a colour transform, a depth and an optional clip depth.
// Coordinates are twentieths of a pixel.

#include <cstdint>
#include <memory>
#include <vector>

// Drawn coordinates are the stored ones times this.
constexpr float VECTOR_UNIT_SCALE = 0.05f;
// Parts with more points (or anti-alias offsets, or line points) than this are not drawn.
constexpr uint32_t VECTOR_MAX_PART_POINTS = 65536;

enum VectorItemKind : int32_t { VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };
enum VectorFillKind : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };
enum VectorGradientKind : int32_t { VECTOR_GRADIENT_LINEAR = 0, VECTOR_GRADIENT_RADIAL = 1 };

struct VectorPoint {
    float x, y;
};

// A 2D transform as the 4 x 4 row-vector matrix with rows (m0, m3, 0, 0), (m1, m4, 0, 0), (0, 0, 1, 0),
// (m2, m5, 0, 1) of the stored words m0..m5.
struct VectorMatrix {
    float m[16];
};

struct VectorGradientStop {
    int32_t ratio;   // 0..255
    uint32_t colour; // 0xAARRGGBB
};

struct VectorFillStyle {
    int32_t kind = 0;    // another value than the three kinds: an empty style
    uint32_t colour = 0; // solid: 0xAARRGGBB
    int32_t gradientKind = VECTOR_GRADIENT_LINEAR;
    int32_t pageEntry = -1; // gradient: the sprite's page entry holding its colour strip
    std::vector<VectorGradientStop> stops;
    // Gradient without a page entry: its own texture, made when first drawn.
    mutable int32_t texture = -1;
    int32_t bitmapMode = 0;  // bitmap: 0 and 2 repeat, 1 and 3 clamp
    int32_t bitmapItem = -1; // bitmap: the index of the first earlier item with the style's id
    VectorMatrix matrix{};
};

// A piece of a subshape: points cut into triangles, and its outline cut into triangles. Every index
// was checked against the array it names when read.
struct VectorPart {
    uint32_t first = 0; // stored, not used
    int32_t fill = -1;  // fill style index, -1 none
    int32_t line = -1;  // line colour index, -1 none
    std::vector<VectorPoint> points;
    std::vector<uint32_t> edges; // pairs; stored, not used
    std::vector<uint32_t> triangles;
    std::vector<VectorPoint> linePoints;
    std::vector<uint32_t> lineTriangles;
    std::vector<uint32_t> aaEdges;          // pairs of points whose fringe is drawn
    std::vector<VectorPoint> aaOffsets;     // one a point: where its fringe point lies
    std::vector<uint32_t> lineAaEdges;      // pairs of line points
    std::vector<VectorPoint> lineAaOffsets; // one a line point
};

struct VectorSubshape {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours; // 0xAARRGGBB
    std::vector<VectorPart> parts;
};

struct VectorItem {
    int32_t kind = 0;
    int32_t id = 0;
    float bounds[4] = {};
    std::vector<VectorSubshape> subshapes;
    // A bitmap: its size and pixels (0xAARRGGBB, rows from the top) or the sprite's page entry that
    // holds it; the texture is made when first drawn.
    int32_t width = 0, height = 0;
    int32_t pageEntry = -1;
    std::vector<uint32_t> pixels;
    mutable int32_t texture = -1;
};

struct VectorObject {
    bool visible = true;
    int32_t item = 0;
    int32_t depth = 0;
    int32_t clipDepth = 0; // above 0: a clip mask over the following objects of depth up to it
    // Colour transform on the 0..256 scale, in the order blue, green, red, alpha; the edge add is the add
    // with its blue term 0.
    int32_t multiply[4] = {256, 256, 256, 256};
    int32_t add[4] = {};
    int32_t edgeAdd[4] = {};
    float extra[4] = {}; // stored, not used
    VectorMatrix matrix{};
};

struct VectorFrame {
    float bounds[4] = {};
    std::vector<VectorObject> objects;
};

struct VectorFrameSet {
    uint32_t first = 0;                           // stored, not used
    float minX = 0, maxX = 0, minY = 0, maxY = 0; // pixels
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<VectorFrame> frames;
    std::vector<std::vector<uint8_t>> masks; // unpacked, one byte a pixel
};

struct VectorSpriteData {
    int32_t version = 4;
    std::vector<VectorItem> items;
    std::unique_ptr<VectorFrameSet> frameSet;
};

// Reads a vector data block; null with the reason when the bytes do not hold one whole.
std::unique_ptr<VectorSpriteData> VectorData_Read(const uint8_t* block, uint64_t size, const char*& failure);
// Unpacks a run-length mask: each byte is a run of (byte & 127) + 1 pixels of value byte >> 7, row
// after row; runs past the end are cut.
void VectorData_UnpackMask(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>& mask);
// The gradient's colour at ratio t (clamped to 0..255).
uint32_t VectorGradient_Colour(const std::vector<VectorGradientStop>& stops, int32_t t);
// The pixels of a gradient's own texture: 256 x 1 for linear, 64 x 64 for radial, none for other
// kinds; the size through width and height.
std::vector<uint32_t> VectorGradient_Pixels(const VectorFillStyle& style, int32_t& width, int32_t& height);
// Frees the textures the artwork made; they are made again when next drawn.
void VectorData_FreeTextures(VectorSpriteData& data);
