/*
 * Carries out the script's integer, bitwise, shift, sign, step and truth operators on tagged
 * values. A two-operand operator resolves both sides into Operand records, hands the pair to a
 * rule from OperatorRules and builds the result from the record that comes back. A refused operand
 * or a zero divisor raises a run-time error and yields a copy of the left operand, so the result
 * storage is filled on both paths. The one-operand operators change the value in place and leave
 * it as it was when they refuse it.
 */
#include "Value/ValueOperators.h"
#include <cmath>
#include "Value/OperatorRules.h"
#include "Value/RuntimeError.h"
#include "Value/ValueArithmetic.h"
#include "Value/ValueConversion.h"

namespace {

// How each operator marks its operands in refusals.
struct ValueOperatorTexts {
    // The message is put together as name, side marker, then the text for the refused kind;
    // leftString takes the place of left when the left operand is a string.
    const char* name;
    const char* right;
    const char* left;
    const char* leftString;
};
// Serves ValueIntDiv, so a refused `div` is reported under the name DoRem.
constexpr ValueOperatorTexts ValueRemTexts{"DoRem", ":1:", ":2:", "::"};
constexpr ValueOperatorTexts ValueModTexts{"DoMod", ":1:", ":2:", "::"};
constexpr ValueOperatorTexts ValueAndTexts{"DoAnd", ":1:", ":2:", ":2:"};
constexpr ValueOperatorTexts ValueOrTexts{"DoOr", ":1:", ":2:", ":2:"};
constexpr ValueOperatorTexts ValueXorTexts{"DoXor", ":1:", ":2:", ":2:"};
// Unlike the other operators here, a refused right operand of << is marked "::".
constexpr ValueOperatorTexts ValueShlTexts{"DoShl", "::", ":2:", ":2:"};
constexpr ValueOperatorTexts ValueShrTexts{"DoShr", ":1:", ":2:", ":2:"};

// A bool keeps its value in the real field, so it resolves to the Real class together with plain
// numbers. Callers must test for Refused before using a payload, since a refused operand carries
// zeros.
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
    RuntimeError("%s %s %s", name, side, OperandRefusalText(ValueKind(value)));
}

// Resolves both operands, refusing the first that is not a number (the right one is taken first).
bool ResolveBoth(const ValueOperatorTexts& texts, const ScriptValue* left, const ScriptValue* right,
                 Operand* a, Operand* b) {
    *b = Resolve(right);
    // With two bad operands only the right one is reported, and *a stays unwritten, so callers
    // must not touch it after false.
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

// A refused operation gives the left operand unchanged.
ScriptValue* KeepLeft(ScriptValue* result, const ScriptValue* left) {
    ValueCopy(result, left);
    return result;
}

void ZeroDivisor(const char* name) {
    RuntimeError("%s :: Divide by zero", name);
}

// Result storage holds no value yet, so the setters have to write the kind as well as the payload;
// SetPayload would leave the kind undefined here.
void SetResult(ScriptValue* result, const Operand& operand) {
    if (operand.kind == Operand::Real)
        ValueSetReal(result, operand.real);
    else if (operand.kind == Operand::Int32)
        ValueSetInt32(result, operand.i32);
    else
        ValueSetInt64(result, operand.i64);
}

// Writes a result of the operand's own class into the payload; the kind word stays.
void SetPayload(ScriptValue* value, const Operand& operand) {
    // Operand has no bool class: a result for a bool goes into real and the value is still marked
    // bool. An Int64 result under an int32 kind would later be read through the wrong field, which
    // is why the class must match.
    if (operand.kind == Operand::Real)
        value->real = operand.real;
    else if (operand.kind == Operand::Int32)
        value->i32 = operand.i32;
    else
        value->i64 = operand.i64;
}

ScriptValue* BitwiseOperation(const ValueOperatorTexts& texts, BitwiseOp op, ScriptValue* result,
                              const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(texts, left, right, &a, &b)) return KeepLeft(result, left);
    SetResult(result, BitwiseRule(op, a, b));
    return result;
}

