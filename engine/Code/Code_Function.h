#pragma once
// The built-in function table: every built-in of the script language, known by its index.

#include <cstdint>
#include "Value/BuiltinFunctionCode.h"

// Function ids: a table index below 100000, a script at 100000 + index, an extension function at
// 500000 + id.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;
constexpr int32_t BUILTIN_FUNCTION_GROWTH = 500;

struct BuiltinFunctionEntry {
    char name[128]; // wider than any registered name (the longest has 64 characters)
    BuiltinFunctionCode code;
    int32_t argumentCount; // -1: any number
    uint8_t flag;
    int32_t reserved;
};

extern BuiltinFunctionEntry* BuiltinFunctions;
extern int32_t BuiltinFunctionCount;
extern int32_t BuiltinFunctionCapacity;

void BuiltinFunction_Add(const char* name, BuiltinFunctionCode code, int32_t argumentCount, uint8_t flag);
void BuiltinFunction_Replace(const char* name, BuiltinFunctionCode code);
// Scripts first, then extension functions, then built-ins: a script hides a built-in of its name.
bool BuiltinFunction_Find(const char* name, int32_t* id);
// Leaves the outputs unchanged when the index is outside the table.
void BuiltinFunction_Get(int32_t index, char** name, BuiltinFunctionCode* code, int32_t* argumentCount,
                         int32_t* flag);
void BuiltinFunction_FreeAll();
