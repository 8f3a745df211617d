#pragma once
// SHA-1 message digest (RFC 3174).

#include <cstddef>
#include <cstdint>
#include <string>

struct SHA1Context {
    uint32_t hash[5];
    uint32_t lengthLow; // message length in bits
    uint32_t lengthHigh;
    uint8_t block[64];
    int32_t blockIndex;
    int32_t computed;
    int32_t corrupted;
};

void SHA1Reset(SHA1Context* context);
// Input after the result was taken, or a bit count past 64 bits, marks the context corrupted.
void SHA1Input(SHA1Context* context, const uint8_t* bytes, size_t length);
// False for a corrupted context; otherwise pads, and the digest is the five hash words.
bool SHA1Result(SHA1Context* context);
// The digest as 40 lower-case hexadecimal digits; empty for a corrupted context.
std::string SHA1_HexDigest(SHA1Context* context);
