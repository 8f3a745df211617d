#include "Graphics/Graphics_ImageDecode.h"

#include "Platform/MemoryManager.h"
#include "Platform/PNG_Decode.h"
#include "Base/Console.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>

namespace {

// A side of 0 or less is no size at all: the decoders refuse it on their own. (A PNG's sides of 32
// bits each would overflow a product.)
bool PastLimit(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width > IMAGE_MAX_PIXELS / height;
}

// Where a decoder writes its pixels: the block its caller keeps, asked for once the size is known (null
// refuses the image). The decoders refuse a size past the limit before they ask.
using PixelTarget = std::function<uint8_t*(int32_t width, int32_t height)>;

uint8_t* TargetBlock(const PixelTarget& target, int64_t width, int64_t height) {
    if (!Image_SizeAllowed(width, height)) return nullptr;
    return target(int32_t(width), int32_t(height));
}

uint32_t BigEndian16(const uint8_t* at) {
    return uint32_t(at[0]) << 8 | at[1];
}

// The size in a JPEG's first frame header, found by walking the segments before it.
bool JpegHeaderSize(const uint8_t* bytes, uint32_t size, int64_t& width, int64_t& height) {
    for (uint64_t at = 2; at + 4 <= size;) {
        if (bytes[at] != 0xFF) return false;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // segments without a length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false; // the end, or a scan, before any frame
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > size) return false;
            height = BigEndian16(bytes + at + 5);
            width = BigEndian16(bytes + at + 7);
            return true;
        }
        at += 2 + uint64_t(BigEndian16(bytes + at + 2));
    }
    return false;
}

// The size a GIF's first image descriptor names, found by walking the colour table and the extensions
// before it.
bool GifFirstImageSize(const uint8_t* bytes, uint32_t size, int64_t& width, int64_t& height) {
    if (size < 13) return false;
    uint64_t at = 13;
    if (bytes[10] & 0x80) at += uint64_t(3) << ((bytes[10] & 7) + 1); // the screen's colour table
    while (at < size) {
        if (bytes[at] == 0x2C) {
            if (at + 9 > size) return false;
            width = bytes[at + 5] | bytes[at + 6] << 8;
            height = bytes[at + 7] | bytes[at + 8] << 8;
            return true;
        }
        if (bytes[at] != 0x21) return false; // the end, before any image
        at += 2;                             // the introducer and the label
        while (at < size && bytes[at] != 0)
            at += 1 + uint64_t(bytes[at]); // the sub-blocks
        ++at;
    }
    return false;
}

// A GIF's logical screen, or its first image when that holds more pixels: the decoder reads every row of
// the image, even those the screen does not show.
bool GifHeaderSize(const uint8_t* bytes, uint32_t size, int64_t& width, int64_t& height) {
    if (size < 10) return false;
    width = bytes[6] | bytes[7] << 8;
    height = bytes[8] | bytes[9] << 8;
    int64_t imageWidth = 0, imageHeight = 0;
    if (GifFirstImageSize(bytes, size, imageWidth, imageHeight) && imageWidth * imageHeight > width * height)
        width = imageWidth, height = imageHeight;
    return true;
}

// The size a header names: a JPEG's frame, a GIF's screen or first image, a PNG's IHDR (always its first
// chunk).
bool HeaderSize(const uint8_t* bytes, uint32_t size, int64_t& width, int64_t& height) {
    static constexpr uint8_t kPngStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (JPEG_HasSignature(bytes, size)) return JpegHeaderSize(bytes, size, width, height);
    if (GIF_HasSignature(bytes, size)) return GifHeaderSize(bytes, size, width, height);
    if (!bytes || size < 24 || memcmp(bytes, kPngStart, sizeof kPngStart) != 0) return false;
    width = int64_t(BigEndian16(bytes + 16)) << 16 | BigEndian16(bytes + 18);
    height = int64_t(BigEndian16(bytes + 20)) << 16 | BigEndian16(bytes + 22);
    return true;
}

void StorePixel(uint8_t* pixels, size_t index, uint32_t argb) {
    memcpy(pixels + index * 4, &argb, 4);
}

// ---- JPEG ----

// A library error jumps back to the decoder, which gives up the image instead of ending the process.
struct JpegErrorManager {
    jpeg_error_mgr standard;
    jmp_buf back;
};

