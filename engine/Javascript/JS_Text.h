#pragma once
// Text routines of the script-object runtime: script strings are UTF-8, but the String library indexes and
// measures them in UTF-16 code units. The cursor reads code points, C_UTF16String holds the UTF-16 form.

#include <cstdint>
#include "Value/ScriptValue.h"

inline bool UTF16_IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool UTF16_IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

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

// Writes one code point in UTF-8 (surrogates as three bytes); nothing for 0x1FFFFF and above. The bytes
// written (at most 4).
int32_t UTF8_EncodeCodePoint(uint32_t codePoint, char* output);

// The UTF-16 form of a UTF-8 text: what String methods index and measure.
class C_UTF16String : public IOwnedObject {
  public:
    explicit C_UTF16String(const char* text);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // result := the UTF-8 text of count units from start (clamped to the string); a surrogate pair becomes
    // its code point, a lone surrogate is written as itself, a high one followed by another unit is dropped.
    void ToUTF8Substring(ScriptValue* result, int32_t start, int32_t count) const;
    // The first position at or after start where the needle's units occur; -1 when none. An empty needle
    // is found at start (at most the length).
    int32_t IndexOf(const C_UTF16String& needle, int32_t start) const;

    uint16_t* units = nullptr;
    int32_t length = 0;
};

// The UTF-16 unit at an index of a string value's text; 0 past its end.
uint16_t JS_UTF8CodeUnitAt(const ScriptValue* string, int32_t index);

// A match of split's separator: the byte offset where the match ends.
struct JS_SplitMatchResult {
    int32_t endIndex;
    void* captures = nullptr; // always none for a text separator
};
// The match of the separator at a byte position of the text, or null (the caller deletes a result). Both
// lengths are in bytes, so a split's scan stays linear.
JS_SplitMatchResult* JS_SplitMatch(const char* text, int32_t textLength, int32_t position,
                                   const char* separator, int32_t separatorLength);

// One capture of a regular-expression match: byte offsets into the subject and a copy of the text.
struct JS_Capture {
    int32_t start;
    int32_t end;
    const char* text;
};
// The captures of one match; capture 0 is the whole match.
struct JS_MatchRecord {
    int32_t captureCount;
    const JS_Capture* captures;
};

struct TextBuffer;
// The text replace builds from its matches, into a growing buffer: a template with $$, $&, $', $`, $n and
// $nn expanded (function flag clear), or the text the replacement function returns for each match with the
// global scope as `this` (flag set). Text before the first match from the start position, between the
// matches and after the last is copied as it is.
void JS_ExpandReplacement(TextBuffer* output, bool function, ScriptValue* replacement,
                          const ScriptValue* subject, int32_t start, const JS_MatchRecord* matches,
                          int32_t matchCount);
