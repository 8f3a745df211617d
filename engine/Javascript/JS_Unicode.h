#pragma once
// The Unicode character table of the script-object runtime (the Unicode 8.0 character database, generated at
// build time from the unicode-data files) and the case-mapping methods of the String prototype that read it.
// A code point maps through two 16-bit stages to one 40-byte record of its properties; code points that
// Unicode 8.0 does not assign, and those from 0x110000 up, read record 0.

#include <cstdint>

struct ScriptValue;
class CInstance;

struct UnicodeRecord {
    int32_t categoryAndCombiningClass;    // bits 0-7 general category, bits 16-23 canonical combining class
    int32_t bidiClassAndDecompositionTag; // bits 0-15 bidirectional class, bits 16-31 compatibility tag
    int32_t decomposition;                // reference into UnicodeSequences, 0 for none
    int32_t caseFolding;                  // full case folding (statuses C and F), likewise
    int32_t uppercase;                    // simple mappings, -1 for none
    int32_t lowercase;
    int32_t titlecase;
    int32_t unused[3];
};
static_assert(sizeof(UnicodeRecord) == 40, "the table's records are ten 32-bit words");

// General categories as the records number them.
enum UnicodeCategory : int32_t {
    UNICODE_Cn,
    UNICODE_Lu,
    UNICODE_Ll,
    UNICODE_Lt,
    UNICODE_Lm,
    UNICODE_Lo,
    UNICODE_Mn,
    UNICODE_Mc,
    UNICODE_Me,
    UNICODE_Nd,
    UNICODE_Nl,
    UNICODE_No,
    UNICODE_Pc,
    UNICODE_Pd,
    UNICODE_Ps,
    UNICODE_Pe,
    UNICODE_Pi,
    UNICODE_Pf,
    UNICODE_Po,
    UNICODE_Sm,
    UNICODE_Sc,
    UNICODE_Sk,
    UNICODE_So,
    UNICODE_Zs,
    UNICODE_Zl,
    UNICODE_Zp,
    UNICODE_Cc,
    UNICODE_Cf,
    UNICODE_Cs,
    UNICODE_Co,
};

// The generated data.
constexpr int32_t UNICODE_STAGE1_SIZE = 0x1100;
extern const uint16_t UnicodeStage1[UNICODE_STAGE1_SIZE];
extern const uint16_t UnicodeStage2[];
extern const UnicodeRecord UnicodeRecordTable[];
extern const int32_t UnicodeRecordCount;
// Code-point sequences, each ended by -1; records refer to them by offset + 1.
extern const int32_t UnicodeSequences[];

inline const UnicodeRecord& Unicode_GetRecord(int32_t codePoint) {
    if (codePoint < 0 || codePoint >= 0x110000) return UnicodeRecordTable[0];
    return UnicodeRecordTable[UnicodeStage2[UnicodeStage1[codePoint >> 8] + (codePoint & 0xFF)]];
}
inline int32_t Unicode_Category(const UnicodeRecord& record) {
    return record.categoryAndCombiningClass & 0xFF;
}
inline int32_t Unicode_CombiningClass(const UnicodeRecord& record) {
    return (record.categoryAndCombiningClass >> 16) & 0xFF;
}
inline int32_t Unicode_BidiClass(const UnicodeRecord& record) {
    return record.bidiClassAndDecompositionTag & 0xFFFF;
}
inline int32_t Unicode_DecompositionTag(const UnicodeRecord& record) {
    return (record.bidiClassAndDecompositionTag >> 16) & 0xFFFF;
}
// The sequence a reference names (ended by -1), or null for none.
inline const int32_t* Unicode_Sequence(int32_t reference) {
    return reference > 0 ? &UnicodeSequences[reference - 1] : nullptr;
}

// "toLowerCase" and "toUpperCase": the text of `this` with each code point replaced by its simple mapping.
void String_ToLowerCase(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
void String_ToUpperCase(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
