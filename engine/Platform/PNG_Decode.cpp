#include "Platform/PNG_Decode.h"

#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// One decoding: libpng's structures and the row table live only while it runs.
struct PngReader {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t cursor = 0;
    png_structp read = nullptr;
    png_infop info = nullptr, endInfo = nullptr;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> scratchRow; // the one row a check decodes every row into, or a band's rows
    PngBlockSize blockSize;
    int32_t bandRows = 0;
    const PngBandSink* sink = nullptr; // set when the rows go out a band at a time
    bool checkOnly = false;
    bool checksumsChecked = false; // every chunk's checksum held before decoding began
    bool readingRows = false;
    PngBand pending{}; // the band whose rows are being read, handed to the sink once they all are
    DecodedPng image;

    ~PngReader() { DestroyStructures(); }
    void DestroyStructures() {
        if (read) png_destroy_read_struct(&read, &info, &endInfo);
        read = nullptr, info = endInfo = nullptr;
    }
};

// libpng's messages are kept with the image rather than printed from whichever thread decodes it.
void KeepError(png_structp png, png_const_charp message) {
    static_cast<DecodedPng*>(png_get_error_ptr(png))->libpngMessages +=
        std::string("libpng error: ") + (message ? message : "undefined") + "\n";
    png_longjmp(png, 1);
}

void KeepWarning(png_structp png, png_const_charp message) {
    static_cast<DecodedPng*>(png_get_error_ptr(png))->libpngMessages +=
        std::string("libpng warning: ") + (message ? message : "undefined") + "\n";
}

