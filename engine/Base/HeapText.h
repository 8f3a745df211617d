#pragma once
// A growable, always NUL-terminated text on the C heap (never mixed with memory-manager texts).

#include <cstdarg>
#include <cstdint>

struct HeapText {
    char* data;
    int32_t capacity;
    int32_t length;
};

void HeapText_Grow(HeapText* text, int32_t needed);
// Appends formatted text; returns the new length.
int32_t HeapText_VPrintf(HeapText* text, const char* format, va_list arguments);
void HeapText_Free(HeapText* text);
