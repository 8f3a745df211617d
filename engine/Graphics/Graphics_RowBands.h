#pragma once
// Which texel rows of a package picture are wholly transparent, read once when its page's pixels go to
// the device. A picture drawn 1:1 under the normal blend mode leaves the target as it was under those
// rows, so they can be left out without changing a pixel.

#include "Platform/PNG_Decode.h"

#include <cstdint>
#include <vector>

struct TexturePageEntry;

// Rows [top, bottom) of the picture's trimmed area, all wholly transparent or all showing something.
struct RowBand {
    int16_t top, bottom;
    bool transparent;
};

// Bands of the entry's rectangle on a page of 32-bit pixels whose alpha is the fourth byte, told the page's
// rows a band at a time from the top (or all at once); recorded only for pictures large enough to gain and
// laid out 1:1 on their page.
void RowBands_Record(const TexturePageEntry* entry, const PngBand& pageRows);
// The entry's bands; null when none were recorded or no row is wholly transparent.
const std::vector<RowBand>* RowBands_Of(const TexturePageEntry* entry);
void RowBands_Clear();
