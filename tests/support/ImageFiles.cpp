/*
 * Builds PNG, JPEG and GIF files in memory. The grey PNGs are put together by hand: helpers append
 * chunks with their checksums, and the image data goes through zlib, so a header may claim other
 * sizes than the data holds. Colour PNGs come from PNG_EncodeRGBA, JPEGs from libjpeg and GIFs
 * from giflib, whose output a callback gathers in a vector. Two more functions find the first IDAT
 * chunk of a finished PNG, to take its data out or to put other data in.
 */
#include "tests/support/ImageFiles.h"

#include "Graphics/Graphics_PNG.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>

namespace {

// Four bytes must lie at `at`; nothing here checks it. 00 00 01 2C gives 300.
uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

// Where the first IDAT chunk starts (its length word), or the file's size when it has none.
size_t ImageDataChunk(const std::vector<uint8_t>& png) {
    // The first chunk follows the 8 bytes of the signature.
    size_t at = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. An IHDR at 8
    // with 13 bytes of data therefore leads on to 8 + 12 + 13 = 33. The bound keeps the length and
    // type within the file before they are read.
    while (at + 12 <= png.size() && memcmp(&png[at + 4], "IDAT", 4) != 0)
        at += 12 + size_t(BigEndianAt(png, at));
    return at + 12 <= png.size() ? at : png.size();
}

// PNG stores its numbers with the top byte first: 300 goes out as 00 00 01 2C.
void AppendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

// The length word counts the data alone, while the checksum covers the type and the data but not
// the length.
void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    AppendBigEndian(png, uint32_t(data.size()));
    // Taken after the length word is written, so the checksum starts at the type.
    const size_t crcFrom = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    AppendBigEndian(png, uint32_t(crc32(0L, png.data() + crcFrom, uInt(png.size() - crcFrom))));
}

} // namespace

namespace {

// The signature and the header of an 8-bit grey PNG.
std::vector<uint8_t> GreyPngStart(uint32_t width, uint32_t height, bool interlaced) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    // Bit depth 8, colour type 0 (grey), compression 0, filter method 0, then 1 for Adam7 or 0 for
    // none. With the two sizes that makes the 13 bytes an IHDR must have.
    header.insert(header.end(), {8, 0, 0, 0, uint8_t(interlaced ? 1 : 0)});
    AppendChunk(png, "IHDR", header);
    return png;
}

// Deflates the bytes onto `data` with the flush given.
void DeflateOnto(z_stream& stream, const std::vector<uint8_t>& bytes, int flush, std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(1 << 16);
    // zlib declares its input pointer without const, but deflate only reads through it.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    // A completely filled buffer may mean that more output is waiting, so deflate is called again
    // until it leaves room. This also lets empty input with Z_FINISH drain the whole stream.
    do {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        data.insert(data.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
}

// The bytes of an image's rows before filtering, each with its filter byte: a pass's own rows for each
// Adam7 pass that has pixels when interlaced.
uint64_t RawImageBytes(uint32_t width, uint32_t height, bool interlaced) {
    if (!interlaced) return uint64_t(height) * (uint64_t(width) + 1);
    // For each pass: first column, first row, column step, row step.
    static constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& pass : kPass) {
        // Rounds up, so a started step counts as a column. The comparison comes first because the
        // unsigned subtraction would wrap for a pass that begins beyond the image: at width 3, the
        // pass from column 4 has no columns.
        const uint64_t columns = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const uint64_t rows = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        // A pass without columns has no rows either, and so no filter bytes. A 3 x 3 image comes
        // to 15 bytes interlaced (9 pixels and 6 pass rows) and to 12 otherwise.
        if (columns > 0) total += rows * (columns + 1);
    }
    return total;
}

// A grey PNG of the given size holding its first rows only: each row's levels from the list where one is
// given, black where not.
std::vector<uint8_t> GreyPngRows(uint32_t width, uint32_t height, uint32_t rows, const uint8_t* levels) {
    // The header states the full height whatever `rows` is, so with fewer rows the stream ends
    // properly but too early for the image.
    std::vector<uint8_t> png = GreyPngStart(width, height, false);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    std::vector<uint8_t> row(size_t(width) + 1, 0), data; // filter byte 0, then the levels
    for (uint32_t y = 0; y < rows; ++y) {
        // Only the levels are overwritten; the leading 0, filter type "none", stays for each row.
        // The list must hold rows x width bytes.
        if (levels) memcpy(row.data() + 1, levels + size_t(y) * width, width);
        DeflateOnto(stream, row, Z_NO_FLUSH, data);
    }
    // Until now deflate may have kept input back. Finishing writes out the rest, the last block
    // and the Adler-32 check value.
    DeflateOnto(stream, {}, Z_FINISH, data);
    deflateEnd(&stream);
    AppendChunk(png, "IDAT", data);
    AppendChunk(png, "IEND", {});
    return png;
}

} // namespace

