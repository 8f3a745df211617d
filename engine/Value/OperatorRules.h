#pragma once
// The number rules of the script language's integer-division, remainder, bitwise, shift, negation and
// complement operators, on operands already resolved to a real, an int32 or an int64. Compiled code
// (ValueOperators) and the bytecode interpreter (VM_Operators) both compute through these, each reading
// its operands its own way and reporting refusals with its own error path.

#include "Value/ValueConversion.h"
#include "Value/ValueOperators.h"
#include <cmath>
#include <cstdint>
#include <type_traits>

// The refusal of a value operand that is not a number, by its kind: "illegal array use" and the rest.
const char* OperandRefusalText(uint32_t kind);

struct Operand {
    enum Class { Real, Int32, Int64, Refused } kind;
    double real;
    int32_t i32;
    int64_t i64;

    static Operand OfReal(double value) { return {Real, value, 0, 0}; }
    static Operand OfInt32(int32_t value) { return {Int32, 0, value, 0}; }
    static Operand OfInt64(int64_t value) { return {Int64, 0, 0, value}; }

    // As a 64-bit integer: a real truncated, an int32 sign-extended.
    int64_t Wide() const { return kind == Real ? TruncateToInt64(real) : kind == Int32 ? int64_t(i32) : i64; }
    double AsReal() const { return kind == Real ? real : kind == Int32 ? double(i32) : double(i64); }
};

inline bool BothInt32(const Operand& a, const Operand& b) {
    return a.kind == Operand::Int32 && b.kind == Operand::Int32;
}
inline bool HasReal(const Operand& a, const Operand& b) {
    return a.kind == Operand::Real || b.kind == Operand::Real;
}

// Integer quotient and remainder that never trap: the lowest value by -1 wraps (remainder 0).
template <typename Int> Int WrappingQuotient(Int a, Int b) {
    return b == -1 ? Int(0 - static_cast<std::make_unsigned_t<Int>>(a)) : Int(a / b);
}
template <typename Int> Int WrappingRemainder(Int a, Int b) {
    return b == -1 ? Int(0) : Int(a % b);
}

// `div` (the truncated quotient). False for a zero divisor: a real one that truncates to 0, an integer 0.
bool IntDivRule(const Operand& a, const Operand& b, Operand* result);
// `mod`, with the sign of the left operand. False for a zero divisor: a real one below 1e-10 in size.
inline bool ModRule(const Operand& a, const Operand& b, Operand* result) {
    bool zero = b.kind == Operand::Real ? std::fabs(b.real) < 1e-10 : b.Wide() == 0;
    if (zero) return false;
    if (HasReal(a, b))
        *result = Operand::OfReal(RealRemainder(a.AsReal(), b.AsReal()));
    else if (BothInt32(a, b))
        *result = Operand::OfInt32(WrappingRemainder(a.i32, b.i32));
    else
        *result = Operand::OfInt64(WrappingRemainder(a.Wide(), b.Wide()));
    return true;
}

enum class BitwiseOp { And, Or, Xor };
Operand BitwiseRule(BitwiseOp op, const Operand& a, const Operand& b);
Operand ShiftLeftRule(const Operand& a, const Operand& b);
// The arithmetic shift; `unsignedShift` clears the sign bit of the result (the interpreter's flag).
Operand ShiftRightRule(const Operand& a, const Operand& b, bool unsignedShift);
Operand NegateRule(const Operand& a);
Operand BitNotRule(const Operand& a);
