/*
 * Reads a vector sprite's binary block into items (shapes and bitmaps) and a frame set, and gives
 * CSprite its vector loading and its point test against a shape. VectorData_Read takes the header,
 * the shared tables, the items and then the frames through one BlockReader, whose first failure
 * text is the one reported. The order counts: a fill finds its bitmap only among items already
 * read. ReadVectorData replaces the sprite's old data only after the whole block has been read.
 * Frame bounds are scaled while reading, but shape points keep their stored units until
 * CollisionShape places them.
 */
#include "Sprite/Sprite_Vector.h"

#include "Value/ValueConversion.h"
#include "Function/Function_Game.h"
#include "Graphics/Graphics_ImageDecode.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Sprite/Sprite_Class.h"
#include "host/compiler/FalseReports.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Top bit of the header word. When set, the other 31 bits are the length of the tables and a
// version word follows; when clear, the whole word is the length.
constexpr uint32_t kTablesFlag = 0x80000000u;
// The version of a block whose header lacks the flag: its parts have eight leading words, and its
// fills and bitmaps no page entry.
constexpr int32_t kDefaultVersion = 4;
// The words ReadObject takes: 4 leading values, 8 colour values, 4 extra floats and 9 of the
// matrix, so 100 bytes an object. It must change together with ReadObject.
constexpr uint32_t kObjectWords = 25;
// Larger bitmaps and masks are refused: no texture or mask of the runner is that large.
constexpr int64_t kMaxImageSide = 16384;
// 2^26 pixels for one mask, as many as 8192 x 8192. ReadFrameSet allows four times this for all
// masks of a sprite together.
constexpr int64_t kMaxMaskPixels = int64_t(1) << 26;

