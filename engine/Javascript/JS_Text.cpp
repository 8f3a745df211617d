#include "Javascript/JS_Text.h"

#include <cstring>

void UTF8Cursor_Init(UTF8Cursor* cursor, const char* text) {
    cursor->start = reinterpret_cast<const uint8_t*>(text ? text : "");
    cursor->position = cursor->start;
    cursor->length = int32_t(strlen(reinterpret_cast<const char*>(cursor->start)));
}

uint32_t UTF8Cursor_Next(UTF8Cursor* cursor) {
    const uint8_t* end = cursor->start + cursor->length;
    if (cursor->position >= end) return 0;
    const uint8_t lead = *cursor->position++;
    int32_t following;
    uint32_t codePoint;
    if (lead < 0x80) {
        return lead;
    } else if (lead >= 0xF0) {
        following = 3;
        codePoint = lead & 7;
    } else if (!(lead & 0x20)) {
        following = 1;
        codePoint = lead & 31;
    } else {
        following = 2;
        codePoint = lead & 15;
    }
    for (int32_t i = 0; i < following; ++i) {
        const uint8_t next = cursor->position < end ? *cursor->position++ : 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return codePoint;
}
