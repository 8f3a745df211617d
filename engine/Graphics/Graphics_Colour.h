#pragma once
// Script colours (0xBBGGRR) as the device's ARGB words.

#include <cstdint>

// Red and blue trade places; the top byte stays.
inline uint32_t Colour_SwapRB(uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

// Red and blue trade places and the alpha byte (0 to 255) goes on top.
inline uint32_t Colour_WithAlpha(int32_t colour, uint32_t alphaByte) {
    const auto bits = static_cast<uint32_t>(colour);
    return (alphaByte << 24) | ((bits & 0xFF) << 16) | (bits & 0xFF00) | ((bits >> 16) & 0xFF);
}
