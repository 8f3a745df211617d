// The string built-ins of the math family: conversions to text and the string_* built-ins. Positions
// count characters and start at 1.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <locale.h>
#include <wctype.h>
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Math.h"
#include "Function/Function_Math_Builtins.h"
#include "Base/Function_Math_UTF8.h"
#include "Platform/MemoryManager.h"
#include "Base/ErrorReport.h"
#include "Base/Text.h"

namespace {

// The longest text a string record can hold.
constexpr int64_t MaxTextBytes = INT32_MAX - 1;

// A string argument: its text (never null) and, for a string value, its record with the cached
// character positions.
struct TextArgument {
    const char* text;
    // Null when the argument is missing or not a string value; the methods below then walk text
    // instead.
    StringRecord* record;

    int32_t Characters() const { return record ? StringRecord_Characters(record) : UTF8_Length(text); }
    // Where character k starts; the terminator past the end.
    const char* At(int32_t k) const {
        // k counts from 0, so callers subtract 1 from a script position first.
        if (record) return StringRecord_CharacterAt(record, k);
        const char* at = text;
        // Testing the byte before each step keeps the walk from passing the terminator, however
        // large k is.
        while (k-- > 0 && *at)
            at = UTF8_Next(at);
        return at;
    }
    // The character count is asked for before oneByte is read, and && keeps that order. Without a
    // record the answer is false, which leaves the search to treat the text as possibly
    // multi-byte.
    bool OneByte() const { return record && StringRecord_Characters(record) >= 0 && record->oneByte; }
};

TextArgument ReadText(ScriptValue* args, int32_t argc, int32_t index) {
    const char* text = GivenString(args, argc, index);
    StringRecord* record = nullptr;
    // The index test comes first because args holds only argc values, while GivenString is also
    // asked for arguments the script left out.
    if (index < argc && ValueKind(&args[index]) == VALUE_STRING && args[index].str && args[index].str->text)
        record = args[index].str;
    return {text, record};
}

// Refuses a text longer than a record can hold with a report that names the built-in.
bool FitsRecord(int64_t bytes, const char* builtin) {
    // Sizes arrive as 64-bit numbers so that a sum or product beyond the 32-bit range is still
    // compared correctly. On false the caller still has to set a result, and the callers here give
    // the empty text.
    if (bytes <= MaxTextBytes) return true;
    std::string message = std::string(builtin) + " :: the result would be longer than 2147483646 bytes";
    ReportScriptError(message.c_str(), false);
    return false;
}

void SetString(ScriptValue* result, const char* text) {
    ValueSetString(result, text);
}

// The copy is finished before result changes hands, and result then owns it. The byte count is
// passed on, so data needs no terminator.
void SetText(ScriptValue* result, const char* data, size_t bytes) {
    ValueAdoptString(result, VEL_COPY_TEXT(data, bytes));
}

void SetText(ScriptValue* result, const std::string& text) {
    SetText(result, text.data(), text.size());
}

// Needs from <= to within one text, since a negative difference would turn into a huge size. Equal
// pointers give an empty text.
void SetRange(ScriptValue* result, const char* from, const char* to) {
    SetText(result, from, size_t(to - from));
}

void SetCharacter(ScriptValue* result, uint16_t c) {
    // A 16-bit character takes at most three bytes in UTF-8, so the fourth zero stays as the
    // terminator.
    char bytes[4] = {};
    char* at = bytes;
    UTF8_PutChar(&at, c);
    ValueSetString(result, bytes);
}

// Works byte by byte. With the ASCII letter test the bytes of a multi-byte character are dropped,
// as they are all 128 or above; the unsigned cast hands them to keep as 128 to 255, not as
// negative numbers.
template <typename Keep> void SetFiltered(ScriptValue* result, const char* text, Keep keep) {
    std::string out;
    for (const char* at = text; *at; ++at)
        if (keep(static_cast<unsigned char>(*at))) out.push_back(*at);
    SetText(result, out);
}

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Maps every character the user's locale calls upper (or lower) case; characters whose mapping lies
// beyond 16 bits stay as they are.
void SetCaseMapped(ScriptValue* result, const char* text, bool toUpper) {
    // Made once: building a locale reads and maps its files, and games map case many times at start.
    static const UserLocale user;
    const locale_t locale = user.Get();
    std::string out;
    out.reserve(strlen(text));
    for (const char* at = text; *at;) {
        // Reading the character also advances at, which is why the loop header has no step.
        uint16_t c = UTF8_GetChar(&at);
        const wint_t wide = c;
        wint_t mapped = wide;
        if (toUpper && iswlower_l(wide, locale)) mapped = towupper_l(wide, locale);
        if (!toUpper && iswupper_l(wide, locale)) mapped = towlower_l(wide, locale);
        if (mapped <= 0xFFFF) c = static_cast<uint16_t>(mapped);
        // Three bytes hold any 16-bit character. There is no room for a terminator, so the length
        // comes from how far end has moved.
        char bytes[3];
        char* end = bytes;
        UTF8_PutChar(&end, c);
        out.append(bytes, size_t(end - bytes));
    }
    SetText(result, out);
}

// The first occurrence of find in [from, end) starting on a character.
const char* FindText(const char* from, const char* end, const char* find, size_t findBytes, bool oneByte) {
    // An empty find never matches. Replace depends on this: a match of no bytes would leave its
    // position where it was and the loop would not end.
    if (findBytes == 0 || from >= end) return nullptr;
    return UTF8_FindAtCharacter(from, end, find, int32_t(findBytes), oneByte);
}

void Replace(ScriptValue* result, ScriptValue* args, int32_t argc, bool all, const char* builtin) {
    const TextArgument source = ReadText(args, argc, 0);
    const char* find = GivenString(args, argc, 1);
    const char* replacement = GivenString(args, argc, 2);
    const size_t findBytes = strlen(find), replacementBytes = strlen(replacement);
    const char* at = source.text;
    const char* end = at + strlen(at);
    const bool oneByte = source.OneByte();
    std::string out;
    out.reserve(size_t(end - at));
    // The search goes on in the source behind each match, so inserted text is not searched again
    // and matches do not overlap: replacing all "aa" in "aaa" with "b" gives "ba".
    while (const char* found = FindText(at, end, find, findBytes, oneByte)) {
        out.append(at, size_t(found - at));
        out.append(replacement, replacementBytes);
        at = found + findBytes;
        // Checked after each replacement, so a growing result is given up early and not only once
        // the whole source has been read.
        if (!FitsRecord(int64_t(out.size()), builtin)) return SetString(result, "");
        if (!all) break;
    }
    // Adds what follows the last match, or the whole source when nothing matched.
    out.append(at, size_t(end - at));
    if (!FitsRecord(int64_t(out.size()), builtin)) return SetString(result, "");
    SetText(result, out);
}

} // namespace

