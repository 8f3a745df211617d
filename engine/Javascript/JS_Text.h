#pragma once
// Text routines of the script-object runtime: script strings are UTF-8, but the String library indexes and
// measures them in UTF-16 code units. The cursor reads code points, C_UTF16String holds the UTF-16 form.

#include <cstdint>
#include "Code/ScriptValue.h"

// Reads the code points of a UTF-8 text; bytes are not validated, but a character cut off by the end of
// the text never reads past it.
struct UTF8Cursor {
    const uint8_t* start;
    const uint8_t* position;
    int32_t length; // bytes, without the terminating zero
};
void UTF8Cursor_Init(UTF8Cursor* cursor, const char* text);
// The next code point, 0 at the end.
uint32_t UTF8Cursor_Next(UTF8Cursor* cursor);