std::vector<uint8_t> BlackGreyPng(uint32_t width, uint32_t height, uint32_t rows) {
    return GreyPngRows(width, height, rows, nullptr);
}

// Deflates one mebibyte of zeros once and repeats the compressed bytes, so that gigabytes of
// inflated data cost neither the time to deflate them nor the memory to hold them.
std::vector<uint8_t> BlackGreyPngInflatingPast(uint32_t width, uint32_t height, bool interlaced,
                                               uint32_t extraMebibytes) {
    std::vector<uint8_t> png = GreyPngStart(width, height, interlaced);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    // Black rows are zeros, filter bytes and all; so is what follows them.
    const std::vector<uint8_t> rows(size_t(RawImageBytes(width, height, interlaced)), 0),
        mebibyte(1 << 20, 0);
    std::vector<uint8_t> data, block;
    // The full flush also ends the output on a byte boundary, so whole copies of the block can be
    // appended right behind it.
    DeflateOnto(stream, rows, Z_FULL_FLUSH, data);
    // After a full flush nothing refers back past it: each copy of the block inflates to the same mebibyte.
    DeflateOnto(stream, mebibyte, Z_FULL_FLUSH, block);
    // adler32 with a null buffer gives the checksum's starting value.
    uLong adler = adler32(adler32(0L, Z_NULL, 0), rows.data(), uInt(rows.size()));
    const uLong mebibyteAdler = adler32(adler32(0L, Z_NULL, 0), mebibyte.data(), uInt(mebibyte.size()));
    for (uint32_t i = 0; i < extraMebibytes; ++i) {
        data.insert(data.end(), block.begin(), block.end());
        // Works out the checksum of both parts joined from their two sums and the second part's
        // length, without going over the zeros again.
        adler = adler32_combine(adler, mebibyteAdler, z_off_t(mebibyte.size()));
    }
    // deflate has seen the rows and a single mebibyte, whatever number of copies went into the
    // data. The check value it writes here covers just those, so the last four bytes are replaced
    // below.
    DeflateOnto(stream, {}, Z_FINISH, data);
    deflateEnd(&stream);
    for (int i = 0; i < 4; ++i) // the stream's own check value, over all it inflates to
        data[data.size() - 4 + size_t(i)] = uint8_t(adler >> (24 - 8 * i));
    AppendChunk(png, "IDAT", data);
    AppendChunk(png, "IEND", {});
    return png;
}

// The data starts 8 bytes into the chunk, after length and type. It is still deflated, and it is
// the whole stream only if the PNG has a single IDAT chunk. Without one the result is empty.
std::vector<uint8_t> PngImageData(const std::vector<uint8_t>& png) {
    const size_t chunk = ImageDataChunk(png);
    if (chunk == png.size()) return {};
    return {png.begin() + ptrdiff_t(chunk + 8), png.begin() + ptrdiff_t(chunk + 8 + BigEndianAt(png, chunk))};
}

