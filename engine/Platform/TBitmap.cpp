/*
 * Keeps a bitmap as one memory-manager block: a BMP header without its two signature bytes, then
 * the pixels. A block is allocated by the first Lock, copied from another bitmap, adopted through
 * Attach or read from a BMP stream. The last three pass through TakeHeader, which takes size,
 * format and pixel start from the header and refuses a header whose pixels would overrun the
 * block. BitmapLoader wraps raw 32-bit pixels in such a block and gives out copies of it as
 * bitmaps.
 */
#include "Platform/TBitmap.h"

#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"
#include "Base/Bytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Any depth not listed, 0 included, counts as 32 bits.
int32_t FormatOfBits(uint32_t bits) {
    switch (bits) {
    case 1:
        return BITMAP_FORMAT_1;
    case 4:
        return BITMAP_FORMAT_4;
    case 8:
        return BITMAP_FORMAT_8;
    case 15:
        return BITMAP_FORMAT_15;
    case 16:
        return BITMAP_FORMAT_16;
    case 24:
        return BITMAP_FORMAT_24;
    default:
        return BITMAP_FORMAT_32;
    }
}

uint32_t BitsOfFormat(int32_t format) {
    // Indexed by the format value, so the order must follow the BITMAP_FORMAT constants; the guard
    // below keeps entry 0 from being read.
    static constexpr uint32_t kBits[8] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? kBits[format] : 32;
}

int32_t StrideOf(int32_t format, int32_t width) {
    switch (format) {
    case BITMAP_FORMAT_1:
        return width / 8;
    case BITMAP_FORMAT_4:
        return width / 2;
    case BITMAP_FORMAT_8:
        return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16:
        return 2 * width;
    case BITMAP_FORMAT_24:
        return 3 * width;
    default:
        return 4 * width;
    }
}

// A header of a runner-made block of width x height 32-bit pixels.
void WriteHeader(uint8_t* block, int32_t width, int32_t height) {
    // Every field sits two bytes lower than in a BMP file because the signature is left out: the
    // bit depth is at 26, not 28. TakeHeader reads the same offsets.
    memset(block, 0, BITMAP_HEADER_SIZE);
    Bytes_WriteU32(block + 0, BITMAP_HEADER_SIZE + uint32_t(width) * uint32_t(height) * 4);
    Bytes_WriteU32(block + 8, BITMAP_HEADER_SIZE);
    Bytes_WriteU32(block + 12, 40);
    Bytes_WriteU32(block + 16, uint32_t(width));
    Bytes_WriteU32(block + 20, uint32_t(height));
    block[24] = 1;
    block[26] = 32;
}

} // namespace

TBitmap::~TBitmap() {
    Free();
}

void TBitmap::ComputeStride() {
    // Reads fromFile, so that flag must be set before this runs. For 24 bits and a width of 3, a
    // row takes 9 bytes in a runner-made block, but (72 + 31) / 32 * 4 = 12 in a file block.
    stride = StrideOf(format, width);
    // BMP files pad every row to four bytes.
    if (fromFile) stride = int32_t(((uint64_t(BitsOfFormat(format)) * uint32_t(width) + 31) / 32) * 4);
}

void TBitmap::SetWidth(int32_t value) {
    ++changes;
    width = value;
    ComputeStride();
}

void TBitmap::SetHeight(int32_t value) {
    ++changes;
    height = value;
    ComputeStride();
}

void TBitmap::SetFormat(int32_t value) {
    ++changes;
    format = value;
    ComputeStride();
}

// Drops only the block: width, height, format and stride stay, so a later Lock allocates for the
// same size again. Loading, copying and attaching all start here, which is how they advance
// `changes`; writing through Lock's pointers does not.
void TBitmap::Free() {
    ++changes;
    MemoryManager_Free(block);
    block = pixels = nullptr;
    blockSize = 0;
    fromFile = false;
}

