#pragma once
// Tests on ASCII text that readers of every floor share: bytes are taken unsigned, and no locale counts.

#include <cstring>

inline bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

inline bool IsAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit of either case, or -1.
inline int HexDigitValue(unsigned char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline bool IsHexDigit(unsigned char c) {
    return HexDigitValue(c) >= 0;
}

// A game's paths may separate their folders with either slash.
inline bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}
