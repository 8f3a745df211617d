#include "Value/ValueArithmetic.h"
#include "Value/RuntimeError.h"
#include "Value/ValueConversion.h"
#include "Platform/MemoryManager.h"
#include <cstring>

namespace {

// A right operand that is a number is read directly; anything else goes through the conversion.
double RightReal(ScriptValue* right) {
    return ValueKind(right) == VALUE_REAL ? right->real : ValueToReal(right);
}

// Integer arithmetic wraps in two's complement.
int32_t WrapAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}
int32_t WrapMul(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) * uint32_t(b));
}
int64_t WrapAdd(int64_t a, int64_t b) {
    return int64_t(uint64_t(a) + uint64_t(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
    return int64_t(uint64_t(a) - uint64_t(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
    return int64_t(uint64_t(a) * uint64_t(b));
}

// Integer quotient; a zero divisor is a run-time error and gives false, the lowest value by -1 wraps.
template <typename Int> bool Quotient(Int dividend, Int divisor, Int* quotient) {
    if (divisor == 0) {
        RuntimeError("DoDiv :: Divide by zero");
        return false;
    }
    *quotient = divisor == -1 ? WrapSub(Int(0), dividend) : Int(dividend / divisor);
    return true;
}

void SetKind(ScriptValue* value, uint32_t kind) {
    value->kind = (value->kind & ~VALUE_KIND_MASK) | kind;
}

// + and - keep the integer kind of the left operand: the right operand is converted to it.
template <typename Operation> void IntegerKeepsKind(ScriptValue* left, ScriptValue* right) {
    if (ValueKind(left) == VALUE_INT32)
        Operation::Apply(left->i32, ValueToInt32(right), &left->i32);
    else
        Operation::Apply(left->i64, ValueToInt64(right), &left->i64);
}

// * and / widen: two int32 give an int32; an int64 on either side gives an int64 (the other widened); any
// other right operand gives a number. A refused integer result (a zero divisor) leaves the left operand
// as it was.
template <typename Operation> void IntegerWidens(ScriptValue* left, ScriptValue* right) {
    uint32_t leftKind = ValueKind(left), rightKind = ValueKind(right);
    if (leftKind == VALUE_INT32 && rightKind == VALUE_INT32) {
        Operation::Apply(left->i32, right->i32, &left->i32);
        return;
    }
    int64_t leftInteger = leftKind == VALUE_INT32 ? int64_t(left->i32) : left->i64;
    if (rightKind == VALUE_INT32 || rightKind == VALUE_INT64) {
        int64_t rightInteger = rightKind == VALUE_INT32 ? int64_t(right->i32) : right->i64;
        int64_t result;
        if (Operation::Apply(leftInteger, rightInteger, &result)) {
            left->i64 = result;
            SetKind(left, VALUE_INT64);
        }
        return;
    }
    left->real = Operation::Apply(double(leftInteger), RightReal(right));
    SetKind(left, VALUE_REAL);
}

struct Add {
    static constexpr const char* Text = "+=";
    static bool Apply(int32_t a, int32_t b, int32_t* result) { return *result = WrapAdd(a, b), true; }
    static bool Apply(int64_t a, int64_t b, int64_t* result) { return *result = WrapAdd(a, b), true; }
    static double Apply(double a, double b) { return a + b; }
    static void Integer(ScriptValue* left, ScriptValue* right) { IntegerKeepsKind<Add>(left, right); }
};
struct Subtract {
    static constexpr const char* Text = "-=";
    static bool Apply(int32_t a, int32_t b, int32_t* result) { return *result = WrapSub(a, b), true; }
    static bool Apply(int64_t a, int64_t b, int64_t* result) { return *result = WrapSub(a, b), true; }
    static double Apply(double a, double b) { return a - b; }
    static void Integer(ScriptValue* left, ScriptValue* right) { IntegerKeepsKind<Subtract>(left, right); }
};
struct Multiply {
    static constexpr const char* Text = "*=";
    static bool Apply(int32_t a, int32_t b, int32_t* result) { return *result = WrapMul(a, b), true; }
    static bool Apply(int64_t a, int64_t b, int64_t* result) { return *result = WrapMul(a, b), true; }
    static double Apply(double a, double b) { return a * b; }
    static void Integer(ScriptValue* left, ScriptValue* right) { IntegerWidens<Multiply>(left, right); }
};
struct Divide {
    static constexpr const char* Text = "/=";
    static bool Apply(int32_t a, int32_t b, int32_t* result) { return Quotient(a, b, result); }
    static bool Apply(int64_t a, int64_t b, int64_t* result) { return Quotient(a, b, result); }
    static double Apply(double a, double b) { return a / b; } // IEEE: a zero divisor gives an infinity or NaN
    static void Integer(ScriptValue* left, ScriptValue* right) { IntegerWidens<Divide>(left, right); }
};

// A number or bool left operand gives a number, an integer one follows the operation's integer rule,
// anything else is refused.
template <typename Operation> ScriptValue* ArithmeticAssign(ScriptValue* left, ScriptValue* right) {
    switch (ValueKind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        left->real = Operation::Apply(left->real, RightReal(right));
        break;
    case VALUE_INT32:
    case VALUE_INT64:
        Operation::Integer(left, right);
        break;
    default:
        OperandTypeError(Operation::Text, left, right);
        break;
    }
    return left;
}

bool IsNumberKind(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// Text blocks that grow in place are sized in powers of two, so appending in a loop is linear.
uint32_t TextRoom(uint32_t needed) {
    uint32_t room = 16;
    while (room < needed && room < 0x80000000u)
        room *= 2;
    return room < needed ? needed : room;
}

// A string record that only the left value holds takes the right text in place; false leaves the
// append to a new record (a shared text must not change for its other holders).
bool AppendInPlace(ScriptValue* left, const ScriptValue* right) {
    StringRecord* record = left->str;
    const StringRecord* added = right->str;
    if (!record || record == added || record->references != 1 || !record->text || !added || !added->text)
        return false;
    uint32_t length = uint32_t(record->length), addedLength = uint32_t(added->length);
    if (uint64_t(length) + addedLength >= 0x7FFFFFFF) return false;
    auto* text = static_cast<char*>(MemoryManager_ReAlloc(record->text, TextRoom(length + addedLength + 1),
                                                          "Files/Code/VM_Exec", __LINE__));
    if (!text) return false;
    memcpy(text + length, added->text, addedLength + 1);
    record->text = text;
    record->length = int32_t(length + addedLength);
    return true;
}

void AppendString(ScriptValue* left, ScriptValue* right) {
    uint32_t rightKind = ValueKind(right);
    if (rightKind == VALUE_STRING) {
        if (!AppendInPlace(left, right))
            ValueAdoptString(left, StringConcat(ValueGetStringText(left), ValueGetStringText(right)));
    } else if (IsNumberKind(rightKind)) {
        RuntimeError("unable to add a number to string");
    } else {
        OperandTypeError("+=", left, right);
    }
}

using CompoundAssign = ScriptValue* (*)(ScriptValue*, ScriptValue*);

// The result starts as a copy of the left operand and takes the compound assignment in place: it holds
// no value yet, so it is neither operand.
ScriptValue* ApplyToCopy(CompoundAssign assign, ScriptValue* result, const ScriptValue* left,
                         ScriptValue* right) {
    ValueCopy(result, left);
    return assign(result, right);
}

ScriptValue* ApplyNumber(CompoundAssign assign, ScriptValue* result, const ScriptValue* left, double right) {
    ScriptValue number;
    ValueSetReal(&number, right);
    return ApplyToCopy(assign, result, left, &number);
}

// A constant on the left: the number takes the compound assignment with a copy of the right operand.
ScriptValue* ApplyFromNumber(CompoundAssign assign, ScriptValue* result, double left,
                             const ScriptValue* right) {
    ScriptValue copy;
    ValueCopy(&copy, right);
    ValueSetReal(result, left);
    assign(result, &copy);
    ValueFree(&copy);
    return result;
}

} // namespace

ScriptValue* ValueAddAssign(ScriptValue* left, ScriptValue* right) {
    if (ValueKind(left) == VALUE_STRING) {
        AppendString(left, right);
        return left;
    }
    return ArithmeticAssign<Add>(left, right);
}
ScriptValue* ValueSubAssign(ScriptValue* left, ScriptValue* right) {
    return ArithmeticAssign<Subtract>(left, right);
}
ScriptValue* ValueMulAssign(ScriptValue* left, ScriptValue* right) {
    return ArithmeticAssign<Multiply>(left, right);
}
ScriptValue* ValueDivAssign(ScriptValue* left, ScriptValue* right) {
    return ArithmeticAssign<Divide>(left, right);
}

ScriptValue* ValueAdd(ScriptValue* result, const ScriptValue* left, ScriptValue* right) {
    return ApplyToCopy(ValueAddAssign, result, left, right);
}
ScriptValue* ValueSub(ScriptValue* result, const ScriptValue* left, ScriptValue* right) {
    return ApplyToCopy(ValueSubAssign, result, left, right);
}
ScriptValue* ValueMul(ScriptValue* result, const ScriptValue* left, ScriptValue* right) {
    return ApplyToCopy(ValueMulAssign, result, left, right);
}
ScriptValue* ValueDiv(ScriptValue* result, const ScriptValue* left, ScriptValue* right) {
    return ApplyToCopy(ValueDivAssign, result, left, right);
}

// An int32 constant is exact as a double and truncates back to itself.
ScriptValue* ValueAddInt(ScriptValue* result, const ScriptValue* left, int32_t right) {
    return ValueAddReal(result, left, double(right));
}

ScriptValue* ValueAddReal(ScriptValue* result, const ScriptValue* left, double right) {
    ValueCopy(result, left);
    switch (result->kind) { // the whole word: a marked value is left as it is
    case VALUE_REAL:
    case VALUE_BOOL:
        result->real += right;
        break;
    case VALUE_INT32:
        result->i32 = WrapAdd(result->i32, TruncateToInt32(right));
        break;
    case VALUE_INT64:
        result->i64 = WrapAdd(result->i64, TruncateToInt64(right));
        break;
    case VALUE_STRING:
        RuntimeError("unable to add a number to string");
        break;
    default:
        break;
    }
    return result;
}

ScriptValue* ValueSubInt(ScriptValue* result, const ScriptValue* left, int32_t right) {
    return ApplyNumber(ValueSubAssign, result, left, right);
}
ScriptValue* ValueMulInt(ScriptValue* result, const ScriptValue* left, int32_t right) {
    return ApplyNumber(ValueMulAssign, result, left, right);
}
ScriptValue* ValueMulReal(ScriptValue* result, const ScriptValue* left, double right) {
    return ApplyNumber(ValueMulAssign, result, left, right);
}
ScriptValue* ValueDivReal(ScriptValue* result, const ScriptValue* left, double right) {
    return ApplyNumber(ValueDivAssign, result, left, right);
}
ScriptValue* IntAddValue(ScriptValue* result, int32_t left, const ScriptValue* right) {
    return ApplyFromNumber(ValueAddAssign, result, left, right);
}
ScriptValue* RealAddValue(ScriptValue* result, double left, const ScriptValue* right) {
    return ApplyFromNumber(ValueAddAssign, result, left, right);
}
ScriptValue* IntSubValue(ScriptValue* result, int32_t left, const ScriptValue* right) {
    return ApplyFromNumber(ValueSubAssign, result, left, right);
}
ScriptValue* RealSubValue(ScriptValue* result, double left, const ScriptValue* right) {
    return ApplyFromNumber(ValueSubAssign, result, left, right);
}
ScriptValue* IntMulValue(ScriptValue* result, int32_t left, const ScriptValue* right) {
    return ApplyFromNumber(ValueMulAssign, result, left, right);
}
ScriptValue* RealMulValue(ScriptValue* result, double left, const ScriptValue* right) {
    return ApplyFromNumber(ValueMulAssign, result, left, right);
}

void OperandTypeError(const char* operatorText, ScriptValue* left, ScriptValue* right) {
    TextBuffer leftText, rightText;
    ValueToText(&leftText, left);
    ValueToText(&rightText, right);
    RuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", operatorText,
                 leftText.data ? leftText.data : "", int(ValueKind(left)),
                 rightText.data ? rightText.data : "", int(ValueKind(right)));
    TextBufferFree(&leftText);
    TextBufferFree(&rightText);
}
