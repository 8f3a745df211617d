/*
 * Blends colours channel by channel and converts alpha, with Colour_Merge rounding each result
 * through Colour_RoundToByte.
 */
#include "Graphics/Graphics_Colour.h"

#include <cmath>

int32_t Alpha_ToByte(float alpha) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(alpha >= 0.0f)) return 0;
    if (alpha > 1.0f) return 255;
    return static_cast<int32_t>(std::trunc(double(alpha) * 255.0));
}

uint32_t Colour_RoundToByte(double channel) {
    const double rounded = std::nearbyint(channel);
    if (!std::isfinite(rounded)) return 0;
    double wrapped = std::fmod(rounded, 256.0);
    // fmod keeps the sign of its argument, so -1 stays -1 until this makes it 255.
    if (wrapped < 0) wrapped += 256.0;
    return static_cast<uint32_t>(wrapped);
}

int32_t Colour_Merge(int32_t colourA, int32_t colourB, float amount) {
    const auto a = static_cast<uint32_t>(colourA), b = static_cast<uint32_t>(colourB);
    const double t = amount;
    uint32_t merged = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
        merged |= Colour_RoundToByte(cb * t + ca * (1.0 - t)) << shift;
    }
    return static_cast<int32_t>(merged);
}
