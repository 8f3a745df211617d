#pragma once
// Script colours (0xBBGGRR, alpha as a real from 0 to 1) as the device's ARGB words.

#include <cstdint>

// Red and blue trade places; the top byte stays.
inline uint32_t Colour_SwapRB(uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

// Red and blue trade places and the alpha byte (0 to 255) goes on top.
inline uint32_t Colour_WithAlpha(int32_t colour, uint32_t alphaByte) {
    return (alphaByte << 24) | (Colour_SwapRB(static_cast<uint32_t>(colour)) & 0xFFFFFF);
}

inline uint32_t Colour_SetAlphaByte(uint32_t colour, uint32_t alphaByte) {
    return (colour & 0xFFFFFF) | (alphaByte << 24);
}

// 0 below 0 (and for NaN), 255 above 1, else alpha x 255 truncated.
int32_t Alpha_ToByte(float alpha);

// Per byte the nearest (ties to even) of b x amount + a x (1 - amount), kept to 8 bits, so amounts
// outside 0 to 1 extrapolate and wrap; the top byte is 0.
int32_t Colour_Merge(int32_t colourA, int32_t colourB, float amount);

// A channel rounded to the nearest (ties to even) and kept to its low 8 bits; NaN and infinities give 0.
uint32_t Colour_RoundToByte(double channel);
