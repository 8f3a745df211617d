/*
 * Converts script values to numbers, text, truths, primitives and objects, and answers typeof,
 * callable and strict equality questions. Conversions branch on the value's kind; for an object,
 * JS_ToNumber and JS_ToString first get a primitive from F_JS_ToPrimitive, which calls the
 * object's own methods through JS_Object_DefaultValue, and then convert that primitive. Since
 * script code may run on the way, a status travels back beside the result and JS_CONVERT_THROWN
 * has to be passed on. Wrapping a primitive as an object depends on the makers in JS_Wrappers,
 * which must be installed beforehand.
 */
#include "Javascript/JS_Conversion.h"
#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Javascript/JS_CharClass.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "Base/Console.h"
#include "Base/Text.h"
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Length of the white space at text: characters of up to three bytes are decoded and tested.
size_t WhiteSpaceLength(const unsigned char* text) {
    // Each continuation byte is tested for zero before the next is read, so a sequence cut off by
    // the terminator is not read past its end. Example: C2 A0 decodes to 2 * 64 + 32 = 0xA0, a
    // space of length 2.
    const unsigned char lead = text[0];
    uint32_t codePoint;
    size_t length;
    if (lead < 0x80) {
        codePoint = lead;
        length = 1;
    } else if ((lead & 0xE0) == 0xC0 && text[1]) {
        codePoint = (lead & 0x1Fu) << 6 | (text[1] & 0x3Fu);
        length = 2;
    } else if ((lead & 0xF0) == 0xE0 && text[1] && text[2]) {
        codePoint = (lead & 0x0Fu) << 12 | (text[1] & 0x3Fu) << 6 | (text[2] & 0x3Fu);
        length = 3;
    } else {
        return 0;
    }
    // Zero never counts as white space, which is what stops SkipWhiteSpace at the terminator.
    return codePoint != 0 && JS_IsWhiteSpace(codePoint) ? length : 0;
}

const unsigned char* SkipWhiteSpace(const unsigned char* text) {
    while (size_t length = WhiteSpaceLength(text))
        text += length;
    return text;
}

size_t DigitRun(const unsigned char* text) {
    size_t n = 0;
    while (IsAsciiDigit(text[n]))
        n++;
    return n;
}

// Length of the numeric literal at text ([sign] decimal or Infinity, or unsigned hexadecimal), 0 if none.
size_t NumericLiteralLength(const unsigned char* text) {
    // The hexadecimal form needs a digit after the x and takes no sign. "0x" alone falls through
    // to the decimal branch, which accepts just the "0"; the leftover x then makes StringToNumber
    // return NaN.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && IsHexDigit(text[2])) {
        size_t n = 2;
        while (IsHexDigit(text[n]))
            n++;
        return n;
    }
    size_t n = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (strncmp(reinterpret_cast<const char*>(text + n), "Infinity", 8) == 0) return n + 8;
    size_t whole = DigitRun(text + n);
    n += whole;
    size_t fraction = 0;
    if (text[n] == '.') {
        fraction = DigitRun(text + n + 1);
        n += 1 + fraction;
    }
    // Digits on one side of the point are enough: "5." and ".5" are literals, "." is not.
    if (whole == 0 && fraction == 0) return 0;
    if (text[n] == 'e' || text[n] == 'E') {
        size_t sign = (text[n + 1] == '+' || text[n + 1] == '-') ? 1 : 0;
        size_t exponent = DigitRun(text + n + 1 + sign);
        // An exponent mark without digits is left out of the length, so "1e" measures 1 and the
        // remaining "e" makes the whole text NaN.
        if (exponent > 0) n += 1 + sign + exponent;
    }
    return n;
}

