#pragma once
// UTF-8 text as the runner sees it: characters are 16-bit codes of one to three bytes, the length of a
// character is read from its lead byte alone, and positions count characters. The string built-ins and
// the file-name code share these.

#include <cstdint>

struct StringRecord;

// Bytes of the character whose lead byte this is: 1, 2 or 3.
inline int32_t UTF8_CharBytes(uint8_t lead) {
    if (lead < 0x80) return 1;
    return (lead & 0x20) ? 3 : 2;
}

// Decodes the character at *p and moves *p past it. A character cut short by the terminator ends there:
// *p never passes the NUL.
uint16_t UTF8_GetChar(const char** p);
// Encodes c at *p (1 to 3 bytes) and moves *p past it.
void UTF8_PutChar(char** p, uint16_t c);
// Bytes UTF8_PutChar writes for c.
int32_t UTF8_EncodedBytes(uint16_t c);
// Moves past one character without decoding it (never past the NUL).
const char* UTF8_Next(const char* p);
// Characters up to the NUL.
int32_t UTF8_Length(const char* s);
// Compares the A-Z-folded characters; where they differ (or one text ends) answers the difference of
// the raw characters there, 0 when both end together.
int32_t UTF8_Compare(const char* a, const char* b);
// Exact comparison of at most n characters.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// The first character of h from which the whole of n follows, or null; an empty n matches at once,
// an empty h never.
const char* UTF8_StrStr(const char* h, const char* n);
// The last character equal to c1 or c2, or null.
const char* UTF8_FindLastOf(const char* s, uint16_t c1, uint16_t c2);

// The first occurrence of the needle's bytes in [from, end) that starts on a character, or null. With
// oneByte every byte starts a character, and the search runs at memory-search speed.
const char* UTF8_FindAtCharacter(const char* from, const char* end, const char* needle, int32_t needleBytes,
                                 bool oneByte);

// Character positions of a string record's text, measured once and kept in the record.
int32_t StringRecord_Characters(StringRecord* record);
// Where character k (0-based) starts; the terminator for k at or past the count.
const char* StringRecord_CharacterAt(StringRecord* record, int32_t k);
