#pragma once
// Conversions of a value to the plain types the runner works with, kind names for messages, and the
// printed form of a value. Numbers and integers convert in one branch without a call.

#include "Value/ScriptValue.h"
#include <cmath>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Truncation towards zero; outside the target's range (NaN and infinities too) the lowest value.
// The processor's truncating conversion gives exactly that lowest value outside the range.
// A constant takes the plain conversion, which the compiler folds early enough that a division by the
// result (`i mod 7`) becomes a multiplication; the intrinsic is only folded after that choice is made.
inline int32_t TruncateToInt32(double real) {
#ifdef __SSE2__
    if (!__builtin_constant_p(real)) return _mm_cvttsd_si32(_mm_set_sd(real));
#endif
    if (!(real > -2147483649.0 && real < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(real);
}
// The nearest whole number, halves to even, kept inside int32 as truncation keeps it.
inline int32_t RoundToInt32(double real) {
    return TruncateToInt32(std::nearbyint(real));
}
inline int64_t TruncateToInt64(double real) {
#ifdef __SSE2__
    return _mm_cvttsd_si64(_mm_set_sd(real));
#else
    if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(real);
#endif
}

double ValueToRealOther(ScriptValue* value);
int32_t ValueToInt32Other(ScriptValue* value);
int64_t ValueToInt64Other(ScriptValue* value);

// An array converts through its element 0, which is made (the number 0) when missing.
inline double ValueToReal(ScriptValue* value) {
    return ValueKind(value) == VALUE_REAL ? value->real : ValueToRealOther(value);
}
inline int32_t ValueToInt32(ScriptValue* value) {
    if (ValueKind(value) == VALUE_INT32) return value->i32;
    return ValueKind(value) == VALUE_REAL ? TruncateToInt32(value->real) : ValueToInt32Other(value);
}
inline int64_t ValueToInt64(ScriptValue* value) {
    if (ValueKind(value) == VALUE_INT64) return value->i64;
    return ValueKind(value) == VALUE_REAL ? TruncateToInt64(value->real) : ValueToInt64Other(value);
}
intptr_t ValueToPointer(ScriptValue* value);
// The script language's truth: a number above 0.5.
bool ValueToBool(ScriptValue* value);

const char* ValueGetStringText(const ScriptValue* value);
const char* ValueKindName(const ScriptValue* value);

// Appends the printed value at *position inside the memory-manager block *start of *capacity bytes,
// growing the block (and moving both pointers) as needed.
void ValuePrint(char** position, char** start, int32_t* capacity, ScriptValue* value);

// A growable memory-manager text.
struct TextBuffer {
    char* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
};
char* TextBufferReserve(TextBuffer* buffer, int32_t n);
TextBuffer* TextBufferAppend(TextBuffer* buffer, const char* text);
void TextBufferAppendBytes(TextBuffer* buffer, const char* bytes, int32_t count);
TextBuffer* TextBufferAppendInt(TextBuffer* buffer, int32_t value);
void TextBufferFree(TextBuffer* buffer);
TextBuffer* ValueToText(TextBuffer* buffer, ScriptValue* value);