// Null or blank text gives 0. Otherwise one literal must fill the text apart from surrounding
// white space; the literal is measured first and only then converted, so the conversions below
// work on text already known to be well formed.
double StringToNumber(const char* text) {
    if (!text) return 0.0;
    const auto* begin = SkipWhiteSpace(reinterpret_cast<const unsigned char*>(text));
    if (*begin == 0) return 0.0;
    size_t length = NumericLiteralLength(begin);
    if (length == 0 || *SkipWhiteSpace(begin + length) != 0) return std::numeric_limits<double>::quiet_NaN();
    const char* literal = reinterpret_cast<const char*>(begin);
    const char* digits = literal + ((*literal == '+' || *literal == '-') ? 1 : 0);
    if (strncmp(digits, "Infinity", 8) == 0)
        return *literal == '-' ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
    // A hexadecimal literal has no sign, so digits equals literal here and the loop can start at
    // index 2 of begin.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        // Hexadecimal text wraps into a signed 32-bit integer: eight digits F read as -1.
        uint32_t result = 0;
        for (size_t i = 2; i < length; i++) {
            unsigned char c = begin[i];
            uint32_t digit = IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            result = result * 16 + digit;
        }
        return static_cast<int32_t>(result);
    }
    // Only white space or the terminator follows the measured literal, so strtod stops where the
    // measurement did.
    return strtod(literal, nullptr);
}

// ToInt32's modulo: the integer part taken modulo 2^32.
uint32_t ModuloTwo32(double number) {
    // NaN and the infinities have no remainder and become 0. fmod keeps the sign of its first
    // operand, so a negative remainder is moved up by 2^32: -1 becomes 4294967295. The value then
    // lies in the range of uint32_t, which the cast requires.
    if (!std::isfinite(number)) return 0;
    double whole = std::trunc(number);
    double modulo = std::fmod(whole, 4294967296.0);
    if (modulo < 0) modulo += 4294967296.0;
    return static_cast<uint32_t>(modulo);
}

} // namespace

JSPrimitiveWrappers JS_Wrappers;

// Writes the result only for kinds that have a number. A caller that reads result->real afterwards
// must set it beforehand, as JS_ToInteger does, because an engine kind also returns
// JS_CONVERT_DONE.
int32_t JS_ToNumber(ScriptValue* result, const ScriptValue* value) {
    double number;
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        number = value->real;
        break;
    case VALUE_STRING:
        number = StringToNumber(value->str ? value->str->text : nullptr);
        break;
    case VALUE_INT32:
        number = value->i32;
        break;
    case VALUE_INT64:
        number = double(value->i64);
        break;
    case VALUE_UNDEFINED:
        number = std::numeric_limits<double>::quiet_NaN();
        break;
    case VALUE_NULL:
        number = 0.0;
        break;
    case VALUE_OBJECT: {
        ScriptValue primitive;
        // On success the default value is a primitive, so the recursive call below goes one level
        // deep and its status needs no test. The primitive is owned here and freed after use.
        const int32_t status = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
        if (status != JS_CONVERT_DONE) return status;
        JS_ToNumber(result, &primitive);
        ValueFree(&primitive);
        return JS_CONVERT_DONE;
    }
    default:
        // Engine kinds have no number: the result stays as the caller prepared it.
        return JS_CONVERT_DONE;
    }
    ValueSetReal(result, number);
    return JS_CONVERT_DONE;
}

int32_t JS_ToInt32(ScriptValue* result, const ScriptValue* value) {
    int32_t status = JS_ToNumber(result, value);
    // The unsigned remainder is reread as signed: 4294967295 becomes -1, and 2147483648 becomes
    // -2147483648.
    if (status == JS_CONVERT_DONE) result->real = static_cast<int32_t>(ModuloTwo32(result->real));
    return status;
}

int32_t JS_ToUint32(ScriptValue* result, const ScriptValue* value) {
    int32_t status = JS_ToNumber(result, value);
    if (status == JS_CONVERT_DONE) result->real = ModuloTwo32(result->real);
    return status;
}

// The status is dropped: the 0 set beforehand survives a refused or thrown conversion, so the
// return value alone does not tell a caller that an exception is propagating.
double JS_ToInteger(const ScriptValue* value) {
    ScriptValue number;
    ValueSetReal(&number, 0.0);
    JS_ToNumber(&number, value);
    if (std::isnan(number.real)) return 0.0;
    return std::isinf(number.real) ? number.real : std::trunc(number.real);
}