// The caller owns the returned text: F_String hands it to its result, F_StringHashToNewline frees
// it.
char* Value_PrintToText(ScriptValue* value) {
    int32_t capacity = 256;
    char* start = static_cast<char*>(VEL_ALLOC(uint32_t(capacity), true));
    char* position = start;
    // The printer gets the addresses of the buffer, its capacity and the write position, so it can
    // change all three. Only the values left after the call may be used for the length and the
    // free.
    ValuePrint(&position, &start, &capacity, value);
    char* text = VEL_COPY_TEXT(start, size_t(position - start));
    MemoryManager_Free(start);
    return text;
}

double String_ByteAt(const char* text, int32_t position) {
    if (!text || !*text) return 0;
    const int64_t length = int64_t(strlen(text));
    // Positions outside the text read its nearest end: for "abc", position 0 gives the byte of "a"
    // and position 9 that of "c". The subtraction is done in 64 bits because the lowest 32-bit
    // position minus 1 would overflow.
    const int64_t k = std::clamp<int64_t>(int64_t(position) - 1, 0, length - 1);
    return static_cast<unsigned char>(text[k]);
}

VEL_BUILTIN(F_String) {
    ValueAdoptString(result, Value_PrintToText(GivenValue(args, argc, 0)));
}

VEL_BUILTIN(F_StringFormat) {
    ScriptValue* value = GivenValue(args, argc, 0);
    // A string value is passed through unformatted, whatever the other arguments say.
    if (ValueKind(value) == VALUE_STRING) {
        ValueAssign(result, value);
        return;
    }
    const double number = GivenReal(args, argc, 0);
    const int64_t total = std::max(GivenInt32(args, argc, 1), 0);
    const int64_t decimals = std::max(GivenInt32(args, argc, 2), 0);
    // The width pads and every decimal is printed after "0.", so those alone can ask for too long a text.
    if (!FitsRecord(std::max(total + decimals, decimals + 2), "string_format")) return SetString(result, "");
    // The width covers the decimals too: 3.14159 with total 4 and decimals 2 prints in width 6 as
    // two spaces and "3.14". The casts are in range because the check above bounds both numbers.
    const int width = int(total + decimals);
    const int precision = int(decimals);
    // Measured first, so a long number is given whole.
    const int bytes = snprintf(nullptr, 0, "%*.*f", width, precision, number);
    if (bytes < 0 || !FitsRecord(bytes, "string_format")) return SetString(result, "");
    // One byte more than measured, for the terminator that snprintf writes; it is left out of the
    // count given to SetText.
    std::string text(size_t(bytes) + 1, '\0');
    snprintf(text.data(), text.size(), "%*.*f", width, precision, number);
    SetText(result, text.data(), size_t(bytes));
}

