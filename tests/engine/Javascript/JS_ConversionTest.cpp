/*
 * Checks the conversions and value tests that need no script object: text to number, wrapping to
 * 32 bits, number to text, truth, typeof and strict equality. Two small helpers carry most of the
 * work, one taking a text through a chosen converter and one returning a number's text as a
 * string. The other tests fill in ScriptValue fields by hand, so they must set flags, kind and
 * payload themselves and free the texts they create. Number formatting is checked against a short
 * table and then against a file of reference texts.
 */
#include "Value/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The converter is a parameter so that the 32-bit conversions can share this path. The result
// starts as undefined, so the check for VALUE_REAL proves that the converter wrote it; the 32-bit
// converters also deliver their integer as a real.
double NumberOfText(const char* text, int32_t (*convert)(ScriptValue*, const ScriptValue*) = JS_ToNumber) {
    ScriptValue value, result;
    ValueMakeString(&value, text);
    ValueSetUndefined(&result);
    EXPECT_EQ(convert(&result, &value), JS_CONVERT_DONE);
    EXPECT_EQ(ValueKind(&result), VALUE_REAL);
    ValueFree(&value);
    return result.real;
}

TEST(JS_ToNumber, ParsesNumericLiteralsAfterTrimmingWhiteSpace) {
    // A text that is empty or holds only white space counts as 0, not NaN. The bytes EF BB BF are
    // U+FEFF, which is trimmed like a blank.
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"12", 12},
        {"  -3.5e2\t\n", -350},
        {"", 0},
        {" \xC2\xA0", 0},
        {".5", 0.5},
        {"5.", 5},
        {"0x1F", 31},
        {"+Infinity", INFINITY},
        {"-Infinity", -INFINITY},
        {"\xEF\xBB\xBF"
         "7",
         7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberOfText(c.text), c.number) << c.text;
    // The whole text must be one literal. The C function strtod would accept "inf", "nan",
    // "infinity" and "-0x10", so its answer alone cannot decide these cases.
    for (const char* text : {"12abc", "abc", "inf", "nan", "-0x10", "1e", "0x", ".", "1 2", "infinity"})
        EXPECT_TRUE(std::isnan(NumberOfText(text))) << text;
}

TEST(JS_ToNumber, PlainKindsConvertAndEngineKindsLeaveTheResult) {
    ScriptValue result, value;
    value.flags = 0;
    value.kind = VALUE_INT32;
    value.i32 = -4;
    JS_ToNumber(&result, &value);
    EXPECT_EQ(result.real, -4);
    value.kind = VALUE_NULL;
    JS_ToNumber(&result, &value);
    EXPECT_EQ(result.real, 0);
    value.kind = VALUE_UNDEFINED;
    JS_ToNumber(&result, &value);
    EXPECT_TRUE(std::isnan(result.real));
    value.kind = VALUE_ARRAY;
    value.arr = nullptr;
    // For an engine kind such as an array the conversion reports success but writes nothing, so
    // the 7 survives. A caller must give the result a value beforehand if it may meet such kinds.
    ValueSetReal(&result, 7);
    EXPECT_EQ(JS_ToNumber(&result, &value), JS_CONVERT_DONE);
    EXPECT_EQ(result.real, 7);
}

TEST(JS_ToInt32, WrapsModuloTwoToThe32) {
    // 4294967297 is 2^32 + 1 and leaves 1. 2147483648 is 2^31, one past the largest int32, and
    // wraps to the smallest.
    EXPECT_EQ(NumberOfText("4294967297", JS_ToInt32), 1);
    EXPECT_EQ(NumberOfText("2147483648", JS_ToInt32), -2147483648.0);
    EXPECT_EQ(NumberOfText("-1.9", JS_ToInt32), -1);
    EXPECT_EQ(NumberOfText("abc", JS_ToInt32), 0);
    EXPECT_EQ(NumberOfText("Infinity", JS_ToInt32), 0);
    EXPECT_EQ(NumberOfText("-1", JS_ToUint32), 4294967295.0);
    // -4294967297 is -(2^32) - 1. Adding 2^32 twice brings it into the unsigned range as
    // 4294967295, the same value that -1 gives.
    EXPECT_EQ(NumberOfText("-4294967297", JS_ToUint32), 4294967295.0);
}

} // namespace