// Little-endian words of a block; every read checks what is left, and counts are checked against the
// bytes left before anything is made for them.
class BlockReader {
  public:
    // Keeps the pointer without copying: the block must outlive the reader and the pointers Bytes
    // hands out.
    BlockReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    bool Word(uint32_t& out) {
        if (Left() < 4) return Fail("the data ends inside a value");
        // Built byte by byte, so neither alignment nor the machine's byte order matters: 01 02 00
        // 00 reads as 0x201, or 513.
        out = uint32_t(data_[at_]) | uint32_t(data_[at_ + 1]) << 8 | uint32_t(data_[at_ + 2]) << 16 |
              uint32_t(data_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool Int(int32_t& out) {
        uint32_t word;
        if (!Word(word)) return false;
        out = static_cast<int32_t>(word);
        return true;
    }
    bool Float(float& out) {
        uint32_t word;
        if (!Word(word)) return false;
        // Copies the bits; a cast would convert the number instead.
        memcpy(&out, &word, 4);
        return true;
    }
    bool Floats(float* out, int count) {
        for (int i = 0; i < count; ++i)
            if (!Float(out[i])) return false;
        return true;
    }
    // A colour word of bytes red, green, blue, alpha as 0xAARRGGBB.
    bool Colour(uint32_t& out) {
        uint32_t word;
        if (!Word(word)) return false;
        // Bytes 11 22 33 44 arrive as the word 0x44332211 and leave as 0x44112233: red and blue
        // change places, green and alpha stay.
        out = (word & 0xFF000000u) | (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
        return true;
    }
    // A count whose entries take at least `bytesEach` bytes each.
    bool Count(uint32_t& out, uint64_t bytesEach, const char* what) {
        if (!Word(out)) return false;
        // Multiplied in 64 bits, so a huge count cannot wrap past the check. With 100 bytes left
        // and 8 bytes each, 12 passes and 13 fails.
        if (uint64_t(out) * bytesEach > Left()) return Fail(what);
        return true;
    }
    // A 3 x 3 matrix of nine words, the first six used.
    bool Matrix(VectorMatrix& out) {
        float m[9];
        if (!Floats(m, 9)) return false;
        // The stored rows give x' = m0*x + m1*y + m2 and y' = m3*x + m4*y + m5. They are turned
        // into the layout CollisionShape also uses, with the translation at 12 and 13.
        out = VectorMatrix{{m[0], m[3], 0, 0, m[1], m[4], 0, 0, 0, 0, 1, 0, m[2], m[5], 0, 1}};
        return true;
    }
    bool Points(std::vector<VectorPoint>& out, uint32_t count) {
        // Resizes before reading, so the caller must have checked the count against the bytes
        // left, as ReadPart does.
        out.resize(count);
        for (VectorPoint& point : out)
            if (!Float(point.x) || !Float(point.y)) return false;
        return true;
    }
    // `count` groups of `size` indices, each below `limit`.
    bool Indices(std::vector<uint32_t>& out, uint32_t count, uint32_t size, uint64_t limit) {
        // Widened before the product, which could pass 32 bits. As with Points, the caller checks
        // the count first.
        out.resize(uint64_t(count) * size);
        for (uint32_t& index : out) {
            if (!Word(index)) return false;
            if (index >= limit) return Fail("a point index outside its points");
        }
        return true;
    }
    // `length` bytes, then the reader moves on to the next multiple of 4 from the block start.
    bool Bytes(const uint8_t*& out, uint64_t length) {
        // The position ends right behind the block, without rounding: callers use Align once the
        // last of several adjoining blocks is read. The result points into the data and is no
        // copy.
        if (length > Left()) return Fail("a byte block runs past the data");
        out = data_ + at_;
        at_ += length;
        return true;
    }
    // Position 9 moves to 12, but in a block of 10 bytes only to 10, so padding may be missing at
    // the very end.
    void Align() { at_ = std::min<uint64_t>(size_, (at_ + 3) & ~uint64_t(3)); }
    bool Fail(const char* why) {
        // The first reason stays: it names the place where reading went wrong, and later calls do
        // not replace it.
        if (!failure) failure = why;
        return false;
    }
    uint64_t Left() const { return size_ - at_; }

    const char* failure = nullptr;

  private:
    const uint8_t* data_;
    uint64_t size_;
    // Never above size_, since each advance is checked or limited; Left would otherwise wrap to a
    // huge number.
    uint64_t at_ = 0;
};

// Holds references and pointers into the reader, the block and the item list, so it must not
// outlive the VectorData_Read call that makes it.
struct ReadContext {
    BlockReader& in;
    int32_t version;
    const uint8_t* jpegTables;
    uint32_t tablesLength;
    std::vector<VectorItem>& items;
};

// With duplicate ids the first item wins; -1 when none has the id.
int32_t FirstItemWithId(const std::vector<VectorItem>& items, int32_t id) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id) return int32_t(i);
    return -1;
}

bool ReadFill(ReadContext& c, VectorFillStyle& fill) {
    BlockReader& in = c.in;
    if (!in.Int(fill.kind)) return false;
    switch (fill.kind) {
    case VECTOR_FILL_SOLID:
        return in.Colour(fill.colour);
    case VECTOR_FILL_GRADIENT: {
        if (!in.Int(fill.gradientKind)) return false;
        // From version 8 a page entry stands between the gradient's kind and its matrix. Reading
        // it for older data would shift every later value by a word.
        if (c.version >= 8 && !in.Int(fill.pageEntry)) return false;
        uint32_t count;
        if (!in.Matrix(fill.matrix) || !in.Count(count, 8, "more gradient stops than the data holds"))
            return false;
        fill.stops.resize(count);
        for (VectorGradientStop& stop : fill.stops)
            if (!in.Int(stop.ratio) || !in.Colour(stop.colour)) return false;
        return true;
    }
    case VECTOR_FILL_BITMAP: {
        int32_t id;
        if (!in.Int(fill.bitmapMode) || !in.Int(id) || !in.Matrix(fill.matrix)) return false;
        // Only items read before this shape can be found: an unknown id, or a bitmap stored later,
        // gives -1.
        fill.bitmapItem = FirstItemWithId(c.items, id);
        return true;
    }
    // An unknown kind takes just its kind word, and reading goes on at the next one.
    default:
        return true;
    }
}

bool ReadPart(ReadContext& c, VectorPart& part) {
    BlockReader& in = c.in;
    uint32_t counts[12] = {};
    // The number of leading words in a part, the first three being first, fill and line. Version 5
    // adds two fringe counts for the shape and version 6 two for its lines.
    const int countWords = c.version >= 6 ? 12 : c.version >= 5 ? 10 : 8;
    if (!in.Word(part.first) || !in.Int(part.fill) || !in.Int(part.line)) return false;
    // Starts at 3 so that counts[i] is word i of the part. Counts an older version lacks stay 0,
    // and their arrays come out empty.
    for (int i = 3; i < countWords; ++i)
        if (!in.Word(counts[i])) return false;
    const uint32_t points = counts[3], edges = counts[4], triangles = counts[5], linePoints = counts[6],
                   lineTriangles = counts[7], aaEdges = counts[8], aaOffsets = counts[9],
                   lineAaEdges = counts[10], lineAaOffsets = counts[11];
    // Every array follows the counts: together they must fit what is left.
    const uint64_t bytes =
        8 * (uint64_t(points) + edges + linePoints + aaEdges + aaOffsets + lineAaEdges + lineAaOffsets) +
        12 * (uint64_t(triangles) + lineTriangles);
    // Checked as one sum before any array is sized: 4 points, 4 edges and 2 triangles need 8 * 8 +
    // 12 * 2 = 88 bytes.
    if (bytes > in.Left()) return in.Fail("part counts larger than the data holds");
    // A fringe index must be below both the point count and the offset count: with 10 points and 6
    // offsets the limit is 6.
    const uint64_t fringePoints = std::min(points, aaOffsets);
    const uint64_t lineFringePoints = std::min(linePoints, lineAaOffsets);
    // The calls stand in the order of the arrays in the data, and the first failure stops the
    // rest. Moving one would read another array's bytes.
    return in.Points(part.points, points) && in.Indices(part.edges, edges, 2, points) &&
           in.Indices(part.triangles, triangles, 3, points) && in.Points(part.linePoints, linePoints) &&
           in.Indices(part.lineTriangles, lineTriangles, 3, linePoints) &&
           in.Indices(part.aaEdges, aaEdges, 2, fringePoints) && in.Points(part.aaOffsets, aaOffsets) &&
           in.Indices(part.lineAaEdges, lineAaEdges, 2, lineFringePoints) &&
           in.Points(part.lineAaOffsets, lineAaOffsets);
}

bool ReadShape(ReadContext& c, VectorItem& item) {
    BlockReader& in = c.in;
    uint32_t subshapes;
    // 12 bytes are the three count words each subshape starts with.
    if (!in.Floats(item.bounds, 4) || !in.Count(subshapes, 12, "more subshapes than the data holds"))
        return false;
    item.subshapes.resize(subshapes);
    for (VectorSubshape& subshape : item.subshapes) {
        uint32_t fills, colours, parts;
        if (!in.Word(fills) || !in.Word(colours) || !in.Word(parts)) return false;
        // The least each entry can take: one word for a fill or a colour, and the eight leading
        // words of a part. It bounds the three resizes below.
        if (4 * (uint64_t(fills) + colours) + 32 * uint64_t(parts) > in.Left())
            return in.Fail("more fill styles, line colours or parts than the data holds");
        subshape.fills.resize(fills);
        for (VectorFillStyle& fill : subshape.fills)
            if (!ReadFill(c, fill)) return false;
        subshape.lineColours.resize(colours);
        for (uint32_t& colour : subshape.lineColours)
            if (!in.Colour(colour)) return false;
        subshape.parts.resize(parts);
        for (VectorPart& part : subshape.parts)
            if (!ReadPart(c, part)) return false;
    }
    return true;
}

// Encoded image bytes as 0xAARRGGBB pixels; format 0 reads the shared tables in front of the image.
bool DecodeEncoded(const ReadContext& c, int32_t format, const uint8_t* image, uint32_t length,
                   VectorItem& item) {
    std::vector<uint8_t> joined;
    if (format == 0 && c.tablesLength > 0) {
        joined.assign(c.jpegTables, c.jpegTables + c.tablesLength);
        // The tables end their own stream and the image starts another: one stream is decoded.
        const bool tablesEnd =
            joined.size() >= 2 && joined[joined.size() - 2] == 0xFF && joined.back() == 0xD9;
        // FF D8 starts a JPEG stream and FF D9 ends one. With both dropped at the seam, 100 bytes
        // of tables and 1000 of image decode as 98 + 998 = 1096. If either is missing, the two are
        // joined unchanged.
        const bool imageStarts = length >= 2 && image[0] == 0xFF && image[1] == 0xD8;
        if (tablesEnd && imageStarts) {
            // GCC 12 under the sanitizers loses the size check above and takes the shrink for a fill of
            // nearly 2^64 bytes.
            VEL_FALSE_REPORT_BEGIN("-Wstringop-overflow")
            joined.resize(joined.size() - 2);
            VEL_FALSE_REPORT_END
            image += 2, length -= 2;
        }
        joined.insert(joined.end(), image, image + length);
        image = joined.data(), length = uint32_t(joined.size());
    }
    int32_t width = 0, height = 0;
    if (!Image_DecodeFile(image, length, item.pixels, width, height)) return false;
    // The decoded size replaces the one stored in the data, so pixels and size agree. After a
    // failed decode the caller sets the size to 0.
    item.width = width, item.height = height;
    return true;
}

// The zlib-packed alpha plane of format 2 over the decoded pixels in order.
void ApplyAlphaPlane(const uint8_t* packed, uint32_t length, VectorItem& item) {
    // Sized by the decoded picture and not by the stored width and height.
    std::vector<uint8_t> alpha(item.pixels.size());
    uLongf produced = uLongf(alpha.size());
    const int result = uncompress(alpha.data(), &produced, packed, length);
    // A plane that unpacks to more than the picture holds ends in Z_BUF_ERROR, and the part that
    // fits is still used. Other errors leave the decoded alpha alone.
    if (result != Z_OK && result != Z_BUF_ERROR) return;
    // A plane shorter than the picture changes only its first pixels; the others keep the alpha
    // they were decoded with.
    for (size_t i = 0; i < size_t(produced); ++i)
        item.pixels[i] = (item.pixels[i] & 0x00FFFFFFu) | uint32_t(alpha[i]) << 24;
}

// Bytes red, green, blue, alpha to 0xAARRGGBB: 10 20 30 FF gives 0xFF102030.
uint32_t PixelOfBytes(const uint8_t* rgba) {
    return uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

bool DecodeBitmap(ReadContext& c, VectorItem& item, int32_t format, const uint8_t* image,
                  uint32_t imageLength, const uint8_t* alpha, uint32_t alphaLength, const uint8_t* table,
                  uint32_t tableLength) {
    const int64_t w = item.width, h = item.height;
    switch (format) {
    case 0:
    case 1:
    case 3:
    case 4:
        // A picture that does not decode is no read failure: the item stays as a 0 x 0 bitmap and
        // the rest of the sprite still loads.
        if (!DecodeEncoded(c, format, image, imageLength, item)) item.width = item.height = 0;
        return true;
    case 2:
        if (DecodeEncoded(c, format, image, imageLength, item))
            ApplyAlphaPlane(alpha, alphaLength, item);
        else
            item.width = item.height = 0;
        return true;
    case 5:
    case 8: {
        // Each row of indices is padded to a multiple of 4: a width of 5 has a stride of 8, so 5 x
        // 3 pixels need 24 bytes.
        const int64_t stride = (w + 3) & ~int64_t(3);
        if (stride * h > int64_t(imageLength)) return c.in.Fail("a bitmap's indices shorter than its size");
        item.pixels.assign(size_t(w * h), 0);
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t index = image[y * stride + x];
                // An index past the table leaves its pixel 0, fully transparent. A table of 16
                // bytes holds 4 colours, so index 4 would need 20 bytes and is skipped.
                if (uint64_t(index) * 4 + 4 <= tableLength)
                    item.pixels[size_t(y * w + x)] = PixelOfBytes(table + index * 4);
            }
        return true;
    }
    case 6:
    case 7:
    case 9:
        // Four bytes a pixel and no row padding: 10 x 10 pixels need 400 bytes.
        if (w * h > int64_t(imageLength / 4)) return c.in.Fail("a bitmap's pixels shorter than its size");
        item.pixels.resize(size_t(w * h));
        for (size_t i = 0; i < item.pixels.size(); ++i)
            item.pixels[i] = PixelOfBytes(image + i * 4);
        return true;
    default:
        // An unknown format gives an empty bitmap and not a failure; its blocks were already
        // passed over by ReadBitmap.
        item.width = item.height = 0;
        return true;
    }
}

bool ReadBitmap(ReadContext& c, VectorItem& item) {
    BlockReader& in = c.in;
    int32_t format;
    if (!in.Int(format) || !in.Int(item.width) || !in.Int(item.height)) return false;
    // Zero is allowed. The limit keeps the area at 2^28 pixels or less, so the size products in
    // DecodeBitmap cannot overflow.
    if (item.width < 0 || item.height < 0 || item.width > kMaxImageSide || item.height > kMaxImageSide)
        return in.Fail("a bitmap size out of range");
    // From version 8 the record ends with a page entry: no lengths and no pixel blocks follow.
    if (c.version >= 8) return in.Int(item.pageEntry);
    uint32_t lengths[3];
    const uint8_t* blocks[3] = {};
    // All three lengths come first, then the image, alpha and table blocks back to back, with
    // padding only after the last.
    for (uint32_t& length : lengths)
        if (!in.Word(length)) return false;
    for (int i = 0; i < 3; ++i)
        if (!in.Bytes(blocks[i], lengths[i])) return false;
    in.Align();
    return DecodeBitmap(c, item, format, blocks[0], lengths[0], blocks[1], lengths[1], blocks[2], lengths[2]);
}

bool ReadItems(ReadContext& c) {
    uint32_t count;
    // 8 bytes are the kind and id that start every item.
    if (!c.in.Count(count, 8, "more items than the data holds")) return false;
    c.items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        VectorItem item;
        if (!c.in.Int(item.kind) || !c.in.Int(item.id)) return false;
        // An item of any other kind consists of its kind and id alone.
        if (item.kind == VECTOR_ITEM_SHAPE && !ReadShape(c, item)) return false;
        if (item.kind == VECTOR_ITEM_BITMAP && !ReadBitmap(c, item)) return false;
        // Added only when fully read, so the fills of later shapes can find it but its own cannot.
        c.items.push_back(std::move(item));
    }
    return true;
}

