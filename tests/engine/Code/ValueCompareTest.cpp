#include "Code/Value_Compare.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

ScriptValue Of(uint32_t kind, double real = 0) {
    ScriptValue value;
    value.flags = 0;
    value.kind = kind;
    if (kind == VALUE_INT32)
        value.i32 = int32_t(real);
    else if (kind == VALUE_INT64)
        value.i64 = int64_t(real);
    else
        value.i64 = 0, value.real = real;
    return value;
}

ScriptValue Text(const char* text) {
    ScriptValue value;
    ValueMakeString(&value, text);
    return value;
}

TEST(ValueCompare, NumbersAreEqualWithinEpsilon) {
    ScriptValue one = Of(VALUE_REAL, 1), near = Of(VALUE_REAL, 1.000000001), trueValue = Of(VALUE_BOOL, 1);
    EXPECT_EQ(Value_Compare(&one, &near, 1e-8), 0);
    EXPECT_EQ(Value_Compare(&one, &near, 0), -1);
    EXPECT_EQ(Value_Compare(&near, &one, 0), 1);
    EXPECT_EQ(Value_Compare(&trueValue, &one, 0), 0);
    EXPECT_EQ(ComparisonEpsilon, 1e-10);
    ScriptValue nan = Of(VALUE_REAL, std::nan(""));
    EXPECT_EQ(Value_Compare(&nan, &one, 1e-10), 1);
    EXPECT_EQ(Value_Compare(&one, &nan, 1e-10), 1);
}

TEST(ValueCompare, IntegersMeetNumbersByThePairRule) {
    const struct {
        const char* name;
        ScriptValue a, b;
        int32_t order;
    } cases[] = {
        {"int32 meets a number in single precision", Of(VALUE_INT32, 16777217), Of(VALUE_REAL, 16777216), 0},
        {"number against int64 truncates", Of(VALUE_REAL, 5.9), Of(VALUE_INT64, 5), 0},
        {"int64 against int32 widens", Of(VALUE_INT64, -1), Of(VALUE_INT32, 0), -1},
        {"int32 difference wraps", Of(VALUE_INT32, 2147483647), Of(VALUE_INT32, -1), -1},
        {"bool against int32 truncates", Of(VALUE_BOOL, 1.7), Of(VALUE_INT32, 1), 0},
        {"int32 against undefined", Of(VALUE_INT32, 1), Of(VALUE_UNDEFINED), 1},
        {"undefined against int32", Of(VALUE_UNDEFINED), Of(VALUE_INT32, 1), 1},
        {"undefined against undefined", Of(VALUE_UNDEFINED), Of(VALUE_UNDEFINED), 0},
        {"number against undefined", Of(VALUE_REAL, 1), Of(VALUE_UNDEFINED), -1},
        {"two nulls are never equal", Of(VALUE_NULL), Of(VALUE_NULL), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value_Compare(&c.a, &c.b, 1e-10), c.order) << c.name;
}

TEST(ValueCompare, StringsCompareByUnsignedBytes) {
    ScriptValue apple = Text("apple"), apples = Text("apples"), accented = Text("\xC3"), z = Text("z"),
                empty = Text(""), nullText = Text(nullptr), number = Of(VALUE_REAL, 1),
                undefined = Of(VALUE_UNDEFINED);
    ScriptValue noRecord = Of(VALUE_STRING);
    noRecord.str = nullptr;
    EXPECT_EQ(Value_Compare(&apple, &apples, 0), -1);
    EXPECT_EQ(Value_Compare(&apple, &apple, 0), 0);
    EXPECT_EQ(Value_Compare(&accented, &z, 0), 1);
    EXPECT_EQ(Value_Compare(&empty, &nullText, 0), 0);
    EXPECT_EQ(Value_Compare(&nullText, &apple, 0), 1);
    EXPECT_EQ(Value_Compare(&apple, &nullText, 0), 1);
    EXPECT_EQ(Value_Compare(&noRecord, &noRecord, 0), 1);
    EXPECT_EQ(Value_Compare(&number, &apple, 0), -1);
    EXPECT_EQ(Value_Compare(&apple, &number, 0), 1);
    EXPECT_EQ(Value_Compare(&apple, &undefined, 0), 1);
    EXPECT_EQ(Value_Compare(&undefined, &apple, 0), 1);
    for (ScriptValue* v : {&apple, &apples, &accented, &z, &empty, &nullText})
        ValueFree(v);
}

TEST(ValueCompare, ArraysArePointersAreByIdentity) {
    ScriptValue a = Of(VALUE_UNDEFINED), b = Of(VALUE_UNDEFINED), c = Of(VALUE_UNDEFINED),
                one = Of(VALUE_REAL, 1);
    ValueArraySet(&a, &one, 0);
    ValueAssign(&b, &a);
    ValueArraySet(&c, &one, 0);
    EXPECT_EQ(Value_Compare(&a, &b, 0), 0);
    EXPECT_EQ(Value_Compare(&a, &c, 0), 1);
    int cells[2];
    ScriptValue low = Of(VALUE_PTR), high = Of(VALUE_PTR);
    low.ptr = &cells[0];
    high.ptr = &cells[1];
    EXPECT_EQ(Value_Compare(&low, &high, 0), 1);
    EXPECT_EQ(Value_Compare(&high, &low, 0), -1);
    EXPECT_EQ(Value_Compare(&low, &low, 0), 0);
    for (ScriptValue* v : {&a, &b, &c})
        ValueFree(v);
}

} // namespace
