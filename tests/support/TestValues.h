#pragma once
// Plain script values for tests, built without the game-side value class.

#include "Value/ScriptValue.h"
#include "Platform/MemoryManager.h"
#include <cstdint>
#include <string>

inline ScriptValue TestNumber(double real) {
    ScriptValue value;
    ValueSetReal(&value, real);
    return value;
}

// A string value holding its own record; the test frees it.
inline ScriptValue TestText(const char* text) {
    ScriptValue value;
    ValueMakeString(&value, text);
    return value;
}

// A value of the kind with a number payload stored as the kind reads it (int32, int64 or f64); other
// kinds get a zero payload.
inline ScriptValue TestOfKind(uint32_t kind, double payload = 0) {
    ScriptValue value;
    value.i64 = 0;
    value.flags = 0;
    value.kind = kind;
    switch (kind & VALUE_KIND_MASK) {
    case VALUE_INT32:
        value.i32 = int32_t(payload);
        break;
    case VALUE_INT64:
        value.i64 = int64_t(payload);
        break;
    case VALUE_REAL:
    case VALUE_BOOL:
        value.real = payload;
        break;
    default:
        break;
    }
    return value;
}

// The text of a memory-manager block the caller owns, which is freed; "(null)" for none.
inline std::string TakeText(char* block) {
    std::string text = block ? block : "(null)";
    MemoryManager_Free(block);
    return text;
}