namespace {

bool IsNumberKind(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// Gives the number of a real, int32, int64 or bool; other kinds must not be passed, since the
// default branch reads the real field. An int64 beyond 2^53 may be rounded.
double NumberOf(const ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_INT32:
        return value->i32;
    case VALUE_INT64:
        return double(value->i64);
    default:
        return value->real;
    }
}

// Appends count copies of a character.
char* Repeat(char* out, char c, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        *out++ = c;
    return out;
}

} // namespace

int32_t JS_NumberToText(double number, char (&text)[JS_NUMBER_TEXT_SIZE]) {
    if (std::isnan(number)) return snprintf(text, sizeof text, "NaN");
    if (std::isinf(number)) return snprintf(text, sizeof text, number < 0 ? "-Infinity" : "Infinity");
    // Negative zero also compares equal to 0, so it prints without a sign.
    if (number == 0) return snprintf(text, sizeof text, "0");
    // Shortest round-trip digits d1..dk and the point position n (value = 0.d1..dk x 10^n).
    char scientific[JS_NUMBER_TEXT_SIZE];
    char* end = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(number),
                              std::chars_format::scientific)
                    .ptr;
    *end = 0;
    char digits[JS_NUMBER_TEXT_SIZE];
    int32_t k = 0;
    const char* c = scientific;
    // Collects the digits without the point: 123.45 arrives as "1.2345e+02", giving digits 12345
    // and k = 5. The exponent 2 plus 1 gives n = 3, the number of digits before the point.
    for (; *c != 'e'; ++c)
        if (*c != '.') digits[k++] = *c;
    const int32_t n = atoi(c + 1) + 1;
    char* out = text;
    if (number < 0) *out++ = '-';
    // Exponent form is used for more than five zeros after "0." or more than 20 padding zeros.
    // 1e-6 has n = -5 and prints as 0.000001, while 1e-7 has n = -6 and prints as 1e-7; 1e20 is
    // written out and 1e21 prints as 1e+21.
    if (n < -5 || n > k + 20) {
        *out++ = digits[0];
        if (k > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + k, out);
        }
        out += snprintf(out, 8, "e%c%d", n - 1 < 0 ? '-' : '+', std::abs(n - 1));
    } else if (n <= 0) {
        // Values below 1 get -n zeros after the point: 0.001 has the digit 1 and n = -2, giving
        // "0." then "00" then "1".
        out = Repeat(std::copy_n("0.", 2, out), '0', -n);
        out = std::copy(digits, digits + k, out);
    } else if (k > n) {
        // The point falls inside the digits: 12345 with n = 3 is split into "123" and "45".
        out = std::copy(digits, digits + n, out);
        *out++ = '.';
        out = std::copy(digits + n, digits + k, out);
    } else {
        // The digits end before the point, so n - k zeros fill the gap: 1500 has digits 15 and n =
        // 4, giving two zeros.
        out = Repeat(std::copy(digits, digits + k, out), '0', n - k);
    }
    *out = 0;
    return static_cast<int32_t>(out - text);
}

bool JS_ToBoolean(const ScriptValue* value) {
    const uint32_t kind = ValueKind(value);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real != 0 && !std::isnan(value->real);
    case VALUE_INT32:
        return value->i32 != 0;
    case VALUE_INT64:
        return value->i64 != 0;
    case VALUE_STRING:
        // Only emptiness matters, so the texts "0" and "false" are both true.
        return *JS_TextOf(value) != 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return false;
    case VALUE_OBJECT:
        return true;
    default:
        RuntimeError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(kind));
        return false;
    }
}

int32_t JS_ToString(ScriptValue* result, const ScriptValue* value) {
    const uint32_t kind = ValueKind(value);
    char text[JS_NUMBER_TEXT_SIZE];
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        JS_NumberToText(NumberOf(value), text);
        ValueMakeString(result, text);
        return JS_CONVERT_DONE;
    case VALUE_STRING:
        ValueCopy(result, value);
        result->flags = 0;
        return JS_CONVERT_DONE;
    case VALUE_UNDEFINED:
        ValueMakeString(result, "undefined");
        return JS_CONVERT_DONE;
    case VALUE_NULL:
        ValueMakeString(result, "null");
        return JS_CONVERT_DONE;
    case VALUE_BOOL:
        ValueMakeString(result, value->real == 0.0 ? "false" : "true");
        return JS_CONVERT_DONE;
    case VALUE_OBJECT: {
        ScriptValue primitive;
        const int32_t status = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
        if (status != JS_CONVERT_DONE) {
            // A failed conversion leaves an unset value instead of the result's earlier contents,
            // so a caller cannot mistake old text for the answer.
            result->i64 = 0;
            result->flags = 0;
            result->kind = VALUE_UNSET;
            return status;
        }
        JS_ToString(result, &primitive);
        ValueFree(&primitive);
        return JS_CONVERT_DONE;
    }
    default:
        ValueMakeString(result, "[[unknown]]");
        return JS_CONVERT_DONE;
    }
}

