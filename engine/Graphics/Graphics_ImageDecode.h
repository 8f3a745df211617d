#pragma once
// Decoders of the JPEG and GIF images that sprites and backgrounds load at run time. Both give a new
// memory-manager block of width x height pixels 0xAARRGGBB, rows from the top, that the caller frees;
// null when the bytes do not decode, name an image past Image_SizeAllowed or, for a JPEG, more than 500
// progressive scans, more than four components or coefficient planes of more bytes than the largest
// picture's pixels. Neither reads outside the bytes given, nor ends the process.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The largest picture taken in from outside the package (a file, a web address, a skeleton's page): as
// many pixels as the largest texture the runner makes without a device, and the largest surface, hold
// (8192 x 8192). A strip may be longer than a texture's side, since it is cut into frames. A header of
// a few bytes may claim billions of pixels, so this is asked of the size a header names, before
// anything is allocated for it.
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(8192) * 8192;
bool Image_SizeAllowed(int64_t width, int64_t height);
// Whether JPEG, GIF or PNG bytes name, in their header, a picture past Image_SizeAllowed (for a GIF,
// its screen or its first image); the debug console then says so. Bytes without a header it can read are left
// to the decoders.
bool Image_RefusedForSize(const uint8_t* bytes, uint32_t size);

uint8_t* JPEG_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height);
// The first image only, on the logical screen, in the colours of its own table when it brings one and
// of the screen's otherwise; the graphic control block's transparent index gives alpha 0.
uint8_t* GIF_Decode(const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height);

// Whether the bytes begin as a JPEG or a GIF file does.
bool JPEG_HasSignature(const uint8_t* bytes, uint32_t size);
bool GIF_HasSignature(const uint8_t* bytes, uint32_t size);

// Image file bytes decoded by their content: JPEG or GIF by their signature, else (or when that fails)
// PNG. The pixels are 0xAARRGGBB words, rows from the top, decoded into `pixels` itself, so that the
// caller may keep them without a copy; false (and `pixels` empty) when nothing decodes or the picture is
// refused for its size.
bool Image_DecodeFile(const uint8_t* bytes, uint32_t size, std::vector<uint32_t>& pixels, int32_t& width,
                      int32_t& height);

// A picture's encoded bytes and how to let go of them (nothing for bytes that stay with their caller).
struct EncodedImage {
    EncodedImage(const uint8_t* bytes, uint32_t size, std::function<void()> release = {})
        : bytes(bytes), size(size), release(std::move(release)) {}
    const uint8_t* bytes;
    uint32_t size;
    std::function<void()> release;
};
// Image_DecodeFile of the bytes, let go of as soon as they are decoded or found not to decode, before
// anything is made of the pixels: a picture at the largest size then costs its pixels and its texture,
// not its file on top.
bool Image_DecodeAndRelease(const EncodedImage& image, std::vector<uint32_t>& pixels, int32_t& width,
                            int32_t& height);