// Every form becomes 8-bit B, G, R, A: grey and palettes expand, transparency becomes alpha.
void SetTransforms(png_structp read, png_infop info) {
    const int colourType = png_get_color_type(read, info);
    const bool transparency = png_get_valid(read, info, PNG_INFO_tRNS) != 0;
    if (png_get_bit_depth(read, info) == 16) png_set_strip_16(read);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(read);
    if ((colourType == PNG_COLOR_TYPE_GRAY) && png_get_bit_depth(read, info) < 8)
        png_set_expand_gray_1_2_4_to_8(read);
    if (transparency) png_set_tRNS_to_alpha(read);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(read);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
    if (!hasAlpha) png_set_add_alpha(read, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(read);
    png_set_interlace_handling(read);
}

uint32_t BigEndian(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

bool ChecksumHolds(const uint8_t* chunk, uint32_t length) {
    const uint8_t* type = chunk + 4;
    return crc32(crc32(0L, Z_NULL, 0), type, uInt(length + 4)) == BigEndian(type + 4 + length);
}

// Every chunk from the header to the end chunk lies within the bytes and matches its checksum: the
// bytes are as they were written. Reading the checksums costs far less than inflating the image.
bool ChunksIntact(const uint8_t* bytes, uint32_t size) {
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return false;
    bool first = true, imageData = false;
    for (uint64_t at = 8; at + 12 <= size;) {
        const uint32_t length = BigEndian(bytes + at);
        if (length > 0x7FFFFFFF || at + 12 + length > size) return false;
        const uint8_t* type = bytes + at + 4;
        if (!ChecksumHolds(bytes + at, length)) return false;
        if (first != (memcmp(type, "IHDR", 4) == 0)) return false;
        first = false;
        imageData = imageData || memcmp(type, "IDAT", 4) == 0;
        if (memcmp(type, "IEND", 4) == 0) return imageData;
        at += 12 + uint64_t(length);
    }
    return false;
}

// Whether the chunk that the cursor lies in, or starts, matches its checksum.
bool ChunkAtCursorIntact(const PngReader& reader) {
    for (uint64_t at = 8; at + 12 <= reader.size;) {
        const uint64_t end = at + 12 + BigEndian(reader.bytes + at);
        if (end > reader.size) return false;
        if (reader.cursor < end) return ChecksumHolds(reader.bytes + at, BigEndian(reader.bytes + at));
        at = end;
    }
    return true;
}

// The value a jump out of libpng carries when every row is read: the image is whole.
constexpr int RowsAllRead = 2;

// After the last row (of the last pass) libpng inflates whatever the stream still holds, without bound:
// a few kilobytes may inflate to gigabytes that no row takes. The rows are all there, so the rest of the
// file is left unread.
bool PastTheLastRow(png_structp png, const PngReader& reader) {
    return reader.readingRows && (png_get_current_pass_number(png) >= 7 ||
                                  png_get_current_row_number(png) >= uint32_t(reader.image.height));
}

// The chunk being read is still checked, as libpng would on reading it to its end.
[[noreturn]] void LeaveTheRestUnread(png_structp png, const PngReader& reader) {
    if (!reader.checksumsChecked && !ChunkAtCursorIntact(reader)) png_chunk_error(png, "CRC error");
    png_longjmp(png, RowsAllRead);
}

void ReadFromMemory(png_structp png, png_bytep destination, png_size_t count) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (PastTheLastRow(png, *reader)) LeaveTheRestUnread(png, *reader);
    if (count > reader->size - reader->cursor) png_error(png, "read past the end of the data");
    memcpy(destination, reader->bytes + reader->cursor, count);
    reader->cursor += static_cast<uint32_t>(count);
}

// Intact chunks hold the compressed bytes as they were written, so libpng's second pass over the chunk
// checksums and zlib's Adler-32 over every inflated row (on a page of flat colour, a third of the time)
// add nothing but time.
void SkipChecksAlreadyMade(png_structp read) {
    png_set_crc_action(read, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(read, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
}

bool Fail(PngReader& reader) {
    reader.image.block.reset();
    reader.image.pixels = nullptr;
    reader.image.shaped = false;
    reader.image.width = reader.image.height = -1;
    reader.DestroyStructures();
    return false;
}

bool AllocateBlock(DecodedPng& image, const PngBlockSize& blockSize, uint64_t total);
bool ReadInBands(PngReader& reader, size_t rowBytes);

// The band whose rows were read goes to the sink; an interlaced image's block goes with it.
bool HandOverBand(PngReader& reader) {
    const bool taken = (*reader.sink)(reader.pending);
    reader.image.block.reset();
    reader.image.pixels = nullptr;
    return taken || Fail(reader);
}

// Every row is read, and the last band has still to go out.
bool RowsAllReadAndHandedOver(PngReader& reader) {
    return !reader.sink || HandOverBand(reader);
}

// The header, and the pixels unless headerOnly; false (sizes -1, no pixels) when the bytes do not decode.
bool ReadPng(PngReader& reader, bool headerOnly) {
    DecodedPng& image = reader.image;
    if (reader.size < 8 || png_sig_cmp(reader.bytes, 0, 8) != 0) {
        image.notPng = true;
        return Fail(reader);
    }
    reader.read = png_create_read_struct(PNG_LIBPNG_VER_STRING, &image, KeepError, KeepWarning);
    if (!reader.read) return Fail(reader);
    reader.info = png_create_info_struct(reader.read);
    reader.endInfo = png_create_info_struct(reader.read);
    if (!reader.info || !reader.endInfo) return Fail(reader);
    if (const int jumped = setjmp(png_jmpbuf(reader.read)))
        return jumped == RowsAllRead ? RowsAllReadAndHandedOver(reader) : Fail(reader);
    if (!headerOnly && !reader.checkOnly && ChunksIntact(reader.bytes, reader.size)) {
        SkipChecksAlreadyMade(reader.read);
        reader.checksumsChecked = true;
    }
    reader.cursor = 8;
    png_set_read_fn(reader.read, &reader, ReadFromMemory);
    png_set_sig_bytes(reader.read, 8);
    png_read_info(reader.read, reader.info);
    SetTransforms(reader.read, reader.info);
    image.width = static_cast<int32_t>(png_get_image_width(reader.read, reader.info));
    image.height = static_cast<int32_t>(png_get_image_height(reader.read, reader.info));
    png_read_update_info(reader.read, reader.info);
    if (headerOnly) return true;
    reader.readingRows = true;
    const uint64_t rowBytes = png_get_rowbytes(reader.read, reader.info);
    const uint64_t total = rowBytes * uint64_t(uint32_t(image.height));
    if (rowBytes != uint64_t(uint32_t(image.width)) * 4 || total > std::numeric_limits<size_t>::max() / 2)
        return Fail(reader);
    if (reader.checkOnly) {
        reader.scratchRow.resize(size_t(rowBytes));
        const int passes = png_set_interlace_handling(reader.read);
        for (int pass = 0; pass < passes; ++pass)
            for (int32_t row = 0; row < image.height; ++row)
                png_read_row(reader.read, reader.scratchRow.data(), nullptr);
        return true;
    }
    if (reader.sink) return ReadInBands(reader, size_t(rowBytes));
    if (!AllocateBlock(image, reader.blockSize, total)) return Fail(reader);
    reader.rows.resize(size_t(image.height));
    for (size_t row = 0; row < reader.rows.size(); ++row)
        reader.rows[row] = image.pixels + row * size_t(image.pitch);
    png_read_image(reader.read, reader.rows.data());
    return true;
}

// The rows a band at a time through the reader's sink (the image is `rowBytes` a row); the buffer is the
// reader's, so that libpng's jump out on an error leaves nothing behind.
bool ReadInBands(PngReader& reader, size_t rowBytes) {
    DecodedPng& image = reader.image;
    if (png_set_interlace_handling(reader.read) > 1) {
        if (!AllocateBlock(image, {}, uint64_t(rowBytes) * uint32_t(image.height))) return Fail(reader);
        reader.rows.resize(size_t(image.height));
        for (size_t row = 0; row < reader.rows.size(); ++row)
            reader.rows[row] = image.pixels + row * size_t(image.pitch);
        reader.pending = {image.pixels, image.pitch, 0, image.height, image.width, image.height};
        png_read_image(reader.read, reader.rows.data());
        return HandOverBand(reader);
    }
    const int32_t bandRows = std::max(1, std::min(reader.bandRows, image.height));
    reader.scratchRow.resize(rowBytes * size_t(bandRows));
    for (int32_t first = 0; first < image.height; first += bandRows) {
        const int32_t count = std::min(bandRows, image.height - first);
        reader.pending = {
            reader.scratchRow.data(), int32_t(rowBytes), first, count, image.width, image.height};
        for (int32_t row = 0; row < count; ++row)
            png_read_row(reader.read, reader.scratchRow.data() + size_t(row) * rowBytes, nullptr);
        if (!HandOverBand(reader)) return false;
    }
    return true;
}

void FreeManaged(uint8_t* block) {
    MemoryManager_Free(block);
}

void FreeHeap(uint8_t* block) {
    free(block);
}

// The block for the image's rows: shaped when a block size is asked that holds the image and that the
// memory manager can hand out, else the rows alone (`total` bytes).
bool AllocateBlock(DecodedPng& image, const PngBlockSize& blockSize, uint64_t total) {
    int32_t width = image.width, height = image.height;
    if (blockSize) blockSize(width, height);
    const uint64_t shapedBytes = uint64_t(uint32_t(width)) * uint32_t(height) * 4 + 16;
    if (blockSize && width >= image.width && height >= image.height && shapedBytes < 0xFFFFFFFFu) {
        image.block = {static_cast<uint8_t*>(VEL_ALLOC(uint32_t(shapedBytes), true)), FreeManaged};
        if (!image.block) return false;
        image.shaped = true;
        image.blockWidth = width, image.blockHeight = height;
        image.pitch = width * 4;
        image.pixels = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(image.block.get()) + 15) &
                                                  ~uintptr_t{15});
        return true;
    }
    image.block = {static_cast<uint8_t*>(malloc(total ? total : 1)), FreeHeap};
    if (!image.block) return false;
    image.blockWidth = image.width, image.blockHeight = image.height;
    image.pitch = image.width * 4;
    image.pixels = image.block.get();
    return true;
}

// The reader's image of the bytes, read as the reader is set up to read them.
DecodedPng Decode(PngReader& reader, const uint8_t* bytes, uint32_t size, bool headerOnly) {
    reader.bytes = bytes;
    reader.size = bytes ? size : 0;
    ReadPng(reader, headerOnly);
    reader.DestroyStructures();
    return std::move(reader.image);
}

DecodedPng Read(const uint8_t* bytes, uint32_t size, bool headerOnly, const PngBlockSize& blockSize = {},
                bool checkOnly = false) {
    PngReader reader;
    reader.blockSize = blockSize;
    reader.checkOnly = checkOnly;
    return Decode(reader, bytes, size, headerOnly);
}

// The one image of the one-at-a-time decoder, with the bytes it came from.
struct HeldImage {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    DecodedPng image;
};
HeldImage* g_Held = nullptr;

// The decoder's messages; true when the image has its size (and pixels unless only the header was read).
bool HoldAndReport(const uint8_t* bytes, uint32_t size, DecodedPng image) {
    PNG_ReportProblems(image);
    if (image.width < 0) return false;
    g_Held = new HeldImage{bytes, size, std::move(image)};
    return true;
}

int32_t Scale(bool useScale) {
    return useScale && TextureGlobalScale > 1 ? TextureGlobalScale : 1;
}

} // namespace

