/*
 * Runs the pattern-taking String methods over byte offsets. match, replace and search turn `this`
 * into text first, then choose between a RegExp path, which goes through RegExp_Search or
 * RegExp_Exec, and for replace and split a plain text path. Replace gathers its matches in a
 * MatchList before any replacement is built, then has JS_ExpandReplacement write the output in one
 * pass. Split writes its pieces straight into the result Array. The state shared with scripts is
 * the RegExp's "lastIndex": global match and replace reset it before their loops, and both loops
 * have to step past empty matches themselves.
 */
#include "Javascript/JS_StringRegExp.h"

#include <pcre.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Base/Function_Math_UTF8.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_Natives.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_RegExp.h"
#include "Javascript/JS_Text.h"
#include "Object/QQObjectBase.h"

namespace {

// PCRE keeps offset pairs in the first two thirds of such a vector and uses the rest as workspace,
// so 100 entries give 33 pairs: the whole match and up to 32 groups. The 30 entries for search
// give 10 pairs, enough because it reads just vector[0].
constexpr int32_t MATCH_VECTOR_SIZE = 100;
constexpr int32_t SEARCH_VECTOR_SIZE = 30;
constexpr int32_t MAX_REPLACED_MATCHES = 100;

// The RegExp of argument 0: itself, or one constructed from it as a pattern; null when that construction
// threw (the method then ends).
QQObjectBase* RegExpArgument(int32_t argc, ScriptValue* args) {
    const ScriptValue* argument = JS_Argument(argc, args, 0);
    if (RegExp_IsRegExp(argument)) return argument->obj;
    ScriptValue made, pattern;
    // RegExp_Construct takes arguments it may modify, so it gets a copy rather than the caller's
    // const argument.
    ValueCopy(&pattern, argument);
    RegExp_Construct(&made, nullptr, nullptr, 1, &pattern);
    ValueFree(&pattern);
    return RegExp_PatternOf(made.obj) ? made.obj : nullptr;
}

// Stores the bytes as element index of the Array.
void SetPiece(ScriptValue* array, int32_t index, const char* bytes, int32_t count) {
    ScriptValue piece;
    // The range is usually not zero-terminated, so it goes through a temporary string. A negative
    // count is stored as an empty piece.
    ValueMakeString(&piece, std::string(bytes, size_t(std::max(count, 0))).c_str());
    Array_SetIndex(array->obj, uint32_t(index), &piece);
    ValueFree(&piece);
}

// result := the buffer's text (empty when nothing was written); the buffer is freed.
void ResultFromBuffer(ScriptValue* result, TextBuffer* buffer) {
    ValueMakeString(result, buffer->data ? buffer->data : "");
    TextBufferFree(buffer);
}

// The template of a replace with a text search: $$, $& (the text found), $' and $`.
void ExpandTextTemplate(TextBuffer* output, const char* pattern, const char* subject, int32_t length,
                        int32_t found, int32_t foundLength) {
    for (const char* c = pattern; *c; ++c) {
        // A "$" that ends the template has nothing to select and is copied as it is.
        if (*c != '$' || !c[1]) {
            TextBufferAppendBytes(output, c, 1);
            continue;
        }
        // The increment moves onto the character after "$", so the loop's own increment then skips
        // both.
        switch (*++c) {
        case '$':
            TextBufferAppendBytes(output, "$", 1);
            break;
        case '&':
            TextBufferAppendBytes(output, subject + found, foundLength);
            break;
        case '\'':
            TextBufferAppendBytes(output, subject + found + foundLength, length - found - foundLength);
            break;
        case '`':
            TextBufferAppendBytes(output, subject, found);
            break;
        default:
            // Unknown selectors keep their "$". This includes digits: a text search has no groups,
            // so "$1" comes out as "$1".
            TextBufferAppendBytes(output, c - 1, 2);
            break;
        }
    }
}

// Replaces the first occurrence only. The output is the text before it, the replacement and the
// text after it; when a conversion or the callback fails, the buffer is freed and the result is
// left as it was.
void ReplaceText(ScriptValue* result, const JSText& subject, int32_t argc, ScriptValue* args) {
    JSText search;
    if (!JS_TextOfArgument(argc, args, 0, &search)) return;
    const char* text = subject.Text();
    const char* at = UTF8_StrStr(text, search.Text());
    if (!at) {
        ValueMakeString(result, text);
        return;
    }
    // The search returns a pointer into the subject, so the difference is a byte offset. For
    // "abcd" and "bc", found is 1 and foundLength is 2, which leaves 4 - 1 - 2 = 1 byte for the
    // tail.
    const int32_t found = int32_t(at - text), foundLength = search.Length(), length = subject.Length();
    const ScriptValue* replacement = JS_Argument(argc, args, 1);
    TextBuffer output;
    TextBufferAppendBytes(&output, text, found);
    if (JS_IsCallable(replacement)) {
        ScriptValue callArgs[3], returned;
        // The callback receives the text found, its offset and the whole subject. The two strings
        // are shared with search and subject, so only the returned value is freed here.
        callArgs[0] = search.value;
        ValueSetReal(&callArgs[1], found);
        callArgs[2] = subject.value;
        ValueSetUndefined(&returned);
        if (JS_Call(JS_GlobalScope, &returned, replacement, 3, callArgs) == JS_STATUS_THROWN) {
            ValueFree(&returned);
            TextBufferFree(&output);
            return;
        }
        JSText inserted;
        // The outcome is kept in a flag so that the returned value is freed whether or not its
        // conversion succeeded.
        const bool converted = JS_TextOfArgument(1, &returned, 0, &inserted);
        ValueFree(&returned);
        if (!converted) {
            TextBufferFree(&output);
            return;
        }
        TextBufferAppendBytes(&output, inserted.Text(), inserted.Length());
    } else {
        JSText pattern;
        if (!JS_TextOfArgument(argc, args, 1, &pattern)) {
            TextBufferFree(&output);
            return;
        }
        ExpandTextTemplate(&output, pattern.Text(), text, length, found, foundLength);
    }
    TextBufferAppendBytes(&output, text + found + foundLength, length - found - foundLength);
    ResultFromBuffer(result, &output);
}

// The matches a replace keeps: their captures and capture texts, released with it.
struct MatchList {
    // The comparison is by pointer, not by content: an empty capture that PCRE allocated must
    // still be freed, while the shared Empty literal must not be.
    ~MatchList() {
        for (const auto& captures : captureLists)
            for (const JS_Capture& capture : captures)
                if (capture.text != Empty) pcre_free_substring(capture.text);
    }
    // Copies offsets and texts out of the vector, because the next search overwrites it. Entry 0
    // is the whole match, and a group that took no part has -1 for its offsets.
    void Add(const char* subject, int32_t* vector, int32_t count) {
        std::vector<JS_Capture>& captures = captureLists.emplace_back();
        for (int32_t group = 0; group < count; ++group) {
            const char* text = nullptr;
            if (pcre_get_substring(subject, vector, count, group, &text) < 0) text = Empty;
            captures.push_back({vector[2 * group], vector[2 * group + 1], text});
        }
    }
    // Records over the captures (made once every match is in).
    std::vector<JS_MatchRecord> Records() const {
        // The records point into captureLists, so they are valid only while this list lives and
        // gains no further match.
        std::vector<JS_MatchRecord> records;
        for (const auto& captures : captureLists)
            records.push_back({int32_t(captures.size()), captures.data()});
        return records;
    }
    static constexpr const char* Empty = "";
    std::vector<std::vector<JS_Capture>> captureLists;
};

} // namespace