void JpegErrorExit(j_common_ptr decoder) {
    longjmp(reinterpret_cast<JpegErrorManager*>(decoder->err)->back, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// A progressive image names its own number of scans, and each is a pass over all its blocks: a hundred
// bytes a scan would keep the decoder busy for minutes. Real files use a few dozen at most.
constexpr int MaxScans = 500;

void JpegLimitScans(j_common_ptr common) {
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > MaxScans) JpegErrorExit(common);
}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// The whole block is given at the start, so asking for more means the image is cut short: it is ended
// with an end-of-image marker, as libjpeg's own memory source does.
boolean JpegFillInput(j_decompress_ptr decoder) {
    static const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
    decoder->src->next_input_byte = EndOfImage;
    decoder->src->bytes_in_buffer = 2;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr decoder, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = decoder->src;
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        // Past the end: whatever is read next is the end-of-image marker.
        source->next_input_byte += source->bytes_in_buffer;
        source->bytes_in_buffer = 0;
        return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

uint32_t JpegPixel(const JSAMPLE* sample, int components) {
    switch (components) {
    case 1:
        return 0xFF000000u | uint32_t(sample[0]) << 16 | uint32_t(sample[0]) << 8 | sample[0];
    case 3:
        return 0xFF000000u | uint32_t(sample[0]) << 16 | uint32_t(sample[1]) << 8 | sample[2];
    case 4:
        return uint32_t(sample[3]) << 24 | uint32_t(sample[0]) << 16 | uint32_t(sample[1]) << 8 | sample[2];
    default:
        return 0;
    }
}

// The decoding itself, apart from the jump target so that no object with a destructor lives across it.
bool JpegRead(jpeg_decompress_struct& decoder, const PixelTarget& target, int32_t* width, int32_t* height) {
    // A block may start with a tables-only section (a vector sprite's bitmap tables) before the image.
    int header = JPEG_HEADER_TABLES_ONLY;
    for (int sections = 0; header == JPEG_HEADER_TABLES_ONLY && sections < 64; ++sections)
        header = jpeg_read_header(&decoder, TRUE);
    if (header != JPEG_HEADER_OK) return false;
    // A pixel has at most four channels; the library would keep a plane for every component named.
    if (decoder.num_components > 4) return false;
    // Refused before the library allocates for the whole image (a progressive one keeps all its blocks).
    if (!Image_SizeAllowed(decoder.image_width, decoder.image_height)) return false;
    if (!jpeg_start_decompress(&decoder)) return false;
    const int32_t w = static_cast<int32_t>(decoder.output_width),
                  h = static_cast<int32_t>(decoder.output_height);
    const int components = decoder.output_components;
    if (components < 1 || components > 4) return false;
    uint8_t* const pixels = TargetBlock(target, w, h);
    if (!pixels) return false;
    // From the library's pool for the image, which goes with the decompressor however the decoding ends.
    JSAMPROW const row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                                      JDIMENSION(components * w), 1)[0];
    while (decoder.output_scanline < decoder.output_height) {
        const auto y = decoder.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&decoder, rows, 1) != 1) return false;
        for (int32_t x = 0; x < w; ++x)
            StorePixel(pixels, size_t(y) * size_t(w) + size_t(x),
                       JpegPixel(row + x * components, components));
    }
    jpeg_finish_decompress(&decoder);
    *width = w;
    *height = h;
    return true;
}

// ---- GIF ----

struct GifSource {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t position;
};

int GifRead(GifFileType* file, GifByteType* buffer, int count) {
    auto* source = static_cast<GifSource*>(file->UserData);
    if (count <= 0) return 0;
    const uint32_t left = source->size - source->position;
    const uint32_t taken = std::min<uint32_t>(left, static_cast<uint32_t>(count));
    memcpy(buffer, source->bytes + source->position, taken);
    source->position += taken;
    return static_cast<int>(taken);
}

// The transparent index of a graphic control extension (its bytes after the length byte), -1 without.
int GifTransparentIndex(int code, const GifByteType* extension) {
    if (code != GRAPHICS_EXT_FUNC_CODE || !extension || extension[0] != 4 || !(extension[1] & 1)) return -1;
    return extension[4];
}