bool ReadObject(BlockReader& in, VectorObject& object) {
    uint32_t visible;
    int32_t colour[8];
    if (!in.Word(visible) || !in.Int(object.item) || !in.Int(object.depth) || !in.Int(object.clipDepth))
        return false;
    for (int32_t& value : colour)
        if (!in.Int(value)) return false;
    if (!in.Floats(object.extra, 4) || !in.Matrix(object.matrix)) return false;
    object.visible = visible != 0;
    // Stored red, green, blue, alpha; held blue, green, red, alpha.
    static constexpr int kHeld[4] = {2, 1, 0, 3};
    for (int i = 0; i < 4; ++i) {
        object.multiply[i] = colour[kHeld[i]];
        object.add[i] = object.edgeAdd[i] = colour[4 + kHeld[i]];
    }
    // Stored 10, 20, 30, 40 is held as 30, 20, 10, 40, so index 0 is blue. edgeAdd differs from
    // add only in having no blue.
    object.edgeAdd[0] = 0;
    return true;
}

bool ReadFrameSet(BlockReader& in, VectorFrameSet& set) {
    uint32_t frames, masks;
    float bounds[4];
    // The bounds are stored as least x, greatest x, least y, greatest y, not corner by corner. 20
    // bytes a frame are its object count and its four bounds.
    if (!in.Word(set.first) || !in.Count(frames, 20, "more frames than the data holds") ||
        !in.Floats(bounds, 4) || !in.Word(masks) || !in.Int(set.maskWidth) || !in.Int(set.maskHeight))
        return false;
    set.minX = bounds[0] * VECTOR_UNIT_SCALE, set.maxX = bounds[1] * VECTOR_UNIT_SCALE;
    set.minY = bounds[2] * VECTOR_UNIT_SCALE, set.maxY = bounds[3] * VECTOR_UNIT_SCALE;
    set.frames.resize(frames);
    for (VectorFrame& frame : set.frames) {
        uint32_t objects;
        if (!in.Word(objects) || !in.Floats(frame.bounds, 4)) return false;
        // At 100 bytes an object, 10 objects need 1000 bytes left; checked before the objects are
        // made.
        if (uint64_t(objects) * 4 * kObjectWords > in.Left())
            return in.Fail("more objects than the data holds");
        for (float& value : frame.bounds)
            value *= VECTOR_UNIT_SCALE;
        frame.objects.resize(objects);
        for (VectorObject& object : frame.objects)
            if (!ReadObject(in, object)) return false;
    }
    // Without masks the mask size is not checked, so it may hold anything; use it only when there
    // are masks.
    if (masks == 0) return true;
    if (set.maskWidth <= 0 || set.maskHeight <= 0 || int64_t(set.maskWidth) * set.maskHeight > kMaxMaskPixels)
        return in.Fail("a mask size out of range");
    if (uint64_t(masks) * 4 > in.Left()) return in.Fail("more masks than the data holds");
    const size_t pixels = size_t(set.maskWidth) * size_t(set.maskHeight);
    // Packed size says little about unpacked size: a mask of no bytes takes 4 bytes of data but a
    // whole mask of memory here. So the total is limited to 2^28 bytes besides the check on the
    // bytes left.
    if (uint64_t(masks) * pixels > uint64_t(kMaxMaskPixels) * 4) return in.Fail("masks too large");
    set.masks.resize(masks);
    for (std::vector<uint8_t>& mask : set.masks) {
        uint32_t length;
        const uint8_t* bytes;
        if (!in.Word(length) || !in.Bytes(bytes, length)) return false;
        in.Align();
        // Pixels that the runs do not reach stay 0, outside the mask.
        mask.assign(pixels, 0);
        VectorData_UnpackMask(bytes, length, mask);
    }
    return true;
}

} // namespace

