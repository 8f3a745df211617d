#pragma once
// The stored form of a packaged skeleton's JSON and atlas texts: each byte offset by the low byte of a
// running value. An obfuscation the package writer shares with the loader, not a protection.

#include <cstddef>
#include <cstdint>

constexpr uint32_t SKELETON_SCRAMBLE_SEED = 0x5EED1E7Bu;

// Each text starts again from the seed.
inline void Skeleton_Unscramble(uint8_t* bytes, size_t length) {
    uint32_t value = SKELETON_SCRAMBLE_SEED;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] - (value & 0xFF));
        value = value * (value + 1);
    }
}

inline void Skeleton_Scramble(uint8_t* bytes, size_t length) {
    uint32_t value = SKELETON_SCRAMBLE_SEED;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] + (value & 0xFF));
        value = value * (value + 1);
    }
}
