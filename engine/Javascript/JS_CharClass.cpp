/*
 * Classifies single code points for number parsing: white space through a short list backed by the
 * Unicode category table, digits by their position in a table of 36 characters.
 */
#include "Javascript/JS_CharClass.h"

#include <cmath>
#include "Javascript/JS_Unicode.h"

bool JS_IsWhiteSpace(uint32_t codePoint) {
    switch (codePoint) {
    case 0x20:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x0B:
    case 0xA0:
    case 0x0C:
    case 0x2028:
        return true;
    default:
        break;
    }
    if (codePoint < 161 || codePoint >= 0x110000) return false;
    const int32_t category = Unicode_Category(Unicode_GetRecord(int32_t(codePoint)));
    return category == UNICODE_Mc || (category >= UNICODE_Zs && category <= UNICODE_Co);
}

int32_t JS_DigitValue(uint32_t character, int32_t radix) {
    static const char lower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static const char upper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The index is the digit's value and the radix bounds the search: 'f' gives 15 in radix 16 but
    // -1 in radix 10.
    for (int32_t p = 0; p < radix && p < 36; ++p)
        if (character == uint32_t(lower[p]) || character == uint32_t(upper[p])) return p;
    return -1;
}

bool JS_IsDigit(uint32_t character, int32_t radix) {
    return JS_DigitValue(character, radix) != -1;
}

bool JS_SignBitClear(double number) {
    return !std::signbit(number);
}