// Null with a reason in failure, or the data with failure null. The reasons are string literals
// and outlive the block. Pixels and masks are copied, so the block may be freed after the call.
std::unique_ptr<VectorSpriteData> VectorData_Read(const uint8_t* block, uint64_t size, const char*& failure) {
    failure = nullptr;
    // A null block counts as empty and fails at the first word.
    BlockReader in(block, block ? size : 0);
    auto data = std::make_unique<VectorSpriteData>();
    uint32_t header = 0;
    const uint8_t* tables = nullptr;
    bool read = in.Word(header);
    uint32_t tablesLength = header;
    data->version = kDefaultVersion;
    if (read && (header & kTablesFlag)) {
        // A header of 0x80000010 means 16 bytes of tables, with the version word standing before
        // them.
        tablesLength = header & ~kTablesFlag;
        read = in.Int(data->version);
    }
    read = read && in.Bytes(tables, tablesLength);
    in.Align();
    ReadContext context{in, data->version, tables, tablesLength, data->items};
    data->frameSet = std::make_unique<VectorFrameSet>();
    read = read && ReadItems(context) && ReadFrameSet(in, *data->frameSet);
    if (!read) {
        failure = in.failure ? in.failure : "the data ends early";
        VectorData_FreeTextures(*data);
        return nullptr;
    }
    return data;
}

