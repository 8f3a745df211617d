/*
 * Decides x == y and x < y by converting the operands until their kinds allow a direct comparison.
 * JS_LooseEquals works in a loop: a pass either settles the answer or has ConvertOperand replace
 * one operand, and the next pass looks at the new kinds. JS_Compare takes both operands to
 * primitives once, then compares two strings by code point and any other pair as numbers. Both
 * write the result only when the status is JS_CONVERT_DONE, and both free their working values
 * whatever happened.
 */
#include "Javascript/JS_Equality.h"

#include <cmath>
#include <cstring>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Text.h"
#include "Object/QQObjectBase.h"
#include "Base/Text.h"

namespace {

// Needs two operands of the same kind, since only x's kind is looked at. Objects are equal only
// when they are the same object, and a kind not listed is unequal even to itself.
bool SameKindEqual(const ScriptValue* x, const ScriptValue* y) {
    switch (ValueKind(x)) {
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_REAL:
    case VALUE_BOOL:
        // NaN is unequal to everything and +0 equals -0 under the plain comparison.
        return x->real == y->real;
    case VALUE_STRING:
        return strcmp(JS_TextOf(x), JS_TextOf(y)) == 0;
    case VALUE_OBJECT:
        return x->obj == y->obj;
    default:
        return false;
    }
}

bool IsNumberOrString(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_STRING;
}

// Replaces an operand (an owned copy) by its number or primitive; false after a failure, with the status.
bool ConvertOperand(ScriptValue* operand, bool toNumber, const char* failure, int32_t* status) {
    // A separate value receives the conversion, so after a failure the operand is still intact and
    // the caller can free it as usual.
    ScriptValue converted;
    ValueSetUndefined(&converted);
    *status =
        toNumber ? JS_ToNumber(&converted, operand) : F_JS_ToPrimitive(&converted, operand, JS_HINT_NONE);
    if (*status != JS_CONVERT_DONE) {
        // Only a refusal needs an error made here; a conversion that threw has already recorded
        // its own exception.
        if (*status == JS_CONVERT_REFUSED) JS_ThrowTypeError(failure);
        return false;
    }
    // The old value is released first, then the plain assignment hands over the converted one,
    // which is therefore not freed here.
    ValueFree(operand);
    *operand = converted;
    return true;
}

// The code-point order of two texts, neither a prefix of the other.
bool TextLess(const char* x, const char* y) {
    UTF8Cursor left, right;
    UTF8Cursor_Init(&left, x);
    UTF8Cursor_Init(&right, y);
    while (true) {
        // For "abc" and "abd" the first two pairs match, then 'c' (99) against 'd' (100) gives
        // true.
        const uint32_t a = UTF8Cursor_Next(&left);
        const uint32_t b = UTF8Cursor_Next(&right);
        // Malformed texts can decode alike to their ends; their bytes decide then.
        if (a == 0 || b == 0) return strcmp(x, y) < 0;
        if (a != b) return a < b;
    }
}

} // namespace

int32_t JS_LooseEquals(ScriptValue* result, const ScriptValue* x, const ScriptValue* y) {
    static const char* const leftNumber = "Failed to convert left-hand-side of == to a number.";
    static const char* const rightNumber = "Failed to convert right-hand-side of == to a number.";
    static const char* const leftPrimitive = "Failed to convert left-hand-side of == to a primitive.";
    static const char* const rightPrimitive = "Failed to convert right-hand-side of == to a primitive.";
    ScriptValue left, right;
    // Copies, because the loop replaces operands while x and y stay untouched.
    ValueCopy(&left, x);
    ValueCopy(&right, y);
    int32_t status = JS_CONVERT_DONE;
    bool equal = false;
    // For true == "1" the first pass turns true into 1, the second turns "1" into 1, and the third
    // compares two numbers.
    while (true) {
        const uint32_t kx = ValueKind(&left), ky = ValueKind(&right);
        bool converted = true;
        if (kx == ky) {
            equal = SameKindEqual(&left, &right);
            break;
        } else if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) ||
                   (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) {
            equal = true;
            break;
        } else if (kx == VALUE_BOOL || (kx == VALUE_STRING && ky == VALUE_REAL)) {
            converted = ConvertOperand(&left, true, leftNumber, &status);
        } else if ((kx == VALUE_REAL && ky == VALUE_STRING) || ky == VALUE_BOOL) {
            converted = ConvertOperand(&right, true, rightNumber, &status);
        } else if (IsNumberOrString(kx) && ky == VALUE_OBJECT) {
            converted = ConvertOperand(&right, false, rightPrimitive, &status);
        } else if (kx == VALUE_OBJECT && IsNumberOrString(ky)) {
            converted = ConvertOperand(&left, false, leftPrimitive, &status);
        } else {
            // Null or undefined against a number, string or object is unequal, with no conversion
            // tried.
            break;
        }
        if (!converted) break;
    }
    ValueFree(&left);
    ValueFree(&right);
    if (status == JS_CONVERT_DONE) ValueSetReal(result, equal ? 1.0 : 0.0);
    return status;
}

int32_t JS_Compare(ScriptValue* result, const ScriptValue* x, const ScriptValue* y, bool leftFirst) {
    ScriptValue px, py;
    // Both start as undefined so that the frees at the end are valid even when the first
    // conversion fails and the second never runs.
    ValueSetUndefined(&px);
    ValueSetUndefined(&py);
    int32_t status = JS_CONVERT_DONE;
    // The order matters because converting an object may run script code; a failure of the first
    // operand skips the second.
    if (leftFirst) {
        status = F_JS_ToPrimitive(&px, x, JS_HINT_NUMBER);
        if (status == JS_CONVERT_DONE) status = F_JS_ToPrimitive(&py, y, JS_HINT_NUMBER);
    } else {
        status = F_JS_ToPrimitive(&py, y, JS_HINT_NUMBER);
        if (status == JS_CONVERT_DONE) status = F_JS_ToPrimitive(&px, x, JS_HINT_NUMBER);
    }
    if (status == JS_CONVERT_REFUSED)
        JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
    if (status == JS_CONVERT_DONE) {
        if (ValueKind(&px) == VALUE_STRING && ValueKind(&py) == VALUE_STRING) {
            const char* a = JS_TextOf(&px);
            const char* b = JS_TextOf(&py);
            // Prefixes are settled first: a text that starts with the other, or equals it, is not
            // less, so "ab" < "abc" is true and "abc" < "ab" is false.
            const bool less = StartsWith(a, b) ? false : StartsWith(b, a) ? true : TextLess(a, b);
            ValueSetReal(result, less ? 1.0 : 0.0);
        } else {
            // A string against a number ends up here: "10" < 9 compares 10 with 9 and gives 0.0.
            ScriptValue nx, ny;
            ValueSetReal(&nx, 0.0);
            ValueSetReal(&ny, 0.0);
            JS_ToNumber(&nx, &px);
            JS_ToNumber(&ny, &py);
            if (std::isnan(nx.real) || std::isnan(ny.real))
                ValueSetUndefined(result);
            else
                ValueSetReal(result, nx.real < ny.real ? 1.0 : 0.0);
        }
    }
    ValueFree(&px);
    ValueFree(&py);
    return status;
}
