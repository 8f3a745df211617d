#pragma once
// The script language's operators beyond + - * / on values, for compiled code: `div`, `mod`, unary
// minus, `~`, `&`, `|`, `^`, `<<`, `>>`, `++`, `--` and the truth of an operand of `and`, `or` and
// `xor`. Number operands (number, bool, int32, int64) follow the interpreter's typed tables; any other
// kind is refused with the interpreter's text for that operator and side, and the result is then the
// left operand unchanged. A zero divisor is refused the same way.

#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include <bit>
#include <cmath>
#include <cstdint>

// Bit for bit, which an integer comparison answers in one step: a negative zero or a NaN is no
// round trip through the integer, and fmod gives its remainder.
inline bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The C library's fmod, exact, with the sign of the left operand. Whole numbers (the usual operands of
// `mod`) take the integer remainder, which is the same result at a fraction of fmod's cost. An operand
// is whole and in range when it survives the round trip through the integer: the truncating conversion
// gives the lowest integer for anything out of range (NaN too), which never equals the operand unless it
// is that integer exactly. WholeRemainder is the int32 part alone (false: not whole in that range, or a
// divisor of 0 or -1), for code that leaves every other case to one general call; WholeRemainderBy is
// the same by a divisor already known to be whole in that range and neither 0 nor -1 (IsWholeDivisor).
inline bool IsWholeDivisor(double right) {
    int32_t b = TruncateToInt32(right);
    return SameBits(double(b), right) && b != 0 && b != -1;
}
inline bool WholeRemainderBy(double left, int32_t divisor, double* remainder) {
    int32_t a = TruncateToInt32(left);
    if (!SameBits(double(a), left)) [[unlikely]]
        return false;
    int32_t whole = a % divisor;
    *remainder = whole == 0 ? std::copysign(0.0, left) : double(whole);
    return true;
}
inline bool WholeRemainder(double left, double right, double* remainder) {
    if (!IsWholeDivisor(right)) [[unlikely]]
        return false;
    return WholeRemainderBy(left, TruncateToInt32(right), remainder);
}
inline double RealRemainder(double left, double right) {
    double remainder;
    if (__builtin_expect(WholeRemainder(left, right, &remainder), 1)) return remainder;
    constexpr double Exact = 9007199254740992.0; // 2^53: every whole double below it is an exact int64
    if (std::fabs(left) < Exact && std::fabs(right) < Exact) {
        int64_t wideA = int64_t(left), wideB = int64_t(right);
        if (double(wideA) == left && double(wideB) == right && wideB != 0) {
            int64_t remainder = wideA % wideB;
            return remainder == 0 ? std::copysign(0.0, left) : double(remainder);
        }
    }
    return std::fmod(left, right);
}

// Two-operand operations: the result is built in storage that holds no value yet, and returned.
ScriptValue* ValueIntDiv(ScriptValue* result, const ScriptValue* left, const ScriptValue* right); // div
ScriptValue* ValueMod(ScriptValue* result, const ScriptValue* left, const ScriptValue* right);
ScriptValue* ValueBitAnd(ScriptValue* result, const ScriptValue* left, const ScriptValue* right);
ScriptValue* ValueBitOr(ScriptValue* result, const ScriptValue* left, const ScriptValue* right);
ScriptValue* ValueBitXor(ScriptValue* result, const ScriptValue* left, const ScriptValue* right);
ScriptValue* ValueShiftLeft(ScriptValue* result, const ScriptValue* left, const ScriptValue* right);
ScriptValue* ValueShiftRight(ScriptValue* result, const ScriptValue* left, const ScriptValue* right);

// One-operand operations in place; the kind stays.
void ValueNegate(ScriptValue* value);
void ValueBitNot(ScriptValue* value);
// ++ and --: a number or bool gains or loses 1.0, an int32 or int64 1; any other kind is the operand
// type error of "++" or "--".
void ValueIncrement(ScriptValue* value);
void ValueDecrement(ScriptValue* value);

// An operand of `and`, `or` and `xor` is true when its integer part is at least 1; a non-number operand
// is refused with the operator's text ("DoAnd", "DoOr", "DoXor") and counts as false. `side` is the text
// that marks the operand (":1:" right, ":2:" left, "::" either).
bool ValueLogicalTruth(const ScriptValue* value, const char* operatorName, const char* side);
