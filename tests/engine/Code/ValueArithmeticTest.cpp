/*
 * Checks arithmetic on script values: compound assignment in place, concatenation, and the forms
 * that take a plain integer or real constant. Operands are built with a chosen kind, passed to one
 * operation, and then read back as a kind and a payload, because the kind of the result is as much
 * a part of the rules as its number. Refused operations run while an error capture is alive, so
 * the message text can be compared together with what was left in the operand or the result.
 */
#include "Value/ValueArithmetic.h"
#include "Value/ValueConversion.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/TestValues.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace {

// Widens the payload to a double so that one table column can hold the expected result of any
// numeric kind. Bool has no case of its own because it keeps its number in real, as a number does.
// Int64 results must stay within 2^53 to compare exactly.
double Payload(const ScriptValue& value) {
    switch (ValueKind(&value)) {
    case VALUE_INT32:
        return value.i32;
    case VALUE_INT64:
        return double(value.i64);
    default:
        return value.real;
    }
}

struct CompoundCase {
    const char* name;
    // Changes its first argument in place, so the test reads the outcome from the left operand.
    ScriptValue* (*assign)(ScriptValue*, ScriptValue*);
    uint32_t leftKind;
    double left;
    uint32_t rightKind;
    double right;
    uint32_t resultKind;
    double result;
};

// Adding or subtracting a real keeps an int32 and cuts the fraction: 7 + 2.9 is 9.9, stored as 9.
// Multiplying or dividing by a real turns it into a number: 7 * 2.5 is 17.5. An int64 on either
// side makes an integer result int64, and integer division cuts toward zero, so -9 / 2 is -4.
// Int32 overflow keeps the low 32 bits: 65536 * 65536 is 2^32, which leaves 0.
TEST(ValueArithmetic, TheLeftOperandDecidesTheResultKind) {
    const CompoundCase cases[] = {
        {"int32 += number", ValueAddAssign, VALUE_INT32, 7, VALUE_REAL, 2.9, VALUE_INT32, 9},
        {"int32 *= number", ValueMulAssign, VALUE_INT32, 7, VALUE_REAL, 2.5, VALUE_REAL, 17.5},
        {"int32 /= int32", ValueDivAssign, VALUE_INT32, 7, VALUE_INT32, 2, VALUE_INT32, 3},
        {"int32 /= number", ValueDivAssign, VALUE_INT32, 7, VALUE_REAL, 2, VALUE_REAL, 3.5},
        {"int32 *= int64", ValueMulAssign, VALUE_INT32, -3, VALUE_INT64, 4, VALUE_INT64, -12},
        {"int32 -= number", ValueSubAssign, VALUE_INT32, 7, VALUE_REAL, 2.9, VALUE_INT32, 5},
        {"int64 /= int32", ValueDivAssign, VALUE_INT64, -9, VALUE_INT32, 2, VALUE_INT64, -4},
        {"int32 /= int64 widens", ValueDivAssign, VALUE_INT32, 7, VALUE_INT64, 2, VALUE_INT64, 3},
        {"int32 *= int32 wraps", ValueMulAssign, VALUE_INT32, 65536, VALUE_INT32, 65536, VALUE_INT32, 0},
        {"int64 *= int32 widens the right", ValueMulAssign, VALUE_INT64, 3, VALUE_INT32, -2, VALUE_INT64, -6},
        {"int64 *= number", ValueMulAssign, VALUE_INT64, 3, VALUE_REAL, 0.5, VALUE_REAL, 1.5},
        {"bool += number", ValueAddAssign, VALUE_BOOL, 1, VALUE_REAL, 2, VALUE_BOOL, 3},
        {"number /= 0", ValueDivAssign, VALUE_REAL, 1, VALUE_REAL, 0, VALUE_REAL, INFINITY},
        {"int32 wraps", ValueAddAssign, VALUE_INT32, 2147483647, VALUE_INT32, 1, VALUE_INT32, -2147483648.0},
        {"lowest int32 / -1 wraps", ValueDivAssign, VALUE_INT32, -2147483648.0, VALUE_INT32, -1, VALUE_INT32,
         -2147483648.0},
        {"number -= undefined", ValueSubAssign, VALUE_REAL, 4, VALUE_UNDEFINED, 0, VALUE_REAL, 4},
    };
    for (const CompoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue left = TestOfKind(c.leftKind, c.left), right = TestOfKind(c.rightKind, c.right);
        c.assign(&left, &right);
        EXPECT_EQ(ValueKind(&left), c.resultKind);
        EXPECT_EQ(Payload(left), c.result);
    }
    // NaN is unequal to itself, so 0 / 0 cannot be a row of the table and needs isnan.
    ScriptValue nan = TestOfKind(VALUE_REAL, 0), zero = TestOfKind(VALUE_REAL, 0);
    ValueDivAssign(&nan, &zero);
    EXPECT_TRUE(std::isnan(nan.real));
}

