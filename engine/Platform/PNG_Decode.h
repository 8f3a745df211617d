#pragma once
// PNG decoding through libpng into 32-bit pixels in memory order B, G, R, A, rows from the top. One
// decoder state at a time: every caller frees it with PNG_FreeDecoded before the next image.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// An image decoded on its own: its decoding reads and writes nothing shared and prints nothing, so any
// thread may make one. PNG_ReportProblems prints, on the main thread, what the decoder had to say.
struct DecodedPng {
    using Release = void (*)(uint8_t* block);
    int32_t width = -1, height = -1;
    // Rows lie `pitch` bytes apart from `pixels` on. A shaped image lies in a memory-manager block of
    // blockWidth x blockHeight pixels plus 16 bytes, from its 16-byte aligned start, zero outside the
    // image (the layout of a texture's shadow pixels); otherwise the block is the image's rows alone.
    int32_t pitch = 0, blockWidth = 0, blockHeight = 0;
    bool shaped = false;
    std::unique_ptr<uint8_t, Release> block{nullptr, nullptr}; // null when the bytes did not decode
    uint8_t* pixels = nullptr;
    bool notPng = false;        // the signature is missing
    std::string libpngMessages; // libpng's own errors and warnings, a line each, for the error console
};
// The block size wanted for an image's size (it may be called on any thread); an image larger than the
// block it names is not shaped.
using PngBlockSize = std::function<void(int32_t& width, int32_t& height)>;
DecodedPng PNG_DecodeImage(const uint8_t* bytes, uint32_t size, const PngBlockSize& blockSize = {});
// Rows [first, first + count) of an image `width` x `height`, `pitch` bytes apart from `rows` on.
struct PngBand {
    const uint8_t* rows;
    int32_t pitch, first, count, width, height;
};
// Takes a band; false stops the decoding, which then fails.
using PngBandSink = std::function<bool(const PngBand& band)>;
// Decodes the image `bandRows` rows at a time into one buffer of that many rows, handing each band to the
// sink in order, so that no block of the whole image is made (an interlaced image, whose later passes
// fill in rows of earlier ones, is decoded whole and handed over as one band). Never a block; the width
// is negative when the bytes did not decode.
DecodedPng PNG_DecodeInBands(const uint8_t* bytes, uint32_t size, int32_t bandRows, const PngBandSink& sink);
// Whether the bytes hold a PNG that decodes, without keeping its pixels: the size and the messages, no
// block; the width is negative when it does not. Intact chunks (each checksum right) are taken on their
// header; other bytes are decoded row by row as PNG_DecodeImage decodes them.
DecodedPng PNG_CheckImage(const uint8_t* bytes, uint32_t size);
void PNG_ReportProblems(const DecodedPng& image);

// The pixels belong to the decoder state. Null (sizes -1) when the bytes are not a PNG that decodes.
uint8_t* PNG_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale);
void PNG_FreeDecoded();
// The size from the header alone; the state is freed afterwards.
bool PNG_ReadSize(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale);
// 2 x 2 box resampling; destination and source may be one block when the destination is not larger.
void Image_Rescale(int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination,
                   int32_t sourceWidth, int32_t sourceHeight, const uint8_t* source);
