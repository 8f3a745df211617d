/*
 * Builds Number wrapper objects and formats the numbers they hold. A wrapper is an ordinary object
 * with the class name "Number" and its number in an own property named by JS_PRIMITIVE_VALUE. The
 * prototype methods fetch that number through ThisNumber, check their argument and then write a
 * text or number to the result. Number_Setup creates the prototype that Number_Construct gives to
 * later wrappers, so it has to run before wrappers that need these methods are made.
 */
#include "Javascript/JS_Number.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

namespace {

// Indexed by digit value; its 36 characters are why the largest radix is 36.
constexpr const char* DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
// Fractions that never end in the radix (one half in radix 3) stop after this many digits.
constexpr int32_t MAX_FRACTION_DIGITS = 1100;
// Set by Number_Setup. While it is null, new wrappers keep the prototype that JS_NewObject gave
// them.
QQObjectBase* NumberPrototype = nullptr;

// Copies the bits unchanged instead of converting the integer's value: the pattern 1 becomes the
// smallest positive double, not 1.0.
double NumberFromBits(uint64_t bits) {
    double number;
    memcpy(&number, &bits, sizeof number);
    return number;
}

bool IsNumberObject(const QQObjectBase* object) {
    return object && object->className && strcmp(object->className, "Number") == 0;
}

// The own "[[PrimitiveValue]]" of `this`; false after the TypeError with the text when it has none, or,
// when the class is tested, when `this` is no Number object.
bool ThisNumber(CInstance* self, bool testClass, const char* refusal, double* number) {
    QQObjectBase* object = JS_ThisObject(self);
    // The name is looked up without adding it, so a negative id means that there is no such
    // property.
    const int32_t id = object ? JS_PropertyId(object, JS_PRIMITIVE_VALUE, false) : -1;
    const ScriptValue* primitive = id < 0 ? nullptr : object->FindSlotInMap(id);
    if ((testClass && !IsNumberObject(object)) || !primitive) {
        JS_ThrowTypeError(refusal);
        return false;
    }
    *number = ValueToReal(const_cast<ScriptValue*>(primitive));
    return true;
}

void ResultNumberText(ScriptValue* result, double number) {
    ScriptValue value;
    ValueSetReal(&value, number);
    ValueSetUndefined(result);
    JS_ToString(result, &value);
}

// The digits of a finite number in a radix from 2 to 36.
std::string RadixText(double number, int32_t radix) {
    // Whole digits are produced from the lowest up and inserted at the front, fraction digits from
    // the highest down and appended. For -255.5 in radix 16, 255 gives f and f, the sign goes in
    // front, and 0.5 * 16 = 8 gives "-ff.8". The number must be finite, since dividing infinity by
    // the radix never reaches 0.
    std::string text;
    double whole = std::floor(std::fabs(number));
    double fraction = std::fabs(number) - whole;
    // The body runs once even for a whole part of 0, so 0.5 in radix 2 reads "0.1" and not ".1".
    do {
        text.insert(text.begin(), DIGITS[int32_t(std::fmod(whole, radix))]);
        whole = std::floor(whole / radix);
    } while (whole > 0);
    if (number < 0) text.insert(text.begin(), '-');
    if (fraction != 0) text += '.';
    // A double has at most 1074 binary fraction digits, so radix 2 finishes before the limit and
    // loses nothing.
    for (int32_t count = 0; fraction != 0 && count < MAX_FRACTION_DIGITS; ++count) {
        fraction *= radix;
        const double digit = std::floor(fraction);
        text += DIGITS[int32_t(digit)];
        fraction -= digit;
    }
    return text;
}

// A digit count argument as an integer; false after the RangeError when outside [low, 20].
bool DigitCount(const ScriptValue* value, int32_t low, const char* refusal, int32_t* count) {
    const double digits = JS_ToInteger(value);
    // A conversion that threw has its own exception pending, and a RangeError must not take its
    // place.
    if (JS_ExceptionUnwinding()) return false;
    if (digits < low || digits > 20) {
        JS_ThrowRangeError(refusal);
        return false;
    }
    *count = int32_t(digits);
    return true;
}

void ResultFormatted(ScriptValue* result, const char* format, int32_t digits, double number) {
    char text[256];
    // The star in the format takes digits as its precision. snprintf writes at most 255 characters
    // and the terminator.
    snprintf(text, sizeof text, format, digits, number);
    JS_ResultText(result, text);
}

VEL_BUILTIN(NumberProto_ToString) {
    double number;
    if (!ThisNumber(self, true,
                    "Cannot use Number.prototype.toString on an object which is not of type Number.",
                    &number))
        return;
    int32_t radix = 10;
    if (argc == 1 && ValueKind(&args[0]) != VALUE_UNDEFINED) {
        const double asked = std::trunc(JS_ToInteger(&args[0]));
        if (JS_ExceptionUnwinding()) return;
        if (asked < 2 || asked > 36)
            return JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        radix = int32_t(asked);
    }
    // Infinity has to leave here and NaN on the next line, because RadixText can handle neither:
    // its digit loop would not end or would index with a NaN.
    if (radix == 10 || std::isinf(number)) return ResultNumberText(result, number);
    if (std::isnan(number)) return JS_ResultText(result, "NaN");
    JS_ResultText(result, RadixText(number, radix).c_str());
}

VEL_BUILTIN(NumberProto_ToLocaleString) {
    double number;
    if (ThisNumber(self, true, "NoMessage", &number)) ResultNumberText(result, number);
}

VEL_BUILTIN(NumberProto_ValueOf) {
    double number;
    if (ThisNumber(self, true, "NoMessage", &number)) ValueSetReal(result, number);
}

VEL_BUILTIN(NumberProto_ToFixed) {
    double number;
    int32_t digits = 0;
    // The class is not tested here, nor in toExponential and toPrecision: any object that holds a
    // primitive value of its own is accepted.
    if (!ThisNumber(self, false, "NoMessage", &number)) return;
    if (argc > 0 && !DigitCount(&args[0], 0,
                                "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", &digits))
        return;
    if (std::isnan(number)) return JS_ResultText(result, "NaN");
    // Fixed notation is used below 1e21, so 3.14159 with 2 digits gives "3.14". Larger numbers and
    // the infinities fall through to the general number text.
    if (std::fabs(number) < 1e21) return ResultFormatted(result, "%.*f", digits, number);
    ResultNumberText(result, number);
}

VEL_BUILTIN(NumberProto_ToExponential) {
    double number;
    int32_t digits = 5;
    if (!ThisNumber(self, false, "NoMessage", &number)) return;
    // A value other than undefined means the argument is present, so args[0] may be read in the
    // next condition.
    if (ValueKind(JS_Argument(argc, args, 0)) != VALUE_UNDEFINED &&
        !DigitCount(&args[0], 0, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20",
                    &digits))
        return;
    if (std::isnan(number)) return JS_ResultText(result, "NaN");
    ResultFormatted(result, "%.*e", digits, number);
}

VEL_BUILTIN(NumberProto_ToPrecision) {
    double number;
    if (!ThisNumber(self, false, "NoMessage", &number)) return;
    if (ValueKind(JS_Argument(argc, args, 0)) == VALUE_UNDEFINED)
        return std::isnan(number) ? JS_ResultText(result, "NaN") : ResultNumberText(result, number);
    int32_t precision;
    if (!DigitCount(&args[0], 1, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20",
                    &precision))
        return;
    if (std::isnan(number)) return JS_ResultText(result, "NaN");
    char text[256];
    snprintf(text, sizeof text, "%.*g", precision, number);
    // The %g format drops trailing zeros, which are put back here for whole numbers. 5 with
    // precision 3 prints as "5", length 1, and is printed again with 3 - 1 = 2 decimals as "5.00".
    const int32_t length = int32_t(strlen(text));
    if (length < precision && !strchr(text, '.'))
        return ResultFormatted(result, "%.*f", precision - length, number);
    JS_ResultText(result, text);
}

// Number called as a plain function: the result is the primitive number itself, with no wrapper.
// An exception thrown by the conversion stays pending; just a refusal raises the TypeError here.
VEL_BUILTIN(Number_Call) {
    if (argc < 1) return ValueSetReal(result, 0);
    if (JS_ToNumber(result, &args[0]) == JS_CONVERT_REFUSED)
        JS_ThrowTypeError("Could not convert to a number");
}

// Adapts Number_Construct to the signature JS_NewConstructor expects, which has a CScriptRef as
// its second parameter.
void ConstructNumberRoutine(ScriptValue* result, CScriptRef*, CInstance* other, int32_t argc,
                            ScriptValue* args) {
    Number_Construct(result, nullptr, other, argc, args);
}

void WrapNumber(ScriptValue* result, const ScriptValue* primitive) {
    // Number_Construct takes a mutable argument array, so a shallow copy stands in for the const
    // primitive.
    ScriptValue argument = *primitive;
    Number_Construct(result, nullptr, nullptr, 1, &argument);
}

} // namespace