TEST(ValueArithmetic, IntegerDivisionByZeroIsARunTimeErrorAndLeavesTheOperand) {
    const struct {
        uint32_t leftKind, rightKind;
    } cases[] = {{VALUE_INT32, VALUE_INT32},
                 {VALUE_INT32, VALUE_INT64},
                 {VALUE_INT64, VALUE_INT32},
                 {VALUE_INT64, VALUE_INT64}};
    for (const auto& c : cases) {
        // Created anew for each pairing, so Text() holds the message of that one division.
        RuntimeErrorCapture errors;
        ScriptValue left = TestOfKind(c.leftKind, 9), zero = TestOfKind(c.rightKind, 0);
        ValueDivAssign(&left, &zero);
        EXPECT_EQ(errors.Text(), "DoDiv :: Divide by zero");
        EXPECT_EQ(ValueKind(&left), c.leftKind);
        // The 9 must survive: the error is reported before anything is written to the left
        // operand.
        EXPECT_EQ(Payload(left), 9);
    }
}

TEST(ValueArithmetic, RefusedOperandsArePrintedInTheError) {
    RuntimeErrorCapture errors;
    ScriptValue undefined = TestOfKind(VALUE_UNDEFINED, 0), three = TestOfKind(VALUE_REAL, 3);
    ValueSubAssign(&undefined, &three);
    EXPECT_EQ(errors.Text(), "invalid type for -= lhs=undefined (type=5), rhs=3 (type=0)");
    EXPECT_EQ(ValueKind(&undefined), VALUE_UNDEFINED);

    // Messages accumulate in the capture, so they are cleared before each further operation.
    errors.texts.clear();
    ScriptValue text, result;
    ValueMakeString(&text, "a");
    ValueAddInt(&result, &text, 1);
    EXPECT_EQ(errors.Text(), "unable to add a number to string");
    // Although the addition is refused, the result still receives the string operand, so it has to
    // be freed like any other string.
    EXPECT_STREQ(ValueGetStringText(&result), "a");
    ValueFree(&result);

    errors.texts.clear();
    ValueAddAssign(&text, &three);
    EXPECT_EQ(errors.Text(), "unable to add a number to string");
    errors.texts.clear();
    // A string on the left is refused by both operators, but with different wording: += gives a
    // fixed sentence, *= prints both operands with their kinds.
    ValueMulAssign(&text, &three);
    EXPECT_EQ(errors.Text(), "invalid type for *= lhs=a (type=1), rhs=3 (type=0)");
    ValueFree(&text);
}

TEST(ValueArithmetic, StringsConcatenate) {
    ScriptValue a, b, joined, nullA, nullB;
    ValueMakeString(&a, "Bris");
    ValueMakeString(&b, "ella");
    ValueAdd(&joined, &a, &b);
    EXPECT_STREQ(ValueGetStringText(&joined), "Brisella");
    EXPECT_STREQ(ValueGetStringText(&a), "Bris");
    // Source and destination are the same value here, so the old text must stay readable until the
    // doubled one has been built.
    ValueAddAssign(&a, &a);
    EXPECT_STREQ(ValueGetStringText(&a), "BrisBris");
    ValueMakeString(&nullA, nullptr);
    ValueMakeString(&nullB, nullptr);
    // Two strings with null text join to a string whose text is still null, not to an empty one.
    ValueAddAssign(&nullA, &nullB);
    EXPECT_EQ(ValueKind(&nullA), VALUE_STRING);
    EXPECT_EQ(ValueGetStringText(&nullA), nullptr);
    for (ScriptValue* v : {&a, &b, &joined, &nullA, &nullB})
        ValueFree(v);
}

TEST(ValueArithmetic, ConstantOperandsFollowTheirOwnRules) {
    RuntimeErrorCapture errors;
    ScriptValue result, text, undefined = TestOfKind(VALUE_UNDEFINED, 0), three = TestOfKind(VALUE_INT32, 3);
    ValueMakeString(&text, "2");
    // With the constant on the left, the text is converted to a number: 1 + "2" gives 3, not "12".
    IntAddValue(&result, 1, &text);
    EXPECT_EQ(ValueKind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 3);
    // Undefined passes through without an error, unlike the undefined left operand of -= above.
    ValueAddInt(&result, &undefined, 1);
    EXPECT_EQ(ValueKind(&result), VALUE_UNDEFINED);
    // Multiplying by an integer constant yields a number even for an int32 operand, whereas int32
    // *= int32 stays int32.
    ValueMulInt(&result, &three, 2);
    EXPECT_EQ(ValueKind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 6);
    // Addition keeps the operand's int32 kind: 3 + 2.9 is 5.9, cut to 5.
    ValueAddReal(&result, &three, 2.9);
    EXPECT_EQ(ValueKind(&result), VALUE_INT32);
    EXPECT_EQ(result.i32, 5);
    RealSubValue(&result, 10, &three);
    EXPECT_EQ(ValueKind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 7);
    ValueDivReal(&result, &three, 2);
    EXPECT_EQ(result.real, 1.5);
    ScriptValue marked = TestOfKind(VALUE_REAL, 1);
    marked.kind |= 0x80000000u; // a marked value is copied unchanged
    ValueAddInt(&result, &marked, 1);
    EXPECT_EQ(result.real, 1);
    EXPECT_TRUE(errors.texts.empty());
    ValueFree(&text);
}

} // namespace
