#pragma once
// Little-endian numbers in byte arrays: the package, saved files, bitmaps, hashes and network packets all
// store them so, whatever the machine.

#include <cstdint>
#include <cstring>

inline uint16_t Bytes_ReadU16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}
inline uint32_t Bytes_ReadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline float Bytes_ReadF32(const uint8_t* at) {
    const uint32_t bits = Bytes_ReadU32(at);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
inline void Bytes_WriteU16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
inline void Bytes_WriteU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
