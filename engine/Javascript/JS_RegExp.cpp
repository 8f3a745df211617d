/*
 * Builds script RegExp objects over compiled PCRE patterns and answers their exec, test and
 * toString calls. Construction turns the arguments into a pattern text and flags, compiles them
 * and stores the result on the object as an owned internal property, beside the script-visible
 * source, flags and lastIndex. exec and test share one path: find the pattern of `this`, convert
 * the subject, choose the start offset, run the PCRE search. exec then moves lastIndex and builds
 * the match array; test reports whether there was a match. RegExp_Setup must run before the first
 * construction, since new objects take their prototype from the global it sets.
 */
#include "Javascript/JS_RegExp.h"

#include <pcre.h>
#include <cstring>
#include <string>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Natives.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_ObjectLibrary.h"
#include "Object/QQObjectBase.h"
#include "Base/Console.h"

QQObjectBase* JS_RegExpPrototype = nullptr;

namespace {

// The two opening brackets mark the name as internal, so property listings leave it out unless
// asked for internal names.
const char* const PATTERN_PROPERTY = "[[RegExp]]";
constexpr int32_t PCRE_OPTION_JAVASCRIPT = 0x02000000;
// PCRE returns offsets in pairs and keeps the last third of the vector as workspace, so a vector
// holds size / 3 pairs: 100 gives 33 (the whole match and 32 groups), 30 gives 10.
constexpr int32_t EXEC_VECTOR_SIZE = 100;
constexpr int32_t TEST_VECTOR_SIZE = 30;

// The compiled pattern as an owned pointer of its RegExp: released with the object.
class RegExpPatternHolder : public IOwnedObject {
  public:
    // The study data may be null, when PCRE found nothing worth recording; pcre_free_study accepts
    // that.
    ~RegExpPatternHolder() override {
        pcre_free_study(static_cast<pcre_extra*>(pattern.study));
        pcre_free(pattern.code);
    }
    JSRegExpPattern pattern;
};

// Compares the class name by content, not by pointer. A null object or an object without a class
// name is no RegExp.
bool IsRegExpObject(const QQObjectBase* object) {
    return object && object->className && strcmp(object->className, "RegExp") == 0;
}

// A flag property read as a bool (false when it is missing or not a number).
bool FlagOf(QQObjectBase* object, const char* name) {
    ScriptValue value;
    JS_GetPropertyValue(object, &value, name);
    bool truth = false;
    switch (ValueKind(&value)) {
    case VALUE_BOOL:
        truth = value.real != 0.0;
        break;
    case VALUE_REAL:
        truth = value.real > 0.5;
        break;
    case VALUE_INT32:
        truth = value.i32 > 0;
        break;
    default:
        break;
    }
    // The value read belongs to this function, whatever its kind, so it is released even when it
    // did not count as a flag.
    if (ValueKind(&value) != VALUE_UNSET) ValueFree(&value);
    return truth;
}

void WriteErrorText(int32_t code, const char* unknownText) {
    const char* text = unknownText;
    switch (code) {
    case PCRE_ERROR_NULL:
        text = "PCRE_ERROR_NULL error\n";
        break;
    case PCRE_ERROR_BADOPTION:
        text = "PCRE_ERROR_BADOPTION error\n";
        break;
    case PCRE_ERROR_BADMAGIC:
        text = "PCRE_ERROR_BADMAGIC error\n";
        break;
    case PCRE_ERROR_UNKNOWN_NODE:
        text = "PCRE_ERROR_UNKNOWN_NODE error\n";
        break;
    case PCRE_ERROR_NOMEMORY:
        text = "PCRE_ERROR_NOMEMORY error\n";
        break;
    default:
        break;
    }
    // The text goes through "%s" so that a percent sign in a caller's unknownText is not taken for
    // a format.
    DebugConsole->Output("%s", text);
}

// The three flags of a RegExp as parsed from its flags text; malformed is set beside them and does
// not clear those already found.
struct Flags {
    bool global = false, ignoreCase = false, multiline = false;
    bool malformed = false;
};

Flags ReadFlags(const char* text) {
    Flags flags;
    for (const char* c = text; *c; ++c) {
        bool* flag = *c == 'g'   ? &flags.global
                     : *c == 'i' ? &flags.ignoreCase
                     : *c == 'm' ? &flags.multiline
                                 : nullptr;
        // An unknown letter has no flag to point at, and a repeated one finds its flag already
        // set; both are malformed. "gi" is accepted, "gg" and "gx" are not, and an empty text
        // leaves everything false.
        if (!flag || *flag)
            flags.malformed = true;
        else
            *flag = true;
    }
    return flags;
}

// The letters come out in the fixed order g, i, m, whatever order the script wrote them in: "mg"
// reads back as "gm".
std::string FlagsText(bool global, bool ignoreCase, bool multiline) {
    return std::string(global ? "g" : "") + (ignoreCase ? "i" : "") + (multiline ? "m" : "");
}

// With no attributes given, a script can't write, delete or list the flag, so it keeps matching
// the options the pattern was compiled with.
void DefineBool(QQObjectBase* object, const char* name, bool truth) {
    ScriptValue value;
    JS_ResultBool(&value, truth);
    JS_DefineValue(object, name, &value, 0);
}

// The pattern and flags texts of a construction; false when it ends (an exception was thrown).
bool ConstructionTexts(int32_t argc, ScriptValue* args, std::string* pattern, std::string* flags) {
    const ScriptValue* patternArgument = JS_Argument(argc, args, 0);
    const ScriptValue* flagsArgument = JS_Argument(argc, args, 1);
    // A RegExp argument is copied through its properties: source and flags are read back as texts
    // and compiled anew, so the two objects never share a compiled pattern that both would free.
    if (ValueKind(patternArgument) == VALUE_OBJECT && IsRegExpObject(patternArgument->obj)) {
        if (ValueKind(flagsArgument) != VALUE_UNDEFINED) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return false;
        }
        QQObjectBase* source = patternArgument->obj;
        JSText text;
        JS_GetPropertyValue(source, &text.value, "source");
        *pattern = text.Text();
        *flags =
            FlagsText(FlagOf(source, "global"), FlagOf(source, "ignoreCase"), FlagOf(source, "multiline"));
        return true;
    }
    const struct {
        const ScriptValue* argument;
        std::string* text;
        const char* failure;
    } parts[] = {
        {patternArgument, pattern, "Could not convert pattern argument to a string in new RegExp"},
        {flagsArgument, flags, "Could not convert flags argument to a string in new RegExp"},
    };
    for (const auto& part : parts) {
        // An undefined argument leaves the caller's string empty, so `new RegExp(undefined)`
        // compiles the empty pattern and not the word "undefined".
        if (ValueKind(part.argument) == VALUE_UNDEFINED) continue;
        JSText text;
        const int32_t status = JS_ToString(&text.value, part.argument);
        if (status != JS_CONVERT_DONE) {
            // Only a refused conversion needs an exception raised here; for other failures the
            // construction just ends.
            if (status == JS_CONVERT_REFUSED) JS_ThrowTypeError(part.failure);
            return false;
        }
        *part.text = text.Text();
    }
    return true;
}

