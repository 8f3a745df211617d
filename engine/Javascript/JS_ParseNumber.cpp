// parseInt and parseFloat: numbers read from the start of a text.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_CharClass.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Number.h"

namespace {

// The first argument as text with the leading white space (not vertical tab) skipped; false when the call
// ends (no argument gives NaN; a refused conversion throws the text).
bool LeadingText(ScriptValue* result, int32_t argc, ScriptValue* args, const char* refusal,
                 std::string* text) {
    if (argc < 1) {
        ValueSetReal(result, JS_NotANumber());
        return false;
    }
    ScriptValue converted;
    ValueSetUndefined(&converted);
    const int32_t status = JS_ToString(&converted, &args[0]);
    if (status != JS_CONVERT_DONE || ValueKind(&converted) != VALUE_STRING) {
        // Skipped when the conversion threw by itself, so its error is not replaced by this text.
        if (status != JS_CONVERT_THROWN) JS_ThrowTypeError(refusal);
        ValueFree(&converted);
        return false;
    }
    const char* at = converted.str && converted.str->text ? converted.str->text : "";
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\f' || *at == '\r')
        ++at;
    *text = at;
    // Must come after the copy into text, since the scanning pointer runs inside this string.
    ValueFree(&converted);
    return true;
}

// Bytes of the decimal number at the start: sign, digits with a point, an exponent with digits.
size_t DecimalPrefix(const char* text) {
    size_t at = 0;
    if (text[at] == '+' || text[at] == '-') ++at;
    size_t digits = 0;
    // The cast keeps bytes above 127 from reaching isdigit as negative values, which it does not
    // accept.
    while (isdigit(uint8_t(text[at])))
        ++at, ++digits;
    if (text[at] == '.') {
        ++at;
        while (isdigit(uint8_t(text[at])))
            ++at, ++digits;
    }
    // At least one digit is needed on either side of the point: ".5" gives 2 and "5." gives 2, but
    // "." and "-" give 0.
    if (digits == 0) return 0;
    if (text[at] == 'e' || text[at] == 'E') {
        // The exponent is looked at ahead of time and taken only when a digit follows: "1.5e3kg"
        // gives 5, while "2e+x" gives 1 and leaves the "e" out.
        size_t exponent = at + 1;
        if (text[exponent] == '+' || text[exponent] == '-') ++exponent;
        if (isdigit(uint8_t(text[exponent]))) {
            at = exponent;
            while (isdigit(uint8_t(text[at])))
                ++at;
        }
    }
    return at;
}

} // namespace

void JS_ParseInt(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    std::string text;
    if (!LeadingText(result, argc, args, "parseInt expects a string as the first argument", &text)) return;
    const char* at = text.c_str();
    int32_t sign = 1;
    if (*at == '-') {
        sign = -1;
        ++at;
    } else if (*at == '+') {
        ++at;
    }
    ScriptValue radixValue;
    int32_t radix = 0;
    // When the conversion does not succeed the radix stays 0, which means "decide from the text";
    // if it threw, the check below ends the call.
    if (JS_ToInt32(&radixValue, JS_Argument(argc, args, 1)) == JS_CONVERT_DONE)
        radix = int32_t(radixValue.real);
    if (JS_ExceptionUnwinding()) return;
    if (radix != 0 && (radix < 2 || radix > 36)) return ValueSetReal(result, JS_NotANumber());
    // With "0x1F" and no radix, the prefix is skipped, the radix becomes 16 and the digits give
    // 31. With radix 10 the prefix stays and reading stops at the "x", giving 0.
    if ((radix == 16 || radix == 0) && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        at += 2;
        radix = 16;
    }
    if (radix == 0) radix = 10;
    if (!JS_IsDigit(uint8_t(*at), radix)) return ValueSetReal(result, JS_NotANumber());
    uint32_t accumulated = 0;
    for (; *at && JS_IsDigit(uint8_t(*at), radix); ++at)
        accumulated = accumulated * uint32_t(radix) + uint32_t(JS_DigitValue(uint8_t(*at), radix));
    // Unsigned arithmetic wraps modulo 2^32, so the sign can be multiplied in: for "-12", 12 *
    // 4294967295 wraps to 4294967284, which is -12 as int32. Longer numbers wrap as well:
    // "4294967297" gives 1.
    ValueSetReal(result, double(int32_t(accumulated * uint32_t(sign))));
}

void JS_ParseFloat(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    std::string text;
    if (!LeadingText(result, argc, args, "parseFloat expects a string as the first argument", &text)) return;
    const size_t length = DecimalPrefix(text.c_str());
    if (length == 0) return ValueSetReal(result, JS_NotANumber());
    // strtod sees only the checked prefix, as it would otherwise read forms such as hexadecimal:
    // "0x10" is cut to "0" and gives 0.
    const std::string number = text.substr(0, length);
    errno = 0;
    const double read = strtod(number.c_str(), nullptr);
    // ERANGE may also report a result too small to represent, so infinity is tested too: "1e999"
    // gives NaN, while "1e-999" keeps what strtod returned.
    const bool overflow = errno == ERANGE && std::isinf(read);
    ValueSetReal(result, overflow ? JS_NotANumber() : read);
}