// One byte is one run: the top bit is the value, the low seven bits the length less one. 0x83 sets
// 4 pixels to 1 and 0x05 sets 6 to 0. A run past the end is cut, and bytes left after the mask is
// full are ignored.
void VectorData_UnpackMask(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>& mask) {
    size_t at = 0;
    for (uint32_t i = 0; i < length && at < mask.size(); ++i) {
        const size_t run = std::min<size_t>((bytes[i] & 127) + 1, mask.size() - at);
        std::fill_n(mask.begin() + ptrdiff_t(at), run, uint8_t(bytes[i] >> 7));
        at += run;
    }
}

// Expects stops in rising order of ratio. Outside the first and last stop the end colours hold; no
// stops give 0.
uint32_t VectorGradient_Colour(const std::vector<VectorGradientStop>& stops, int32_t t) {
    if (stops.empty()) return 0;
    t = std::clamp(t, 0, 255);
    if (t <= stops.front().ratio) return stops.front().colour;
    if (t >= stops.back().ratio) return stops.back().colour;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const VectorGradientStop &from = stops[i], &to = stops[i + 1];
        if (t == to.ratio) return to.colour;
        if (t < from.ratio || t > to.ratio) continue;
        if (to.ratio == from.ratio) return to.colour;
        // A weight from 0 to 255, as t is below to.ratio here. Between ratios 0 and 255, t = 128
        // gives 32768 / 255 = 128, and a channel going from 0 to 255 becomes 127.
        const uint32_t w = uint32_t(((t - from.ratio) * 256) / (to.ratio - from.ratio));
        uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t c0 = from.colour >> shift & 0xFF, c1 = to.colour >> shift & 0xFF;
            // Alpha is blended like the colours. The two weights add up to 256, so a channel
            // cannot pass 255 and spill into the next.
            colour |= (((c1 * w) >> 8) + ((c0 * (256 - w)) >> 8)) << shift;
        }
        return colour;
    }
    // Reached only when stops out of order leave t inside no pair.
    return stops.back().colour;
}

