/*
 * Works out the script's integer division, remainder, bitwise, shift, negate, complement, step and
 * truth operators on typed values. A binary operator first resolves both sides into Operand
 * copies, stops if either is not a number, then lets the pair of types choose the arithmetic width
 * and the result type. Two int32 give an int32, and a real on either side gives a real, except
 * when a real is divided by an int64; other pairs give an int64. Unary operators and steps change
 * their value in place and keep its kind. Failures are reported through RuntimeError or
 * OperandTypeError, and the code after such a call still leaves a defined outcome. No state is
 * kept between calls.
 */
#include "Code/ValueOperators.h"
#include <cmath>
#include <type_traits>
#include "Code/RuntimeError.h"
#include "Code/ValueArithmetic.h"
#include "Code/ValueConversion.h"

namespace {

// A value operand as the typed tables read it: a number or bool as a real, an int32, an int64.
struct Operand {
    // Says which one of the three fields below holds the number; Resolve sets the others to 0.
    // Refused carries no number, so it must be tested before Wide or AsReal is called.
    enum Class { Real, Int32, Int64, Refused } kind;
    double real;
    int32_t i32;
    int64_t i64;

    // Both sides as 64-bit integers: a real truncated, an int32 sign-extended.
    int64_t Wide() const { return kind == Real ? TruncateToInt64(real) : kind == Int32 ? int64_t(i32) : i64; }
    // An int64 beyond 2^53 in size may lose its lowest bits here, as a double has 53 bits of
    // precision.
    double AsReal() const { return kind == Real ? real : kind == Int32 ? double(i32) : double(i64); }
};

// How each operator marks its operands in refusals.
struct OperatorTexts {
    const char* name;
    const char* right;
    const char* left;
    // Takes the place of left when the left operand is a string. A string on the left of DoRem is
    // marked "::", while an array there is marked ":2:".
    const char* leftString;
};
constexpr OperatorTexts RemTexts{"DoRem", ":1:", ":2:", "::"};
constexpr OperatorTexts ModTexts{"DoMod", ":1:", ":2:", "::"};
constexpr OperatorTexts AndTexts{"DoAnd", ":1:", ":2:", ":2:"};
constexpr OperatorTexts OrTexts{"DoOr", ":1:", ":2:", ":2:"};
constexpr OperatorTexts XorTexts{"DoXor", ":1:", ":2:", ":2:"};
constexpr OperatorTexts ShlTexts{"DoShl", "::", ":2:", ":2:"};
constexpr OperatorTexts ShrTexts{"DoShr", ":1:", ":2:", ":2:"};

// Kinds without a text of their own share the last one, so a message can be built for whatever
// kind a value carries.
const char* RefusalText(uint32_t kind) {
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

// A bool keeps its number in the real field and comes out as Real, so a bool on either side steers
// an operator into its real branches.
Operand Resolve(const ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return {Operand::Real, value->real, 0, 0};
    case VALUE_INT32:
        return {Operand::Int32, 0, value->i32, 0};
    case VALUE_INT64:
        return {Operand::Int64, 0, 0, value->i64};
    default:
        return {Operand::Refused, 0, 0, 0};
    }
}

void Refuse(const char* name, const char* side, const ScriptValue* value) {
    RuntimeError("%s %s %s", name, side, RefusalText(ValueKind(value)));
}

// Resolves both operands, refusing the first that is not a number (the right one is taken first).
bool ResolveBoth(const OperatorTexts& texts, const ScriptValue* left, const ScriptValue* right, Operand* a,
                 Operand* b) {
    *b = Resolve(right);
    // The left side is not resolved on this path and *a stays unset, so a caller must not read the
    // operands after a false return.
    if (b->kind == Operand::Refused) {
        Refuse(texts.name, texts.right, right);
        return false;
    }
    *a = Resolve(left);
    if (a->kind == Operand::Refused) {
        Refuse(texts.name, ValueKind(left) == VALUE_STRING ? texts.leftString : texts.left, left);
        return false;
    }
    return true;
}

// Clearing the wide field before storing the narrow one leaves no stale bits of an earlier
// payload. The operators call this after copying their operands into locals, so the result may be
// the same value as an operand.
void SetInt32(ScriptValue* result, int32_t number) {
    result->i64 = 0;
    result->i32 = number;
    result->flags = 0;
    result->kind = VALUE_INT32;
}
void SetInt64(ScriptValue* result, int64_t number) {
    result->i64 = number;
    result->flags = 0;
    result->kind = VALUE_INT64;
}

// A refused operation gives the left operand unchanged.
ScriptValue* KeepLeft(ScriptValue* result, const ScriptValue* left) {
    ValueCopy(result, left);
    return result;
}

// Integer quotient and remainder that never trap: the lowest value by -1 wraps (remainder 0).
template <typename Int> Int Quotient(Int a, Int b) {
    // Negating in unsigned arithmetic avoids the overflow of a / b: -2147483648 by -1 gives
    // -2147483648 again. The divisor must not be 0, which callers check first.
    return b == -1 ? Int(0 - static_cast<std::make_unsigned_t<Int>>(a)) : Int(a / b);
}
// The remainder takes the sign of a: -7 by 3 leaves -1. As with Quotient, b must not be 0.
template <typename Int> Int Remainder(Int a, Int b) {
    return b == -1 ? Int(0) : Int(a % b);
}

bool BothInt32(const Operand& a, const Operand& b) {
    return a.kind == Operand::Int32 && b.kind == Operand::Int32;
}
bool HasReal(const Operand& a, const Operand& b) {
    return a.kind == Operand::Real || b.kind == Operand::Real;
}

// The constant true lets a caller chain it after its zero test, so that the report and the early
// return share one condition.
bool ZeroDivisor(const char* name) {
    RuntimeError("%s :: Divide by zero", name);
    return true;
}

// The count of a 64-bit shift: the right operand as an integer, of which only the low 8 bits count.
uint32_t ShiftCount(const Operand& count) {
    // A negative count becomes a large one: -1 is read as 255, which shifts everything out. A
    // count of 256 is read as 0 and shifts nothing.
    return uint32_t(count.kind == Operand::Int32 ? count.i32 : count.Wide()) & 0xFF;
}
int64_t ShiftLeft64(int64_t value, uint32_t count) {
    // C++ leaves a shift by 64 or more undefined, so such counts give 0 explicitly. Shifting as
    // unsigned keeps negative values well defined.
    return count >= 64 ? 0 : int64_t(uint64_t(value) << count);
}
int64_t ShiftRight64(int64_t value, uint32_t count) {
    // Large counts stop at 63, which leaves only copies of the sign bit: -8 shifted by 200 gives
    // -1, and 8 gives 0.
    return value >> (count >= 64 ? 63 : count);
}

// Every pair is computed in 64 bits. Cutting two int32 back to 32 bits loses nothing, since their
// upper halves are only sign copies. With a real the fraction is dropped first: 6.9 & 3 becomes 6
// & 3 and gives the real 2. An int32 -1 & an int64 4294967295 gives 4294967295, because -1 is
// sign-extended.
template <typename Bitwise>
ScriptValue* BitwiseOperation(const OperatorTexts& texts, Bitwise operation, ScriptValue* result,
                              const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(texts, left, right, &a, &b)) return KeepLeft(result, left);
    if (HasReal(a, b))
        ValueSetReal(result, double(operation(a.Wide(), b.Wide())));
    else if (BothInt32(a, b))
        SetInt32(result, int32_t(operation(int64_t(a.i32), int64_t(b.i32))));
    else
        SetInt64(result, operation(a.Wide(), b.Wide()));
    return result;
}