VEL_BUILTIN(F_Chr) {
    const int32_t code = GivenInt32(args, argc, 0);
    // Codes below 128, negative ones included, keep their low 7 bits, so -1 becomes 127. Larger
    // codes keep their low 16 bits, so 65601 becomes 65, "A".
    SetCharacter(result, code < 128 ? uint16_t(code & 127) : uint16_t(code & 0xFFFF));
}

VEL_BUILTIN(F_AnsiChar) {
    // The low byte goes in raw, without UTF-8 encoding, unlike F_Chr. A low byte of 0 gives an
    // empty text.
    const char bytes[2] = {char(GivenInt32(args, argc, 0) & 0xFF), 0};
    ValueSetString(result, bytes);
}

VEL_BUILTIN(F_Ord) {
    const char* text = GivenString(args, argc, 0);
    // An empty text gives 0 here, while F_StringOrdAt answers -1 when there is no character.
    ValueSetReal(result, *text ? UTF8_GetChar(&text) : 0);
}

VEL_BUILTIN(F_StringLength) {
    ValueSetReal(result, ReadText(args, argc, 0).Characters());
}

VEL_BUILTIN(F_StringByteLength) {
    ValueSetReal(result, double(strlen(GivenString(args, argc, 0))));
}

VEL_BUILTIN(F_StringPos) {
    const char* find = GivenString(args, argc, 0);
    const TextArgument source = ReadText(args, argc, 1);
    const char* end = source.text + strlen(source.text);
    const char* found = FindText(source.text, end, find, strlen(find), source.OneByte());
    if (!found) return ValueSetReal(result, 0);
    int32_t position = 1;
    // The match is a byte address, so the characters before it are counted. The walk lands exactly
    // on found because matches start on a character.
    for (const char* at = source.text; at < found; at = UTF8_Next(at))
        ++position;
    ValueSetReal(result, position);
}

VEL_BUILTIN(F_StringCharAt) {
    const TextArgument source = ReadText(args, argc, 0);
    // Raised to 1 before the subtraction, so positions below 1 read the first character and
    // nothing overflows.
    const char* at = source.At(std::max(GivenInt32(args, argc, 1), 1) - 1);
    SetRange(result, at, UTF8_Next(at));
}

VEL_BUILTIN(F_StringOrdAt) {
    const TextArgument source = ReadText(args, argc, 0);
    const char* at = source.At(std::max(GivenInt32(args, argc, 1), 1) - 1);
    ValueSetReal(result, *at ? UTF8_GetChar(&at) : -1);
}

VEL_BUILTIN(F_StringByteAt) {
    ValueSetReal(result, String_ByteAt(GivenString(args, argc, 0), GivenInt32(args, argc, 1)));
}

VEL_BUILTIN(F_StringSetByteAt) {
    std::string text = GivenString(args, argc, 0);
    const int64_t k = int64_t(GivenInt32(args, argc, 1)) - 1;
    // An index outside the text is reported, and the result is then the unchanged text. The edit
    // is made on a copy, so the argument keeps its bytes.
    if (k >= 0 && k < int64_t(text.size()))
        text[size_t(k)] = char(GivenInt32(args, argc, 2) & 0xFF);
    else
        ReportScriptError("string_set_byte_at : index beyond end of string", false);
    // A byte set to 0 ends the text there.
    SetText(result, text.c_str(), strlen(text.c_str()));
}

VEL_BUILTIN(F_StringCopy) {
    const TextArgument source = ReadText(args, argc, 0);
    // A start below 1 moves to 1 without shortening the count: copying 3 characters of "hello"
    // from -1 gives "hel".
    const int32_t start = std::max(GivenInt32(args, argc, 1), 1) - 1;
    const int32_t count = std::max(GivenInt32(args, argc, 2), 0);
    const char* from = source.At(start);
    const char* to = from;
    for (int32_t i = 0; i < count && *to; ++i)
        to = UTF8_Next(to);
    SetRange(result, from, to);
}

VEL_BUILTIN(F_StringDelete) {
    const TextArgument source = ReadText(args, argc, 0);
    const int64_t k = int64_t(GivenInt32(args, argc, 1)) - 1;
    const int32_t count = GivenInt32(args, argc, 2);
    const int32_t characters = source.Characters();
    // A count below 1 or a position outside the text deletes nothing.
    if (count < 1 || k < 0 || k >= characters) return SetString(result, source.text);
    const char* cut = source.At(int32_t(k));
    // The count is cut to the characters that remain: deleting 10 from position 4 of "hello" has k
    // = 3 and removes 2, leaving "hel".
    const char* rest = source.At(int32_t(k + std::min<int64_t>(count, characters - k)));
    std::string out(source.text, size_t(cut - source.text));
    out.append(rest);
    SetText(result, out);
}

