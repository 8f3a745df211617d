/*
 * Fixes the rules of vel::Value with written-out results: which kind an operator returns, how
 * numbers are truncated and compared, what is refused with which error, and how strings and arrays
 * are shared. Many tests build a table whose entries are computed as it is initialised, so the
 * RuntimeErrorCapture has to be declared before the table. The array and string tests also look at
 * row lengths, reference counts and owners, because a wrong copy or a lost owner need not show in
 * the numbers read back.
 */
#include "Code/GameValue.h"
#include "tests/support/RuntimeErrorCapture.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vel::Value;

TEST(GameValue, ArithmeticFollowsTheLeftOperand) {
    Value hp = 3;
    hp -= 1;
    // Traced through: 3 - 1 is 2, times 2 is 4, plus 0.5 is 4.5.
    hp = hp * 2 + 0.5;
    EXPECT_EQ(hp.Kind(), VALUE_REAL);
    EXPECT_EQ(hp.Real(), 4.5);
    Value count = Value::FromInt32(7);
    // The int32 on the left decides the kind, so the fraction is lost and the sum is 9, not 9.9.
    EXPECT_EQ((count + 2.9).Kind(), VALUE_INT32);
    EXPECT_EQ((count + 2.9).Int32(), 9);
    EXPECT_EQ((count * 2).Kind(), VALUE_REAL); // a constant on the right of * turns it into a number
    // Two int32 operands divide as integers, 7 / 2 = 3, while the plain constant 2 on the next
    // line is a number and gives 3.5.
    EXPECT_EQ((count / Value::FromInt32(2)).Int32(), 3);
    EXPECT_EQ((count / 2).Real(), 3.5);
    EXPECT_EQ((10 - count).Real(), 3);
    EXPECT_EQ((1 / Value(4)).Real(), 0.25);
    Value undefined;
    EXPECT_EQ((undefined + 1).Kind(), VALUE_UNDEFINED);
}

// The limit itself is false, and so is -1: truth means above one half, not different from zero. A
// string can be true here, although And and Or refuse one.
TEST(GameValue, TruthIsANumberAboveOneHalf) {
    EXPECT_FALSE(Value(0.5));
    EXPECT_TRUE(Value(0.51));
    EXPECT_FALSE(Value::FromInt32(-1));
    EXPECT_TRUE(Value::FromBool(true));
    EXPECT_FALSE(Value());
    EXPECT_TRUE(Value("1"));
}

TEST(GameValue, ComparisonsUseTheEpsilonAndTheKindOrder) {
    Value third = 1.0 / 3.0;
    EXPECT_TRUE(third * 3 == 1);
    // A difference of 0.0001 is far outside the epsilon, so the order still shows.
    EXPECT_TRUE(Value(1) < Value(1.0001));
    EXPECT_TRUE(Value(5) >= Value::FromInt64(5));
    // Operands of different kinds still have an order: a number comes before a string. Between
    // strings, a prefix comes before the longer text.
    EXPECT_TRUE(Value(2) < "text");
    EXPECT_TRUE(Value("apple") < Value("apples"));
    EXPECT_TRUE(Value("abc") == "abc");
    EXPECT_TRUE(Value("abc") != Value());
}

TEST(GameValue, StringsConcatenateAndRefuseNumbers) {
    Value name = "Bris";
    Value level = "3";
    Value title = name + "ella (" + level + ")";
    EXPECT_STREQ(title.Text(), "Brisella (3)");
    // Declared after the concatenations, so the text checked below belongs to the refused sum
    // alone.
    RuntimeErrorCapture errors;
    Value sum = name + 1;
    EXPECT_EQ(errors.Text(), "unable to add a number to string");
    EXPECT_STREQ(sum.Text(), "Bris");
}