DecodedPng PNG_DecodeImage(const uint8_t* bytes, uint32_t size, const PngBlockSize& blockSize) {
    return Read(bytes, size, false, blockSize);
}

DecodedPng PNG_DecodeInBands(const uint8_t* bytes, uint32_t size, int32_t bandRows, const PngBandSink& sink) {
    PngReader reader;
    reader.bandRows = bandRows;
    reader.sink = &sink;
    return Decode(reader, bytes, size, false);
}

DecodedPng PNG_CheckImage(const uint8_t* bytes, uint32_t size) {
    if (ChunksIntact(bytes, size)) return Read(bytes, size, true);
    // Damaged bytes are decoded, so that libpng says what is wrong and where, as a full decode would.
    return Read(bytes, size, false, {}, true);
}

void PNG_ReportProblems(const DecodedPng& image) {
    if (!image.libpngMessages.empty()) ErrorConsole->Output("%s", image.libpngMessages.c_str());
    // Each message ends its line, so the next message never runs into it.
    if (image.notPng) DebugConsole->Output("Not a PNG\n");
    if (image.width < 0) DebugConsole->Output("ReadPNG :: a PNG error occured\n");
}

void PNG_FreeDecoded() {
    delete g_Held;
    g_Held = nullptr;
}

uint8_t* PNG_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale) {
    int32_t scale = Scale(useScale);
    // A state left by a caller that did not free it belongs to other bytes.
    if (g_Held && (g_Held->bytes != bytes || g_Held->size != size || !g_Held->image.pixels))
        PNG_FreeDecoded();
    if (!g_Held) {
        if (!HoldAndReport(bytes, size, Read(bytes, size, false))) {
            *width = *height = -1;
            return nullptr;
        }
        DecodedPng& image = g_Held->image;
        while (scale > 1 && image.width >= 2 && image.height >= 2) {
            const int32_t halfWidth = image.width / 2, halfHeight = image.height / 2;
            Image_Rescale(halfWidth, halfHeight, image.pixels, image.width, image.height, image.pixels);
            image.width = halfWidth, image.height = halfHeight, image.pitch = halfWidth * 4;
            scale /= 2;
        }
    }
    *width = g_Held->image.width;
    *height = g_Held->image.height;
    return g_Held->image.pixels;
}

