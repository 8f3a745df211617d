#pragma once
// Decoders of the JPEG and GIF images that sprites and backgrounds load at run time. Both give a new
// memory-manager block of width x height pixels 0xAARRGGBB, rows from the top, that the caller frees;
// null when the bytes do not decode, name an image of more than 8192 x 8192 pixels or, for a progressive
// JPEG, more than 500 scans. Neither reads outside the bytes given, nor ends the process.

#include <cstdint>
#include <vector>

uint8_t* JPEG_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height);
// The first image only, on the logical screen; the graphic control block's transparent index gives
// alpha 0.
uint8_t* GIF_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height);

// Whether the bytes begin as a JPEG or a GIF file does.
bool JPEG_HasSignature(const uint8_t* bytes, uint32_t size);
bool GIF_HasSignature(const uint8_t* bytes, uint32_t size);

// Image file bytes decoded by their content: JPEG or GIF by their signature, else (or when that fails)
// PNG. The pixels are 0xAARRGGBB words, rows from the top; false when nothing decodes.
bool Image_DecodeFile(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& pixels, int32_t& width,
                      int32_t& height);