bool JS_IsPrimitive(const ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
        return true;
    default:
        return false;
    }
}

bool JS_KindsDiffer(uint32_t a, uint32_t b) {
    auto numeric = [](uint32_t kind) { return IsNumberKind(kind) || kind == VALUE_BOOL; };
    return a != b && !(numeric(a) && numeric(b));
}

// Sign and mantissa are masked off: 1.0 and -1.0 both give 0x3FF00000, zeros and subnormals give
// 0. Bit 0 cannot occur in a plain exponent, so it marks infinity and NaN unambiguously.
uint32_t JS_FloatClass(double number) {
    uint64_t bits;
    memcpy(&bits, &number, sizeof bits);
    const uint32_t exponent = uint32_t(bits >> 32) & 0x7FF00000u;
    return exponent == 0x7FF00000u ? exponent | 1u : exponent;
}

int32_t F_JS_ToPrimitive(ScriptValue* result, const ScriptValue* value, uint32_t hint) {
    if (JS_IsPrimitive(value)) {
        ValueCopy(result, value);
        result->flags = 0;
        return JS_CONVERT_DONE;
    }
    if (ValueKind(value) == VALUE_OBJECT && value->obj)
        return JS_Object_DefaultValue(value->obj, result, hint);
    RuntimeError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(ValueKind(value)));
    return JS_CONVERT_REFUSED;
}

// Tries two methods in turn and takes the first primitive returned. A method that is absent, not
// callable or returns an object is passed over; when both fail, the result stays unwritten and the
// status is JS_CONVERT_REFUSED.
int32_t JS_Object_DefaultValue(QQObjectBase* object, ScriptValue* result, uint32_t hint) {
    bool stringFirst = hint == JS_HINT_STRING;
    // Without a number or string hint, a Date prefers toString and other objects prefer valueOf.
    if (hint != JS_HINT_STRING && hint != VALUE_REAL && hint != VALUE_INT32 && hint != VALUE_INT64)
        stringFirst = object->className && strcmp(object->className, "Date") == 0;
    const char* const order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order) {
        ScriptValue method;
        JS_GetPropertyValue(object, &method, name);
        CScriptRef* function = JS_FunctionOf(&method);
        if (!function) {
            if (ValueKind(&method) != VALUE_UNSET) ValueFree(&method);
            continue;
        }
        ScriptValue returned;
        // Set before the call so that returned holds a defined value to test or free even if the
        // function writes nothing.
        ValueSetUndefined(&returned);
        const int32_t status = JS_CallFunction(object, &returned, function, 0, nullptr);
        if (status == JS_CONVERT_THROWN) {
            ValueFree(&returned);
            return JS_CONVERT_THROWN;
        }
        // The plain assignment hands the returned value over to the caller, so it must not be
        // freed on this path.
        if (JS_IsPrimitive(&returned)) {
            *result = returned;
            return JS_CONVERT_DONE;
        }
        ValueFree(&returned);
    }
    return JS_CONVERT_REFUSED;
}

namespace {

// A wrapper object for a primitive of the kind, when the library's maker exists.
int32_t Wrap(JSWrapperMaker maker, ScriptValue* result, const ScriptValue* value) {
    if (!maker) return JS_CONVERT_REFUSED;
    maker(result, value);
    return JS_CONVERT_DONE;
}

int32_t CopyObject(ScriptValue* result, const ScriptValue* value) {
    // The old contents are released first, so result must hold an initialised value when it is
    // passed in.
    ValueRelease(result);
    ValueCopy(result, value);
    result->flags = 0;
    return JS_CONVERT_DONE;
}

} // namespace

