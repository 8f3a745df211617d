#pragma once
// A number local of compiled game code. A script `var` that is only ever assigned numbers (literals,
// arithmetic of numbers, built-ins whose result is a number) may be a vel::Real: a double under exactly
// the value layer's number rules, so a loop over it tests no kind.
//
//     vel::Real x = 1;                      // var x = 1;
//     x = x * 1.0000001 + i % 7;            // the same double arithmetic as on number values
//     if (x > 10) ...                       // comparison within the comparison epsilon
//     if (x) ...                            // truth: above 0.5;  vel::And(x): at least 1
//     vel::Real q = vel::Div(x, 2);         // div, mod, bitwise on the integer part, as values do
//
// Mixed with any value it takes part as the number value it is, and the result is a value; assigned
// a value (a built-in's number result), it takes the value's number. What the value layer refuses
// (a mod or div by a divisor too small, a shift) it refuses here with the same message and result.

#include "Code/GameValue.h"
#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace vel {

class Real {
  public:
    Real(double number) : number_(number) {}
    Real(int number) : number_(number) {}
    // A built-in's number result; any other value converts as the value layer converts it.
    Real(const Value& value) : number_(value.Real()) {}
    operator Value() const { return Value(number_); }

    double Number() const { return number_; }
    int32_t Int32() const { return TruncateToInt32(number_); }
    explicit operator bool() const { return number_ > 0.5; }

    Real& operator+=(Real right) { return number_ += right.number_, *this; }
    Real& operator-=(Real right) { return number_ -= right.number_, *this; }
    Real& operator*=(Real right) { return number_ *= right.number_, *this; }
    Real& operator/=(Real right) { return number_ /= right.number_, *this; }
    Real& operator%=(Real right);
    Real& operator&=(Real right);
    Real& operator|=(Real right);
    Real& operator^=(Real right);
    Real& operator++() { return number_ += 1, *this; }
    Real& operator--() { return number_ -= 1, *this; }
    Real operator++(int) {
        Real before = *this;
        number_ += 1;
        return before;
    }
    Real operator--(int) {
        Real before = *this;
        number_ -= 1;
        return before;
    }

  private:
    double number_;
};

// The value layer's own operation on two numbers, for the cases the inline paths leave to it.
using ValueOperation = ScriptValue* (*)(ScriptValue*, const ScriptValue*, const ScriptValue*);
double NumberOperation(ValueOperation operation, double a, double b);
// The same where the inline path leaves only the rare cases to it. Rare and throwing nothing, the call
// lets a loop keep its numbers in registers: they are saved around it on its own path alone.
[[gnu::cold]] double RareNumberOperation(ValueOperation operation, double a, double b) noexcept;
// A number beside a value of any kind but a number, compared as the value layer compares them.
[[gnu::cold]] int32_t CompareNumberWithValue(double a, ScriptValue b) noexcept;
[[gnu::cold]] int32_t CompareValueWithNumber(ScriptValue a, double b) noexcept;
double NumberBitNot(double a);

// A number of the code (a literal) on either side of a number local. The local's side is deduced, so a
// value beside a literal never converts to a number local to meet it.
template <typename T>
concept CodeNumber = std::is_arithmetic_v<T>;
template <typename T>
concept NumberLocal = std::same_as<T, Real>;

// --- arithmetic ---------------------------------------------------------------------------------------

[[gnu::always_inline]] inline Real operator+(Real a, Real b) {
    return a.Number() + b.Number();
}
[[gnu::always_inline]] inline Real operator-(Real a, Real b) {
    return a.Number() - b.Number();
}
[[gnu::always_inline]] inline Real operator*(Real a, Real b) {
    return a.Number() * b.Number();
}
[[gnu::always_inline]] inline Real operator/(Real a, Real b) {
    return a.Number() / b.Number();
}
// `mod`: whole numbers inline, everything else (and a refused divisor) as the value layer does it.
[[gnu::always_inline]] inline Real operator%(Real a, Real b) {
    double remainder;
    if (WholeRemainder(a.Number(), b.Number(), &remainder)) return remainder;
    return RareNumberOperation(ValueMod, a.Number(), b.Number());
}
inline Real Div(Real a, Real b) {
    double x = a.Number(), y = b.Number();
    if (std::fabs(x) < 4e18 && std::fabs(y) >= 1 && std::fabs(y) < 4e18)
        return double(int64_t(x) / int64_t(y));
    return RareNumberOperation(ValueIntDiv, x, y);
}
inline Real operator&(Real a, Real b) {
    return NumberOperation(ValueBitAnd, a.Number(), b.Number());
}
inline Real operator|(Real a, Real b) {
    return NumberOperation(ValueBitOr, a.Number(), b.Number());
}
inline Real operator^(Real a, Real b) {
    return NumberOperation(ValueBitXor, a.Number(), b.Number());
}
inline Real operator<<(Real a, Real b) {
    return NumberOperation(ValueShiftLeft, a.Number(), b.Number());
}
inline Real operator>>(Real a, Real b) {
    return NumberOperation(ValueShiftRight, a.Number(), b.Number());
}
inline Real operator-(Real a) {
    return -a.Number();
}
inline Real operator~(Real a) {
    return NumberBitNot(a.Number());
}