// The subject of exec and test: argument 0 as text; false when the call ends.
bool SubjectOf(int32_t argc, ScriptValue* args, JSText* subject) {
    const int32_t status = JS_ToString(&subject->value, JS_Argument(argc, args, 0));
    if (status == JS_CONVERT_DONE) return true;
    if (status == JS_CONVERT_REFUSED)
        JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    return false;
}

} // namespace

bool RegExp_Global(QQObjectBase* regExp) {
    return FlagOf(regExp, "global");
}

int32_t RegExp_LastIndex(QQObjectBase* regExp) {
    ScriptValue lastIndex, index;
    JS_GetPropertyValue(regExp, &lastIndex, "lastIndex");
    // Preset to 0 so that the result is a defined number should the conversion leave it untouched.
    // The conversion is needed because lastIndex is writable and a script can store any kind of
    // value there.
    ValueSetReal(&index, 0);
    JS_ToInt32(&index, &lastIndex);
    if (ValueKind(&lastIndex) != VALUE_UNSET) ValueFree(&lastIndex);
    return int32_t(index.real);
}

void RegExp_PutLastIndex(QQObjectBase* regExp, double index, bool throwOnRefusal) {
    ScriptValue value;
    ValueSetReal(&value, index);
    JS_Put(regExp, &value, "lastIndex", throwOnRefusal);
}

// Null also for an object of the RegExp class that has no pattern cell, which is what a failed
// construction leaves behind. The pointer stays owned by the object and must not outlive it.
const JSRegExpPattern* RegExp_PatternOf(const QQObjectBase* object) {
    if (!IsRegExpObject(object)) return nullptr;
    auto* self = const_cast<QQObjectBase*>(object);
    const int32_t id = JS_PropertyId(self, PATTERN_PROPERTY, false);
    const ScriptValue* cell = id < 0 ? nullptr : self->FindSlotInMap(id);
    if (!cell || ValueKind(cell) != VALUE_PTR || !cell->ptr) return nullptr;
    // The cell holds an untyped pointer that was stored as an IOwnedObject, so it must be cast
    // back to that type first and only then to the holder.
    return &static_cast<RegExpPatternHolder*>(static_cast<IOwnedObject*>(cell->ptr))->pattern;
}