// Copies what lies before the chunk, writes a new chunk and then copies what lies behind the old
// one. A PNG without an IDAT chunk gives an empty result.
std::vector<uint8_t> PngWithImageData(const std::vector<uint8_t>& png, const std::vector<uint8_t>& data) {
    const size_t chunk = ImageDataChunk(png);
    if (chunk == png.size()) return {};
    std::vector<uint8_t> out(png.begin(), png.begin() + ptrdiff_t(chunk));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(data.size() >> shift));
    const size_t crcFrom = out.size();
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + crcFrom, uInt(out.size() - crcFrom));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(crc >> shift));
    // Skips the old chunk by its old length: one at 33 with 100 bytes of data ends at 33 + 12 +
    // 100 = 145. Later IDAT chunks, if there are some, stay as they were.
    out.insert(out.end(), png.begin() + ptrdiff_t(chunk + 12 + BigEndianAt(png, chunk)), png.end());
    return out;
}

// Reorders each pixel's bytes for the encoder, alpha last: 0x80112233 becomes 11 22 33 80.
std::vector<uint8_t> PngFileOf(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> rgba;
    for (uint32_t pixel : pixels)
        rgba.insert(rgba.end(),
                    {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(pixel >> 24)});
    std::vector<uint8_t> file;
    PNG_EncodeRGBA(rgba.data(), width, height, file);
    return file;
}

std::vector<uint8_t> GreyJpegFile(int32_t width, int32_t height, uint8_t grey) {
    return JpegFileOf(std::vector<uint8_t>(size_t(width) * size_t(height), grey), width, height, 1, 100);
}

std::vector<uint8_t> JpegFileOf(const std::vector<uint8_t>& samples, int32_t width, int32_t height,
                                int components, int quality) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    // The error handler must be in place before the encoder is created, since creating it can
    // already report errors. libjpeg's standard handler ends the process on a fatal one.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and replaces it by a larger one as the
    // file grows.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = components;
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that must be set before, and the quality
    // after, or the defaults would overwrite it.
    jpeg_set_defaults(&encoder);
    // TRUE holds the quantisation values to 255, as baseline JPEG requires.
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    // jpeg_write_scanlines moves next_scanline on, which both ends the loop and picks the next
    // row.
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(samples.data() + encoder.next_scanline * stride)};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    // Buffer and size are final only once jpeg_finish_compress has flushed the last bytes.
    std::vector<uint8_t> file(buffer, buffer + size);
    jpeg_destroy_compress(&encoder);
    // Destroying the encoder does not release the memory destination's buffer; that is left to the
    // caller.
    free(buffer);
    return file;
}

// The levels must hold width x height bytes, as every row is read from them.
std::vector<uint8_t> GreyPngOf(const std::vector<uint8_t>& levels, uint32_t width, uint32_t height) {
    return GreyPngRows(width, height, height, levels.data());
}

std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    uint64_t state = seed | uint64_t(1) << 32; // xorshift64, never at zero
    for (size_t at = 0; at < count; at += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // Each state gives eight bytes, the last one only what is still missing: a count of 10
        // takes 8 and then 2.
        memcpy(bytes.data() + at, &state, std::min<size_t>(8, count - at));
    }
    return bytes;
}

namespace {
// giflib's write callback. UserData is the vector handed to EGifOpen, and returning the full count
// tells giflib that the write succeeded.
int AppendBytes(GifFileType* file, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}
} // namespace

