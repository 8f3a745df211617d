/*
 * Grows a malloc'd text by half again and formats onto its end, retrying with a larger block until
 * the output fits.
 */
#include "Base/HeapText.h"
#include "Platform/Support_OutOfMemory.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The old block is copied by its old capacity, so the new capacity must not be smaller.
void HeapText_Resize(HeapText* text, int64_t capacity) {
    auto* data = static_cast<char*>(malloc(static_cast<size_t>(capacity)));
    if (!data) OutOfMemory_Handler(static_cast<size_t>(capacity));
    if (text->data)
        memcpy(data, text->data, static_cast<size_t>(text->capacity));
    else
        data[0] = '\0';
    free(text->data);
    text->data = data;
    text->capacity = static_cast<int32_t>(capacity);
}

// One byte is kept for the NUL; an empty HeapText gives -1.
int32_t FreeRoom(const HeapText* text) {
    return text->capacity - text->length - 1;
}

} // namespace

void HeapText_Grow(HeapText* text, int32_t needed) {
    const int64_t base = text->capacity > 0 ? text->capacity : needed;
    const int64_t capacity = std::max(base * 3 / 2, (int64_t{text->length} + needed) * 3 / 2);
    HeapText_Resize(text, capacity);
}

int32_t HeapText_VPrintf(HeapText* text, const char* format, va_list arguments) {
    // Without the floor of 16, an empty format on an empty text would ask for a capacity of 0.
    // With it, the first block is 24 bytes.
    const int32_t formatLength = std::max<int32_t>(static_cast<int32_t>(strlen(format)), 16);
    if (formatLength > FreeRoom(text)) HeapText_Grow(text, formatLength);
    for (;;) {
        va_list copy;
        // vsnprintf uses up its argument list, so each try needs a fresh copy.
        va_copy(copy, arguments);
        const int written =
            vsnprintf(text->data + text->length, static_cast<size_t>(FreeRoom(text)) + 1, format, copy);
        va_end(copy);
        // A format the C library refuses would never fit, however large the text grew.
        if (written < 0) {
            text->data[text->length] = '\0';
            return text->length;
        }
        if (written <= FreeRoom(text)) {
            text->length += written;
            text->data[text->length] = '\0';
            return text->length;
        }
        // From capacity 24 and length 0 with a short format, needed is 48 + 24 = 72 and the new
        // capacity 108.
        const int64_t needed = int64_t{std::max(formatLength, 32)} * 3 / 2 + text->capacity;
        HeapText_Resize(text, std::max<int64_t>(text->capacity, text->length + needed) * 3 / 2);
    }
}

void HeapText_Free(HeapText* text) {
    free(text->data);
    *text = HeapText{};
}
