#pragma once
// MD5 message digest (RFC 1321).

#include <cstddef>
#include <cstdint>

struct MD5Context {
    uint32_t bitCountLow;
    uint32_t bitCountHigh;
    uint32_t state[4];
    uint8_t input[64];
    uint8_t digest[16]; // written by MD5Final
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const uint8_t* bytes, size_t count);
void MD5Final(MD5Context* context);
// One compression step over sixteen little-endian words.
void MD5Transform(const uint32_t block[16], uint32_t state[4]);