// A linear gradient becomes a 256 x 1 strip with one pixel for each t, a radial one a 64 x 64
// picture. Any other kind gives no pixels and a size of 0 x 0.
std::vector<uint32_t> VectorGradient_Pixels(const VectorFillStyle& style, int32_t& width, int32_t& height) {
    std::vector<uint32_t> pixels;
    width = height = 0;
    if (style.gradientKind == VECTOR_GRADIENT_LINEAR) {
        width = 256, height = 1;
        for (int32_t i = 0; i < 256; ++i)
            pixels.push_back(VectorGradient_Colour(style.stops, i));
    } else if (style.gradientKind == VECTOR_GRADIENT_RADIAL) {
        width = height = 64;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                // The centre is pixel (31, 31), and 31 pixels away t reaches 255. The corner (63,
                // 63) is about 45.3 away and gives 372, which VectorGradient_Colour limits to 255.
                const float distance = std::sqrt(float((x - 31) * (x - 31) + (y - 31) * (y - 31)));
                pixels.push_back(VectorGradient_Colour(style.stops, int32_t(distance / 31.0f * 255.0f)));
            }
    }
    return pixels;
}

void VectorData_FreeTextures(VectorSpriteData& data) {
    auto release = [](int32_t& texture) {
        if (texture >= 0) Texture_FreeSlot(texture);
        // Marked as gone, so a second call does not free a slot that may by then belong to another
        // texture.
        texture = -1;
    };
    for (VectorItem& item : data.items) {
        release(item.texture);
        for (VectorSubshape& subshape : item.subshapes)
            for (VectorFillStyle& fill : subshape.fills)
                release(fill.texture);
    }
}