// The first value to write the array owns it. A holder that is not the owner gets its own copy
// when it writes, but the owner writes in place, and holders still sharing the array see the
// change.
TEST(GameValue, ArraysCopyOnWriteThroughValuesToo) {
    Value a;
    a[0] = 1;
    Value b = a; // shares; a owns
    b[0] = 2;    // b separates
    EXPECT_EQ(a[0].Real(), 1);
    EXPECT_EQ(b[0].Real(), 2);
    // c only reads, so it goes on sharing a's array and later sees the 3.
    Value c = a;
    a[0] = 3; // the owner writes for c as well
    EXPECT_EQ(c[0].Real(), 3);

    Value moved = std::move(a); // ownership follows the move
    EXPECT_TRUE(ValueOwnsArray(&moved));
    EXPECT_EQ(a.Kind(), VALUE_UNDEFINED);
    // Moving a value onto itself must keep the array; emptying the source after the transfer would
    // lose it.
    moved = std::move(moved);
    EXPECT_EQ(moved[0].Real(), 3);
}

} // namespace

namespace {

using vel::Value;

Value Int32(int32_t number) {
    return Value::FromInt32(number);
}

// The result is computed when the entry is built, before CheckCases is called, so an error it
// raises goes to the capture the caller declared beforehand.
struct OperatorCase {
    const char* text;
    Value result;
    uint32_t kind;
    double expected;
    const char* error;
};

void CheckCases(const std::vector<OperatorCase>& cases) {
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.result.Kind(), c.kind);
        // Real() turns an integer result into a double, so one column of expected numbers serves
        // all the kinds.
        EXPECT_EQ(c.result.Real(), c.expected);
    }
}

// div truncates toward zero, so -7 div 2 is -3 and not -4. It truncates the divisor first: int32 7
// div 2.5 is 7 div 2 = 3, where 7 / 2.5 = 2.8 would give 2. mod takes the sign of the left operand
// and keeps fractions, so 5.5 mod 2 is 1.5.
TEST(GameValue, DivModAndUnaryFollowTheTypedTables) {
    RuntimeErrorCapture errors;
    // The lowest int32 with -1 needs care because the true quotient, 2147483648, does not fit and
    // plain C++ division would be undefined. The quotient wraps to the lowest int32 and the
    // remainder is 0. ~2.7 truncates to 2 first and gives -3.
    CheckCases({
        {"7 div 2", vel::Div(Value(7), 2), VALUE_REAL, 3, ""},
        {"-7 div 2", vel::Div(Value(-7), 2), VALUE_REAL, -3, ""},
        {"7.9 div 2", vel::Div(Value(7.9), 2), VALUE_REAL, 3, ""},
        {"int32 7 div 2", vel::Div(Int32(7), Int32(2)), VALUE_INT32, 3, ""},
        {"int32 7 div 2.5", vel::Div(Int32(7), 2.5), VALUE_REAL, 3, ""},
        {"7 div int64 2", vel::Div(7, Value::FromInt64(2)), VALUE_INT64, 3, ""},
        {"-7 mod 3", Value(-7) % 3, VALUE_REAL, -1, ""},
        {"int32 -7 mod 3", Int32(-7) % Int32(3), VALUE_INT32, -1, ""},
        {"5.5 mod 2", Value(5.5) % 2, VALUE_REAL, 1.5, ""},
        {"int32 lowest mod -1", Int32(INT32_MIN) % Int32(-1), VALUE_INT32, 0, ""},
        {"int32 lowest div -1", vel::Div(Int32(INT32_MIN), Int32(-1)), VALUE_INT32, INT32_MIN, ""},
        {"-x", -Value(2.5), VALUE_REAL, -2.5, ""},
        {"-int32", -Int32(4), VALUE_INT32, -4, ""},
        {"~0", ~Value(0), VALUE_REAL, -1, ""},
        {"~2.7", ~Value(2.7), VALUE_REAL, -3, ""},
        {"~int32 0", ~Int32(0), VALUE_INT32, -1, ""},
    });
    EXPECT_EQ(errors.Text(), "");
}

TEST(GameValue, ZeroDivisorsAreRefusedAndKeepTheOperand) {
    struct Case {
        Value result;
        double kept;
        const char* error;
    };
    RuntimeErrorCapture errors;
    const Case cases[] = {
        {vel::Div(Value(7), 0), 7, "DoRem :: Divide by zero"},
        {vel::Div(Value(7), 0.5), 7, "DoRem :: Divide by zero"},
        {vel::Div(Int32(7), Int32(0)), 7, "DoRem :: Divide by zero"},
        {Value(7) % 0, 7, "DoMod :: Divide by zero"},
        {Value(7) % 1e-11, 7, "DoMod :: Divide by zero"},
        {Int32(7) % Int32(0), 7, "DoMod :: Divide by zero"},
    };
    // An assertion, because the loop indexes the captured texts by case. The pairing holds since a
    // braced list is evaluated in order and each entry raises one error.
    ASSERT_EQ(errors.texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(errors.texts[i], cases[i].error) << i;
        EXPECT_EQ(cases[i].result.Real(), cases[i].kept) << i;
    }
}