inline Real& Real::operator%=(Real right) {
    return *this = *this % right;
}
inline Real& Real::operator&=(Real right) {
    return *this = *this & right;
}
inline Real& Real::operator|=(Real right) {
    return *this = *this | right;
}
inline Real& Real::operator^=(Real right) {
    return *this = *this ^ right;
}

// A literal beside a number local is a number local; a value beside one makes the number a value.
#define VEL_REAL_MIXED(op)                                                                                   \
    template <NumberLocal Local, CodeNumber Number>                                                          \
    [[gnu::always_inline]] inline Real operator op(Local a, Number b) {                                      \
        return a op Real(double(b));                                                                         \
    }                                                                                                        \
    template <CodeNumber Number, NumberLocal Local>                                                          \
    [[gnu::always_inline]] inline Real operator op(Number a, Local b) {                                      \
        return Real(double(a)) op b;                                                                         \
    }                                                                                                        \
    template <NumberLocal Local> inline Value operator op(Local a, const Value& b) {                         \
        return Value(a) op b;                                                                                \
    }                                                                                                        \
    template <NumberLocal Local> inline Value operator op(const Value& a, Local b) {                         \
        return a op Value(b);                                                                                \
    }
VEL_REAL_MIXED(+)
VEL_REAL_MIXED(-)
VEL_REAL_MIXED(*)
VEL_REAL_MIXED(/)
VEL_REAL_MIXED(%)
VEL_REAL_MIXED(&)
VEL_REAL_MIXED(|)
VEL_REAL_MIXED(^)
VEL_REAL_MIXED(<<)
VEL_REAL_MIXED(>>)
#undef VEL_REAL_MIXED

template <NumberLocal Local, CodeNumber Number> inline Real Div(Local a, Number b) {
    return Div(a, Real(double(b)));
}
template <CodeNumber Number, NumberLocal Local> inline Real Div(Number a, Local b) {
    return Div(Real(double(a)), b);
}
template <NumberLocal Local> inline Value Div(Local a, const Value& b) {
    return Div(Value(a), b);
}
template <NumberLocal Local> inline Value Div(const Value& a, Local b) {
    return Div(a, Value(b));
}

// --- and, or, xor -------------------------------------------------------------------------------------

inline bool And(Real operand) {
    return operand.Number() >= 1.0;
}
inline bool Or(Real operand) {
    return operand.Number() >= 1.0;
}
inline bool Xor(Real a, Real b) {
    return And(a) != And(b);
}

// --- comparison ---------------------------------------------------------------------------------------

#define VEL_REAL_COMPARISON(op, numbers)                                                                     \
    [[gnu::always_inline]] inline bool operator op(Real a, Real b) {                                         \
        return numbers(a.Number(), b.Number(), ComparisonEpsilon);                                           \
    }                                                                                                        \
    template <NumberLocal Local, CodeNumber Number>                                                          \
    [[gnu::always_inline]] inline bool operator op(Local a, Number b) {                                      \
        return a op Real(double(b));                                                                         \
    }                                                                                                        \
    template <CodeNumber Number, NumberLocal Local>                                                          \
    [[gnu::always_inline]] inline bool operator op(Number a, Local b) {                                      \
        return Real(double(a)) op b;                                                                         \
    }                                                                                                        \
    template <NumberLocal Local> [[gnu::always_inline]] inline bool operator op(Local a, const Value& b) {   \
        if (IsNumber(b)) return numbers(a.Number(), b.real, ComparisonEpsilon);                              \
        return CompareNumberWithValue(a.Number(), BitsOf(b)) op 0;                                           \
    }                                                                                                        \
    template <NumberLocal Local> [[gnu::always_inline]] inline bool operator op(const Value& a, Local b) {   \
        if (IsNumber(a)) return numbers(a.real, b.Number(), ComparisonEpsilon);                              \
        return CompareValueWithNumber(BitsOf(a), b.Number()) op 0;                                           \
    }
VEL_REAL_COMPARISON(==, EqualNumbers)
VEL_REAL_COMPARISON(!=, UnequalNumbers)
VEL_REAL_COMPARISON(<, LessNumbers)
VEL_REAL_COMPARISON(<=, LessOrEqualNumbers)
VEL_REAL_COMPARISON(>, GreaterNumbers)
VEL_REAL_COMPARISON(>=, GreaterOrEqualNumbers)
#undef VEL_REAL_COMPARISON

// --- indices and targets ------------------------------------------------------------------------------

inline int32_t FlatIndex(Real index) {
    return index.Int32();
}
inline int32_t TargetNumber(Real target) {
    return target.Int32();
}

} // namespace vel
