#pragma once
// The one three-way comparison of two values, used by compiled code, data structures and sorts.

#include "Value/ScriptValue.h"
#include <cstdint>

// The epsilon of script comparisons; math_set_epsilon changes it.
extern double ComparisonEpsilon;

// -1, 0 or 1: a is less than, equal to or greater than b. Numbers and bools are equal within epsilon.
int32_t Value_Compare(const ScriptValue* a, const ScriptValue* b, double epsilon);
