#pragma once
// Small routines of the execution layer that other parts lean on.

#include <cstdint>

class QQObjectBase;
struct ScriptTraceFrame;

struct PtrArray {
    void** items;
    int32_t capacity;
    int32_t count;
};

// Item `index`, or null when the index lies outside 0 to count - 1.
void* PtrArray_Get(const PtrArray* array, int32_t index);
// Offset of the first NUL within the first n bytes, or n when there is none.
int32_t BoundedStrLen(const char* text, int32_t n);
float FloatFmod(float x, float y);

// The stack-trace head becomes the frame's caller.
void StackTrace_Unlink(ScriptTraceFrame* frame);
// The name of the innermost running function as the error path shows it: always the empty text.
const char* CallStack_TopName();

// Puts an object on top of the owner stack for its lifetime.
class OwnerScope {
  public:
    explicit OwnerScope(QQObjectBase* object);
    ~OwnerScope();
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;
};
