// White space by category, digit values in a radix and the sign test, and the white space a number's text
// may carry around it.
#include <gtest/gtest.h>
#include <cmath>
#include "Value/ScriptValue.h"
#include "Javascript/JS_CharClass.h"
#include "Javascript/JS_Conversion.h"

namespace {

// U+E000 is a private-use character, U+0903 a spacing combining mark and U+D800 a lone surrogate;
// they count as white space through their category, not because they are listed.
TEST(JS_IsWhiteSpace, ListedCharactersThenCategoriesFromU00A1) {
    for (uint32_t cp :
         {0x20u, 0x09u, 0x0Bu, 0xA0u, 0x2028u, 0x2029u, 0x3000u, 0xFEFFu, 0xE000u, 0x0903u, 0xD800u})
        EXPECT_TRUE(JS_IsWhiteSpace(cp)) << std::hex << cp;
    // U+0085 and U+001F are control characters below U+00A1, where only the list decides, so they
    // are refused. U+110000 is one past the last code point and must also give false.
    for (uint32_t cp : {0x85u, 0x1Fu, 0x41u, 0xA1u, 0x4E00u, 0x1F600u, 0x110000u})
        EXPECT_FALSE(JS_IsWhiteSpace(cp)) << std::hex << cp;
}

TEST(JS_IsWhiteSpace, ANumbersTextMayBeSurroundedByAnyWhiteSpace) {
    // The literals are split after the escapes because a hex escape takes every hex digit that
    // follows, so "\x80" directly before "12" would be read as one oversized escape.
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"\xE3\x80\x80"
         "12",
         12},                   // ideographic space before
        {"12\xEE\x80\x80", 12}, // a private-use character after
        {"12\xE0\xA4\x83", 12}, // a spacing combining mark after
        {"\xE2\x80\xA9"
         "5",
         5}, // paragraph separator
    };
    for (const auto& c : cases) {
        ScriptValue text, number;
        ValueMakeString(&text, c.text);
        JS_ToNumber(&number, &text);
        EXPECT_EQ(number.real, c.number) << c.text;
        ValueFree(&text);
    }
    // The bytes C2 85 encode U+0085. It is not trimmed, so it stays in front of the 1 and the
    // whole text reads as NaN.
    ScriptValue text, number;
    ValueMakeString(&text, "\xC2\x85"
                           "1");
    JS_ToNumber(&number, &text);
    EXPECT_TRUE(std::isnan(number.real)) << "U+0085 is no white space";
    ValueFree(&text);
}

// Each boundary is tried from both sides: 'z' is worth 35, so radix 36 takes it and radix 35 gives
// -1. Radix 0 has no digits, not even '0'.
TEST(JS_DigitValue, EitherCaseBelowTheRadix) {
    EXPECT_EQ(JS_DigitValue('z', 36), 35);
    EXPECT_EQ(JS_DigitValue('z', 35), -1);
    EXPECT_EQ(JS_DigitValue('Z', 36), 35);
    EXPECT_EQ(JS_DigitValue('8', 8), -1);
    EXPECT_EQ(JS_DigitValue('7', 8), 7);
    EXPECT_EQ(JS_DigitValue('0', 0), -1);
    EXPECT_EQ(JS_DigitValue('-', 36), -1);
    EXPECT_TRUE(JS_IsDigit('f', 16));
    EXPECT_FALSE(JS_IsDigit('g', 16));
}

// -0.0 == 0.0 holds, so only the sign bit separates them. The fabs clears the sign of NAN, which
// the macro itself does not promise.
TEST(JS_SignBitClear, TellsPositiveZeroFromNegative) {
    EXPECT_FALSE(JS_SignBitClear(-0.0));
    EXPECT_TRUE(JS_SignBitClear(0.0));
    EXPECT_FALSE(JS_SignBitClear(-INFINITY));
    EXPECT_TRUE(JS_SignBitClear(INFINITY));
    EXPECT_TRUE(JS_SignBitClear(std::fabs(NAN)));
}

} // namespace