bool RegExp_IsRegExp(const ScriptValue* value) {
    return ValueKind(value) == VALUE_OBJECT && IsRegExpObject(value->obj);
}

// The whole match is not counted: "(a)(b)?" gives 2. Callers that want an entry for group 0 add
// one.
int32_t RegExp_CaptureCount(const JSRegExpPattern* pattern) {
    int32_t count = 0;
    pcre_fullinfo(static_cast<const pcre*>(pattern->code), static_cast<const pcre_extra*>(pattern->study),
                  PCRE_INFO_CAPTURECOUNT, &count);
    return count;
}

int32_t RegExp_Search(const JSRegExpPattern* pattern, const char* subject, int32_t length, int32_t start,
                      int32_t* vector, int32_t vectorSize, const char* unknownText) {
    const auto* code = static_cast<const pcre*>(pattern->code);
    const auto* study = static_cast<const pcre_extra*>(pattern->study);
    // A start that is negative or beyond the subject never enters the loop and is a plain failure.
    // A start equal to the length is searched, since an empty match can sit at the end.
    for (; start >= 0 && start <= length; ++start) {
        const int32_t count = pcre_exec(code, study, subject, length, start, 0, vector, vectorSize);
        // PCRE answers 0 for a match whose groups overflow the vector; the pairs that fit are
        // filled, so the count becomes that number, 33 for a vector of 100.
        if (count >= 0) return count > 0 ? count : vectorSize / 3; // 0: more groups than the vector holds
        if (count != PCRE_ERROR_NOMATCH) {
            if (unknownText) WriteErrorText(count, unknownText);
            // A real PCRE error ends the search at once, even for a pattern with \G; later offsets
            // are not tried.
            return -1;
        }
        // PCRE searched every later offset already; only \G ties a match to the offset searched from.
        if (!pattern->anchorsAtStart) return -1;
    }
    return -1;
}

void RegExp_Construct(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The object is placed in the result before anything can fail, so after a failed construction
    // the result holds a RegExp without a pattern, which exec and test reject with a TypeError.
    QQObjectBase* regExp = JS_NewObject(result);
    regExp->className = "RegExp";
    regExp->prototype = JS_RegExpPrototype;
    std::string pattern, flagsText;
    if (!ConstructionTexts(argc, args, &pattern, &flagsText)) return;
    const Flags flags = ReadFlags(flagsText.c_str());
    if (flags.malformed) JS_ThrowSyntaxError("malformed flags in RegExp");
    int32_t options = PCRE_OPTION_JAVASCRIPT;
    // The global flag has no PCRE option: it has no part in compiling and only decides where
    // SearchThis starts.
    if (flags.ignoreCase) options |= PCRE_CASELESS;
    if (flags.multiline) options |= PCRE_MULTILINE;
    const char* error = nullptr;
    int32_t errorOffset = 0;
    pcre* code = pcre_compile(pattern.c_str(), options, &error, &errorOffset, nullptr);
    if (!code) {
        JS_ThrowSyntaxError(error ? error : "NoMessage");
        return;
    }
    auto* holder = new RegExpPatternHolder;
    holder->pattern.code = code;
    // A null study is no failure: pcre_exec and pcre_fullinfo take it as "no study data".
    holder->pattern.study = pcre_study(code, 0, &error);
    // A plain text test. An escaped backslash followed by G also passes it, which merely costs
    // further searches that find nothing, as the first one covered the later offsets.
    holder->pattern.anchorsAtStart = pattern.find("\\G") != std::string::npos;
    // Stored as the IOwnedObject base that RegExp_PatternOf casts back from; the owned flag is
    // what ties the holder's release to the object.
    regExp->AddPtr(PATTERN_PROPERTY, static_cast<IOwnedObject*>(holder), VALUE_FLAG_OWNED);
    ScriptValue source;
    ValueMakeString(&source, pattern.c_str());
    JS_DefineValue(regExp, "source", &source, 0);
    ValueFree(&source);
    DefineBool(regExp, "global", flags.global);
    DefineBool(regExp, "ignoreCase", flags.ignoreCase);
    DefineBool(regExp, "multiline", flags.multiline);
    ScriptValue zero;
    ValueSetReal(&zero, 0);
    // Writable, unlike the properties above, because exec and scripts both move it.
    JS_DefineValue(regExp, "lastIndex", &zero, JS_PROPERTY_WRITABLE);
}

void RegExp_New(ScriptValue* result, CScriptRef*, CInstance* other, int32_t argc, ScriptValue* args) {
    RegExp_Construct(result, nullptr, other, argc, args);
}

