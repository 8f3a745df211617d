#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) over caller-supplied memory.

#include <cstddef>
#include <cstdint>

// Writes the text of `count` bytes and a terminating zero; `output` holds 4 * ceil(count / 3) + 1 bytes.
void Base64Encode(const uint8_t* bytes, size_t count, char* output);
// Decodes up to the first "=" or character outside the alphabet. Nothing is written to the
// buffer's last byte; with `terminate` a zero follows the data when there is room below it.
// Returns the number of data bytes written.
size_t Base64Decode(const char* text, size_t size, uint8_t* output, bool terminate);
