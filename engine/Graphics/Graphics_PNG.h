#pragma once
// PNG files of 32-bit pixels: `height` rows from the top, each `width` x 4 bytes in the order red, green,
// blue, alpha. Main thread only.

#include <cstdint>
#include <vector>

// Writes the pixels as an 8-bit RGBA PNG at the name's place in the save area, making its folders.
// The file is written whole or not at all: false, and the old file (if any) untouched, when the name
// is refused or the encoding fails; the reason goes to DebugConsole.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height);

// The bytes of the PNG file of the pixels, appended to `out`; false after a message on DebugConsole
// when the encoding fails (`out` then holds a part of a file).
bool PNG_EncodeRGBA(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out);
