#pragma once
// The misc family of built-ins: event calls, windows, the clipboard, DLL calls and debugging.

#include <cstdint>

struct ScriptValue;
class CInstance;

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Misc_Init();

// debug_get_callstack(): one string per running compiled function, innermost first, then the number 0.
void F_DebugGetCallstack(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                         ScriptValue* args);
