/*
 * Orders two script values by packing their kinds into one switch key and choosing a comparison
 * for that pair. Numbers, bools and integers are compared by difference, strings by bytes, arrays
 * by identity and pointers by address. The epsilon counts only where the difference is taken in
 * floating point; pairs with an int64, or of int32 with int32 or bool, compare exactly after
 * truncation.
 */
#include "Value/Value_Compare.h"
#include "Value/ValueConversion.h"
#include <cmath>
#include <cstring>

double ComparisonEpsilon = 1e-10;

namespace {

// Unique only while both kinds are below 16: Pair(2, 3) is 35, but Pair(1, 16) and Pair(2, 0)
// would both be 32.
constexpr uint32_t Pair(uint32_t a, uint32_t b) {
    return a * 16 + b;
}

int32_t SignOf(int64_t difference) {
    return difference == 0 ? 0 : (difference < 0 ? -1 : 1);
}

int32_t CompareWithin(double difference, double epsilon) {
    if (std::fabs(difference) <= epsilon) return 0;
    return difference < 0 ? -1 : 1; // a NaN difference gives 1
}

// The 64-bit difference wraps as it does in two's complement.
int32_t CompareInt64(int64_t a, int64_t b) {
    return SignOf(int64_t(uint64_t(a) - uint64_t(b)));
}
int32_t CompareInt32(int32_t a, int32_t b) {
    return SignOf(int32_t(uint32_t(a) - uint32_t(b)));
}

// An int32 meets a number in single precision.
int32_t CompareSingle(float a, float b, double epsilon) {
    // Both sides were rounded to float, so int32 16777217 becomes 16777216 and equals the number
    // 16777216 even with a zero epsilon.
    float difference = a - b;
    return CompareWithin(difference, epsilon);
}

int32_t CompareStrings(const ScriptValue* a, const ScriptValue* b) {
    if (!a->str || !b->str) return 1;
    const char* textA = a->str->text;
    const char* textB = b->str->text;
    if (textA && textB) {
        int order = strcmp(textA, textB); // bytes compare as unsigned
        return order == 0 ? 0 : (order < 0 ? -1 : 1);
    }
    // At most one text is present here. A missing text equals an empty one; against anything
    // longer the answer is 1, whichever side lacks it.
    const char* present = textA ? textA : textB;
    return (!present || present[0] == 0) ? 0 : 1;
}

int32_t ComparePointers(const void* a, const void* b) {
    if (a == b) return 0;
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? 1 : -1;
}

} // namespace

int32_t Value_Compare(const ScriptValue* a, const ScriptValue* b, double epsilon) {
    uint32_t kindA = ValueKind(a), kindB = ValueKind(b);
    // Pairs of small kinds reach at most 255, so 0xFFFF matches no case and sends larger kinds to
    // the default.
    switch (kindA < 16 && kindB < 16 ? Pair(kindA, kindB) : 0xFFFF) {
    case Pair(VALUE_REAL, VALUE_REAL):
    case Pair(VALUE_REAL, VALUE_BOOL):
    case Pair(VALUE_BOOL, VALUE_REAL):
    case Pair(VALUE_BOOL, VALUE_BOOL):
        // With epsilon 1e-10, 0.1 + 0.2 and 0.3 differ by about 5.5e-17 and compare equal.
        return CompareWithin(a->real - b->real, epsilon);
    case Pair(VALUE_REAL, VALUE_INT32):
        return CompareSingle(float(a->real), float(b->i32), epsilon);
    case Pair(VALUE_INT32, VALUE_REAL):
        return CompareSingle(float(a->i32), float(b->real), epsilon);
    case Pair(VALUE_REAL, VALUE_INT64):
    case Pair(VALUE_BOOL, VALUE_INT64):
        // The fraction is dropped first, so 2.9 equals int64 2.
        return CompareInt64(TruncateToInt64(a->real), b->i64);
    case Pair(VALUE_INT64, VALUE_REAL):
    case Pair(VALUE_INT64, VALUE_BOOL):
        return CompareInt64(a->i64, TruncateToInt64(b->real));
    case Pair(VALUE_INT32, VALUE_INT64):
        return CompareInt64(a->i32, b->i64);
    case Pair(VALUE_INT64, VALUE_INT32):
        return CompareInt64(a->i64, b->i32);
    case Pair(VALUE_INT64, VALUE_INT64):
        return CompareInt64(a->i64, b->i64);
    case Pair(VALUE_INT32, VALUE_INT32):
        return CompareInt32(a->i32, b->i32);
    case Pair(VALUE_INT32, VALUE_BOOL):
        return CompareInt32(a->i32, TruncateToInt32(b->real));
    case Pair(VALUE_BOOL, VALUE_INT32):
        return CompareInt32(TruncateToInt32(a->real), b->i32);
    case Pair(VALUE_STRING, VALUE_STRING):
        return CompareStrings(a, b);
    case Pair(VALUE_ARRAY, VALUE_ARRAY):
        // Contents are not looked at: two arrays with the same elements in separate storage give
        // 1, and so do two null arrays.
        return (a->arr && a->arr == b->arr) ? 0 : 1;
    case Pair(VALUE_PTR, VALUE_PTR):
        return ComparePointers(a->ptr, b->ptr);
    case Pair(VALUE_UNDEFINED, VALUE_UNDEFINED):
        return 0;
    default:
        // For pairs without a rule, a plain number on the left comes before the other value; any
        // other left operand gives 1.
        return kindA == VALUE_REAL ? -1 : 1;
    }
}
