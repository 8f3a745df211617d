/*
 * Computes a 16-byte MD5 digest over input that may arrive in pieces. MD5Init sets the starting
 * state, MD5Update collects bytes in the context's 64-byte buffer and runs MD5Transform each time
 * it fills, and MD5Final pads the message through MD5Update and writes the digest. The context
 * carries everything between calls, and the bit count doubles as the record of how full the buffer
 * is. Padding goes into the same state, so a context needs MD5Init again before its next message.
 */
#include "Support/Support_MD5.h"
#include "Base/Bytes.h"
#include <bit>
#include <cstring>

namespace {

uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (~x & z);
}
uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    return (x & z) | (y & ~z);
}
uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

// Per-step shift amounts and sines of RFC 1321 section 3.4.
constexpr int Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void TransformInput(MD5Context* context) {
    uint32_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = Bytes_ReadU32(context->input + 4 * i);
    MD5Transform(block, context->state);
}

} // namespace

void MD5Init(MD5Context* context) {
    context->bitCountLow = 0;
    context->bitCountHigh = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5Update(MD5Context* context, const uint8_t* bytes, size_t count) {
    // The buffer's fill is the byte count modulo 64: after 70 bytes the bit count is 560, 560 >> 3
    // is 70, and 70 & 63 leaves 6 bytes waiting.
    size_t position = (context->bitCountLow >> 3) & 63;
    // Adding in 64 bits carries from the low word into the high one.
    const uint64_t bits =
        (uint64_t{context->bitCountHigh} << 32 | context->bitCountLow) + uint64_t{count} * 8;
    context->bitCountLow = static_cast<uint32_t>(bits);
    context->bitCountHigh = static_cast<uint32_t>(bits >> 32);
    while (count > 0) {
        const size_t piece = count < 64 - position ? count : 64 - position;
        memcpy(context->input + position, bytes, piece);
        position += piece;
        bytes += piece;
        count -= piece;
        if (position == 64) {
            TransformInput(context);
            position = 0;
        }
    }
}

void MD5Final(MD5Context* context) {
    static const uint8_t Padding[64] = {0x80};
    uint8_t length[8];
    // The length is saved before padding, because MD5Update counts the padding bytes too.
    Bytes_WriteU32(length, context->bitCountLow);
    Bytes_WriteU32(length + 4, context->bitCountHigh);
    const size_t position = (context->bitCountLow >> 3) & 63;
    // Pads to 56 modulo 64, leaving 8 bytes for the length: position 55 takes 1 byte, position 56
    // takes 64. The 0x80 byte is thus added in either case, and the 64-byte table is long enough.
    MD5Update(context, Padding, position < 56 ? 56 - position : 120 - position);
    MD5Update(context, length, 8);
    for (int i = 0; i < 4; ++i)
        Bytes_WriteU32(context->digest + 4 * i, context->state[i]);
}

void MD5Transform(const uint32_t block[16], uint32_t state[4]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        uint32_t mixed;
        int word;
        switch (step / 16) {
        case 0:
            mixed = F(b, c, d);
            word = step;
            break;
        case 1:
            mixed = G(b, c, d);
            // Word order differs per round: steps 16, 17 and 18 take words 1, 6 and 11.
            word = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = H(b, c, d);
            word = (3 * step + 5) % 16;
            break;
        default:
            mixed = I(b, c, d);
            word = (7 * step) % 16;
            break;
        }
        const uint32_t rotated = std::rotl(a + mixed + Sines[step] + block[word], Shifts[step]);
        // Shifts the four words along; c must take b before b changes.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}