// The block is made on first use from the stride and height of that moment, so set size and format
// before; later setters do not resize it. `row` is not checked against the height.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* strideOut) {
    if (!block) {
        const uint64_t bytes =
            BITMAP_HEADER_SIZE + uint64_t(std::max(stride, 0)) * uint64_t(std::max(height, 0));
        block = static_cast<uint8_t*>(VEL_ALLOC(size_t(bytes), true));
        blockSize = uint32_t(bytes);
        Bytes_WriteU32(block + 8, BITMAP_HEADER_SIZE);
        pixels = block + BITMAP_HEADER_SIZE;
    }
    if (strideOut) *strideOut = stride;
    if (rowPointer) *rowPointer = pixels + int64_t(row) * stride;
    return pixels;
}

// `skip` is the number of bytes the stored pixel offset counts that the block does not hold. A
// file's usual offset of 54 with a skip of 2 gives 52, the same place a runner-made block names
// with 52 and a skip of 0. On false the block is still held, and the callers free it.
bool TBitmap::TakeHeader(uint32_t skip) {
    if (blockSize < BITMAP_HEADER_SIZE) return false;
    const uint32_t offset = Bytes_ReadU32(block + 8);
    const auto headerWidth = int32_t(Bytes_ReadU32(block + 16));
    const auto headerHeight = int32_t(Bytes_ReadU32(block + 20));
    format = FormatOfBits(uint32_t(block[26]) | uint32_t(block[27]) << 8);
    width = headerWidth, height = headerHeight;
    // Must precede the bounds check, which multiplies this stride by the height. A 2 x 2 image of
    // 24 bits from a file has a stride of 8, so it needs 52 + 16 = 68 bytes.
    ComputeStride();
    // The pixels the header promises must lie in the block.
    if (offset < skip || width < 0 || height < 0 ||
        uint64_t(offset - skip) + uint64_t(stride) * uint64_t(height) > blockSize) {
        width = height = stride = 0;
        return false;
    }
    pixels = block + (offset - skip);
    return true;
}

void TBitmap::CopyFrom(IBitmap* other) {
    Free();
    width = other->GetWidth();
    height = other->GetHeight();
    auto* source = dynamic_cast<TBitmap*>(other);
    // Without a block to copy, only the width and height are taken over.
    if (!source || !source->block) return;
    block = static_cast<uint8_t*>(VEL_ALLOC(source->blockSize, false));
    memcpy(block, source->block, source->blockSize);
    blockSize = source->blockSize;
    fromFile = source->fromFile;
    // Only file blocks count the two signature bytes in their offset.
    if (!TakeHeader(fromFile ? 2 : 0)) Free();
}

// Takes ownership of the block even when its header is refused, since Free then releases it. It
// must therefore come from the memory manager, and the caller must not free it.
void TBitmap::Attach(uint8_t* adopted, uint32_t size) {
    Free();
    block = adopted;
    blockSize = size;
    fromFile = false;
    format = BITMAP_FORMAT_32;
    if (!TakeHeader(0)) Free();
}