VEL_BUILTIN(F_StringInsert) {
    const char* insert = GivenString(args, argc, 0);
    const TextArgument source = ReadText(args, argc, 1);
    const int32_t characters = source.Characters();
    // The upper bound is the character count itself, so the insert can go behind the last
    // character. In "abc" position 0 puts it in front and position 99 at the end.
    const int32_t k = int32_t(std::clamp<int64_t>(int64_t(GivenInt32(args, argc, 2)) - 1, 0, characters));
    const size_t insertBytes = strlen(insert), sourceBytes = strlen(source.text);
    // Checked on the sizes alone, before memory for the joined text is reserved.
    if (!FitsRecord(int64_t(insertBytes) + int64_t(sourceBytes), "string_insert"))
        return SetString(result, "");
    const char* cut = source.At(k);
    std::string out;
    out.reserve(insertBytes + sourceBytes);
    out.append(source.text, size_t(cut - source.text));
    out.append(insert, insertBytes);
    out.append(cut);
    SetText(result, out);
}

VEL_BUILTIN(F_StringLower) {
    SetCaseMapped(result, GivenString(args, argc, 0), false);
}

VEL_BUILTIN(F_StringUpper) {
    SetCaseMapped(result, GivenString(args, argc, 0), true);
}

VEL_BUILTIN(F_StringRepeat) {
    const char* text = GivenString(args, argc, 0);
    const int64_t times = GivenInt32(args, argc, 1);
    const int64_t bytes = int64_t(strlen(text));
    if (times <= 0 || bytes == 0) return SetString(result, "");
    // Both factors are 64-bit, so the product is exact when it is checked, before anything is
    // reserved.
    if (!FitsRecord(bytes * times, "string_repeat")) return SetString(result, "");
    std::string out;
    out.reserve(size_t(bytes * times));
    for (int64_t i = 0; i < times; ++i)
        out.append(text, size_t(bytes));
    SetText(result, out);
}

VEL_BUILTIN(F_StringLetters) {
    SetFiltered(result, GivenString(args, argc, 0), IsAsciiLetter);
}

VEL_BUILTIN(F_StringDigits) {
    SetFiltered(result, GivenString(args, argc, 0), IsAsciiDigit);
}

VEL_BUILTIN(F_StringLettersDigits) {
    SetFiltered(result, GivenString(args, argc, 0),
                [](unsigned char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}

VEL_BUILTIN(F_StringReplace) {
    Replace(result, args, argc, false, "string_replace");
}

VEL_BUILTIN(F_StringReplaceAll) {
    Replace(result, args, argc, true, "string_replace_all");
}

VEL_BUILTIN(F_StringCount) {
    const char* find = GivenString(args, argc, 0);
    const char* text = GivenString(args, argc, 1);
    const char* end = text + strlen(text);
    const int32_t findBytes = int32_t(strlen(find));
    int32_t count = 0;
    // Each search starts one byte past the previous match, so overlapping matches count, and an empty
    // text to find matches once at every byte.
    for (const char* at = text; at < end; ++at) {
        // Calls the search directly because FindText would refuse an empty find. Counting "aa" in
        // "aaa" gives 2, where replacing all would find one match.
        const char* found = UTF8_FindAtCharacter(at, end, find, findBytes, false);
        if (!found) break;
        ++count;
        at = found;
    }
    ValueSetReal(result, count);
}

VEL_BUILTIN(F_StringHashToNewline) {
    ScriptValue* value = GivenValue(args, argc, 0);
    // Only a value that is not a string is printed into a text of its own, which this function has
    // to free.
    char* printed = ValueKind(value) == VALUE_STRING ? nullptr : Value_PrintToText(value);
    const char* text = printed ? printed : GivenString(args, argc, 0);
    std::string out;
    bool escaped = false;
    for (const char* at = text; *at; ++at) {
        // A "#" becomes a carriage return and line feed unless the byte before it is a backslash.
        // Comparing bytes is enough, as neither sign can occur inside a multi-byte UTF-8
        // character.
        if (*at == '#' && !escaped) {
            out.append("\r\n");
        } else {
            out.push_back(*at);
        }
        // Looks at the previous byte alone, so a "#" behind two backslashes is kept as well. The
        // backslashes themselves stay in the result.
        escaped = *at == '\\';
    }
    // Freed only after the loop, since text may point into it; out holds its own bytes by now.
    MemoryManager_Free(printed);
    SetText(result, out);
}
