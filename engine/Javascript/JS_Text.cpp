/*
 * Converts between UTF-8 bytes, code points and UTF-16 units, and builds the output of a RegExp
 * replace. The cursor decodes code points, ForEachUnit splits them into units, and C_UTF16String
 * and JS_UTF8CodeUnitAt are built on that walk; UTF8_EncodeCodePoint leads back to UTF-8. The
 * replacement code works on byte offsets instead and needs no UTF-16 form. A code point of 0 marks
 * the end of the text for the loops here.
 */
#include "Javascript/JS_Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Value/ValueConversion.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Global.h"

void UTF8Cursor_Init(UTF8Cursor* cursor, const char* text) {
    // A null text is read as an empty one, so the cursor starts at its end.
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
        // The tests below depend on their order: leads from 0xF0 up also have bit 0x20 set and
        // must be taken out before that bit separates two-byte from three-byte characters.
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
        // Bytes missing at the end of the text count as 0 bits. For E2 82 AC the lead gives 2,
        // then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
        const uint8_t next = cursor->position < end ? *cursor->position++ : 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return codePoint;
}

namespace {

// Calls visit(unit) for each UTF-16 unit of the text in order; stops when visit answers false.
template <typename Visit> void ForEachUnit(const char* text, Visit visit) {
    UTF8Cursor cursor;
    UTF8Cursor_Init(&cursor, text);
    while (uint32_t codePoint = UTF8Cursor_Next(&cursor)) {
        if (codePoint < 0x10000) {
            if (!visit(uint16_t(codePoint))) return;
        } else {
            // Code points above 0xFFFF become a surrogate pair with ten bits in each half. U+1F600
            // has offset 0xF600, which gives 0xD83D and 0xDE00.
            const uint32_t offset = codePoint - 0x10000;
            if (!visit(uint16_t(0xD800 + (offset >> 10)))) return;
            if (!visit(uint16_t(0xDC00 + (offset & 0x3FF)))) return;
        }
    }
}

// Appends the subject's bytes from begin to end (clamped to the subject).
void AppendRange(TextBuffer* buffer, const char* subject, int32_t length, int32_t begin, int32_t end) {
    // begin is clamped first because it is the lower bound for end. A reversed range therefore
    // appends nothing, and an offset of -1 counts as 0.
    begin = std::clamp(begin, 0, length);
    end = std::clamp(end, begin, length);
    TextBufferAppendBytes(buffer, subject + begin, end - begin);
}

void AppendPrinted(TextBuffer* buffer, ScriptValue* value) {
    ValueToText(buffer, value);
}

// Expands the template for one match, which must have at least capture 0. "$0" gives the whole
// match like "$&", and "$`" reaches back to start, not to the previous match.
void ExpandTemplate(TextBuffer* output, const char* pattern, const char* subject, int32_t length,
                    int32_t start, const JS_MatchRecord& match) {
    const JS_Capture& whole = match.captures[0];
    for (const char* c = pattern; *c; ++c) {
        if (*c != '$' || !c[1]) {
            TextBufferAppendBytes(output, c, 1);
            continue;
        }
        const char next = *++c;
        if (next == '$') {
            TextBufferAppend(output, "$");
        } else if (next == '&') {
            TextBufferAppend(output, whole.text);
        } else if (next == '\'') {
            AppendRange(output, subject, length, whole.end, length);
        } else if (next == '`') {
            AppendRange(output, subject, length, start, whole.start);
        } else if (next >= '0' && next <= '9') {
            int32_t index = next - '0';
            // A second digit is taken only when the match has ten or more captures, counting the
            // whole match. With 12 captures "$11" is capture 11; with 3 it is capture 1 followed
            // by a literal "1".
            if (match.captureCount >= 10 && c[1] >= '0' && c[1] <= '9') index = index * 10 + (*++c - '0');
            // A number beyond the last capture adds nothing.
            if (index < match.captureCount) TextBufferAppend(output, match.captures[index].text);
        } else {
            TextBufferAppendBytes(output, c - 1, 2);
        }
    }
}

} // namespace