// Reads up to the first image's descriptor, and the transparent index of the control block before it.
bool GifReadToFirstImage(GifFileType* file, int& transparent) {
    transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(file, &type) != GIF_OK) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(file) == GIF_OK;
        if (type != EXTENSION_RECORD_TYPE) return false; // the end, before any image
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(file, &code, &extension) != GIF_OK) return false;
        const int index = GifTransparentIndex(code, extension);
        if (index >= 0) transparent = index;
        while (extension)
            if (DGifGetExtensionNext(file, &extension) != GIF_OK) return false;
    }
}

// The logical screen that the first image is painted on.
struct GifScreen {
    uint8_t* pixels;
    int32_t width, height;
    const ColorMapObject* map;
    int transparent;
};

// One row of the first image's palette indices, painted where it falls on the screen.
void GifPaintRow(const GifScreen& screen, const GifImageDesc& desc, int32_t row, const GifByteType* indices) {
    const int64_t y = int64_t(desc.Top) + row;
    if (y < 0 || y >= screen.height) return;
    const int32_t left = std::max(0, desc.Left);
    const int32_t right = std::min<int64_t>(screen.width, int64_t(desc.Left) + desc.Width);
    for (int32_t x = left; x < right; ++x) {
        const int index = indices[x - desc.Left];
        if (index >= screen.map->ColorCount) continue;
        const GifColorType& colour = screen.map->Colors[index];
        const uint32_t alpha = index == screen.transparent ? 0 : 0xFF000000u;
        StorePixel(screen.pixels, size_t(y) * size_t(screen.width) + size_t(x),
                   alpha | uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue);
    }
}

// The first image painted on the screen a row at a time as it is read (interlaced rows in their places):
// the screen's pixels are the only block of the picture's size ever held, so nothing the decoding used
// stays beside them, and they are asked for only once the first row has decoded, so a file cut before
// its pixels costs nothing of its screen's size. The image descriptor names its own size, which may be
// far larger than the screen: it is held to the same limit, as every row of it is decoded.
bool GifPaintFirstImage(GifFileType* file, int transparent, const PixelTarget& target, int32_t* width,
                        int32_t* height) {
    const GifImageDesc& desc = file->Image;
    if (!Image_SizeAllowed(desc.Width, desc.Height)) return false;
    // The image's own colour table when it brings one, the screen's otherwise.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
    if (!map || !map->Colors) return false;
    GifScreen screen{nullptr, file->SWidth, file->SHeight, map, transparent};
    std::vector<GifByteType> indices(size_t(desc.Width));
    const auto readRow = [&](int32_t row) {
        if (DGifGetLine(file, indices.data(), desc.Width) != GIF_OK) return false;
        if (!screen.pixels) screen.pixels = TargetBlock(target, screen.width, screen.height);
        if (!screen.pixels) return false;
        GifPaintRow(screen, desc, row, indices.data());
        return true;
    };
    if (!desc.Interlace) {
        for (int32_t row = 0; row < desc.Height; ++row)
            if (!readRow(row)) return false;
    } else {
        static constexpr int kFirstRow[] = {0, 4, 2, 1}, kRowStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t row = kFirstRow[pass]; row < desc.Height; row += kRowStep[pass])
                if (!readRow(row)) return false;
    }
    *width = screen.width;
    *height = screen.height;
    return true;
}