void Number_Construct(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ScriptValue number;
    ValueSetReal(&number, 0);
    if (argc > 0) JS_ToNumber(&number, &args[0]);
    // The conversion status is not looked at: whatever is not a real becomes 0, so a wrapper holds
    // a number in every case.
    if (ValueKind(&number) != VALUE_REAL) ValueSetReal(&number, 0);
    // JS_NewObject sets up an ordinary object, so the class name and prototype must be replaced
    // after it. IsNumberObject recognises wrappers by this class name.
    QQObjectBase* wrapper = JS_NewObject(result);
    wrapper->className = "Number";
    if (NumberPrototype) wrapper->prototype = NumberPrototype;
    wrapper->SetOwnedValue(JS_PRIMITIVE_VALUE, &number, 0);
}

void Number_Setup() {
    QQObjectBase* prototype = JS_NewKindPrototype("Number");
    NumberPrototype = prototype;
    // The prototype holds a number of its own, so toFixed called on the prototype itself formats
    // 0.
    JS_SetNumberProperty(prototype, JS_PRIMITIVE_VALUE, 0, 0);
    const struct {
        const char* name;
        BuiltinFunctionCode routine;
        int32_t length;
    } methods[] = {
        {"toString", NumberProto_ToString, 0},
        {"toLocaleString", NumberProto_ToLocaleString, 0},
        {"valueOf", NumberProto_ValueOf, 0},
        {"toFixed", NumberProto_ToFixed, 1},
        {"toExponential", NumberProto_ToExponential, 1},
        {"toPrecision", NumberProto_ToPrecision, 1},
    };
    for (const auto& method : methods)
        JS_AddMethod(prototype, method.name, method.routine, method.length, JS_PROPERTY_HIDDEN_WRITABLE);
    CScriptRef* constructor = JS_NewConstructor(Number_Call, ConstructNumberRoutine, 0);
    constructor->prototype = JS_ObjectPrototype;
    // Given as bit patterns so that NaN, the infinities and the smallest denormal come out
    // exactly.
    const struct {
        const char* name;
        uint64_t bits;
    } constants[] = {
        {"MAX_VALUE", 0x7FEFFFFFFFFFFFFFull},
        {"MIN_VALUE", 0x0000000000000001ull},
        {"NaN", 0x7FFFFFFFFFFFFFFFull},
        {"NEGATIVE_INFINITY", 0xFFF0000000000000ull},
        {"POSITIVE_INFINITY", 0x7FF0000000000000ull},
    };
    for (const auto& constant : constants)
        JS_SetNumberProperty(constructor, constant.name, NumberFromBits(constant.bits), 0);
    JS_LinkConstructor(constructor, prototype, "Number", 0, JS_PROPERTY_HIDDEN_WRITABLE);
    // From here on the object conversion can turn a primitive number into a wrapper.
    JS_Wrappers.number = WrapNumber;
}
