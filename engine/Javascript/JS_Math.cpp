/*
 * Implements the Math functions over script values and publishes the Math object. Math_Setup fills
 * two tables, constants and functions, and copies both onto a new object that goes on the global
 * object. The functions share one path: the result is set first (NaN, or an infinity for max and
 * min), NumberArgument converts the arguments, and the computed number replaces the result. A
 * missing or failing argument therefore leaves that first value behind.
 */
#include "Javascript/JS_Math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_CharClass.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "Support/Support_Random.h"

namespace {

// The argument as a number; false after the TypeError (or with an exception of its own pending).
bool NumberArgument(const ScriptValue* value, double* number) {
    ScriptValue converted;
    ValueSetUndefined(&converted);
    const int32_t status = JS_ToNumber(&converted, value);
    if (status == JS_CONVERT_THROWN) return false;
    // A status of done is not enough: the union is read as a real below, so the kind must be real
    // too.
    if (status != JS_CONVERT_DONE || ValueKind(&converted) != VALUE_REAL) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *number = converted.real;
    return true;
}

// Ties to even into a signed 32-bit integer; outside it, and NaN, give the lowest int32.
double RoundIntoInt32(double number) {
    const double rounded = std::nearbyint(number);
    // Written as a negated range test so that NaN, which fails both comparisons, takes this branch
    // too. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return -2147483648.0;
    return rounded;
}

// The parameter type double (*)(double) also selects the double overload of names such as
// std::acos in the table below.
template <double (*Function)(double)>
void OneArgument(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueSetReal(result, JS_NotANumber());
    double number;
    if (argc < 1 || !NumberArgument(&args[0], &number)) return;
    ValueSetReal(result, Function(number));
}

double Absolute(double number) {
    return std::fabs(number);
}

bool IsInt32(double y, int32_t* asInt) {
    // The range is tested before the cast, because casting a double that does not fit is
    // undefined; NaN fails here as well.
    if (!(y >= -2147483648.0 && y <= 2147483647.0)) return false;
    *asInt = int32_t(y);
    return double(*asInt) == y;
}

// Settles NaN, zero and infinite operands by hand before std::pow. The order matters: y == 0 gives
// 1 even when x is NaN, so it comes before the test of x.
double Power(double x, double y) {
    if (std::isnan(y)) return JS_NotANumber();
    if (y == 0) return 1;
    if (std::isnan(x)) return JS_NotANumber();
    int32_t whole = 0;
    const bool integer = IsInt32(y, &whole);
    const bool odd = integer && (whole & 1);
    if (std::isinf(y)) {
        const double size = std::fabs(x);
        // std::pow would return 1 for a base of 1 or -1 with an infinite exponent; the script
        // language wants NaN.
        if (size == 1) return JS_NotANumber();
        return (size > 1) == (y > 0) ? INFINITY : 0.0;
    }
    if (std::isinf(x)) {
        if (x > 0) return y > 0 ? INFINITY : 0.0;
        // The base is negative infinity: an odd exponent keeps the sign, so 3 gives -Infinity, 2
        // gives Infinity and -3 gives -0.
        if (JS_SignBitClear(y)) return odd ? -INFINITY : INFINITY;
        return odd ? -0.0 : 0.0;
    }
    if (x == 0) {
        if (JS_SignBitClear(x)) return y > 0 ? 0.0 : INFINITY;
        if (JS_SignBitClear(y)) return odd ? -0.0 : 0.0;
        return odd ? -INFINITY : INFINITY;
    }
    // A negative base needs a whole exponent: -8 to the power 3 is -512, while -8 to the power 0.5
    // is NaN.
    if (JS_SignBitClear(x) || integer) return std::pow(x, y);
    return JS_NotANumber();
}

VEL_BUILTIN(Math_Atan2) {
    ValueSetReal(result, JS_NotANumber());
    double y, x;
    if (argc < 2 || !NumberArgument(&args[0], &y) || !NumberArgument(&args[1], &x)) return;
    ValueSetReal(result, std::atan2(y, x));
}

VEL_BUILTIN(Math_Pow) {
    ValueSetReal(result, JS_NotANumber());
    double x, y;
    // The exponent is converted before the base, so when both would fail the exponent's error is
    // the one raised.
    if (argc < 2 || !NumberArgument(&args[1], &y) || !NumberArgument(&args[0], &x)) return;
    ValueSetReal(result, Power(x, y));
}

// max and min: a NaN argument, or one beyond the running value, becomes it.
template <bool Largest>
void Extreme(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    double running = Largest ? -INFINITY : INFINITY;
    ValueSetReal(result, running);
    for (int32_t i = 0; i < argc; ++i) {
        double number;
        if (!NumberArgument(&args[i], &number)) return;
        // Once running is NaN no comparison against it holds, so NaN stays to the end. Without
        // arguments max gives -Infinity and min gives Infinity.
        if (std::isnan(number) || (Largest ? number > running : number < running)) running = number;
        ValueSetReal(result, running);
    }
}

VEL_BUILTIN(Math_Random) {
    ValueSetReal(result, Random_Real(32767));
}

} // namespace

void Math_Setup() {
    QQObjectBase* math = JS_NewKindPrototype("Math");
    const struct {
        const char* name;
        double value;
    } constants[] = {
        {"E", 2.718281828459045},        {"LN10", 2.302585092994046},    {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634},   {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    for (const auto& constant : constants)
        JS_SetNumberProperty(math, constant.name, constant.value, 0);
    const struct {
        const char* name;
        BuiltinFunctionCode routine;
    } functions[] = {
        {"abs", OneArgument<Absolute>},
        {"acos", OneArgument<std::acos>},
        {"asin", OneArgument<std::asin>},
        {"atan", OneArgument<std::atan>},
        {"atan2", Math_Atan2},
        {"ceil", OneArgument<std::ceil>},
        {"cos", OneArgument<std::cos>},
        {"exp", OneArgument<std::exp>},
        {"floor", OneArgument<std::floor>},
        {"log", OneArgument<std::log>},
        {"max", Extreme<true>},
        {"min", Extreme<false>},
        {"pow", Math_Pow},
        {"random", Math_Random},
        {"round", OneArgument<RoundIntoInt32>},
        {"sin", OneArgument<std::sin>},
        {"sqrt", OneArgument<std::sqrt>},
        {"tan", OneArgument<std::tan>},
    };
    for (const auto& function : functions)
        JS_AddMethod(math, function.name, function.routine, 0, 0);
    if (GlobalObject) JS_SetObjectProperty(GlobalObject, "Math", math, 0);
}
