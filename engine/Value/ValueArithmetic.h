#pragma once
// Arithmetic of compiled code on values. The kind of the left operand decides the kind of the result;
// refused operand kinds end the game through the run-time error path.

#include "Value/ScriptValue.h"
#include <cstdint>

// Compound assignments: the left value changes in place and is returned.
ScriptValue* ValueAddAssign(ScriptValue* left, ScriptValue* right);
ScriptValue* ValueSubAssign(ScriptValue* left, ScriptValue* right);
ScriptValue* ValueMulAssign(ScriptValue* left, ScriptValue* right);
ScriptValue* ValueDivAssign(ScriptValue* left, ScriptValue* right);

// Two-operand operations: the result is built in storage that holds no value yet, and returned.
ScriptValue* ValueAdd(ScriptValue* result, const ScriptValue* left, ScriptValue* right);
ScriptValue* ValueSub(ScriptValue* result, const ScriptValue* left, ScriptValue* right);
ScriptValue* ValueMul(ScriptValue* result, const ScriptValue* left, ScriptValue* right);
ScriptValue* ValueDiv(ScriptValue* result, const ScriptValue* left, ScriptValue* right);

// With a constant of the compiled code on one side.
ScriptValue* ValueAddInt(ScriptValue* result, const ScriptValue* left, int32_t right);
ScriptValue* ValueAddReal(ScriptValue* result, const ScriptValue* left, double right);
ScriptValue* ValueSubInt(ScriptValue* result, const ScriptValue* left, int32_t right);
ScriptValue* ValueMulInt(ScriptValue* result, const ScriptValue* left, int32_t right);
ScriptValue* ValueMulReal(ScriptValue* result, const ScriptValue* left, double right);
ScriptValue* ValueDivReal(ScriptValue* result, const ScriptValue* left, double right);
ScriptValue* IntAddValue(ScriptValue* result, int32_t left, const ScriptValue* right);
ScriptValue* RealAddValue(ScriptValue* result, double left, const ScriptValue* right);
ScriptValue* IntSubValue(ScriptValue* result, int32_t left, const ScriptValue* right);
ScriptValue* RealSubValue(ScriptValue* result, double left, const ScriptValue* right);
ScriptValue* IntMulValue(ScriptValue* result, int32_t left, const ScriptValue* right);
ScriptValue* RealMulValue(ScriptValue* result, double left, const ScriptValue* right);

// Reports "invalid type for <operator> lhs=... rhs=..." with both operands printed.
void OperandTypeError(const char* operatorText, ScriptValue* left, ScriptValue* right);
