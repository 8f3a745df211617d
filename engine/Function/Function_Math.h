#pragma once
// The math family of built-ins: random numbers, numbers, geometry, strings, kinds, conversions and
// arrays, with the plain entries that compiled game code calls without the built-in table.

#include "Support/Support_Angles.h"
#include <cstdint>

struct ScriptValue;

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Math_Init();

double Random(double x);
// Between 0 and n inclusive, whatever the sign of n.
int64_t IRandom(int32_t n);
// Degrees counter-clockwise on a screen whose y axis points down, in [0, 360).
float PointDirection(float x1, float y1, float x2, float y2);
double Abs(double x);
// -1 below zero (and for NaN), 0 for zero, 1 above.
double Sign(double x);
// cos(x) with results below 1e-5 in size snapped to 0.
double CosSnap(double x);
double DegToRad(double x);
float FloorF(float x);
// min, max and choose over argc argument values; the result gets a copy of the chosen argument.
void Value_Min(ScriptValue* result, int32_t argc, ScriptValue** args);
void Value_Max(ScriptValue* result, int32_t argc, ScriptValue** args);
void Value_Choose(ScriptValue* result, int32_t argc, ScriptValue** args);

// string_byte_at for compiled code: the byte at the 1-based byte position.
double String_ByteAt(const char* text, int32_t position);
// The printed form of any value as a new memory-manager text.
char* Value_PrintToText(ScriptValue* value);