TEST(GameValue, BitwiseAndShifts) {
    RuntimeErrorCapture errors;
    // A number shifts in 64 bits, so 1 << 31 is 2147483648, but an int32 wraps to its lowest
    // value. An int32 count is taken modulo 32, so 33 shifts by 1. An int64 shifted by 64 gives 0,
    // yet by 256 gives 1 again. For a number, -8 >> 1 is -4 read as unsigned, 2^64 - 4, while an
    // int32 stays -4.
    CheckCases({
        {"6.7 & 3.2", Value(6.7) & 3.2, VALUE_REAL, 2, ""},
        {"6 | 1", Value(6) | 1, VALUE_REAL, 7, ""},
        {"6 ^ 3", Value(6) ^ 3, VALUE_REAL, 5, ""},
        {"2.7 | 0", Value(2.7) | 0, VALUE_REAL, 2, ""},
        {"-2.7 & -1", Value(-2.7) & -1, VALUE_REAL, -2, ""},
        {"int32 12 & 10", Int32(12) & Int32(10), VALUE_INT32, 8, ""},
        {"1 << 31", Value(1) << 31, VALUE_REAL, 2147483648.0, ""},
        {"int32 1 << 31", Int32(1) << Int32(31), VALUE_INT32, INT32_MIN, ""},
        {"int32 1 << 33", Int32(1) << Int32(33), VALUE_INT32, 2, ""},
        {"int64 1 << 64", Value::FromInt64(1) << Value::FromInt64(64), VALUE_INT64, 0, ""},
        {"int64 1 << 256", Value::FromInt64(1) << Value::FromInt64(256), VALUE_INT64, 1, ""},
        {"-8 >> 1", Value(-8) >> 1, VALUE_REAL, 18446744073709551612.0, ""},
        {"int32 -8 >> 1", Int32(-8) >> Int32(1), VALUE_INT32, -4, ""},
        {"9 >> 2", Value(9) >> 2, VALUE_REAL, 2, ""},
    });
    EXPECT_EQ(errors.Text(), "");
}