// vectorFromPackage must be set before the call, since it decides which properties are
// overwritten. On failure the sprite's earlier vector data, masks and size stay.
bool CSprite::ReadVectorData(const uint8_t* block, uint64_t size, int32_t xorig, int32_t yorig,
                             const char*& failure) {
    failure = nullptr;
    if (!block) {
        failure = "no data";
        return false;
    }
    std::unique_ptr<VectorSpriteData> data = VectorData_Read(block, size, failure);
    if (!data) return false;
    FreeVectorData();
    vector = std::move(data);
    VectorFrameSet& set = *vector->frameSet;
    // Old masks go in both cases: new data without masks must not keep those of the data before.
    FreeMasks();
    if (!set.masks.empty()) {
        // With masks the sprite takes their size; without, its size comes from the greatest x and
        // y of the frame bounds.
        width = set.maskWidth, height = set.maskHeight;
        if (!vectorFromPackage) precise = true;
        masks = std::move(set.masks);
        set.masks.clear();
        masksBuilt = true;
        // True when each frame has its own mask. 1 mask for 10 frames gives false.
        separateMasks = masks.size() == set.frames.size();
    } else {
        width = TruncateToInt32(set.maxX), height = TruncateToInt32(set.maxY);
        if (!vectorFromPackage) precise = false;
    }
    if (!vectorFromPackage) bboxMode = 0, preload = true;
    // A package sprite that is not precise keeps the box and origin it has, and xorig and yorig
    // are ignored for it.
    if (!vectorFromPackage || precise) {
        BoxFromVectorFrames();
        originX = xorig, originY = yorig;
    }
    frameCount = int32_t(set.frames.size());
    transparent = true;
    float farthest = 0;
    // The radius is the distance from the origin to the farthest box corner, so box and origin
    // must be set by now. A box from (0, 0) to (30, 40) with its origin at (0, 0) gives 50.
    for (const int32_t cx : {bboxLeft, bboxRight})
        for (const int32_t cy : {bboxTop, bboxBottom}) {
            const float dx = float(cx) - float(originX), dy = float(cy) - float(originY);
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
        }
    radius = TruncateToInt32(farthest);
    return true;
}