// Writes the match count only on success, so callers must test for a negative return before they
// use it or the vector.
int32_t String_RegExpSearch(QQObjectBase* regExp, const char* subject, int32_t length, int32_t* vector,
                            int32_t vectorSize, int32_t* matchCount, int32_t start) {
    const int32_t count = RegExp_Search(RegExp_PatternOf(regExp), subject, length, start, vector, vectorSize);
    if (count < 0) {
        RegExp_PutLastIndex(regExp, 0, false);
        return -1;
    }
    RegExp_PutLastIndex(regExp, vector[1], true);
    *matchCount = count;
    return vector[1];
}

void String_ReplaceRegExp(ScriptValue* result, QQObjectBase* regExp, const ScriptValue* subject,
                          ScriptValue* replacement) {
    const bool function = JS_IsCallable(replacement);
    JSText replacementText;
    // The template is converted once and before any search, so a failing conversion ends the
    // method with "lastIndex" still untouched.
    if (!function && !JS_TextOfArgument(1, replacement, 0, &replacementText)) return;
    const char* text = subject->str && subject->str->text ? subject->str->text : "";
    const int32_t length = subject->str ? subject->str->length : 0;
    MatchList matches;
    int32_t vector[MATCH_VECTOR_SIZE], count = 0;
    // Without the global flag there is one search from offset 0, whatever "lastIndex" held.
    if (!RegExp_Global(regExp)) {
        if (String_RegExpSearch(regExp, text, length, vector, MATCH_VECTOR_SIZE, &count, 0) >= 0)
            matches.Add(text, vector, count);
    } else {
        RegExp_PutLastIndex(regExp, 0, false);
        int32_t start = 0;
        for (;;) {
            const int32_t end =
                String_RegExpSearch(regExp, text, length, vector, MATCH_VECTOR_SIZE, &count, start);
            if (end < 0) break;
            // Later matches are still searched, but only the first ones are replaced.
            if (int32_t(matches.captureLists.size()) < MAX_REPLACED_MATCHES) matches.Add(text, vector, count);
            start = end == start ? end + 1 : end;
        }
    }
    if (matches.captureLists.empty()) {
        ValueMakeString(result, text);
        return;
    }
    // Callbacks run only after the search loop has finished, so one that uses the same RegExp or
    // changes its "lastIndex" cannot disturb the matches. Text after the last kept match is copied
    // unchanged.
    const std::vector<JS_MatchRecord> records = matches.Records();
    TextBuffer output;
    JS_ExpandReplacement(&output, function, function ? replacement : &replacementText.value, subject, 0,
                         records.data(), int32_t(records.size()));
    ResultFromBuffer(result, &output);
}