// The texts name the operator and the reason, with separate wording for a string and an undefined
// value. Where a binary operator's text carries a digit, 2 marks the left operand and 1 the right.
TEST(GameValue, NonNumberOperandsAreRefusedWithTheOperatorsText) {
    struct Case {
        Value result;
        const char* error;
    };
    RuntimeErrorCapture errors;
    const Case cases[] = {
        {Value("a") & 1, "DoAnd :2: Execution Engine - Cannot operate on string type"},
        {Value(1) | "a", "DoOr :1: Execution Engine - Cannot operate on string type"},
        {Value() ^ 1, "DoXor :2: undefined value"},
        {Value(1) << "a", "DoShl :: Execution Engine - Cannot operate on string type"},
        {Value("a") >> 1, "DoShr :2: Execution Engine - Cannot operate on string type"},
        {vel::Div("a", 2), "DoRem :: Execution Engine - Cannot operate on string type"},
        {Value(2) % Value(), "DoMod :1: undefined value"},
        {-Value("a"), "DoNeg :1: Execution Engine - Cannot operate on string type"},
        {~Value("a"), "DoNot :: Execution Engine - Cannot operate on string type"},
        {~Value(), "DoNot :: Malformed variable"},
    };
    // One error per case, in table order; a missing or extra one would shift the pairs compared
    // below.
    ASSERT_EQ(errors.texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(errors.texts[i], cases[i].error) << i;
    EXPECT_STREQ(cases[0].result.Text(), "a"); // the left operand, unchanged
}

// And and Or drop the fraction and then ask for a number above zero, so 0.6 becomes 0 and is false
// there, although on its own it is true. -1 is false either way.
TEST(GameValue, AndOrTakeTheIntegerPartAndNotTheStandAloneTruth) {
    struct Case {
        Value operand;
        bool andOr;
        bool alone;
    };
    const Case cases[] = {
        {0.4, false, false},
        {0.6, false, true},
        {1.0, true, true},
        {-1, false, false},
        {Int32(1), true, true},
        {Value::FromInt64(2), true, true},
        {Value::FromBool(true), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vel::And(c.operand), c.andOr) << c.operand.Real();
        EXPECT_EQ(vel::Or(c.operand), c.andOr) << c.operand.Real();
        EXPECT_EQ(bool(c.operand), c.alone) << c.operand.Real();
        // The ! operator negates the stand-alone truth and does not follow the and/or rule.
        EXPECT_EQ(!c.operand, !c.alone) << c.operand.Real();
    }
    EXPECT_TRUE(vel::Xor(Value(1), 0.6));
    EXPECT_FALSE(vel::Xor(Value(1), 2));
    RuntimeErrorCapture errors;
    // A refused operand makes the result false even when its text would read as a true number.
    EXPECT_FALSE(vel::And("1"));
    EXPECT_FALSE(vel::Or("yes"));
    EXPECT_FALSE(vel::Xor(Value("1"), 0));
    EXPECT_EQ(errors.Text(), "DoAnd :: Execution Engine - Cannot operate on string type\n"
                             "DoOr :: Execution Engine - Cannot operate on string type\n"
                             "DoXor :2: Execution Engine - Cannot operate on string type");
}

TEST(GameValue, IncrementAndDecrement) {
    Value n = 1.5;
    ++n;
    Value before = n--;
    EXPECT_EQ(before.Real(), 2.5);
    EXPECT_EQ(n.Real(), 1.5);
    Value count = Int32(INT32_MAX);
    // The step wraps inside the kind: the largest int32 goes to the lowest one and does not become
    // a number.
    ++count;
    EXPECT_EQ(count.Kind(), VALUE_INT32);
    EXPECT_EQ(count.Int32(), INT32_MIN);
    Value flag = Value::FromBool(true);
    // A bool counts on as a number while keeping its kind, so true becomes 2.
    ++flag;
    EXPECT_EQ(flag.Kind(), VALUE_BOOL);
    EXPECT_EQ(flag.Real(), 2);
    RuntimeErrorCapture errors;
    Value text = "a";
    ++text;
    Value none;
    --none;
    // The message shows the operand and the number of its kind: 1 for a string, 5 for undefined, 0
    // for the number on the right. The string itself stays as it was.
    EXPECT_EQ(errors.Text(), "invalid type for ++ lhs=a (type=1), rhs=1 (type=0)\n"
                             "invalid type for -- lhs=undefined (type=5), rhs=1 (type=0)");
    EXPECT_STREQ(text.Text(), "a");
}

// Treats two NaNs as the same, which == does not. It also takes 0 and -0.0 as equal, so a test
// that cares about the sign of zero has to check it separately.
bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

TEST(GameValue, NumberFastPathsAgreeWithTheGeneralPath) {
    // A marked number takes the general path; both give the same result. The samples straddle the
    // comparison epsilon and hold a NaN and infinities, whose differences compare as greater.
    const double samples[] = {0,      1.5,   -2.25,       1e300, -0.0,     1e-10,
                              -1e-10, 2e-10, 1.5 + 5e-11, NAN,   INFINITY, -INFINITY};
    for (double a : samples) {
        for (double b : samples) {
            SCOPED_TRACE(std::to_string(a) + " against " + std::to_string(b));
            // x and y are plain numbers and can take the fast path; marked is the same number as y
            // with the extra kind bit.
            Value x = a, y = b, marked = b;
            marked.kind |= 0x40000000;
            EXPECT_TRUE(SameNumber((x + y).Real(), (x + marked).Real()));
            EXPECT_TRUE(SameNumber((x - y).Real(), (x - marked).Real()));
            EXPECT_TRUE(SameNumber((x * y).Real(), (x * marked).Real()));
            const bool general[] = {x == marked, x != marked, x<marked, x <= marked, x> marked, x >= marked};
            const bool values[] = {x == y, x != y, x<y, x <= y, x> y, x >= y};
            // Comparing with a raw double is held to the same general result as comparing with a
            // Value. 1.5 and 1.5 + 5e-11 are a pair that differs by less than the epsilon.
            const bool numbers[] = {x == b, x != b, x<b, x <= b, x> b, x >= b};
            const bool reversed[] = {a == y, a != y, a<y, a <= y, a> y, a >= y};
            for (int op = 0; op < 6; ++op) {
                EXPECT_EQ(values[op], general[op]) << "operator " << op;
                EXPECT_EQ(numbers[op], general[op]) << "operator " << op;
            }
            Value left = a;
            left.kind |= 0x40000000; // the general path with the number on the left
            const bool leftGeneral[] = {left == b, left != b, left<b, left <= b, left> b, left >= b};
            for (int op = 0; op < 6; ++op)
                EXPECT_EQ(reversed[op], leftGeneral[op]) << "operator " << op;
        }
    }
}

TEST(GameValue, ModOfNumbersIsTheCLibraryRemainderBitForBit) {
    // The whole-number shortcut must keep fmod's sign of a zero remainder and leave every other operand
    // (negative zero, beyond int32, beyond 2^53, fractions, NaN, infinities) to an exact remainder.
    const double samples[] = {0,    -0.0,  6,      -6,  7,    -7,    3,   -1,       2147483647, -2147483648,
                              1e10, -1e10, 0x1p60, 5.5, -2.5, 1e300, NAN, INFINITY, -INFINITY};
    for (double a : samples) {
        for (double b : samples) {
            // Written as a negated >= so that a NaN divisor is skipped too: each comparison with
            // NaN is false. An infinite divisor stays in.
            if (!(std::fabs(b) >= 1e-10)) continue; // refused divisors are another test's
            SCOPED_TRACE(std::to_string(a) + " mod " + std::to_string(b));
            Value remainder = Value(a) % b;
            EXPECT_TRUE(SameNumber(remainder.Real(), std::fmod(a, b)));
            // Checked apart because SameNumber takes both zeros as equal: fmod(-6, 3) is -0.0, and
            // a shortcut through integers would give 0.
            EXPECT_EQ(std::signbit(remainder.Real()), std::signbit(std::fmod(a, b)));
            EXPECT_TRUE(SameNumber((Value(a) % Value(b)).Real(), std::fmod(a, b)));
        }
    }
}

// The sum goes 1 + 2 = 3, then 3 * 2 = 6. The missing element raises an error and counts as 0, so
// the subtraction leaves 6.
TEST(GameValue, CompoundAssignmentTakesAnElementOnTheRight) {
    Value list, text = "ab";
    list[0] = 2;
    list[1] = text;
    Value sum = 1;
    sum += list[0];
    sum *= list[0];
    EXPECT_EQ(sum.Real(), 6);
    Value joined = "x";
    joined += list[1]; // a string element goes through the general path
    EXPECT_STREQ(joined.Text(), "xab");
    RuntimeErrorCapture errors;
    sum -= list[5]; // a missing element is the read's error, then the number 0
    EXPECT_EQ(errors.Text(), "second index out of bounds request 0,5 maximum size is 2");
    EXPECT_EQ(sum.Real(), 6);
}

TEST(GameValue, AppendingGrowsRowsWithSpareValuesAScriptNeverSees) {
    Value list;
    for (int i = 0; i < 1000; ++i)
        list[i] = i;
    EXPECT_EQ(list.arr->rows[0].length, 1000);
    // The row may hold more room than its length; bounds are judged by the length.
    EXPECT_GE(list.arr->rows[0].capacity, 1000);
    RuntimeErrorCapture errors;
    EXPECT_EQ(list[1000].Real(), 0); // beyond the length: an error even inside the capacity
    EXPECT_EQ(errors.Text(), "second index out of bounds request 0,1000 maximum size is 1000");
    Value copy = list;
    // The copy is not the owner, so this write separates it, and the original keeps 0 in element
    // 0.
    copy[0] = -1; // separates: the copy holds exactly the length
    EXPECT_EQ(copy.arr->rows[0].length, 1000);
    EXPECT_EQ(list[0].Real(), 0);
    // Writing past the end extends the row to that index. Elements 1000 to 1004 were not assigned
    // and must read as number zeros, not as leftovers.
    list[1005] = 5; // a gap inside the capacity reads as zeros
    EXPECT_EQ(list[1002].Real(), 0);
    EXPECT_EQ(list[1002].Kind(), VALUE_REAL);
}

TEST(GameValue, NestedArraysKeepTheirOwnersWhenTheRowMoves) {
    Value maker;
    maker[0] = 1;
    Value nested = maker;
    // The owner lets go while nested still holds the array, which leaves the array alive but
    // without an owner.
    maker = 0; // no value owns the array now
    Value outer;
    outer[0] = nested; // the element takes the unowned array as its owner
    EXPECT_TRUE(ValueOwnsArray(&outer.arr->rows[0].values[0]));
    // Growing to 100 elements can move the row's storage, and ownership is asked about by the
    // element's address, so it has to follow the element to its new place.
    for (int i = 1; i < 100; ++i)
        outer[i] = i;
    EXPECT_TRUE(ValueOwnsArray(&outer.arr->rows[0].values[0]));
}

// Conversions run out of line on a copy of the value's bits; what they do to the holder (element 0 made
// when missing, a shared array separated first) must come back to the value, with the counts right.
TEST(GameValue, ConversionsMakeElementZeroInTheArrayTheValueHolds) {
    // Each conversion takes the value by reference, since it may replace the array that value
    // holds.
    const std::vector<std::pair<const char*, std::function<void(Value&)>>> conversions = {
        {"truth", [](Value& v) { EXPECT_FALSE(v); }},
        {"real", [](Value& v) { EXPECT_EQ(v.Real(), 0); }},
        {"int32", [](Value& v) { EXPECT_EQ(v.Int32(), 0); }},
        {"index",
         [](Value& v) {
             Value list;
             // The array used as an index converts to its element 0, which is 0, so the write
             // lands in the first element and the length becomes 1.
             list[v] = 1;
             EXPECT_EQ(list.arr->rows[0].length, 1);
         }},
    };
    for (const auto& [name, convert] : conversions) {
        SCOPED_TRACE(name);
        Value owner;
        // Writing to row 1 makes row 0 exist with length 0, which is the state where a conversion
        // has to make the element.
        owner(1, 0) = 5; // row 0 stays empty
        Value shared = owner;
        convert(shared); // not the owner: separates before it makes the element
        // An assertion, as the checks after it mean nothing while both values still hold one
        // array.
        ASSERT_NE(shared.arr, owner.arr);
        EXPECT_EQ(shared.arr->rows[0].length, 1);
        EXPECT_EQ(owner.arr->rows[0].length, 0);
        // Separating must take one reference from the old array and give the new one a single
        // reference; a slip would leak an array or free it early.
        EXPECT_EQ(shared.arr->references, 1);
        EXPECT_EQ(owner.arr->references, 1);
        convert(owner); // the owner makes it in place
        EXPECT_EQ(owner.arr->rows[0].length, 1);
        EXPECT_TRUE(ValueOwnsArray(&owner));
    }
}

} // namespace

namespace {

// Appending may change a record in place only while one value holds it; otherwise the other
// holders would see their text change.
TEST(GameValue, AppendingToAStringLeavesItsOtherHoldersAlone) {
    vel::Value text = "ab";
    vel::Value shared = text;
    text += "c"; // two holders: a new record
    EXPECT_STREQ(shared.Text(), "ab");
    EXPECT_STREQ(text.Text(), "abc");
    std::string expected = "abc";
    for (int i = 0; i < 100; ++i) {
        text += "de"; // one holder: in place
        expected += "de";
    }
    // Three characters plus 100 times two is 203.
    EXPECT_EQ(text.str->length, 203);
    EXPECT_EQ(text.Text(), expected);
    vel::Value copy = text;
    // Source and target are one record, still shared with copy, so the append must double the text
    // to 406 characters and leave copy at 203.
    text += text; // the same record on both sides
    EXPECT_EQ(text.str->length, 406);
    EXPECT_EQ(copy.str->length, 203);
    vel::Value empty = "";
    empty += "x";
    EXPECT_STREQ(empty.Text(), "x");
}

} // namespace
