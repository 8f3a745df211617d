/*
 * Turns a VectorSprite into one flat byte block and builds a ready-made ring part for such
 * sprites. VectorBlock writes the header, the items and then the frames and masks, passing a
 * single BlockWriter down through the item, part, fill and object writers, which append to it in
 * call order. The block holds no offsets, so a reader finds each value only by counting through
 * the ones before it. The format version chosen in VectorBlock goes down with the items and
 * decides which optional fields appear.
 */
#include "tools/packer/VectorRecords.h"

#include <cstring>

namespace packer {

namespace {

// Append-only buffer. Lists go out without a length, so the caller must write the count itself.
class BlockWriter {
  public:
    // Shifting the value, lowest byte first, gives the same bytes on any host: 0x01020304 becomes
    // 04 03 02 01.
    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void I32(int32_t value) { U32(uint32_t(value)); }
    // Copies the bit pattern rather than converting the number: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    void F32(float value) {
        uint32_t word;
        memcpy(&word, &value, 4);
        U32(word);
    }
    // Bytes red, green, blue, alpha of an 0xAARRGGBB colour.
    void Colour(uint32_t argb) {
        // The order differs from U32's: 0x80FF4020 is written as FF 40 20 80.
        bytes.push_back(uint8_t(argb >> 16));
        bytes.push_back(uint8_t(argb >> 8));
        bytes.push_back(uint8_t(argb));
        bytes.push_back(uint8_t(argb >> 24));
    }
    void Bytes(const std::vector<uint8_t>& block) { bytes.insert(bytes.end(), block.begin(), block.end()); }
    // Aligns to the start of the whole block, not of the last byte run. Everything but Bytes adds
    // four bytes at a time, so padding after raw bytes is enough to keep later words aligned.
    void Pad() {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void Matrix(const VectorMatrix& matrix) {
        for (float value : matrix)
            F32(value);
    }
    void Points(const std::vector<VectorPoint>& points) {
        for (const VectorPoint& point : points)
            F32(point.x), F32(point.y);
    }
    template <size_t N> void Indices(const std::vector<std::array<uint32_t, N>>& list) {
        for (const auto& entry : list)
            for (uint32_t index : entry)
                U32(index);
    }

    std::vector<uint8_t> bytes;
};

void WriteFill(BlockWriter& out, const VectorFillStyle& fill, uint32_t version) {
    out.U32(fill.kind);
    if (fill.kind == 1) {
        out.Colour(fill.colour);
    } else if (fill.kind == 2) {
        out.U32(fill.gradientKind);
        // Present only from version 8, which shifts all the fill's later fields by one word.
        if (version >= 8) out.I32(fill.gradientEntry);
        out.Matrix(fill.matrix);
        out.U32(uint32_t(fill.stops.size()));
        for (const VectorGradientStop& stop : fill.stops)
            out.U32(stop.ratio), out.Colour(stop.colour);
    } else if (fill.kind == 3) {
        out.U32(fill.bitmapMode);
        out.U32(fill.bitmapId);
        out.Matrix(fill.matrix);
    }
}

// All the counts come first, then the lists in the same order. A list added to one half must be
// added to the other under the same version test, or everything after it is misread.
void WritePart(BlockWriter& out, const VectorPart& part, uint32_t version) {
    out.U32(part.first);
    out.I32(part.fill);
    out.I32(part.line);
    out.U32(uint32_t(part.points.size()));
    out.U32(uint32_t(part.edges.size()));
    out.U32(uint32_t(part.triangles.size()));
    out.U32(uint32_t(part.linePoints.size()));
    out.U32(uint32_t(part.lineTriangles.size()));
    if (version >= 5) out.U32(uint32_t(part.aaEdges.size())), out.U32(uint32_t(part.aaOffsets.size()));
    if (version >= 6)
        out.U32(uint32_t(part.lineAaEdges.size())), out.U32(uint32_t(part.lineAaOffsets.size()));
    out.Points(part.points);
    out.Indices(part.edges);
    out.Indices(part.triangles);
    out.Points(part.linePoints);
    out.Indices(part.lineTriangles);
    if (version >= 5) out.Indices(part.aaEdges), out.Points(part.aaOffsets);
    if (version >= 6) out.Indices(part.lineAaEdges), out.Points(part.lineAaOffsets);
}

void WriteItem(BlockWriter& out, const VectorItem& item, uint32_t version) {
    out.U32(item.kind);
    out.U32(item.id);
    if (item.kind == 1) {
        for (float value : item.bounds)
            out.F32(value);
        out.U32(uint32_t(item.subshapes.size()));
        for (const VectorSubshape& subshape : item.subshapes) {
            out.U32(uint32_t(subshape.fills.size()));
            out.U32(uint32_t(subshape.lineColours.size()));
            out.U32(uint32_t(subshape.parts.size()));
            for (const VectorFillStyle& fill : subshape.fills)
                WriteFill(out, fill, version);
            for (uint32_t colour : subshape.lineColours)
                out.Colour(colour);
            for (const VectorPart& part : subshape.parts)
                WritePart(out, part, version);
        }
    } else if (item.kind == 2) {
        out.U32(item.format);
        out.U32(item.width);
        out.U32(item.height);
        // From version 8 the page entry replaces the pixel data, so image, alpha and colourTable
        // are dropped even when filled.
        if (version >= 8) {
            out.I32(item.pageEntry);
        } else {
            out.U32(uint32_t(item.image.size()));
            out.U32(uint32_t(item.alpha.size()));
            out.U32(uint32_t(item.colourTable.size()));
            out.Bytes(item.image);
            out.Bytes(item.alpha);
            out.Bytes(item.colourTable);
            // The three runs are packed together and padded once: lengths 5, 2 and 0 give 7 bytes
            // and one zero.
            out.Pad();
        }
    }
}

void WriteObject(BlockWriter& out, const VectorObject& object) {
    out.U32(object.visible);
    out.U32(object.item);
    out.U32(object.depth);
    out.U32(object.clipDepth);
    for (int32_t value : object.multiply)
        out.I32(value);
    for (int32_t value : object.add)
        out.I32(value);
    for (float value : object.extra)
        out.F32(value);
    out.Matrix(object.matrix);
}

} // namespace

std::vector<uint8_t> VectorBlock(const VectorSprite& sprite) {
    BlockWriter out;
    const auto tablesLength = uint32_t(sprite.jpegTables.size());
    if (sprite.versionWord) {
        // The top bit marks that a version word follows, so the tables' length must stay below
        // 0x80000000.
        out.U32(0x80000000u | tablesLength);
        out.U32(sprite.version);
    } else {
        out.U32(tablesLength);
    }
    // The old header has no place for a version, so sprite.version is ignored and the items are
    // written without the fields of versions 5, 6 and 8.
    const uint32_t version = sprite.versionWord ? sprite.version : 4;
    out.Bytes(sprite.jpegTables);
    out.Pad();
    out.U32(uint32_t(sprite.items.size()));
    for (const VectorItem& item : sprite.items)
        WriteItem(out, item, version);
    out.U32(0);
    // The frame count stands ahead of the sprite's bounds and mask fields, while the frames
    // themselves follow these.
    out.U32(uint32_t(sprite.frames.size()));
    for (float value : sprite.bounds)
        out.F32(value);
    out.U32(uint32_t(sprite.masks.size()));
    out.U32(sprite.maskWidth);
    out.U32(sprite.maskHeight);
    for (const VectorFrame& frame : sprite.frames) {
        out.U32(uint32_t(frame.objects.size()));
        for (float value : frame.bounds)
            out.F32(value);
        for (const VectorObject& object : frame.objects)
            WriteObject(out, object);
    }
    for (const std::vector<uint8_t>& mask : sprite.masks) {
        // The length excludes the padding, so a 5-byte mask is stored as 5, its bytes and three
        // zeros.
        out.U32(uint32_t(mask.size()));
        out.Bytes(mask);
        out.Pad();
    }
    return out.bytes;
}

// Inset should lie between 0 and half of outer; beyond that the inner corners swap sides. With
// outer 100 and inset 20 the hole runs from 20 to 80.
VectorPart VectorSquareRing(float outer, float inset, int32_t fill) {
    VectorPart part;
    part.fill = fill;
    const float inner0 = inset, inner1 = outer - inset;
    // Outer corners 0-3 and inner corners 4-7, both clockwise from the top-left.
    part.points = {{0, 0},           {outer, 0},       {outer, outer},   {0, outer},
                   {inner0, inner0}, {inner1, inner0}, {inner1, inner1}, {inner0, inner1}};
    for (uint32_t side = 0; side < 4; ++side) {
        // Wraps the last side back to corner 0. Side 0 gives triangles 0-1-5 and 0-5-4, side 3
        // gives 3-0-4 and 3-4-7.
        const uint32_t next = (side + 1) % 4;
        part.triangles.push_back({side, next, 4 + next});
        part.triangles.push_back({side, 4 + next, 4 + side});
        part.edges.push_back({side, next});
        part.edges.push_back({4 + side, 4 + next});
    }
    // The edges' indices also pick the offsets, so aaOffsets needs one entry per point in the same
    // order.
    part.aaEdges = part.edges;
    // The fringe grows outwards from the outer border and into the hole from the inner one.
    part.aaOffsets = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    return part;
}

} // namespace packer