int32_t F_JS_ToObject(ScriptValue* result, const ScriptValue* value) {
    const uint32_t kind = ValueKind(value);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        return Wrap(JS_Wrappers.number, result, value);
    case VALUE_STRING:
        return Wrap(JS_Wrappers.string, result, value);
    case VALUE_BOOL:
        return Wrap(JS_Wrappers.boolean, result, value);
    case VALUE_OBJECT:
        return CopyObject(result, value);
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return JS_CONVERT_REFUSED;
    default:
        RuntimeError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(kind));
        return JS_CONVERT_REFUSED;
    }
}

int32_t JS_ToObjectForConstructor(ScriptValue* result, const ScriptValue* value) {
    switch (value->kind) {
    case VALUE_REAL:
    case VALUE_INT32:
        return Wrap(JS_Wrappers.number, result, value);
    case VALUE_STRING:
        return Wrap(JS_Wrappers.string, result, value);
    case VALUE_BOOL:
        return Wrap(JS_Wrappers.boolean, result, value);
    case VALUE_OBJECT:
        return CopyObject(result, value);
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return JS_CONVERT_REFUSED;
    default:
        // Refused rather than done: the constructor then makes an empty object instead of using a result
        // nothing wrote.
        RuntimeError("Calling ToObject on an unhandled type %d", static_cast<int>(value->kind));
        return JS_CONVERT_REFUSED;
    }
}

// JS_Wrappers is not consulted: undefined and null are refused silently, other non-objects with a
// console line or a runtime error.
int32_t JS_ToObjectNoWrap(ScriptValue* result, const ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_OBJECT:
        return CopyObject(result, value);
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return JS_CONVERT_REFUSED;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        DebugConsole->Output("should be converting this to a Boolean or Number but they don't exist yet");
        return JS_CONVERT_REFUSED;
    case VALUE_STRING:
        DebugConsole->Output("should be converting this to a String but they don't exist yet");
        return JS_CONVERT_REFUSED;
    default:
        RuntimeError("unhandled type for F_JS_ToObject");
        return JS_CONVERT_REFUSED;
    }
}

const char* JS_TypeOf(const ScriptValue* value) {
    const uint32_t kind = ValueKind(value);
    if (IsNumberKind(kind)) return "number";
    switch (kind) {
    case VALUE_STRING:
        return "string";
    case VALUE_BOOL:
        return "boolean";
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return "undefined";
    // The language defines typeof null as "object".
    case VALUE_NULL:
        return "object";
    case VALUE_OBJECT:
        return value->obj && value->obj->objectKind == OBJECT_KIND_SCRIPT_REF ? "function" : "object";
    default:
        return "[[unknown]]";
    }
}

void F_JS_TypeOf(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ScriptValue undefined;
    ValueSetUndefined(&undefined);
    // A call without arguments is answered as for undefined.
    ValueMakeString(result, JS_TypeOf(argc > 0 ? &args[0] : &undefined));
}

bool JS_IsCallable(const ScriptValue* value) {
    const uint32_t kind = ValueKind(value);
    switch (kind) {
    case VALUE_OBJECT:
        return value->obj && value->obj->objectKind == OBJECT_KIND_SCRIPT_REF;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_ITERATOR:
        // Engine kinds are reported before the false answer, while ordinary primitives give false
        // silently.
        RuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
        return false;
    default:
        return false;
    }
}

bool JS_StrictEquals(const ScriptValue* a, const ScriptValue* b) {
    const uint32_t kind = ValueKind(a);
    if (JS_KindsDiffer(kind, ValueKind(b))) return false;
    switch (kind) {
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_REAL:
    case VALUE_BOOL:
        // NaN compares unequal and +0 equals -0 under the plain comparison.
        return a->real == NumberOf(b);
    case VALUE_STRING:
        return strcmp(JS_TextOf(a), JS_TextOf(b)) == 0;
    case VALUE_OBJECT:
        // Objects are equal by identity; two objects with the same contents are different.
        return a->obj == b->obj;
    default:
        return false;
    }
}