namespace {

// The palette's colours (0xRRGGBB) as a colour map of a power of two entries, at least two.
ColorMapObject* GifMapOf(const std::vector<uint32_t>& palette) {
    std::vector<GifColorType> colours;
    for (uint32_t colour : palette)
        colours.push_back(GifColorType{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
    int mapSize = 2;
    // giflib makes maps only of a power of two entries, so the rest is filled with black: 3
    // colours give 4 entries, 5 give 8. The caller frees the map.
    while (mapSize < int(colours.size()))
        mapSize *= 2;
    colours.resize(size_t(mapSize), GifColorType{0, 0, 0});
    return GifMakeMapObject(mapSize, colours.data());
}

} // namespace

std::vector<uint8_t> GifFileOf(const std::vector<std::vector<uint8_t>>& images, int32_t width, int32_t height,
                               const std::vector<uint32_t>& palette, int32_t transparentIndex) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, AppendBytes, &error);
    if (!file) return out;
    // Asks for GIF89a, the version that has graphic control blocks. It must come before the screen
    // descriptor, which writes the signature.
    EGifSetGifVersion(file, true);
    ColorMapObject* map = GifMapOf(palette);
    EGifPutScreenDesc(file, width, height, 8, 0, map);
    for (const std::vector<uint8_t>& image : images) {
        if (transparentIndex >= 0) {
            // Flag 1 turns the transparent index on; 10 and 0 are the delay's low and high bytes,
            // a tenth of a second. The block applies to the image after it, so it is written anew
            // before each one.
            const GifByteType control[4] = {1, 10, 0, GifByteType(transparentIndex)};
            EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
        for (int32_t y = 0; y < height; ++y)
            EGifPutLine(file, const_cast<GifPixelType*>(image.data() + size_t(y) * size_t(width)), width);
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> GifImageOnScreen(const std::vector<uint8_t>& indices, const GifPlacement& place,
                                      const std::vector<uint32_t>& palette,
                                      const std::vector<uint32_t>& imagePalette) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, AppendBytes, &error);
    if (!file) return out;
    ColorMapObject* map = palette.empty() ? nullptr : GifMapOf(palette);
    ColorMapObject* imageMap = imagePalette.empty() ? nullptr : GifMapOf(imagePalette);
    EGifPutScreenDesc(file, place.screenWidth, place.screenHeight, 8, 0, map);
    EGifPutImageDesc(file, place.left, place.top, place.width, place.height, place.interlaced, imageMap);
    // An interlaced image's rows go in the order of its four passes.
    std::vector<int32_t> rows;
    // For a height of 8 the passes give rows 0; 4; 2, 6; 1, 3, 5, 7. The indices stay in top-down
    // order, and only the order of writing changes.
    static constexpr int kFirstRow[] = {0, 4, 2, 1}, kRowStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (place.interlaced ? 4 : 1); ++pass)
        for (int32_t y = place.interlaced ? kFirstRow[pass] : 0; y < place.height;
             y += place.interlaced ? kRowStep[pass] : 1)
            rows.push_back(y);
    for (int32_t y : rows)
        EGifPutLine(file, const_cast<GifPixelType*>(indices.data() + size_t(y) * size_t(place.width)),
                    place.width);
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    // Either map may be null here, which GifFreeMapObject accepts.
    GifFreeMapObject(imageMap);
    return out;
}

std::vector<uint8_t> GifWithFirstImage(uint16_t width, uint16_t height) {
    std::vector<uint8_t> file = GifFileOf({std::vector<uint8_t>(256, 1)}, 16, 16, {0, 0x123456}, -1);
    // The signature takes 6 bytes and the screen descriptor 7. The low three bits of byte 10 give
    // the table size: 0 stands for 2 colours of 3 bytes, so here the image starts at 13 + 6 = 19.
    const size_t at = 13 + (size_t(3) << ((file[10] & 7) + 1)); // past the screen's colour table
    // 0x2C marks an image descriptor. It comes directly after the table because no control block
    // was asked for.
    if (file.size() < at + 9 || file[at] != 0x2C) return {};
    // Low byte first, as GIF stores numbers: 300 becomes 2C 01. The sizes lie 5 bytes in, after
    // the marker, left and top.
    const uint8_t size[4] = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    memcpy(file.data() + at + 5, size, 4);
    return file;
}