bool JpegDecodeInto(const uint8_t* bytes, uint32_t size, const PixelTarget& target, int32_t* width,
                    int32_t* height) {
    if (!bytes || size == 0) return false;
    jpeg_decompress_struct decoder;
    JpegErrorManager errors;
    decoder.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = JpegErrorExit;
    errors.standard.emit_message = JpegQuiet;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegLimitScans;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    // A progressive or multi-scan image keeps a plane of coefficients for each component, made whole before
    // the first row: they may take no more than the largest picture's pixels. Past that the library would
    // need a backing store, which it has not, and the image is refused before the planes are made.
    decoder.mem->max_memory_to_use = long(IMAGE_MAX_PIXELS * 4);
    decoder.progress = &progress;
    decoder.src = static_cast<jpeg_source_mgr*>((*decoder.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&decoder), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    decoder.src->init_source = JpegInitSource;
    decoder.src->fill_input_buffer = JpegFillInput;
    decoder.src->skip_input_data = JpegSkipInput;
    decoder.src->resync_to_restart = jpeg_resync_to_restart;
    decoder.src->term_source = JpegTermSource;
    decoder.src->next_input_byte = bytes;
    decoder.src->bytes_in_buffer = size;
    const bool read = JpegRead(decoder, target, width, height);
    jpeg_destroy_decompress(&decoder);
    return read;
}

bool GifDecodeInto(const uint8_t* bytes, uint32_t size, const PixelTarget& target, int32_t* width,
                   int32_t* height) {
    if (!bytes || size == 0) return false;
    GifSource source{bytes, size, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&source, GifRead, &error);
    if (!file) return false;
    int transparent = -1;
    const bool decoded = Image_SizeAllowed(file->SWidth, file->SHeight) &&
                         GifReadToFirstImage(file, transparent) &&
                         GifPaintFirstImage(file, transparent, target, width, height);
    DGifCloseFile(file, &error);
    return decoded;
}

// A decoder's pixels in a memory-manager block; null when it gave none.
uint8_t* ManagedDecode(bool (*decode)(const uint8_t*, uint32_t, const PixelTarget&, int32_t*, int32_t*),
                       const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height) {
    if (!width || !height) return nullptr;
    uint8_t* block = nullptr;
    const PixelTarget target = [&block](int32_t w, int32_t h) {
        block = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(w) * uint32_t(h) * 4, true));
        return block;
    };
    if (decode(bytes, size, target, width, height)) return block;
    MemoryManager_Free(block);
    return nullptr;
}

// PNG rows are handed over this many at a time, into the kept pixels.
constexpr int32_t PngBandRows = 64;

bool PngDecodeInto(const uint8_t* bytes, uint32_t size, std::vector<uint32_t>& pixels, int32_t& width,
                   int32_t& height) {
    const DecodedPng png = PNG_DecodeInBands(bytes, size, PngBandRows, [&pixels](const PngBand& band) {
        if (band.first == 0) pixels.assign(size_t(band.width) * size_t(band.height), 0);
        for (int32_t row = 0; row < band.count; ++row)
            memcpy(pixels.data() + size_t(band.first + row) * size_t(band.width),
                   band.rows + size_t(row) * size_t(band.pitch), size_t(band.width) * 4);
        return true;
    });
    if (png.width <= 0 || png.height <= 0) return false;
    width = png.width;
    height = png.height;
    return true;
}

} // namespace

bool JPEG_HasSignature(const uint8_t* bytes, uint32_t size) {
    return bytes && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool GIF_HasSignature(const uint8_t* bytes, uint32_t size) {
    return bytes && size >= 4 && memcmp(bytes, "GIF8", 4) == 0;
}

uint8_t* JPEG_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height) {
    return ManagedDecode(JpegDecodeInto, bytes, size, width, height);
}

uint8_t* GIF_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height) {
    return ManagedDecode(GifDecodeInto, bytes, size, width, height);
}

bool Image_SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && !PastLimit(width, height);
}

bool Image_RefusedForSize(const uint8_t* bytes, uint32_t size) {
    int64_t width = 0, height = 0;
    if (!HeaderSize(bytes, size, width, height) || !PastLimit(width, height)) return false;
    DebugConsole->Output("Image of %lld x %lld pixels refused: larger than the largest picture, 8192 x 8192 "
                         "pixels\n",
                         static_cast<long long>(width), static_cast<long long>(height));
    return true;
}

bool Image_DecodeFile(const uint8_t* bytes, uint32_t size, std::vector<uint32_t>& pixels, int32_t& width,
                      int32_t& height) {
    if (Image_RefusedForSize(bytes, size)) return false;
    const PixelTarget kept = [&pixels](int32_t w, int32_t h) {
        pixels.assign(size_t(w) * size_t(h), 0);
        return reinterpret_cast<uint8_t*>(pixels.data());
    };
    if (JPEG_HasSignature(bytes, size) && JpegDecodeInto(bytes, size, kept, &width, &height)) return true;
    if (GIF_HasSignature(bytes, size) && GifDecodeInto(bytes, size, kept, &width, &height)) return true;
    pixels = {}; // a failed decoder's block goes before the next is made
    if (PngDecodeInto(bytes, size, pixels, width, height)) return true;
    pixels = {};
    return false;
}

bool Image_DecodeAndRelease(const EncodedImage& image, std::vector<uint32_t>& pixels, int32_t& width,
                            int32_t& height) {
    const bool decoded = Image_DecodeFile(image.bytes, image.size, pixels, width, height);
    if (image.release) image.release();
    return decoded;
}