void CSprite::BoxFromVectorFrames() {
    // Without vector data the box keeps its values.
    if (!vector || !vector->frameSet) return;
    const VectorFrameSet& set = *vector->frameSet;
    bboxLeft = TruncateToInt32(set.minX), bboxTop = TruncateToInt32(set.minY);
    bboxRight = TruncateToInt32(set.maxX), bboxBottom = TruncateToInt32(set.maxY);
}

void CSprite::FreeVectorData() {
    if (!vector) return;
    // The slot numbers are held in the data, so the textures must be freed before it goes.
    VectorData_FreeTextures(*vector);
    vector.reset();
}

bool CSprite::LoadFromDisk(const char* path, int32_t xorig, int32_t yorig) {
    int size = 0;
    void* bytes = path ? LoadSave_ReadSaveOrBundleFile(path, &size) : nullptr;
    if (!bytes) return false;
    // Set before ReadVectorData, which then takes the origin passed in and sets precise by whether
    // the file has masks.
    vectorFromPackage = false;
    const char* failure = nullptr;
    const bool read = ReadVectorData(static_cast<const uint8_t*>(bytes), uint64_t(std::max(size, 0)), xorig,
                                     yorig, failure);
    // Its pictures are decoded: the file's pages go before their textures are made.
    MemoryManager_FreeAndGiveBack(bytes);
    if (!read) {
        DebugConsole->Output("Damaged vector sprite file %s: %s\n", path, failure);
        return false;
    }
    // Set only after a good read, so a damaged file does not change the sprite's kind.
    kind = SPRITE_KIND_VECTOR;
    return true;
}

// The pointer is into the sprite's item list and ends with it, when FreeVectorData runs or new
// data is read.
const VectorItem* CSprite::FindVectorItem(int32_t id) const {
    if (!vector) return nullptr;
    const int32_t at = FirstItemWithId(vector->items, id);
    return at < 0 ? nullptr : &vector->items[size_t(at)];
}

// Places the shape's filled triangles as if drawn at (x, y) and tests the point (px, py) against
// each. Lines and fringes do not count.
bool CSprite::CollisionShape(int32_t id, float x, float y, float angle, float xscale, float yscale, float px,
                             float py) const {
    const VectorItem* item = FindVectorItem(id);
    if (!item || item->kind != VECTOR_ITEM_SHAPE) return false;
    float scale[16], rotation[16], translation[16], scaled[16], matrix[16];
    // Scaled first, then turned, then moved: another order would turn the shape about the wrong
    // point or scale its position. The unit scale brings the stored points to the units of the
    // frame bounds.
    Matrix_BuildScaling(scale, VECTOR_UNIT_SCALE * xscale, VECTOR_UNIT_SCALE * yscale, 1);
    Matrix_BuildRotationZ(rotation, angle);
    Matrix_BuildTranslation(translation, x, y, 0);
    Matrix_Multiply(scaled, scale, rotation);
    Matrix_Multiply(matrix, scaled, translation);
    std::vector<VectorPoint> placed;
    for (const VectorSubshape& subshape : item->subshapes)
        for (const VectorPart& part : subshape.parts) {
            // Only this many points are placed; a triangle that uses a later one is skipped below.
            const size_t count = std::min<size_t>(part.points.size(), VECTOR_MAX_PART_POINTS);
            placed.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const VectorPoint& p = part.points[i];
                // The point is multiplied as a row with z = 0, so only the x, y and translation
                // rows of the matrix are needed.
                placed[i] = {p.x * matrix[0] + p.y * matrix[4] + matrix[12],
                             p.x * matrix[1] + p.y * matrix[5] + matrix[13]};
            }
            for (size_t t = 0; t + 2 < part.triangles.size(); t += 3) {
                const uint32_t a = part.triangles[t], b = part.triangles[t + 1], c = part.triangles[t + 2];
                // Reading checked the indices against the whole point count, so this skips just
                // the triangles beyond the limit above.
                if (a >= count || b >= count || c >= count) continue;
                if (PointInTriangle(px, py, placed[a].x, placed[a].y, placed[b].x, placed[b].y, placed[c].x,
                                    placed[c].y))
                    return true;
            }
        }
    return false;
}
