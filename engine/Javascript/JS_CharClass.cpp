#include "Javascript/JS_CharClass.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct CodePointRange {
    uint32_t first, last;
};

// Until the full character table is part of the runtime, only the categories read as white space are
// kept, as ranges.
const CodePointRange WhiteSpaceCategoryRanges[] = {
#include "Javascript/JS_WhiteSpaceTable.inc"
};

} // namespace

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
    if (codePoint < 161) return false;
    const auto* end = std::end(WhiteSpaceCategoryRanges);
    const auto* range = std::upper_bound(std::begin(WhiteSpaceCategoryRanges), end, codePoint,
                                         [](uint32_t cp, const CodePointRange& r) { return cp < r.first; });
    return range != std::begin(WhiteSpaceCategoryRanges) && codePoint <= (range - 1)->last;
}

int32_t JS_DigitValue(uint32_t character, int32_t radix) {
    static const char lower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static const char upper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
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
