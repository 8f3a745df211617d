#include "Code/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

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
    for (const char* text : {"12abc", "abc", "inf", "nan", "-0x10", "1e", "0x", ".", "1 2", "infinity"})
        EXPECT_TRUE(std::isnan(NumberOfText(text))) << text;
}

TEST(JS_ToNumber, PlainKindsConvertAndOthersAreRefused) {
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
    EXPECT_EQ(JS_ToNumber(&result, &value), JS_CONVERT_REFUSED);
}

TEST(JS_ToInt32, WrapsModuloTwoToThe32) {
    EXPECT_EQ(NumberOfText("4294967297", JS_ToInt32), 1);
    EXPECT_EQ(NumberOfText("2147483648", JS_ToInt32), -2147483648.0);
    EXPECT_EQ(NumberOfText("-1.9", JS_ToInt32), -1);
    EXPECT_EQ(NumberOfText("abc", JS_ToInt32), 0);
    EXPECT_EQ(NumberOfText("Infinity", JS_ToInt32), 0);
    EXPECT_EQ(NumberOfText("-1", JS_ToUint32), 4294967295.0);
    EXPECT_EQ(NumberOfText("-4294967297", JS_ToUint32), 4294967295.0);
}

} // namespace
