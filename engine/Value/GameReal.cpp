#include "Value/GameReal.h"

namespace vel {

// Both operands are number values for the operation, so its refusals and results are the ones a value
// would get; with two numbers every result is a number.
double NumberOperation(ValueOperation operation, double a, double b) {
    ScriptValue left, right, result;
    ValueSetReal(&left, a);
    ValueSetReal(&right, b);
    ValueSetUndefined(&result);
    operation(&result, &left, &right);
    return result.real;
}

double RareNumberOperation(ValueOperation operation, double a, double b) noexcept {
    return NumberOperation(operation, a, b);
}

int32_t CompareNumberWithValue(double a, ScriptValue b) noexcept {
    ScriptValue number;
    ValueSetReal(&number, a);
    return CompareOtherKinds(number, b);
}

int32_t CompareValueWithNumber(ScriptValue a, double b) noexcept {
    ScriptValue number;
    ValueSetReal(&number, b);
    return CompareOtherKinds(a, number);
}

double NumberBitNot(double a) {
    ScriptValue number;
    ValueSetReal(&number, a);
    ValueBitNot(&number);
    return number.real;
}

} // namespace vel
