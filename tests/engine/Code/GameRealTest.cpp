/*
 * Checks vel::Real against vel::Value by running the same operation on a Real, on a plain number
 * Value and on a Value marked for the general path, and requiring the same result. Of and OfValue
 * run a computation under their own error capture and pack what it gave into an Outcome, which the
 * operator tests compare whole over pairs drawn from kEdges. Comparisons and truth are matched as
 * plain booleans instead. The edge results are not written down as numbers, so a rule changed
 * alike in both types still passes here.
 */
#include "Value/GameReal.h"
#include "tests/support/RuntimeErrorCapture.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using vel::Real;
using vel::Value;

// What one operator gives: the number bit for bit and the run-time errors it raised.
struct Outcome {
    // Kept as bits because as doubles a NaN would not equal itself and 0 would equal -0.0.
    uint64_t bits = 0;
    // Of leaves this default in place, so matching an Outcome from OfValue also demands that the
    // Value operator returned a number kind.
    uint32_t kind = VALUE_REAL;
    std::string errors;
    bool operator==(const Outcome&) const = default;
};

// The capture must exist before compute runs, and its text is read afterwards, so the Outcome
// holds the errors of this one call.
Outcome Of(const std::function<double()>& compute) {
    RuntimeErrorCapture errors;
    Outcome outcome;
    outcome.bits = std::bit_cast<uint64_t>(compute());
    outcome.errors = errors.Text();
    return outcome;
}
Outcome OfValue(const std::function<Value()>& compute) {
    RuntimeErrorCapture errors;
    Value result = compute();
    Outcome outcome;
    outcome.kind = result.Kind();
    outcome.bits = std::bit_cast<uint64_t>(result.real);
    outcome.errors = errors.Text();
    return outcome;
}

// A number value that takes the value layer's general path (a marked kind), not its inline one.
Value General(double number) {
    Value value = number;
    // Adds one bit to the raw kind and leaves the number alone, so a differing result comes from
    // the path taken and not from the operand.
    value.kind |= 0x40000000;
    return value;
}

// The edges that matter to the number rules: the truth and and/or thresholds, the comparison epsilon,
// the smallest divisor of mod, the ends of int32 and int64 (and the div fast path's 4e18), 2^53,
// a negative zero, NaN and the infinities.
const double kEdges[] = {0,
                         -0.0,
                         0.5,
                         0.5000000001,
                         0.9999999999,
                         1,
                         -1,
                         1 + 1e-10,
                         1 + 2e-10,
                         1e-10,
                         9e-11,
                         -7.5,
                         3,
                         2147483647,
                         -2147483648.0,
                         2147483648.0,
                         -2147483649.0,
                         4e18,
                         -4e18,
                         9223372036854775807.0,
                         -9223372036854775808.0,
                         9007199254740993.0,
                         1e300,
                         std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};

using RealOperator = Real (*)(Real, Real);
using ValueOperator = Value (*)(const Value&, const Value&);
// One operator in both types. Plain function pointers are enough because the lambdas in the table
// capture nothing; the operands arrive as arguments.
struct BinaryCase {
    const char* name;
    RealOperator real;
    ValueOperator value;
};
const BinaryCase kBinary[] = {
    {"+", [](Real a, Real b) { return a + b; }, [](const Value& a, const Value& b) { return a + b; }},
    {"-", [](Real a, Real b) { return a - b; }, [](const Value& a, const Value& b) { return a - b; }},
    {"*", [](Real a, Real b) { return a * b; }, [](const Value& a, const Value& b) { return a * b; }},
    {"/", [](Real a, Real b) { return a / b; }, [](const Value& a, const Value& b) { return a / b; }},
    {"mod", [](Real a, Real b) { return a % b; }, [](const Value& a, const Value& b) { return a % b; }},
    {"div", [](Real a, Real b) { return vel::Div(a, b); },
     [](const Value& a, const Value& b) { return vel::Div(a, b); }},
    {"&", [](Real a, Real b) { return a & b; }, [](const Value& a, const Value& b) { return a & b; }},
    {"|", [](Real a, Real b) { return a | b; }, [](const Value& a, const Value& b) { return a | b; }},
    {"^", [](Real a, Real b) { return a ^ b; }, [](const Value& a, const Value& b) { return a ^ b; }},
    {"<<", [](Real a, Real b) { return a << b; }, [](const Value& a, const Value& b) { return a << b; }},
    {">>", [](Real a, Real b) { return a >> b; }, [](const Value& a, const Value& b) { return a >> b; }},
};