void TBitmap::LoadFromStream(CStream* stream) {
    Free();
    if (stream->GetPosition() >= stream->GetSize()) return;
    uint16_t signature = 0;
    if (stream->Read(&signature, 2) != 2 || signature != 0x4D42) return;
    const int32_t size = stream->GetSize();
    if (size < int32_t(2 + BITMAP_HEADER_SIZE)) return;
    block = static_cast<uint8_t*>(VEL_ALLOC(size_t(size), false));
    // The signature is not stored, so the block counts two bytes less than the stream.
    blockSize = uint32_t(size - 2);
    stream->Seek(2, 0);
    if (stream->Read(block, size - 2) != size - 2) {
        Free();
        return;
    }
    // Set before TakeHeader so that the stride it computes includes the row padding.
    fromFile = true;
    if (!TakeHeader(2)) {
        Free();
        return;
    }
    // BMP rows run from the bottom.
    std::vector<uint8_t> swap(size_t(std::max(stride, 0)));
    // Swaps rows from both ends inwards; with an odd height the middle row stays. For 5 rows, 0
    // and 4 then 1 and 3 change places.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + int64_t(top) * stride;
        uint8_t* b = pixels + int64_t(bottom) * stride;
        memcpy(swap.data(), a, size_t(stride));
        memcpy(a, b, size_t(stride));
        memcpy(b, swap.data(), size_t(stride));
    }
    if (format != BITMAP_FORMAT_8) return;
    // Palette images become 32-bit pixels; the palette follows the 52 header bytes.
    const uint64_t expanded = BITMAP_HEADER_SIZE + uint64_t(width) * uint64_t(height) * 4;
    auto* converted = static_cast<uint8_t*>(VEL_ALLOC(size_t(expanded), false));
    // Width and height carry over with the copied header; only depth and pixel offset are
    // rewritten, so TakeHeader can read the new block with a skip of 0.
    memcpy(converted, block, BITMAP_HEADER_SIZE);
    converted[26] = 32, converted[27] = 0;
    Bytes_WriteU32(converted + 8, BITMAP_HEADER_SIZE);
    const uint8_t* palette = block + BITMAP_HEADER_SIZE;
    const uint64_t paletteBytes = pixels - palette;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t index = pixels[int64_t(y) * stride + x];
            // Opaque black remains for an index past the palette's end. With 64 palette bytes,
            // index 15 ends at byte 63 and is read, while index 16 would need byte 67. The entry's
            // fourth byte is ignored.
            uint32_t pixel = 0xFF000000u;
            if (uint64_t(index) * 4 + 3 < paletteBytes) {
                const uint8_t* entry = palette + index * 4;
                pixel |= uint32_t(entry[0]) | uint32_t(entry[1]) << 8 | uint32_t(entry[2]) << 16;
            }
            Bytes_WriteU32(converted + BITMAP_HEADER_SIZE + (int64_t(y) * width + x) * 4, pixel);
        }
    // The old block holds both the palette and the source pixels, so it can go only after the
    // loop.
    MemoryManager_Free(block);
    block = converted;
    blockSize = uint32_t(expanded);
    pixels = block + BITMAP_HEADER_SIZE;
    fromFile = false;
    format = BITMAP_FORMAT_32;
    ComputeStride();
}

IBitmap* TBitmap_Create() {
    return new TBitmap;
}

namespace {

class BitmapLoader final : public IBitmapLoader {
  public:
    // Expects rows of exactly width * 4 bytes, in the order the bitmap is to have them. They are
    // copied, so the caller's pixels need not outlive the call.
    BitmapLoader(const uint8_t* pixels, int32_t width, int32_t height) {
        blockSize = BITMAP_HEADER_SIZE + uint32_t(width) * uint32_t(height) * 4;
        block = static_cast<uint8_t*>(VEL_ALLOC(blockSize, false));
        WriteHeader(block, width, height);
        memcpy(block + BITMAP_HEADER_SIZE, pixels, blockSize - BITMAP_HEADER_SIZE);
    }
    ~BitmapLoader() override { MemoryManager_Free(block); }
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    bool HasSeparateFrames() override { return false; }
    int32_t GetFrameCount() override { return frameCount; }
    IBitmap* GetFrame(int32_t index) override {
        if (index < 0 || index >= frameCount) return nullptr;
        // Attach takes over the block it is given, so each frame gets its own copy and stays valid
        // after the loader is gone.
        auto* copy = static_cast<uint8_t*>(VEL_ALLOC(blockSize, false));
        memcpy(copy, block, blockSize);
        IBitmap* bitmap = TBitmap_Create();
        bitmap->Attach(copy, blockSize);
        return bitmap;
    }

  private:
    uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    int32_t frameCount = 1;
};

} // namespace

IBitmapLoader* BitmapLoader_Create(const uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    return new BitmapLoader(pixels, width, height);
}
