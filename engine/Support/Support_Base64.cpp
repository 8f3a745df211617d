/*
 * Converts bytes to base64 text and back through 24-bit groups: three bytes on one side, four
 * 6-bit alphabet positions on the other. Encoding relies on the caller for a large enough output,
 * while decoding checks each write against the given size.
 */
#include "Support/Support_Base64.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet position of a character, or -1 for anything outside it ("=" included).
int AlphabetPosition(char character) {
    if (character >= 'A' && character <= 'Z') return character - 'A';
    if (character >= 'a' && character <= 'z') return character - 'a' + 26;
    if (character >= '0' && character <= '9') return character - '0' + 52;
    if (character == '+') return 62;
    if (character == '/') return 63;
    return -1;
}

} // namespace

void Base64Encode(const uint8_t* bytes, size_t count, char* output) {
    size_t in = 0;
    for (; in + 3 <= count; in += 3) {
        // The bytes of "Man" form 0x4D616E, which splits into positions 19, 22, 5 and 46: "TWFu".
        const uint32_t group = (uint32_t{bytes[in]} << 16) | (uint32_t{bytes[in + 1]} << 8) | bytes[in + 2];
        *output++ = Alphabet[(group >> 18) & 63];
        *output++ = Alphabet[(group >> 12) & 63];
        *output++ = Alphabet[(group >> 6) & 63];
        *output++ = Alphabet[group & 63];
    }
    // One or two bytes are left over, or none. "M" becomes "TQ==" and "Ma" becomes "TWE=".
    const size_t rest = count - in;
    if (rest > 0) {
        uint32_t group = uint32_t{bytes[in]} << 16;
        if (rest == 2) group |= uint32_t{bytes[in + 1]} << 8;
        *output++ = Alphabet[(group >> 18) & 63];
        *output++ = Alphabet[(group >> 12) & 63];
        *output++ = rest == 2 ? Alphabet[(group >> 6) & 63] : '=';
        *output++ = '=';
    }
    *output = '\0';
}

size_t Base64Decode(const char* text, size_t size, uint8_t* output, bool terminate) {
    // Data and the terminator only go below the last byte.
    const size_t limit = size > 0 ? size - 1 : 0;
    size_t written = 0;
    uint32_t group = 0;
    int characters = 0;
    auto put = [&](uint8_t byte) {
        // Bytes that do not fit are dropped and not counted.
        if (written < limit) output[written++] = byte;
    };
    for (; *text; ++text) {
        const int position = AlphabetPosition(*text);
        if (position < 0) break;
        group = (group << 6) | static_cast<uint32_t>(position);
        if (++characters == 4) {
            put(static_cast<uint8_t>(group >> 16));
            put(static_cast<uint8_t>(group >> 8));
            put(static_cast<uint8_t>(group));
            group = 0;
            characters = 0;
        }
    }
    // A single leftover character holds only 6 bits, less than a byte, and is ignored. Two or
    // three are shifted up as if the group were full, giving one or two bytes.
    if (characters >= 2) {
        group <<= 6 * (4 - characters);
        put(static_cast<uint8_t>(group >> 16));
        if (characters == 3) put(static_cast<uint8_t>(group >> 8));
    }
    // With size 4, "TWFu" fills all three usable bytes and no zero follows.
    if (terminate && written < limit) output[written] = '\0';
    return written;
}