// exec and test: `this`'s pattern searched in argument 0, from lastIndex when global; false when the
// search could not run (no pattern: TypeError; or argument 0's conversion threw).
static bool SearchThis(CInstance* self, int32_t argc, ScriptValue* args, JSText* subject, int32_t* vector,
                       int32_t vectorSize, int32_t* count) {
    QQObjectBase* regExp = JS_ThisObject(self);
    const JSRegExpPattern* pattern = RegExp_PatternOf(regExp);
    // Checked before the subject is converted, so a wrong `this` fails without touching the
    // argument.
    if (!pattern) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    if (!SubjectOf(argc, args, subject)) return false;
    *count = RegExp_Search(pattern, subject->Text(), subject->Length(),
                           (RegExp_Global(regExp) ? RegExp_LastIndex(regExp) : 0), vector, vectorSize);
    return true;
}

void RegExp_Exec(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText subject;
    int32_t vector[EXEC_VECTOR_SIZE];
    int32_t count = 0;
    // The result is left as it was when the search could not run.
    if (!SearchThis(self, argc, args, &subject, vector, EXEC_VECTOR_SIZE, &count)) return;
    QQObjectBase* regExp = JS_ThisObject(self);
    const JSRegExpPattern* pattern = RegExp_PatternOf(regExp);
    if (count < 0) {
        // A failed search rewinds lastIndex, so the next global exec starts from the beginning.
        // This write passes no throw flag, so a refusal goes unreported.
        RegExp_PutLastIndex(regExp, 0, false);
        JS_ResultObject(result, nullptr);
        return;
    }
    // vector[1] is the end of the whole match, where the next global exec resumes. For "a" over
    // "banana" the first match is 1 to 2 and leaves 2; searching from there finds 3 to 4.
    RegExp_PutLastIndex(regExp, vector[1], true);
    // If the write was refused an exception is already under way, and no match array is built.
    if (JS_ExceptionUnwinding()) return;
    const int32_t groups = RegExp_CaptureCount(pattern) + 1;
    QQObjectBase* match = Array_New(result, uint32_t(groups));
    if (!match) return;
    ScriptValue index;
    ValueSetReal(&index, vector[0]);
    JS_DefineValue(match, "index", &index, JS_PROPERTY_ALL);
    JS_DefineValue(match, "input", &subject.value, JS_PROPERTY_ALL);
    // Runs over the groups of the pattern, not over the count matched, so the array has the same
    // length for every match. A group past the count stays undefined: "(a)|(b)" over "a" has count
    // 2, so element 2 is undefined.
    for (int32_t group = 0; group < groups; ++group) {
        ScriptValue element;
        ValueSetUndefined(&element);
        const char* text = nullptr;
        if (pcre_get_substring(subject.Text(), vector, count, group, &text) >= 0) {
            ValueMakeString(&element, text);
            // PCRE allocated the substring, so it has to be released through PCRE.
            pcre_free_substring(text);
        }
        Array_SetIndex(match, uint32_t(group), &element);
        ValueFree(&element);
    }
}

void RegExp_Test(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText subject;
    int32_t vector[TEST_VECTOR_SIZE];
    int32_t count = 0;
    if (!SearchThis(self, argc, args, &subject, vector, TEST_VECTOR_SIZE, &count)) return;
    // Only the sign matters, so the smaller vector is enough: with more than nine groups the count
    // is capped at 10 and still means a match.
    JS_ResultBool(result, count >= 0);
}

void RegExp_ToString(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    QQObjectBase* regExp = JS_ThisObject(self);
    // Needs the class but no compiled pattern, as the text is rebuilt from the properties: pattern
    // "a+" with flags "mi" reads "/a+/im".
    if (!IsRegExpObject(regExp)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JSText source;
    JS_GetPropertyValue(regExp, &source.value, "source");
    const std::string text =
        "/" + std::string(source.Text()) + "/" +
        FlagsText(FlagOf(regExp, "global"), FlagOf(regExp, "ignoreCase"), FlagOf(regExp, "multiline"));
    ValueMakeString(result, text.c_str());
}

void RegExp_Setup() {
    QQObjectBase* prototype = JS_NewKindPrototype("RegExp");
    JS_RegExpPrototype = prototype;
    constexpr uint32_t METHOD_ATTRIBUTES = JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE;
    JS_AddMethod(prototype, "toString", RegExp_ToString, 0, METHOD_ATTRIBUTES);
    JS_AddMethod(prototype, "exec", RegExp_Exec, 1, METHOD_ATTRIBUTES);
    JS_AddMethod(prototype, "test", RegExp_Test, 1, METHOD_ATTRIBUTES);
    // The pair serves a plain call and `new`; both end in RegExp_Construct.
    JS_LinkConstructor(JS_NewConstructor(RegExp_Construct, RegExp_New, 2), prototype, "RegExp", 0,
                       METHOD_ATTRIBUTES);
}