// Every operator meets every ordered pair of edges, 27 by 27 or 729 pairs each, so zero, NaN and
// the infinities also appear as divisors and shift counts.
TEST(GameReal, EveryBinaryOperatorIsTheValueLayersBitForBit) {
    for (const BinaryCase& op : kBinary) {
        // Literals beyond 2^53 round to the nearest double: 9007199254740993.0 is really 2^53, and
        // 9223372036854775807.0 is 2^63, one more than the largest int64.
        for (double a : kEdges) {
            for (double b : kEdges) {
                // std::to_string prints six decimals, so 1e-10 and 9e-11 both show as 0.000000 in
                // a trace.
                SCOPED_TRACE(std::to_string(a) + " " + op.name + " " + std::to_string(b));
                // The Real side is computed once and held against both Value paths, which
                // therefore have to agree with each other too.
                const Outcome real = Of([&] { return op.real(a, b).Number(); });
                EXPECT_EQ(real, OfValue([&] { return op.value(Value(a), Value(b)); }));
                EXPECT_EQ(real, OfValue([&] { return op.value(General(a), General(b)); }));
            }
        }
    }
}

// The Real's compound form is compared with the Value's compound form on the same operands. The
// right side stays a raw double in both, as in a statement like x += 0.5.
TEST(GameReal, CompoundAssignmentIsTheOperatorItNames) {
    for (double a : kEdges) {
        for (double b : kEdges) {
            SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
            // These need std::function, unlike BinaryCase, because the lambdas capture b.
            struct Compound {
                std::function<void(Real&)> real;
                std::function<void(Value&)> value;
            };
            const Compound compounds[] = {
                {[&](Real& x) { x += b; }, [&](Value& x) { x += b; }},
                {[&](Real& x) { x -= b; }, [&](Value& x) { x -= b; }},
                {[&](Real& x) { x *= b; }, [&](Value& x) { x *= b; }},
                {[&](Real& x) { x /= b; }, [&](Value& x) { x /= b; }},
                {[&](Real& x) { x %= b; }, [&](Value& x) { x %= b; }},
                {[&](Real& x) { x &= b; }, [&](Value& x) { x &= b; }},
                {[&](Real& x) { x |= b; }, [&](Value& x) { x |= b; }},
                {[&](Real& x) { x ^= b; }, [&](Value& x) { x ^= b; }},
            };
            for (const Compound& compound : compounds) {
                // x is made anew from a inside the lambda, so no operator sees what the one before
                // it left behind.
                const Outcome real = Of([&] {
                    Real x = a;
                    compound.real(x);
                    return x.Number();
                });
                // Returning the whole Value lets OfValue check its kind as well: the compound form
                // must leave a number a number.
                EXPECT_EQ(real, OfValue([&] {
                              Value x = a;
                              compound.value(x);
                              return x;
                          }));
            }
        }
    }
}

// The operators are tried on two Reals, a Real and a double, and a Real and a marked Value. Each
// set must match two marked Values.
TEST(GameReal, ComparisonsAndTruthAreTheValueLayers) {
    for (double a : kEdges) {
        const Real x = a;
        const Value v = a, g = General(a);
        EXPECT_EQ(bool(x), bool(v)) << a;
        EXPECT_EQ(bool(x), bool(g)) << a;
        // And and Or judge one operand by another threshold than bool does, so agreeing on plain
        // truth would not cover them.
        EXPECT_EQ(vel::And(x), vel::And(g)) << a;
        EXPECT_EQ(vel::Or(x), vel::Or(g)) << a;
        EXPECT_EQ(!x, !v) << a;
        for (double b : kEdges) {
            SCOPED_TRACE(std::to_string(a) + " against " + std::to_string(b));
            const Real y = b;
            const Value w = General(b);
            // The four arrays list the operators in one order, from == at index 0 to >= at index
            // 5. The loop pairs them by index, so a new operator must go in the same place in
            // each.
            const bool reals[] = {x == y, x != y, x<y, x <= y, x> y, x >= y};
            const bool literals[] = {x == b, x != b, x<b, x <= b, x> b, x >= b};
            const bool values[] = {g == w, g != w, g<w, g <= w, g> w, g >= w};
            const bool mixed[] = {x == w, x != w, x<w, x <= w, x> w, x >= w};
            for (int op = 0; op < 6; ++op) {
                EXPECT_EQ(reals[op], values[op]) << "operator " << op;
                EXPECT_EQ(literals[op], values[op]) << "operator " << op;
                EXPECT_EQ(mixed[op], values[op]) << "operator " << op;
            }
            EXPECT_EQ(vel::Xor(x, y), vel::Xor(g, w));
        }
    }
}