// Integers wrap within their own width instead of widening: int32 2147483647 stepped by 1 becomes
// -2147483648. A bool has its number changed but stays a bool.
void StepBy(ScriptValue* value, int32_t step, const char* operatorText) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        value->real += step;
        break;
    case VALUE_INT32:
        value->i32 = int32_t(uint32_t(value->i32) + uint32_t(step));
        break;
    case VALUE_INT64:
        value->i64 = int64_t(uint64_t(value->i64) + uint64_t(int64_t(step)));
        break;
    // The error call wants two operands, so a temporary real 1 stands for the step. The value
    // itself is not stepped.
    default: {
        ScriptValue one;
        ValueSetReal(&one, 1);
        OperandTypeError(operatorText, value, &one);
        break;
    }
    }
}

} // namespace

// Reals are truncated before the division, not after it: 7.5 by 2.5 is worked out as 7 / 2 and
// gives 3.
ScriptValue* ValueIntDiv(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(RemTexts, left, right, &a, &b)) return KeepLeft(result, left);
    // A real divisor is refused when it truncates to 0; an integer one when it is 0.
    bool zero = b.kind == Operand::Real ? TruncateToInt32(std::fabs(b.real)) == 0 : b.Wide() == 0;
    if (zero && ZeroDivisor("DoRem")) return KeepLeft(result, left);
    if (BothInt32(a, b)) {
        SetInt32(result, Quotient(a.i32, b.i32));
    } else if (a.kind == Operand::Int32 && b.kind == Operand::Real) {
        // The quotient wraps at 32 bits before it becomes a real: int32 -2147483648 by -1.0 gives
        // the real -2147483648.
        ValueSetReal(result, Quotient(a.i32, TruncateToInt32(b.real))); // in 32 bits
    } else if (a.kind == Operand::Real && b.kind == Operand::Int64) {
        // This pair must be tested before the general real branch, which would give a real. Here
        // 9.5 by an int64 2 gives the int64 4, while an int64 9 by 2.0 gives the real 4.
        SetInt64(result, Quotient(a.Wide(), b.i64));
    } else if (HasReal(a, b)) {
        ValueSetReal(result, double(Quotient(a.Wide(), b.Wide())));
    } else {
        SetInt64(result, Quotient(a.Wide(), b.Wide()));
    }
    return result;
}

