#include "Javascript/JS_Conversion.h"
#include "Code/ScriptValue.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Length of the white space or line terminator at text (ASCII and the UTF-8 forms of NBSP, BOM, LS, PS).
size_t WhiteSpaceLength(const unsigned char* text) {
    switch (text[0]) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return 1;
    case 0xC2:
        return text[1] == 0xA0 ? 2 : 0;
    case 0xEF:
        return text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
    case 0xE2:
        return text[1] == 0x80 && (text[2] == 0xA8 || text[2] == 0xA9) ? 3 : 0;
    default:
        return 0;
    }
}

const unsigned char* SkipWhiteSpace(const unsigned char* text) {
    while (size_t length = WhiteSpaceLength(text))
        text += length;
    return text;
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

size_t DigitRun(const unsigned char* text) {
    size_t n = 0;
    while (IsDigit(text[n]))
        n++;
    return n;
}

// Length of the numeric literal at text ([sign] decimal or Infinity, or unsigned hexadecimal), 0 if none.
size_t NumericLiteralLength(const unsigned char* text) {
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
    if (whole == 0 && fraction == 0) return 0;
    if (text[n] == 'e' || text[n] == 'E') {
        size_t sign = (text[n + 1] == '+' || text[n + 1] == '-') ? 1 : 0;
        size_t exponent = DigitRun(text + n + 1 + sign);
        if (exponent > 0) n += 1 + sign + exponent;
    }
    return n;
}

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
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        double result = 0;
        for (size_t i = 2; i < length; i++) {
            unsigned char c = begin[i];
            int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            result = result * 16 + digit;
        }
        return result;
    }
    return strtod(literal, nullptr);
}

// ToInt32's modulo: the integer part taken modulo 2^32.
uint32_t ModuloTwo32(double number) {
    if (!std::isfinite(number)) return 0;
    double whole = std::trunc(number);
    double modulo = std::fmod(whole, 4294967296.0);
    if (modulo < 0) modulo += 4294967296.0;
    return static_cast<uint32_t>(modulo);
}

} // namespace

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
    default:
        // Objects convert through their default primitive value, which only the script-object runtime has.
        return JS_CONVERT_REFUSED;
    }
    ValueSetReal(result, number);
    return JS_CONVERT_DONE;
}

int32_t JS_ToInt32(ScriptValue* result, const ScriptValue* value) {
    int32_t status = JS_ToNumber(result, value);
    if (status == JS_CONVERT_DONE) result->real = static_cast<int32_t>(ModuloTwo32(result->real));
    return status;
}

int32_t JS_ToUint32(ScriptValue* result, const ScriptValue* value) {
    int32_t status = JS_ToNumber(result, value);
    if (status == JS_CONVERT_DONE) result->real = ModuloTwo32(result->real);
    return status;
}