namespace {

std::string TextOfNumber(double number) {
    char text[JS_NUMBER_TEXT_SIZE];
    JS_NumberToText(number, text);
    return text;
}

TEST(JS_ToString, NumbersTakeTheShortestDigitsInTheirShape) {
    // 1e-6 is still written out while 1e-7 takes an exponent. Negative zero loses its sign, and
    // 0.1 + 0.2 needs 17 digits to read back as the same double.
    const struct {
        double number;
        const char* text;
    } cases[] = {
        {1e6, "1000000"},         {1e21, "1e+21"},    {1.23456e25, "12345600000000000000000000"},
        {1e-6, "0.000001"},       {1e-7, "1e-7"},     {-0.5, "-0.5"},
        {123.45, "123.45"},       {1.5e-7, "1.5e-7"}, {NAN, "NaN"},
        {-INFINITY, "-Infinity"}, {-0.0, "0"},        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOfNumber(c.number), c.text) << c.text;
}

// The expected texts come from tests/data/js_number_text.py (Python's shortest digits, reshaped).
TEST(JS_ToString, SeededDoublesMatchTheIndependentReference) {
    std::ifstream golden(VEL_TEST_DATA_DIR "/js_number_text.txt");
    ASSERT_TRUE(golden) << "missing js_number_text.txt";
    std::string bits, expected;
    int32_t count = 0, wrong = 0;
    while (golden >> bits >> expected) {
        // Each record is a double's bit pattern in hexadecimal followed by its text. Copying the
        // bits avoids parsing a decimal number, which could hide a rounding error;
        // 3ff0000000000000, for example, is exactly 1.
        uint64_t pattern = std::stoull(bits, nullptr, 16);
        double number;
        std::memcpy(&number, &pattern, sizeof number);
        // The counter rises only on a mismatch, because && skips it otherwise. All mismatches are
        // counted, but only the first five are printed.
        if (TextOfNumber(number) != expected && ++wrong <= 5)
            ADD_FAILURE() << bits << ": " << TextOfNumber(number) << " != " << expected;
        ++count;
    }
    // A shortened or malformed file would end the loop early with no mismatch, so the number of
    // records is checked too.
    EXPECT_EQ(count, 10000);
    EXPECT_EQ(wrong, 0);
}

TEST(JS_ToString, PlainKindsHaveTheirNames) {
    ScriptValue value, result;
    value.flags = 0;
    const struct {
        uint32_t kind;
        double payload;
        const char* text;
    } cases[] = {{VALUE_UNDEFINED, 0, "undefined"},
                 {VALUE_NULL, 0, "null"},
                 {VALUE_BOOL, 0, "false"},
                 {VALUE_BOOL, 1, "true"},
                 {VALUE_VEC3, 0, "[[unknown]]"}};
    for (const auto& c : cases) {
        value.kind = c.kind;
        // A bool keeps its truth in the real member as 0.0 or 1.0, so one assignment serves every
        // row. The other kinds in the table have fixed names.
        value.real = c.payload;
        ASSERT_EQ(JS_ToString(&result, &value), JS_CONVERT_DONE);
        EXPECT_STREQ(result.str->text, c.text);
        ValueFree(&result);
    }
    value.kind = VALUE_INT32;
    value.i32 = -12;
    JS_ToString(&result, &value);
    EXPECT_STREQ(result.str->text, "-12");
    ValueFree(&result);
}

TEST(JS_ToNumber, HexadecimalWrapsIntoASignedInteger) {
    // 0xFFFFFFFF is 2^32 - 1, which as a signed 32-bit integer is -1. The decimal text 4294967297
    // is not wrapped unless a 32-bit conversion is asked for.
    EXPECT_EQ(NumberOfText("0xFFFFFFFF"), -1);
    EXPECT_EQ(NumberOfText("0x1A"), 26);
    EXPECT_EQ(NumberOfText("  12  "), 12);
    EXPECT_TRUE(std::isnan(NumberOfText("Infinityx")));
}

TEST(JS_ValueTests, TruthTypeofAndStrictEquality) {
    ScriptValue empty, zeroText, nan, one, yes, null, undefined, int3, real3;
    ValueMakeString(&empty, "");
    ValueMakeString(&zeroText, "0");
    ValueSetReal(&nan, NAN);
    ValueSetReal(&one, 1);
    ValueSetReal(&real3, 3);
    // Copying first and then changing the kind keeps the payload of 1.0, which makes this value
    // true.
    yes = one;
    yes.kind = VALUE_BOOL;
    ValueSetUndefined(&undefined);
    null = undefined;
    null.kind = VALUE_NULL;
    int3.flags = 0;
    int3.kind = VALUE_INT32;
    int3.i64 = 3;
    // A text is false only when it is empty; its numeric value plays no part, so "0" is true.
    EXPECT_FALSE(JS_ToBoolean(&empty));
    EXPECT_TRUE(JS_ToBoolean(&zeroText));
    EXPECT_FALSE(JS_ToBoolean(&nan));
    EXPECT_STREQ(JS_TypeOf(&null), "object");
    EXPECT_STREQ(JS_TypeOf(&yes), "boolean");
    EXPECT_STREQ(JS_TypeOf(&int3), "number");
    ScriptValue accessor = undefined;
    accessor.kind = VALUE_ACCESSOR;
    EXPECT_STREQ(JS_TypeOf(&accessor), "[[unknown]]");
    // A bool and a real with the same payload count as strictly equal here, though typeof names
    // them differently. Null and undefined remain distinct.
    EXPECT_TRUE(JS_StrictEquals(&yes, &one));
    EXPECT_FALSE(JS_StrictEquals(&null, &undefined));
    EXPECT_FALSE(JS_StrictEquals(&int3, &real3)); // an int32 on the left is never strictly equal
    EXPECT_TRUE(JS_StrictEquals(&real3, &int3));
    EXPECT_FALSE(JS_StrictEquals(&nan, &nan));
    ValueFree(&empty);
    ValueFree(&zeroText);
}

} // namespace
