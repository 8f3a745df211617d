/*
 * Implements script strings: the String constructor, String objects and the prototype's methods.
 * Texts are kept as UTF-8 while scripts count in UTF-16 code units, so methods that take or return
 * positions convert the text to units, compute there and convert back; concat, trim and
 * localeCompare stay in UTF-8. A String object carries its primitive text, an owned UTF-16 copy
 * and one placeholder property per unit, which String_GetOwnProperty turns into a character when
 * read. String_Setup must run before any String object is made, as it sets the prototype they
 * share.
 */
#include "Javascript/JS_String.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Date.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Natives.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_StringRegExp.h"
#include "Javascript/JS_Text.h"
#include "Javascript/JS_Unicode.h"
#include "Object/QQObjectBase.h"

QQObjectBase* JS_StringPrototype = nullptr;

namespace {

// Without the enumerable attribute, so the methods do not turn up in a for-in loop that walks the
// prototypes.
constexpr uint32_t METHOD_ATTRIBUTES = JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE;
const char* const PRIMITIVE_VALUE_UTF16 = "[[PrimitiveValue_UTF16]]";

void AppendCodePoint(std::string* text, uint32_t codePoint) {
    char bytes[4];
    // The encoder returns how many bytes it wrote, at most the four of the buffer; they carry no
    // terminator, hence the explicit size.
    text->append(bytes, size_t(UTF8_EncodeCodePoint(codePoint, bytes)));
}

// The text "fromCharCode" makes of one code unit: empty for 0, a lone surrogate as its three bytes.
void SetUnitText(ScriptValue* result, uint16_t unit) {
    std::string text;
    if (unit != 0) AppendCodePoint(&text, unit);
    ValueMakeString(result, text.c_str());
}

// Null when the object has no such cell or the cell holds no pointer. The units remain the
// object's own, so callers only read them.
const C_UTF16String* UTF16Of(QQObjectBase* object) {
    const int32_t id = JS_PropertyId(object, PRIMITIVE_VALUE_UTF16, false);
    const ScriptValue* cell = id < 0 ? nullptr : object->FindSlotInMap(id);
    return cell && ValueKind(cell) == VALUE_PTR ? static_cast<const C_UTF16String*>(cell->ptr) : nullptr;
}

// Sets up a String object's properties for the text.
void FillStringObject(QQObjectBase* object, const char* text) {
    ScriptValue value;
    ValueMakeString(&value, text);
    object->SetOwnedValue(JS_PRIMITIVE_VALUE, &value, 0);
    ValueFree(&value);
    auto* units = new C_UTF16String(text);
    // The owned flag hands the copy over to the object, which releases it; the pointer is still
    // used below for its length.
    object->AddPtr(PRIMITIVE_VALUE_UTF16, units, VALUE_FLAG_OWNED);
    // Listings take names from the property map, so each index needs an entry there. The value is
    // left undefined as a sign for String_GetOwnProperty to work out the character: "abc" gets
    // "0", "1" and "2", and a length of 3.
    ScriptValue undefined;
    ValueSetUndefined(&undefined);
    for (int32_t index = 0; index < units->length; ++index) {
        char name[16];
        snprintf(name, sizeof name, "%d", index);
        object->SetOwnedValue(name, &undefined, JS_PROPERTY_ALL);
    }
    object->AddReal("length", units->length, 0);
}

// Sets up everything but the text. String_Construct needs this split because it creates the object
// before converting its argument; when that conversion fails, the result holds an object without
// text, units or length.
QQObjectBase* NewBareStringObject(ScriptValue* result) {
    QQObjectBase* object = JS_NewObject(result);
    object->className = "String";
    object->prototype = JS_StringPrototype;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->getOwnPropertyHandler = String_GetOwnProperty;
    return object;
}

void WrapString(ScriptValue* result, const ScriptValue* primitive) {
    // A string value may have no string or no text behind it; both count as empty.
    String_NewObject(result, primitive->str && primitive->str->text ? primitive->str->text : "");
}

// The integer argument clamped to the unit range, a negative one counted from the end.
int32_t RelativePosition(int32_t position, int32_t length) {
    // With a length of 5, -2 becomes 3, -9 becomes 0 and 8 becomes 5.
    return position < 0 ? std::max(length + position, 0) : std::min(position, length);
}

bool IsTrimmedSpace(uint32_t codePoint) {
    // Tab, line feed, form feed, carriage return, space, no-break space, and the line and
    // paragraph separators.
    switch (codePoint) {
    case 9:
    case 10:
    case 12:
    case 13:
    case 32:
    case 0xA0:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QQObjectBase* String_NewObject(ScriptValue* result, const char* text) {
    QQObjectBase* object = NewBareStringObject(result);
    FillStringObject(object, text ? text : "");
    return object;
}

void String_Construct(ScriptValue* result, CScriptRef*, CInstance*, int32_t argc, ScriptValue* args) {
    QQObjectBase* object = NewBareStringObject(result);
    // Tests the argument count and not the value, so `new String()` is empty while an explicit
    // undefined goes through the conversion like any other value.
    if (argc < 1) {
        FillStringObject(object, "");
        return;
    }
    JSText text;
    const int32_t status = JS_ToString(&text.value, &args[0]);
    if (status != JS_CONVERT_DONE) {
        if (status == JS_CONVERT_REFUSED)
            JS_ThrowTypeError("Could not convert argument to a string in new String");
        return;
    }
    FillStringObject(object, text.Text());
}

void String_Call(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Called without `new`, String gives a plain string value and not an object; no argument gives
    // the empty one.
    if (argc < 1 || ValueKind(&args[0]) == VALUE_UNSET) {
        ValueMakeString(result, "");
        return;
    }
    if (JS_ToString(result, &args[0]) == JS_CONVERT_REFUSED) JS_ThrowTypeError("NoMessage");
}

void String_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name) {
    // The result starts out unset, which is the answer for "no such property" on the early return
    // below.
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNSET;
    const int32_t id = JS_PropertyId(object, name, false);
    if (const ScriptValue* cell = id < 0 ? nullptr : object->FindSlotInMap(id)) {
        const uint32_t kind = ValueKind(cell);
        // An undefined cell may be an index placeholder, so it does not answer the read but falls
        // through to the character lookup.
        if (kind != VALUE_UNSET && kind != VALUE_UNDEFINED) {
            ValueCopy(result, cell);
            result->flags = cell->flags;
            return;
        }
    }
    ScriptValue nameValue;
    ValueMakeString(&nameValue, name);
    // The name is an index only if its number, made non-negative, prints back as the very same
    // text. "1" does; "01" prints as "1", "-1" as "1" and "1.5" as "1", so they are rejected.
    const double index = std::fabs(JS_ToInteger(&nameValue));
    ValueFree(&nameValue);
    char canonical[JS_NUMBER_TEXT_SIZE];
    JS_NumberToText(index, canonical);
    if (strcmp(canonical, name) != 0) return;
    const C_UTF16String* units = UTF16Of(object);
    // Compared as a double before the cast below, so a huge index can't overflow the int32_t. An
    // index past the end answers undefined, not unset.
    if (!units || index >= units->length) {
        ValueSetUndefined(result);
        return;
    }
    SetUnitText(result, units->units[int32_t(index)]);
    // The character can be listed but not written or deleted. For "abc" the name "1" gives "b".
    result->flags = JS_PROPERTY_ENUMERABLE;
}

void String_ToString(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    QQObjectBase* object = JS_ThisObject(self);
    // Also serves as valueOf. Any other kind of `this` is refused and not converted, unlike in the
    // methods that go through JS_TextOfThis.
    if (!object || !object->className || strcmp(object->className, "String") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    ScriptValue primitive;
    JS_GetOwnProperty(object, &primitive, JS_PRIMITIVE_VALUE);
    if (ValueKind(&primitive) == VALUE_STRING) {
        ValueMakeString(result, primitive.str->text);
        ValueFree(&primitive);
    } else {
        // An object whose construction failed has no primitive text and reads as empty.
        ValueMakeString(result, "");
    }
}

void JS_ToUint16(ScriptValue* result, const ScriptValue* value) {
    ScriptValue number;
    ValueSetReal(&number, 0);
    JS_ToNumber(&number, value);
    const double x = number.real;
    // NaN and the infinities have no remainder to take, so they become 0 here.
    if (x == 0 || !std::isfinite(x)) {
        ValueAssignReal(result, 0);
        return;
    }
    double unit = std::fmod(std::trunc(x), 65536.0);
    // fmod keeps the sign of its first operand, so a negative remainder is moved up into range: -1
    // becomes 65535. On the positive side 65601 becomes 65, and 3.9 is cut to 3.
    if (unit < 0) unit += 65536.0;
    ValueAssignReal(result, unit);
}

void String_FromCharCode(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    std::string text;
    for (int32_t i = 0; i < argc; ++i) {
        ScriptValue unitValue;
        JS_ToUint16(&unitValue, &args[i]);
        uint32_t codePoint = uint32_t(unitValue.real);
        // A high surrogate with an argument after it needs a partner; as the last argument it is
        // encoded alone.
        if (UTF16_IsHighSurrogate(codePoint) && i + 1 < argc) {
            ScriptValue nextValue;
            JS_ToUint16(&nextValue, &args[i + 1]);
            const uint32_t next = uint32_t(nextValue.real);
            if (!UTF16_IsLowSurrogate(next)) continue; // dropped; the next unit stands alone
            // Joins the pair into one code point, so that it is encoded as one four-byte sequence
            // and not as two halves. 0xD83D and 0xDE00 give 61 * 1024 + 512 + 0x10000 = 0x1F600.
            codePoint = (codePoint - 0xD800) * 1024 + (next - 0xDC00) + 0x10000;
            // The low half is used up here and must not be read again as a unit of its own.
            ++i;
        }
        if (codePoint == 0) break; // the text ends at a zero unit
        AppendCodePoint(&text, codePoint);
    }
    ValueMakeString(result, text.c_str());
}

void String_CharAt(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text;
    if (!JS_TextOfThis(self, &text)) return;
    // SetUnitText turns a unit of 0 into the empty text, and one half of a surrogate pair into
    // that half alone.
    SetUnitText(result, JS_UTF8CodeUnitAt(&text.value, JS_IntegerArgument(argc, args, 0)));
}

void String_CharCodeAt(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text;
    if (!JS_TextOfThis(self, &text)) return;
    ValueAssignReal(result, JS_UTF8CodeUnitAt(&text.value, JS_IntegerArgument(argc, args, 0)));
}

void String_IndexOf(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text, search;
    if (!JS_TextOfThis(self, &text) || !JS_TextOfArgument(argc, args, 0, &search)) return;
    // Both texts are converted so that the position taken and the position returned count units,
    // not bytes.
    const C_UTF16String units(text.Text()), needle(search.Text());
    const int32_t position = argc >= 2 ? JS_IntegerArgument(argc, args, 1) : 0;
    // In a six-unit text a position of -4 becomes 0 and one of 99 becomes 6.
    ValueAssignReal(result, units.IndexOf(needle, std::clamp(position, 0, units.length)));
}

void String_LastIndexOf(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text, search;
    if (!JS_TextOfThis(self, &text) || !JS_TextOfArgument(argc, args, 0, &search)) return;
    const C_UTF16String units(text.Text()), needle(search.Text());
    const int32_t position = argc >= 2 ? JS_IntegerArgument(argc, args, 1) : units.length;
    int32_t found = -1;
    // Starts no later than where the search text still fits, so the comparison never reads past
    // the end; a search text longer than the string makes the start negative and leaves -1. For
    // "an" in "banana" it starts at 4 and finds 3, and from position 2 it finds 1.
    for (int32_t at = std::min(position, units.length - needle.length); at >= 0; --at)
        if (std::equal(needle.units, needle.units + needle.length, units.units + at)) {
            found = at;
            break;
        }
    ValueAssignReal(result, found);
}

void String_Slice(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text;
    if (!JS_TextOfThis(self, &text)) return;
    const C_UTF16String units(text.Text());
    const int32_t n = units.length;
    const int32_t start = RelativePosition(JS_IntegerArgument(argc, args, 0), n);
    // An explicit undefined means "to the end", just like a missing argument, and is not converted
    // to a number.
    const bool toEnd = argc < 2 || ValueKind(&args[1]) == VALUE_UNDEFINED;
    const int32_t end = toEnd ? n : RelativePosition(JS_IntegerArgument(argc, args, 1), n);
    // For "abcdef" the arguments -3 and -1 become 3 and 5 and give "de". An end before the start
    // gives an empty text; the two are not swapped, unlike in substring.
    units.ToUTF8Substring(result, start, std::max(end - start, 0));
}

void String_Substring(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text;
    if (!JS_TextOfThis(self, &text)) return;
    const C_UTF16String units(text.Text());
    const int32_t n = units.length;
    const int32_t start = std::clamp(JS_IntegerArgument(argc, args, 0), 0, n);
    const bool toEnd = argc < 2 || ValueKind(&args[1]) == VALUE_UNDEFINED;
    const int32_t end = toEnd ? n : std::clamp(JS_IntegerArgument(argc, args, 1), 0, n);
    // The smaller bound is the start, whichever argument it came from: 4 and 1 over "abcdef" give
    // "bcd". Negative arguments were clamped to 0, not counted from the end.
    units.ToUTF8Substring(result, std::min(start, end), std::abs(end - start));
}

void String_Concat(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text;
    if (!JS_TextOfThis(self, &text)) return;
    std::string joined = text.Text();
    for (int32_t i = 0; i < argc; ++i) {
        JSText piece;
        // An argument that can't be converted ends the call, and the text joined so far is
        // dropped.
        if (!JS_TextOfArgument(argc, args, i, &piece)) return;
        joined += piece.Text();
    }
    ValueMakeString(result, joined.c_str());
}

void String_LocaleCompare(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text, that;
    if (!JS_TextOfThis(self, &text) || !JS_TextOfArgument(argc, args, 0, &that)) return;
    const int order = strcmp(text.Text(), that.Text()); // compares unsigned bytes
    // strcmp promises no more than a sign, so it is reduced to -1, 0 or 1. Byte order of UTF-8 is
    // code point order, with no regard to language: "Z" sorts before "a".
    ValueAssignReal(result, order < 0 ? -1 : order > 0 ? 1 : 0);
}

void String_Trim(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    JSText text;
    if (!JS_TextOfThis(self, &text)) return;
    UTF8Cursor cursor;
    UTF8Cursor_Init(&cursor, text.Text());
    std::string trimmed;
    size_t kept = 0; // the output up to its last code point that is no white space
    while (uint32_t codePoint = UTF8Cursor_Next(&cursor)) {
        const bool space = IsTrimmedSpace(codePoint);
        // Leading white space is never stored. Later white space is, because it may turn out to
        // lie between words.
        if (space && trimmed.empty()) continue;
        AppendCodePoint(&trimmed, codePoint);
        if (!space) kept = trimmed.size();
    }
    // Cuts off the white space stored after the last kept code point: " a b " collects "a b " with
    // kept at 3 and ends as "a b". A text of nothing but white space leaves kept at 0.
    trimmed.resize(kept);
    ValueMakeString(result, trimmed.c_str());
}

void String_Setup() {
    QQObjectBase* prototype = JS_NewKindPrototype("[[String]]");
    JS_StringPrototype = prototype;
    static const struct {
        const char* name;
        BuiltinFunctionCode routine;
        // The argument count the function shows to scripts; the routines themselves check argc.
        int32_t length;
    } methods[] = {
        {"toString", String_ToString, 0},
        {"valueOf", String_ToString, 0},
        {"charAt", String_CharAt, 1},
        {"charCodeAt", String_CharCodeAt, 1},
        {"concat", String_Concat, 1},
        {"indexOf", String_IndexOf, 1},
        {"lastIndexOf", String_LastIndexOf, 1},
        {"localeCompare", String_LocaleCompare, 1},
        {"match", String_Match, 1},
        {"replace", String_Replace, 2},
        {"search", String_Search, 1},
        {"slice", String_Slice, 2},
        {"split", String_Split, 2},
        {"substring", String_Substring, 2},
        {"toLowerCase", String_ToLowerCase, 0},
        {"toLocaleLowerCase", JS_Unimplemented, 0},
        {"toUpperCase", String_ToUpperCase, 0},
        {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", String_Trim, 0},
    };
    for (const auto& method : methods)
        JS_AddMethod(prototype, method.name, method.routine, method.length, METHOD_ATTRIBUTES);
    prototype->AddReal("length", 0, 0);
    prototype->AddString(JS_PRIMITIVE_VALUE, "", 0);
    // The first routine serves a plain call, the second serves `new`.
    CScriptRef* constructor = JS_NewConstructor(String_Call, String_Construct, 1);
    JS_AddMethod(constructor, "fromCharCode", String_FromCharCode, 1, 0);
    JS_LinkConstructor(constructor, prototype, "String", 0, 0);
    // Registers the hook through which the runtime makes a String object of a primitive string.
    JS_Wrappers.string = WrapString;
}
