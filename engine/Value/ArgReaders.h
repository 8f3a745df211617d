#pragma once
// Typed readers of a built-in function's arguments. Each accepts a fixed set of kinds and reports any other
// kind with a message naming the built-in, the argument's position and the kind it found.

#include "Value/ScriptValue.h"
#include <cstdint>

struct BuiltinFunctionEntry;
// The built-in running now; the dispatcher sets it around each call and restores it after.
extern BuiltinFunctionEntry* CurrentBuiltin;

int32_t ArgNumberOrPointer(ScriptValue* args, int32_t index);
bool ArgBool(ScriptValue* args, int32_t index);
int32_t ArgInt32(ScriptValue* args, int32_t index);
uint32_t ArgUInt32(ScriptValue* args, int32_t index);
int64_t ArgInt64(ScriptValue* args, int32_t index);
double ArgReal(ScriptValue* args, int32_t index);
float ArgFloat(ScriptValue* args, int32_t index);
// A string's own text, or the printed form of a number, integer, bool or object. Printed texts stay valid
// until 64 more have been printed (long past the call that reads them).
const char* ArgString(ScriptValue* args, int32_t index);
// The element at a flat index of an array value, or null; reads without setting the owner or growing.
ScriptValue* ArgArrayElementPtr(ScriptValue* value, int32_t index);
