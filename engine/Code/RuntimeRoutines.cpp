/*
 * Guarded lookups and scoped bookkeeping for running script code: an owner pushed by a scope's
 * constructor is popped by its destructor, so scopes have to end in reverse order.
 */
#include "Code/RuntimeRoutines.h"
#include <cmath>
#include <cstring>
#include "Value/ScriptTraceFrame.h"
#include "Value/ScriptValue.h"

void* PtrArray_Get(const PtrArray* array, int32_t index) {
    if (!array || index < 0 || index >= array->count) return nullptr;
    return array->items[index];
}

int32_t BoundedStrLen(const char* text, int32_t n) {
    if (!text || n <= 0) return 0;
    const void* end = memchr(text, 0, static_cast<size_t>(n));
    return end ? static_cast<int32_t>(static_cast<const char*>(end) - text) : n;
}

float FloatFmod(float x, float y) {
    return static_cast<float>(std::fmod(x, y));
}

void StackTrace_Unlink(ScriptTraceFrame* frame) {
    // The frame is not searched for, so frames must be unlinked innermost first.
    if (frame && StackTraceHead) *StackTraceHead = frame->previous;
}

const char* CallStack_TopName() {
    return "";
}

OwnerScope::OwnerScope(QQObjectBase* object) {
    OwnerStack_Push(object);
}

OwnerScope::~OwnerScope() {
    OwnerStack_Pop();
}