void StepBy(ScriptValue* value, int32_t step, const char* operatorText) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Shared with bool, so ++ on a true bool stores 2.0 while the kind remains bool.
        value->real += step;
        break;
    case VALUE_INT32:
        // Unsigned addition wraps where signed overflow would be undefined: 2147483647 stepped by
        // 1 becomes -2147483648.
        value->i32 = int32_t(uint32_t(value->i32) + uint32_t(step));
        break;
    case VALUE_INT64:
        // A step of -1 turns into 2^64 - 1, and adding that modulo 2^64 takes one away.
        value->i64 = int64_t(uint64_t(value->i64) + uint64_t(int64_t(step)));
        break;
    default: {
        // The error call describes two operands, so a real 1 is passed as the right one, for "--"
        // as well as "++".
        ScriptValue one;
        ValueSetReal(&one, 1);
        OperandTypeError(operatorText, value, &one);
        break;
    }
    }
}

} // namespace

ScriptValue* ValueIntDiv(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b, quotient;
    if (!ResolveBoth(ValueRemTexts, left, right, &a, &b)) return KeepLeft(result, left);
    // The rule answers false for a zero divisor, and quotient is then not used.
    if (!IntDivRule(a, b, &quotient)) {
        ZeroDivisor("DoRem");
        return KeepLeft(result, left);
    }
    SetResult(result, quotient);
    return result;
}

ScriptValue* ValueMod(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b, remainder;
    if (!ResolveBoth(ValueModTexts, left, right, &a, &b)) return KeepLeft(result, left);
    if (!ModRule(a, b, &remainder)) {
        ZeroDivisor("DoMod");
        return KeepLeft(result, left);
    }
    SetResult(result, remainder);
    return result;
}

ScriptValue* ValueBitAnd(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    return BitwiseOperation(ValueAndTexts, BitwiseOp::And, result, left, right);
}
ScriptValue* ValueBitOr(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    return BitwiseOperation(ValueOrTexts, BitwiseOp::Or, result, left, right);
}
ScriptValue* ValueBitXor(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    return BitwiseOperation(ValueXorTexts, BitwiseOp::Xor, result, left, right);
}

ScriptValue* ValueShiftLeft(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(ValueShlTexts, left, right, &a, &b)) return KeepLeft(result, left);
    SetResult(result, ShiftLeftRule(a, b));
    return result;
}

// The script's >> is the signed shift.
ScriptValue* ValueShiftRight(ScriptValue* result, const ScriptValue* left, const ScriptValue* right) {
    Operand a, b;
    if (!ResolveBoth(ValueShrTexts, left, right, &a, &b)) return KeepLeft(result, left);
    SetResult(result, ShiftRightRule(a, b, false));
    return result;
}

void ValueNegate(ScriptValue* value) {
    Operand operand = Resolve(value);
    if (operand.kind == Operand::Refused)
        Refuse("DoNeg", ":1:", value);
    else
        SetPayload(value, NegateRule(operand));
}

void ValueBitNot(ScriptValue* value) {
    Operand operand = Resolve(value);
    // Resolve folds the refused kinds into one class, so the kind is read again to choose between
    // the two messages.
    uint32_t kind = ValueKind(value);
    if (operand.kind != Operand::Refused)
        SetPayload(value, BitNotRule(operand));
    else if (kind == VALUE_STRING || kind == VALUE_ARRAY)
        Refuse("DoNot", "::", value);
    else
        RuntimeError("DoNot :: Malformed variable");
}

void ValueIncrement(ScriptValue* value) {
    StepBy(value, 1, "++");
}
void ValueDecrement(ScriptValue* value) {
    StepBy(value, -1, "--");
}

// Negative numbers count as false, as do fractions below one: 0.75 and -3 are false, 1.5 is true.
// A NaN fails the comparison and is false too.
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
