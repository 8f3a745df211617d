#include "Javascript/JS_Unicode.h"

#include <cstddef>
#include <vector>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Natives.h"
#include "Javascript/JS_Text.h"

namespace {

// The text of `this` with each code point replaced by the record's mapping when it has one.
void MapCase(ScriptValue* result, CInstance* self, int32_t UnicodeRecord::*mapping) {
    JSText text;
    if (!JS_TextOfThis(self, &text)) return;
    // Four bytes out per byte in covers every mapping, a terminating zero the margin.
    std::vector<char> output(size_t(text.Length()) * 4 + 1);
    char* out = output.data();
    UTF8Cursor cursor;
    UTF8Cursor_Init(&cursor, text.Text());
    while (uint32_t codePoint = UTF8Cursor_Next(&cursor)) {
        const int32_t mapped = Unicode_GetRecord(int32_t(codePoint)).*mapping;
        out += UTF8_EncodeCodePoint(mapped >= 0 ? uint32_t(mapped) : codePoint, out);
    }
    *out = 0;
    ValueMakeString(result, output.data());
}

} // namespace

void String_ToLowerCase(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    MapCase(result, self, &UnicodeRecord::lowercase);
}

void String_ToUpperCase(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    MapCase(result, self, &UnicodeRecord::uppercase);
}
