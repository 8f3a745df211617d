/*
 * Computes integer division, bitwise, shift, negation and complement results. The pair of operand
 * kinds picks the width and the result kind: two int32 stay int32, a real on either side usually
 * makes the result real, and the other mixes become int64. Integer steps that could overflow go
 * through unsigned types or the wrapping helpers, so they wrap. The one refusal, a zero divisor,
 * comes back as false for the caller to report.
 */
#include "Value/OperatorRules.h"
#include "Value/ValueOperators.h"

namespace {

// The count of a 64-bit shift: the right operand as an integer, of which only the low 8 bits count.
uint32_t ShiftCount(const Operand& count) {
    return uint32_t(count.kind == Operand::Int32 ? count.i32 : count.Wide()) & 0xFF;
}
// Shifting by 64 or more is undefined in C++, so such counts give 0 here.
int64_t ShiftLeft64(int64_t value, uint32_t count) {
    return count >= 64 ? 0 : int64_t(uint64_t(value) << count);
}
// Counts from 64 up act as 63, leaving copies of the sign bit: -8 by 100 gives -1.
int64_t ShiftRight64(int64_t value, uint32_t count) {
    return value >> (count >= 64 ? 63 : count);
}
// Wraps at 32 instead of saturating: 33.7 truncates to 33 and shifts by 1.
uint32_t ShiftCount32(double count) {
    return uint32_t(uint64_t(TruncateToInt64(count)) & 31);
}

} // namespace

const char* OperandRefusalText(uint32_t kind) {
    switch (kind) {
    case VALUE_STRING:
        return "Execution Engine - Cannot operate on string type";
    case VALUE_ARRAY:
        return "illegal array use";
    case VALUE_PTR:
        return "illegal pointer use";
    case VALUE_UNDEFINED:
        return "undefined value";
    default:
        return "Malformed variable";
    }
}

bool IntDivRule(const Operand& a, const Operand& b, Operand* result) {
    // A real divisor is judged by its truncated size, so 0.9 and -0.9 are refused, and result
    // stays untouched.
    bool zero = b.kind == Operand::Real ? TruncateToInt32(std::fabs(b.real)) == 0 : b.Wide() == 0;
    if (zero) return false;
    // The order of these tests matters: a real by an int64 gives an int64 and must be caught
    // before the HasReal case. An int32 7 by a real 2.9 gives the real 3.
    if (BothInt32(a, b))
        *result = Operand::OfInt32(WrappingQuotient(a.i32, b.i32));
    else if (a.kind == Operand::Int32 && b.kind == Operand::Real)
        *result = Operand::OfReal(WrappingQuotient(a.i32, TruncateToInt32(b.real))); // in 32 bits
    else if (a.kind == Operand::Real && b.kind == Operand::Int64)
        *result = Operand::OfInt64(WrappingQuotient(a.Wide(), b.i64));
    else if (HasReal(a, b))
        *result = Operand::OfReal(double(WrappingQuotient(a.Wide(), b.Wide())));
    else
        *result = Operand::OfInt64(WrappingQuotient(a.Wide(), b.Wide()));
    return true;
}

Operand BitwiseRule(BitwiseOp op, const Operand& a, const Operand& b) {
    auto apply = [op](int64_t x, int64_t y) {
        return op == BitwiseOp::And ? x & y : op == BitwiseOp::Or ? x | y : x ^ y;
    };
    // Fractions are dropped first: 5.9 & 3 is 5 & 3, the real 1.
    if (HasReal(a, b)) return Operand::OfReal(double(apply(a.Wide(), b.Wide())));
    if (BothInt32(a, b)) return Operand::OfInt32(int32_t(apply(a.i32, b.i32)));
    return Operand::OfInt64(apply(a.Wide(), b.Wide()));
}

Operand ShiftLeftRule(const Operand& a, const Operand& b) {
    // The count wraps at 32, so 1 << 33 is 2, while an int64 1 << 64 is 0.
    if (BothInt32(a, b)) return Operand::OfInt32(int32_t(uint32_t(a.i32) << (uint32_t(b.i32) & 31)));
    if (a.kind == Operand::Int32 && b.kind == Operand::Real)
        return Operand::OfReal(int32_t(uint32_t(a.i32) << ShiftCount32(b.real)));
    if (HasReal(a, b)) return Operand::OfReal(double(ShiftLeft64(a.Wide(), ShiftCount(b))));
    return Operand::OfInt64(ShiftLeft64(a.Wide(), ShiftCount(b)));
}

// A real result reads the shifted bits as unsigned.
Operand ShiftRightRule(const Operand& a, const Operand& b, bool unsignedShift) {
    // The masks apply after the arithmetic shift and drop only the top bit: int32 -8 >> 1 is -4,
    // or 2147483644 with unsignedShift.
    uint32_t mask32 = unsignedShift ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    uint64_t mask64 = unsignedShift ? 0x7FFFFFFFFFFFFFFFull : ~0ull;
    if (BothInt32(a, b)) return Operand::OfInt32(int32_t(uint32_t(a.i32 >> (uint32_t(b.i32) & 31)) & mask32));
    if (a.kind == Operand::Int32 && b.kind == Operand::Real)
        return Operand::OfReal(double(uint32_t(a.i32 >> ShiftCount32(b.real)) & mask32));
    if (HasReal(a, b))
        return Operand::OfReal(double(uint64_t(ShiftRight64(a.Wide(), ShiftCount(b))) & mask64));
    return Operand::OfInt64(int64_t(uint64_t(ShiftRight64(a.Wide(), ShiftCount(b))) & mask64));
}

Operand NegateRule(const Operand& a) {
    switch (a.kind) {
    case Operand::Real:
        return Operand::OfReal(-a.real);
    case Operand::Int32:
        // Subtracting as unsigned lets the lowest int32 negate to itself without signed overflow.
        return Operand::OfInt32(int32_t(0 - uint32_t(a.i32)));
    default:
        return Operand::OfInt64(int64_t(0 - uint64_t(a.i64)));
    }
}

Operand BitNotRule(const Operand& a) {
    switch (a.kind) {
    case Operand::Real:
        return Operand::OfReal(double(~TruncateToInt64(a.real)));
    case Operand::Int32:
        return Operand::OfInt32(~a.i32);
    default:
        return Operand::OfInt64(~a.i64);
    }
}