// The three numbers sit around the int64 7: 7.5 differs from it by a fraction, 7.0 equals it and
// -2.0 lies below. The string and the undefined value bring in comparisons across kinds.
TEST(GameReal, ComparedWithAValueOfAnotherKindItIsANumberValueOnItsSide) {
    const Value others[] = {Value::FromInt32(3),   Value::FromInt32(9), Value::FromInt64(7),
                            Value::FromBool(true), Value("ab"),         Value()};
    for (double a : {7.5, 7.0, -2.0}) {
        const Real x = a;
        const Value v = a;
        for (const Value& w : others) {
            SCOPED_TRACE(std::to_string(a) + " against a value of kind " + std::to_string(w.Kind()));
            const bool realLeft[] = {x == w, x != w, x<w, x <= w, x> w, x >= w};
            const bool valueLeft[] = {v == w, v != w, v<w, v <= w, v> w, v >= w};
            // Swapping the sides turns < into another question, so the Real is tried on the right
            // as well.
            const bool realRight[] = {w == x, w != x, w<x, w <= x, w> x, w >= x};
            const bool valueRight[] = {w == v, w != v, w<v, w <= v, w> v, w >= v};
            for (int op = 0; op < 6; ++op) {
                EXPECT_EQ(realLeft[op], valueLeft[op]) << "operator " << op;
                EXPECT_EQ(realRight[op], valueRight[op]) << "operator " << op;
            }
        }
    }
}

TEST(GameReal, UnaryOperatorsAndStepsAreTheValueLayers) {
    for (double a : kEdges) {
        SCOPED_TRACE(a);
        // Compared by bits, so the sign of a zero counts: 0 and -0.0 would be different answers.
        EXPECT_EQ(Of([&] { return (-Real(a)).Number(); }), OfValue([&] { return -General(a); }));
        EXPECT_EQ(Of([&] { return (~Real(a)).Number(); }), OfValue([&] { return ~General(a); }));
        // Both sides go through Of because x.Real() is already a double; the kind is not part of
        // this check.
        EXPECT_EQ(Of([&] {
                      Real x = a;
                      ++x;
                      return x.Number();
                  }),
                  Of([&] {
                      Value x = General(a);
                      ++x;
                      return x.Real();
                  }));
        EXPECT_EQ(Of([&] {
                      Real x = a;
                      // Taking the old number first checks the returned value and the step
                      // together: 3 gives 3 - 2 = 1, while 1e300 is too large to change by 1 and
                      // gives 0.
                      const double before = (x--).Number();
                      return before - x.Number();
                  }),
                  Of([&] {
                      Value x = General(a);
                      const double before = (x--).Real();
                      return before - x.Real();
                  }));
        // Edges such as NaN and 2147483648.0 have no int32 equal to them, so the test asks that
        // both types convert alike and names no result.
        EXPECT_EQ(Real(a).Int32(), Value(a).Int32());
        EXPECT_EQ(vel::FlatIndex(Real(a)), vel::FlatIndex(Value(a)));
    }
}

TEST(GameReal, MixedWithAValueItIsANumberValue) {
    RuntimeErrorCapture errors;
    const Real x = 7.5;
    // The value's kind decides as it would beside a number value: an int64 divisor of div stays int64,
    // an int32 left operand keeps its kind, a string refuses the number.
    struct Case {
        const char* name;
        // Both are computed while the table is being built, so the capture above has to be in
        // place before it.
        Value mixed, expected;
    };
    const Value count = Value::FromInt32(3), wide = Value::FromInt64(2), text = "ab";
    const Case cases[] = {
        {"real + int32", x + count, Value(7.5) + count},
        {"int32 + real", count + x, count + Value(7.5)},
        {"real div int64", vel::Div(x, wide), vel::Div(Value(7.5), wide)},
        {"int64 * real", wide * x, wide * Value(7.5)},
        {"string + real", text + x, text + Value(7.5)},
        {"real mod int32", x % count, Value(7.5) % count},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mixed.Kind(), c.expected.Kind()) << c.name;
        // Compares the stored bits whatever the kind is, so an int32 or int64 result must match
        // exactly too.
        EXPECT_EQ(std::bit_cast<uint64_t>(c.mixed.real), std::bit_cast<uint64_t>(c.expected.real)) << c.name;
    }
    EXPECT_EQ(errors.texts.size(), 2u); // the string's refusal, for the mixed and the expected sum
    // Assigned a value, it takes the value's number; as an argument or result it is a number value.
    Real fromValue = Value::FromInt64(-4);
    EXPECT_EQ(fromValue.Number(), -4);
    Value back = x;
    EXPECT_EQ(back.Kind(), VALUE_REAL);
    EXPECT_EQ(back.Real(), 7.5);
}

} // namespace
