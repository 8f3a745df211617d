#pragma once
// PNG decoding through libpng into 32-bit pixels in memory order B, G, R, A, rows from the top. One
// decoder state at a time: every caller frees it with PNG_FreeDecoded before the next image.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// An image decoded on its own: its decoding reads and writes nothing shared and prints nothing, so any
// thread may make one. PNG_ReportProblems prints, on the main thread, what the decoder had to say.
struct DecodedPng {
    struct FreeBlock {
        void operator()(uint8_t* block) const { free(block); }
    };
    int32_t width = -1, height = -1;
    std::unique_ptr<uint8_t, FreeBlock> pixels; // null when the bytes did not decode
    bool notPng = false;                        // the signature is missing
    std::string libpngMessages;                 // as libpng prints them on standard error
};
DecodedPng PNG_DecodeImage(const uint8_t* bytes, uint32_t size);
void PNG_ReportProblems(const DecodedPng& image);

// The pixels belong to the decoder state. Null (sizes -1) when the bytes are not a PNG that decodes.
uint8_t* PNG_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale);
void PNG_FreeDecoded();
// The size from the header alone; the state is freed afterwards.
bool PNG_ReadSize(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height, bool useScale);
// 2 x 2 box resampling; destination and source may be one block when the destination is not larger.
void Image_Rescale(int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination,
                   int32_t sourceWidth, int32_t sourceHeight, const uint8_t* source);