// The limit counts captured groups as well as pieces, and a negative one never equals n, so it
// means no limit. Splitting "a1b" by /(\d)/ stores "a", "1" and "b"; with limit 2 it stops after
// "1".
void String_SplitRegExp(ScriptValue* array, QQObjectBase* regExp, const char* subject, int32_t limit,
                        int32_t length) {
    const JSRegExpPattern* pattern = RegExp_PatternOf(regExp);
    int32_t vector[MATCH_VECTOR_SIZE];
    // An empty subject gives one empty piece when the pattern does not match it, and no pieces
    // when it does.
    if (length == 0) {
        if (RegExp_Search(pattern, subject, 0, 0, vector, MATCH_VECTOR_SIZE, nullptr) < 0)
            SetPiece(array, 0, subject, 0);
        return;
    }
    // n is the next Array index, p the start of the piece being collected and q the offset the
    // next search starts from.
    int32_t n = 0, p = 0, q = 0;
    while (q != length) {
        const int32_t count = RegExp_Search(pattern, subject, length, q, vector, MATCH_VECTOR_SIZE, nullptr);
        if (count <= 0) break; // no match at q or after it
        const int32_t matchStart = vector[0], matchEnd = vector[1];
        // A match ending at p is empty and would cut off nothing, so only q moves. For an empty
        // pattern on "ab", the match at 0 is skipped, the one at 1 yields "a", and the tail yields
        // "b".
        if (matchEnd == p) {
            ++q;
            continue;
        }
        SetPiece(array, n, subject + p, matchStart - p);
        if (++n == limit) return;
        for (int32_t group = 1; group < count; ++group) {
            const char* text = nullptr;
            const bool found = pcre_get_substring(subject, vector, count, group, &text) >= 0;
            SetPiece(array, n, found ? text : "", found ? int32_t(strlen(text)) : 0);
            if (found) pcre_free_substring(text);
            if (++n == limit) return;
        }
        p = q = matchEnd;
    }
    // The tail is stored even when empty: if the last match ends at the end of the subject, p
    // equals length.
    SetPiece(array, n, subject + p, length - p);
}

// Without the global flag the result is that of RegExp_Exec. With it, RegExp_Exec is repeated,
// "lastIndex" carries the position from one round to the next, and only the whole-match texts are
// collected.
void String_Match(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText subject;
    if (!JS_TextOfThis(self, &subject)) return;
    QQObjectBase* regExp = RegExpArgument(argc, args);
    if (!regExp) return;
    if (!RegExp_Global(regExp)) {
        RegExp_Exec(result, JS_AsSelf(regExp), JS_AsSelf(regExp), 1, &subject.value);
        return;
    }
    RegExp_PutLastIndex(regExp, 0, false);
    ScriptValue matches;
    if (!Array_New(&matches, 0)) return;
    int32_t n = 0, previous = 0;
    for (;;) {
        ScriptValue match;
        ValueSetUndefined(&match);
        RegExp_Exec(&match, JS_AsSelf(regExp), JS_AsSelf(regExp), 1, &subject.value);
        if (ValueKind(&match) != VALUE_OBJECT || JS_ExceptionUnwinding()) break;
        int32_t index = RegExp_LastIndex(regExp);
        // lastIndex only moves on: one that does not (a script froze it) would repeat the same match forever.
        if (index < previous) break;
        // Steps past an empty match. The raised index is also what previous remembers, so an empty
        // match at 0 sets both to 1, and another at 1 again compares equal and moves on to 2.
        if (index == previous) RegExp_PutLastIndex(regExp, ++index, false);
        previous = index;
        ScriptValue whole;
        JS_GetOwnProperty(match.obj, &whole, "0");
        Array_SetIndex(matches.obj, uint32_t(n++), &whole);
        if (ValueKind(&whole) != VALUE_UNSET) ValueFree(&whole);
    }
    // No match at all gives null rather than an empty Array.
    if (n == 0)
        JS_ResultObject(result, nullptr);
    else
        *result = matches;
}

