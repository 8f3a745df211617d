/*
 * Pins down the ordering of two script values, given as -1, 0 or 1 with a tolerance for numbers.
 * The rule is picked by the pair of kinds, so tables and single checks walk through numbers,
 * integers, strings, arrays and pointers, often in both operand orders. The result is not a true
 * ordering: several pairs answer 1 whichever side comes first, so a 1 can mean "greater" or merely
 * "not equal".
 */
#include "Value/Value_Compare.h"
#include "tests/support/TestValues.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

TEST(ValueCompare, NumbersAreEqualWithinEpsilon) {
    ScriptValue one = TestOfKind(VALUE_REAL, 1), near = TestOfKind(VALUE_REAL, 1.000000001),
                trueValue = TestOfKind(VALUE_BOOL, 1);
    // The two differ by about 1e-9, which lies inside a tolerance of 1e-8 but counts as a
    // difference when the tolerance is 0.
    EXPECT_EQ(Value_Compare(&one, &near, 1e-8), 0);
    EXPECT_EQ(Value_Compare(&one, &near, 0), -1);
    EXPECT_EQ(Value_Compare(&near, &one, 0), 1);
    EXPECT_EQ(Value_Compare(&trueValue, &one, 0), 0);
    EXPECT_EQ(ComparisonEpsilon, 1e-10);
    ScriptValue nan = TestOfKind(VALUE_REAL, std::nan(""));
    // NaN gives 1 on either side, so swapping the operands does not flip the sign.
    EXPECT_EQ(Value_Compare(&nan, &one, 1e-10), 1);
    EXPECT_EQ(Value_Compare(&one, &nan, 1e-10), 1);
}

// 16777217 is 2^24 + 1, which single precision rounds to 16777216, hence equal. For two int32
// values the sign of the wrapped difference decides: 2147483647 - (-1) wraps to the lowest int32,
// so the larger value compares as -1.
TEST(ValueCompare, IntegersMeetNumbersByThePairRule) {
    const struct {
        const char* name;
        ScriptValue a, b;
        int32_t order;
    } cases[] = {
        {"int32 meets a number in single precision", TestOfKind(VALUE_INT32, 16777217),
         TestOfKind(VALUE_REAL, 16777216), 0},
        {"number against int64 truncates", TestOfKind(VALUE_REAL, 5.9), TestOfKind(VALUE_INT64, 5), 0},
        {"int64 against int32 widens", TestOfKind(VALUE_INT64, -1), TestOfKind(VALUE_INT32, 0), -1},
        {"int32 difference wraps", TestOfKind(VALUE_INT32, 2147483647), TestOfKind(VALUE_INT32, -1), -1},
        {"bool against int32 truncates", TestOfKind(VALUE_BOOL, 1.7), TestOfKind(VALUE_INT32, 1), 0},
        {"int32 against undefined", TestOfKind(VALUE_INT32, 1), TestOfKind(VALUE_UNDEFINED), 1},
        {"undefined against int32", TestOfKind(VALUE_UNDEFINED), TestOfKind(VALUE_INT32, 1), 1},
        {"undefined against undefined", TestOfKind(VALUE_UNDEFINED), TestOfKind(VALUE_UNDEFINED), 0},
        {"number against undefined", TestOfKind(VALUE_REAL, 1), TestOfKind(VALUE_UNDEFINED), -1},
        {"two nulls are never equal", TestOfKind(VALUE_NULL), TestOfKind(VALUE_NULL), 1},
        {"number below a string", TestOfKind(VALUE_REAL, 5), TestOfKind(VALUE_STRING), -1},
        {"string above a number", TestOfKind(VALUE_STRING), TestOfKind(VALUE_REAL, 5), 1},
        {"string against undefined", TestOfKind(VALUE_STRING), TestOfKind(VALUE_UNDEFINED), 1},
        {"marks in the high bits do not count", TestOfKind(VALUE_REAL | 0x80000000u, 2),
         TestOfKind(VALUE_INT32 | 0x40000000u, 2), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value_Compare(&c.a, &c.b, 1e-10), c.order) << c.name;
}

// The byte 0xC3 is 195 when unsigned and so sorts above "z" at 122; read as a signed char it would
// be negative and sort below.
TEST(ValueCompare, StringsCompareByUnsignedBytes) {
    ScriptValue apple = TestText("apple"), apples = TestText("apples"), accented = TestText("\xC3"),
                z = TestText("z"), empty = TestText(""), nullText = TestText(nullptr),
                number = TestOfKind(VALUE_REAL, 1), undefined = TestOfKind(VALUE_UNDEFINED);
    // A string kind without any record differs from a record with null text: it is not even equal
    // to itself. It owns nothing, so it is left out of the release loop.
    ScriptValue noRecord = TestOfKind(VALUE_STRING);
    noRecord.str = nullptr;
    EXPECT_EQ(Value_Compare(&apple, &apples, 0), -1);
    EXPECT_EQ(Value_Compare(&apple, &apple, 0), 0);
    EXPECT_EQ(Value_Compare(&accented, &z, 0), 1);
    // Empty and null text count as equal, yet null against a real text gives 1 in both orders.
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
    ScriptValue a = TestOfKind(VALUE_UNDEFINED), b = TestOfKind(VALUE_UNDEFINED),
                c = TestOfKind(VALUE_UNDEFINED), one = TestOfKind(VALUE_REAL, 1);
    ValueArraySet(&a, &one, 0);
    // Assignment shares the record, so a and b are equal. The array c has the same contents in a
    // record of its own and is therefore different.
    ValueAssign(&b, &a);
    ValueArraySet(&c, &one, 0);
    EXPECT_EQ(Value_Compare(&a, &b, 0), 0);
    EXPECT_EQ(Value_Compare(&a, &c, 0), 1);
    // Two cells of one array guarantee that the first address is the lower one.
    int cells[2];
    ScriptValue low = TestOfKind(VALUE_PTR), high = TestOfKind(VALUE_PTR);
    low.ptr = &cells[0];
    high.ptr = &cells[1];
    // Pointers order the other way round from numbers: the lower address gives 1, the higher one
    // -1.
    EXPECT_EQ(Value_Compare(&low, &high, 0), 1);
    EXPECT_EQ(Value_Compare(&high, &low, 0), -1);
    EXPECT_EQ(Value_Compare(&low, &low, 0), 0);
    for (ScriptValue* v : {&a, &b, &c})
        ValueFree(v);
}

} // namespace
