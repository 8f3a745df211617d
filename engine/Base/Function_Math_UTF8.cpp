/*
 * Walks, decodes, compares and searches UTF-8 text, and finds characters by position. UTF8_Next
 * and UTF8_GetChar step forwards, taking a character's size from its lead byte. For string
 * records, the first request for a length or position measures the text and stores the count, a
 * one-byte flag and, for long multi-byte texts, an index of byte offsets. Later lookups reuse
 * these, so they hold only while the record's text is unchanged.
 */
#include "Base/Function_Math_UTF8.h"

#include <cstring>
#include "Value/ScriptValue.h"
#include "Platform/MemoryManager.h"

namespace {

// Texts with fewer characters than this are walked; longer multi-byte ones get an offset index.
constexpr int32_t IndexedCharacterCount = 256;

int32_t FoldAZ(int32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

const char* RecordText(const StringRecord* record) {
    return record->text ? record->text : "";
}

// Entry i holds the byte offset of character i * STRING_INDEX_STRIDE. The count must already be
// set, as it sizes the table.
void BuildIndex(StringRecord* record) {
    const int32_t entries = record->characters / STRING_INDEX_STRIDE + 1;
    auto* index = static_cast<int32_t*>(VEL_ALLOC(uint32_t(entries) * sizeof(int32_t), false));
    const char* text = RecordText(record);
    const char* at = text;
    for (int32_t k = 0; k < record->characters; ++k) {
        if (k % STRING_INDEX_STRIDE == 0) index[k / STRING_INDEX_STRIDE] = int32_t(at - text);
        at = UTF8_Next(at);
    }
    // The loop stops before the position at the count itself. With a count of exactly 3 strides it
    // fills entries 0 to 2, and this fills entry 3 with the terminator's offset, which a lookup at
    // the count reads.
    if (record->characters % STRING_INDEX_STRIDE == 0)
        index[record->characters / STRING_INDEX_STRIDE] = int32_t(at - text);
    record->characterIndex = index;
}

void Measure(StringRecord* record) {
    const char* text = RecordText(record);
    bool oneByte = true;
    int32_t count = 0;
    for (const char* at = text; *at; at = UTF8_Next(at)) {
        if (static_cast<uint8_t>(*at) >= 0x80) oneByte = false;
        ++count;
    }
    record->oneByte = oneByte;
    record->characters = count;
    if (!oneByte && count >= IndexedCharacterCount) BuildIndex(record);
}

const char* Walk(const char* at, int32_t characters) {
    while (characters-- > 0 && *at)
        at = UTF8_Next(at);
    return at;
}

} // namespace

// The first byte is skipped untested, so p must not stand on the terminator; the test in the loop
// stops a character that is cut short.
const char* UTF8_Next(const char* p) {
    const int32_t bytes = UTF8_CharBytes(static_cast<uint8_t>(*p));
    ++p;
    for (int32_t i = 1; i < bytes && *p; ++i)
        ++p;
    return p;
}

uint16_t UTF8_GetChar(const char** p) {
    const auto* at = reinterpret_cast<const uint8_t*>(*p);
    const int32_t bytes = UTF8_CharBytes(at[0]);
    // The lead byte gives its low 5 or 4 bits and each further byte 6 more: E2 82 AC gives 2, then
    // 0x82, then 0x20AC.
    uint32_t c = bytes == 1 ? at[0] : (bytes == 2 ? (at[0] & 0x1Fu) : (at[0] & 0x0Fu));
    int32_t used = 1;
    for (; used < bytes && at[used]; ++used)
        c = (c << 6) | (at[used] & 0x3Fu);
    *p += used;
    return static_cast<uint16_t>(c);
}

int32_t UTF8_EncodedBytes(uint16_t c) {
    if (c < 0x80) return 1;
    return c < 0x800 ? 2 : 3;
}

// Needs room for up to three bytes and writes no terminator. 0xE9 becomes C3 A9: 0xC0 | 3, then
// 0x80 | 0x29.
void UTF8_PutChar(char** p, uint16_t c) {
    auto* at = reinterpret_cast<uint8_t*>(*p);
    switch (UTF8_EncodedBytes(c)) {
    case 1:
        at[0] = uint8_t(c);
        break;
    case 2:
        at[0] = uint8_t(0xC0 | ((c >> 6) & 0x1F));
        at[1] = uint8_t(0x80 | (c & 0x3F));
        break;
    default:
        at[0] = uint8_t(0xE0 | ((c >> 12) & 0x0F));
        at[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        at[2] = uint8_t(0x80 | (c & 0x3F));
        break;
    }
    *p += UTF8_EncodedBytes(c);
}

int32_t UTF8_Length(const char* s) {
    int32_t count = 0;
    if (!s) return 0;
    for (; *s; s = UTF8_Next(s))
        ++count;
    return count;
}

int32_t UTF8_Compare(const char* a, const char* b) {
    while (*a && *b) {
        const int32_t ca = UTF8_GetChar(&a), cb = UTF8_GetChar(&b);
        // Folding decides equality only; the result uses the raw codes, so b against C gives 98 -
        // 67 = 31.
        if (FoldAZ(ca) != FoldAZ(cb)) return ca - cb;
    }
    const char* endA = a;
    const char* endB = b;
    // At least one text has ended and counts as 0 here, so abc against ab gives 99.
    return int32_t(*endA ? UTF8_GetChar(&endA) : 0) - int32_t(*endB ? UTF8_GetChar(&endB) : 0);
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ca = *a ? UTF8_GetChar(&a) : 0;
        const int32_t cb = *b ? UTF8_GetChar(&b) : 0;
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

const char* UTF8_FindAtCharacter(const char* from, const char* end, const char* needle, int32_t needleBytes,
                                 bool oneByte) {
    if (needleBytes <= 0) return from;
    // Moves only forwards across all matches, so the text is walked at most once. With C3 A9 and
    // the needle A9, the match at offset 1 is passed over because boundary goes from 0 to 2.
    const char* boundary = from;
    const char* searchFrom = from;
    while (end - searchFrom >= needleBytes) {
        const auto* found = static_cast<const char*>(
            memmem(searchFrom, size_t(end - searchFrom), needle, size_t(needleBytes)));
        if (!found) return nullptr;
        if (oneByte) return found;
        // Only a match that starts a character counts: walk the characters up to it.
        while (boundary < found)
            boundary = UTF8_Next(boundary);
        if (boundary == found) return found;
        searchFrom = found + 1;
    }
    return nullptr;
}

const char* UTF8_StrStr(const char* h, const char* n) {
    if (!h || !*h || !n) return nullptr;
    return UTF8_FindAtCharacter(h, h + strlen(h), n, int32_t(strlen(n)), false);
}

const char* UTF8_FindLastOf(const char* s, uint16_t c1, uint16_t c2) {
    const char* last = nullptr;
    if (!s) return nullptr;
    while (*s) {
        const char* at = s;
        const uint16_t c = UTF8_GetChar(&s);
        if (c == c1 || c == c2) last = at;
    }
    return last;
}

int32_t StringRecord_Characters(StringRecord* record) {
    // A negative count marks a record not yet measured.
    if (record->characters < 0) Measure(record);
    return record->characters;
}

const char* StringRecord_CharacterAt(StringRecord* record, int32_t k) {
    // Comes first because it also sets oneByte and characterIndex, which the paths below read.
    const int32_t count = StringRecord_Characters(record);
    const char* text = RecordText(record);
    if (k > count) k = count;
    if (k <= 0) return text;
    if (record->oneByte) return text + k;
    if (!record->characterIndex) return Walk(text, k);
    const int32_t entry = k / STRING_INDEX_STRIDE;
    // The index leaves less than one stride to walk from the nearest entry at or before k.
    return Walk(text + record->characterIndex[entry], k - entry * STRING_INDEX_STRIDE);
}