ScriptValue* ValueMod(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(ModTexts, left, right, &a, &b)) return KeepLeft(result, left);
    // Real divisors are not truncated here, so 0.5 is accepted, unlike in ValueIntDiv. Only a size
    // below 1e-10 counts as zero.
    bool zero = b.kind == Operand::Real ? std::fabs(b.real) < 1e-10 : b.Wide() == 0;
    if (zero && ZeroDivisor("DoMod")) return KeepLeft(result, left);
    if (HasReal(a, b))
        ValueSetReal(result, RealRemainder(a.AsReal(), b.AsReal())); // the sign of the left operand
    else if (BothInt32(a, b))
        SetInt32(result, Remainder(a.i32, b.i32));
    else
        SetInt64(result, Remainder(a.Wide(), b.Wide()));
    return result;
}

ScriptValue* ValueBitAnd(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    return BitwiseOperation(
        AndTexts, [](int64_t a, int64_t b) { return a & b; }, result, left, right);
}
ScriptValue* ValueBitOr(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    return BitwiseOperation(
        OrTexts, [](int64_t a, int64_t b) { return a | b; }, result, left, right);
}
ScriptValue* ValueBitXor(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    return BitwiseOperation(
        XorTexts, [](int64_t a, int64_t b) { return a ^ b; }, result, left, right);
}

ScriptValue* ValueShiftLeft(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(ShlTexts, left, right, &a, &b)) return KeepLeft(result, left);
    // An int32 left side with an int32 or real count shifts in 32 bits and uses the count's low 5
    // bits: 1 << 33 gives 2. An int64 or real on the left, or an int64 count, shifts in 64 bits,
    // where the same shift gives 8589934592.
    if (BothInt32(a, b))
        SetInt32(result, int32_t(uint32_t(a.i32) << (uint32_t(b.i32) & 31)));
    else if (a.kind == Operand::Int32 && b.kind == Operand::Real)
        ValueSetReal(result, int32_t(uint32_t(a.i32) << (uint64_t(TruncateToInt64(b.real)) & 31)));
    else if (HasReal(a, b))
        ValueSetReal(result, double(ShiftLeft64(a.Wide(), ShiftCount(b))));
    else
        SetInt64(result, ShiftLeft64(a.Wide(), ShiftCount(b)));
    return result;
}

// The script's >> is the signed shift; a real result reads the shifted bits as unsigned.
ScriptValue* ValueShiftRight(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(ShrTexts, left, right, &a, &b)) return KeepLeft(result, left);
    // The count follows the same width rules as the left shift. An int32 -8 >> 1 gives -4, but
    // with the count 1.0 the same bits are read as unsigned and give the real 4294967292.
    if (BothInt32(a, b))
        SetInt32(result, a.i32 >> (uint32_t(b.i32) & 31));
    else if (a.kind == Operand::Int32 && b.kind == Operand::Real)
        ValueSetReal(result, double(uint32_t(a.i32 >> (uint64_t(TruncateToInt64(b.real)) & 31))));
    else if (HasReal(a, b))
        ValueSetReal(result, double(uint64_t(ShiftRight64(a.Wide(), ShiftCount(b)))));
    else
        SetInt64(result, ShiftRight64(a.Wide(), ShiftCount(b)));
    return result;
}

void ValueNegate(ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        value->real = -value->real;
        break;
    case VALUE_INT32:
        // Subtracting as unsigned makes the lowest value wrap to itself instead of overflowing.
        value->i32 = int32_t(0 - uint32_t(value->i32));
        break;
    case VALUE_INT64:
        value->i64 = int64_t(0 - uint64_t(value->i64));
        break;
    default:
        Refuse("DoNeg", ":1:", value);
        break;
    }
}

void ValueBitNot(ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // The fraction is dropped before the bits are flipped: 5.7 becomes ~5, stored as the real
        // -6.
        value->real = double(~TruncateToInt64(value->real));
        break;
    case VALUE_INT32:
        value->i32 = ~value->i32;
        break;
    case VALUE_INT64:
        value->i64 = ~value->i64;
        break;
    case VALUE_STRING:
    case VALUE_ARRAY:
        Refuse("DoNot", "::", value);
        break;
    default:
        // Pointers and undefined values get this fixed text too, where RefusalText would name them
        // more exactly.
        RuntimeError("DoNot :: Malformed variable");
        break;
    }
}

void ValueIncrement(ScriptValue* value) {
    StepBy(value, 1, "++");
}
void ValueDecrement(ScriptValue* value) {
    StepBy(value, -1, "--");
}

// Truth means at least 1, not merely nonzero: 0.5 and -3 are both false. A value that is not a
// number is reported with the caller's operator name and side, then counts as false.
bool ValueLogicalTruth(const ScriptValue* value, const char* operatorName, const char* side) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real >= 1.0; // the integer part is at least 1
    case VALUE_INT32:
        return value->i32 >= 1;
    case VALUE_INT64:
        return value->i64 >= 1;
    default:
        Refuse(operatorName, side, value);
        return false;
    }
}