// Only a real RegExp takes the pattern path. Other search values are looked up as literal text,
// unlike in match and search, which build a RegExp from them.
void String_Replace(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText subject;
    if (!JS_TextOfThis(self, &subject)) return;
    const ScriptValue* search = JS_Argument(argc, args, 0);
    if (RegExp_IsRegExp(search)) {
        ScriptValue replacement;
        ValueCopy(&replacement, JS_Argument(argc, args, 1));
        String_ReplaceRegExp(result, search->obj, &subject.value, &replacement);
        ValueFree(&replacement);
        return;
    }
    ReplaceText(result, subject, argc, args);
}

void String_Search(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText subject;
    if (!JS_TextOfThis(self, &subject)) return;
    QQObjectBase* regExp = RegExpArgument(argc, args);
    if (!regExp) return;
    int32_t vector[SEARCH_VECTOR_SIZE];
    // Calls RegExp_Search on the pattern directly instead of String_RegExpSearch, so this method
    // neither starts from "lastIndex" nor writes it.
    const int32_t count = RegExp_Search(RegExp_PatternOf(regExp), subject.Text(), subject.Length(), 0, vector,
                                        SEARCH_VECTOR_SIZE, "unknown error\n");
    ValueSetReal(result, count < 0 ? -1 : vector[0]);
}

void String_Split(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText subject;
    if (!JS_TextOfThis(self, &subject)) return;
    ScriptValue pieces;
    if (!Array_New(&pieces, 0)) return;
    const int32_t length = subject.Length();
    // Any negative limit means none, since the piece count is compared for equality and only grows
    // from 1.
    int32_t limit = -1;
    if (argc >= 2 && ValueKind(&args[1]) != VALUE_UNDEFINED) {
        ScriptValue count;
        ValueSetReal(&count, 0);
        JS_ToUint32(&count, &args[1]);
        // Values that do not fit an int32_t become a negative limit, that is, none. A script's -1
        // turns into 4294967295 and so into INT32_MIN.
        limit = count.real > INT32_MAX ? INT32_MIN : int32_t(count.real);
    }
    const ScriptValue* separator = JS_Argument(argc, args, 0);
    if (ValueKind(separator) == VALUE_UNDEFINED) {
        SetPiece(&pieces, 0, subject.Text(), length);
        *result = pieces;
        return;
    }
    JSText separatorText;
    const bool byRegExp = RegExp_IsRegExp(separator);
    // The separator is converted before the result is assigned, so a failed conversion leaves the
    // result as it was.
    if (!byRegExp && !JS_TextOfArgument(argc, args, 0, &separatorText)) return;
    *result = pieces;
    if (limit == 0) return;
    const char* text = subject.Text();
    if (byRegExp) {
        String_SplitRegExp(result, separator->obj, text, limit, length);
        return;
    }
    const char* by = separatorText.Text();
    const int32_t byLength = separatorText.Length();
    // Splitting an empty text gives one empty piece, unless the separator is empty too and
    // matches; then the Array stays empty.
    if (length == 0) {
        std::unique_ptr<JS_SplitMatchResult> match(JS_SplitMatch(text, length, 0, by, byLength));
        if (!match) SetPiece(result, 0, text, 0);
        return;
    }
    int32_t n = 0, p = 0, q = 0;
    while (q != length) {
        std::unique_ptr<JS_SplitMatchResult> match(JS_SplitMatch(text, length, q, by, byLength));
        // Unlike the RegExp path, this tests for a separator exactly at q, so q advances by one on
        // failure. For "a,b" it matches at 1 with end 2, stores "a" and leaves "b" as the tail.
        // The test against p rejects an empty separator at the start of a piece, which would
        // otherwise yield empty pieces without end.
        if (!match || match->endIndex == p) {
            ++q;
            continue;
        }
        SetPiece(result, n, text + p, q - p);
        if (++n == limit) return;
        p = q = match->endIndex;
    }
    SetPiece(result, n, text + p, length - p);
}