bool PNG_ReadSize(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale) {
    const int32_t scale = Scale(useScale);
    if (g_Held && (g_Held->bytes != bytes || g_Held->size != size)) PNG_FreeDecoded();
    if (!g_Held && !HoldAndReport(bytes, size, Read(bytes, size, true))) {
        *width = *height = -1;
        return false;
    }
    *width = g_Held->image.width / scale;
    *height = g_Held->image.height / scale;
    PNG_FreeDecoded();
    return true;
}

void Image_Rescale(int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination,
                   int32_t sourceWidth, int32_t sourceHeight, const uint8_t* source) {
    if (destinationHeight < 1 || destinationWidth < 1) return;
    const int64_t stepX = int64_t(sourceWidth) * 65536 / destinationWidth;
    const int64_t stepY = int64_t(sourceHeight) * 65536 / destinationHeight;
    for (int32_t y = 0; y < destinationHeight; ++y) {
        const int32_t row = static_cast<int32_t>((y * stepY) >> 16);
        const int32_t below = row + 1 < sourceHeight ? row + 1 : row;
        int64_t columnFixed = 0;
        for (int32_t x = 0; x < destinationWidth; ++x, columnFixed += stepX) {
            const int32_t column = static_cast<int32_t>(columnFixed >> 16);
            const int32_t right = column + 1 < sourceWidth ? column + 1 : column;
            const uint8_t* corners[4] = {source + (int64_t(row) * sourceWidth + column) * 4,
                                         source + (int64_t(row) * sourceWidth + right) * 4,
                                         source + (int64_t(below) * sourceWidth + column) * 4,
                                         source + (int64_t(below) * sourceWidth + right) * 4};
            uint8_t* out = destination + (int64_t(y) * destinationWidth + x) * 4;
            for (int channel = 0; channel < 4; ++channel)
                out[channel] = static_cast<uint8_t>(
                    (corners[0][channel] + corners[1][channel] + corners[2][channel] + corners[3][channel]) /
                    4);
        }
    }
}
