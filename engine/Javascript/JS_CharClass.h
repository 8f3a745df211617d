#pragma once
// Small character lookups of the script-object runtime: the white space skipped around numbers in text,
// digit values in a radix, and the sign bit of a double.

#include <cstdint>

// The listed ASCII and Latin-1 spaces, U+2028, and from U+00A1 on the code points of the categories Mc,
// Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool JS_IsWhiteSpace(uint32_t codePoint);
// The character's value in the radix (either letter case), -1 when it is no digit there or the radix is
// below 1.
int32_t JS_DigitValue(uint32_t character, int32_t radix);
bool JS_IsDigit(uint32_t character, int32_t radix);
// True for +0, positive numbers, +Infinity and NaNs without a sign: tells +0 from -0.
bool JS_SignBitClear(double number);