// The output gets no terminating zero, so callers must use the returned count. U+00E9 becomes C3
// A9: 0xC0 + 3 and 0x80 + 0x29.
int32_t UTF8_EncodeCodePoint(uint32_t codePoint, char* output) {
    auto* out = reinterpret_cast<uint8_t*>(output);
    if (codePoint < 0x80) {
        out[0] = uint8_t(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = uint8_t(0xC0 + (codePoint >> 6));
        out[1] = uint8_t(0x80 + (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = uint8_t(0xE0 + (codePoint >> 12));
        out[1] = uint8_t(0x80 + ((codePoint >> 6) & 0x3F));
        out[2] = uint8_t(0x80 + (codePoint & 0x3F));
        return 3;
    }
    if (codePoint < 0x1FFFFF) {
        out[0] = uint8_t(0xF0 + (codePoint >> 18));
        out[1] = uint8_t(0x80 + ((codePoint >> 12) & 0x3F));
        out[2] = uint8_t(0x80 + ((codePoint >> 6) & 0x3F));
        out[3] = uint8_t(0x80 + (codePoint & 0x3F));
        return 4;
    }
    return 0;
}

C_UTF16String::C_UTF16String(const char* text) {
    // The first walk only counts: its visitor answers true for each unit, so the walk covers the
    // whole text. The second fills an array of exactly that size plus one zero unit.
    ForEachUnit(text, [&](uint16_t) { return ++length > 0; });
    units = new uint16_t[size_t(length) + 1]();
    int32_t at = 0;
    ForEachUnit(text, [&](uint16_t unit) {
        units[at++] = unit;
        return true;
    });
}

C_UTF16String::~C_UTF16String() {
    delete[] units;
}

void C_UTF16String::ToUTF8Substring(ScriptValue* result, int32_t start, int32_t count) const {
    start = std::clamp(start, 0, length);
    // Limiting count to what follows start keeps end within the string, so the loop needs no
    // further bounds check.
    count = std::clamp(count, 0, length - start);
    std::string text;
    const int32_t end = start + count;
    for (int32_t i = start; i < end; ++i) {
        uint32_t codePoint = units[i];
        // A pair is joined only when both halves lie inside the range; a high surrogate that is
        // the last unit of the range is encoded alone.
        if (UTF16_IsHighSurrogate(codePoint) && i + 1 < end) {
            if (!UTF16_IsLowSurrogate(units[i + 1])) continue; // dropped; the next unit stands alone
            // 0xD7C0 is 0xD800 less 0x40, which adds the 0x10000 back in the same step. For 0xD83D
            // and 0xDE00, 0x7D shifted by 10 is 0x1F400, and with 0x200 it is 0x1F600.
            codePoint = ((codePoint - 0xD7C0) << 10) | (units[i + 1] - 0xDC00u);
            ++i;
        }
        char bytes[4];
        text.append(bytes, size_t(UTF8_EncodeCodePoint(codePoint, bytes)));
    }
    ValueSetString(result, text.c_str());
}

int32_t C_UTF16String::IndexOf(const C_UTF16String& needle, int32_t start) const {
    if (needle.length == 0) return std::min(std::max(start, 0), length);
    if (start >= length) return -1;
    // The loop condition keeps each comparison inside units, and a needle longer than the string
    // never enters the loop.
    for (int32_t p = std::max(start, 0); p + needle.length <= length; ++p)
        if (memcmp(units + p, needle.units, size_t(needle.length) * sizeof(uint16_t)) == 0) return p;
    return -1;
}

// Walks the text from its start on each call, so the cost grows with the index. Both halves of a
// surrogate pair count as positions.
uint16_t JS_UTF8CodeUnitAt(const ScriptValue* string, int32_t index) {
    if (ValueKind(string) != VALUE_STRING || !string->str || index < 0) return 0;
    uint16_t found = 0;
    int32_t at = 0;
    ForEachUnit(string->str->text, [&](uint16_t unit) {
        if (at++ != index) return true;
        found = unit;
        return false;
    });
    return found;
}

JS_SplitMatchResult* JS_SplitMatch(const char* text, int32_t textLength, int32_t position,
                                   const char* separator, int32_t separatorLength) {
    // The sum is made in 64 bits so that it cannot overflow, and it must pass before memcmp reads
    // the text. An empty separator matches at any position up to textLength and ends where it
    // began.
    if (position < 0 || int64_t(position) + separatorLength > textLength) return nullptr;
    if (memcmp(text + position, separator, size_t(separatorLength)) != 0) return nullptr;
    auto* result = new JS_SplitMatchResult;
    result->endIndex = position + separatorLength;
    return result;
}

// Each round writes one replacement and the text up to the next match; the first also writes the
// text before it. For "a-b-c" with matches 1 to 2 and 3 to 4 and the template "+", the rounds
// write "a+b" and "+c". With no matches nothing is written, so callers handle that case
// themselves.
void JS_ExpandReplacement(TextBuffer* output, bool function, ScriptValue* replacement,
                          const ScriptValue* subject, int32_t start, const JS_MatchRecord* matches,
                          int32_t matchCount) {
    const char* text =
        ValueKind(subject) == VALUE_STRING && subject->str && subject->str->text ? subject->str->text : "";
    const int32_t length = int32_t(strlen(text));
    TextBuffer pattern;
    if (!function) ValueToText(&pattern, replacement);
    for (int32_t i = 0; i < matchCount; ++i) {
        const JS_MatchRecord& match = matches[i];
        const int32_t next = i + 1 < matchCount ? matches[i + 1].captures[0].start : length;
        if (i == 0) AppendRange(output, text, length, start, match.captures[0].start);
        if (function) {
            // The callback gets all captures, then the offset of the match and the subject, hence
            // two extra slots.
            std::vector<ScriptValue> args(size_t(match.captureCount) + 2);
            for (int32_t c = 0; c < match.captureCount; ++c)
                ValueMakeString(&args[size_t(c)], match.captures[c].text);
            ValueSetReal(&args[size_t(match.captureCount)], match.captures[0].start);
            // The subject is shared, not copied, so the freeing loop below stops at the captures,
            // the only strings made here.
            args.back() = *subject;
            ScriptValue returned;
            // Stays undefined when the replacement yields no callee, and is then appended as text
            // like any other return value.
            ValueSetUndefined(&returned);
            if (CScriptRef* callee = JS_FunctionOf(replacement))
                JS_CallFunction(JS_GlobalScope, &returned, callee, match.captureCount + 2, args.data());
            for (int32_t c = 0; c < match.captureCount; ++c)
                ValueFree(&args[size_t(c)]);
            AppendPrinted(output, &returned);
            ValueFree(&returned);
        } else {
            ExpandTemplate(output, pattern.data ? pattern.data : "", text, length, start, match);
        }
        AppendRange(output, text, length, match.captures[0].end, next);
    }
    TextBufferFree(&pattern);
}
