/*
 * Computes a SHA-1 digest from bytes fed in pieces. SHA1Reset comes first, SHA1Input fills the
 * 64-byte block and folds each full one into the hash words, and SHA1Result pads the message and
 * leaves the digest in those words. The computed flag makes padding happen once, so the result can
 * be asked for repeatedly.
 */
#include "Support/Support_SHA1.h"
#include <bit>
#include <cstdio>

namespace {
void ProcessMessageBlock(SHA1Context* context) {
    static const uint32_t K[] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    // Bytes are joined most significant first: 61 62 63 80 becomes 0x61626380.
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(context->block[t * 4]) << 24 | uint32_t(context->block[t * 4 + 1]) << 16 |
               uint32_t(context->block[t * 4 + 2]) << 8 | uint32_t(context->block[t * 4 + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = context->hash[0], b = context->hash[1], c = context->hash[2], d = context->hash[3],
             e = context->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ c ^ d;
        else
            f = (b & c) | (b & d) | (c & d);
        const uint32_t temp = std::rotl(a, 5) + f + e + w[t] + K[t / 20];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    context->hash[0] += a;
    context->hash[1] += b;
    context->hash[2] += c;
    context->hash[3] += d;
    context->hash[4] += e;
    context->blockIndex = 0;
}

void PadMessage(SHA1Context* context) {
    context->block[context->blockIndex++] = 0x80;
    // The length needs the last 8 bytes. After 55 message bytes the index is 56 and one block is
    // enough; after 56 it is 57, so this block is zero-filled and processed and the length goes
    // into another.
    if (context->blockIndex > 56) {
        while (context->blockIndex < 64)
            context->block[context->blockIndex++] = 0;
        ProcessMessageBlock(context);
    }
    while (context->blockIndex < 56)
        context->block[context->blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        context->block[56 + i] = uint8_t(context->lengthHigh >> (24 - 8 * i));
        context->block[60 + i] = uint8_t(context->lengthLow >> (24 - 8 * i));
    }
    ProcessMessageBlock(context);
}
} // namespace

void SHA1Reset(SHA1Context* context) {
    *context = SHA1Context{{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, 0, 0, {}, 0, 0, 0};
}

void SHA1Input(SHA1Context* context, const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    if (context->computed) context->corrupted = 1;
    if (context->corrupted) return;
    for (size_t i = 0; i < length; ++i) {
        context->block[context->blockIndex++] = bytes[i];
        context->lengthLow += 8;
        // The low word grows by 8, so it reaches exactly 0 when it wraps, after 2^29 bytes, and
        // carries into the high word.
        if (context->lengthLow == 0 && ++context->lengthHigh == 0) {
            context->corrupted = 1;
            return;
        }
        if (context->blockIndex == 64) ProcessMessageBlock(context);
    }
}

bool SHA1Result(SHA1Context* context) {
    if (context->corrupted) return false;
    if (!context->computed) {
        PadMessage(context);
        context->computed = 1;
    }
    return true;
}

std::string SHA1_HexDigest(SHA1Context* context) {
    if (!SHA1Result(context)) return {};
    // Each piece ends in a null that the next overwrites; the 41st character holds the last one.
    char text[41];
    for (int i = 0; i < 5; ++i)
        snprintf(text + 8 * i, 9, "%08x", context->hash[i]);
    return text;
}
