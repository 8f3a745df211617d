#pragma once
// The misc family of built-ins: event calls, windows, the clipboard, DLL calls, variables by name,
// dates, debugging, alarms and the game speed.

#include <cstdint>

struct ScriptValue;
class CInstance;

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Misc_Init();
// The date built-ins, in their order (the registrar adds them at their place).
void Function_Misc_AddDateBuiltins();
// The outside-library built-ins (external_define, external_call, external_free and their numbered
// forms), unless they are withheld.
void Function_Misc_AddExternalBuiltins();
// "-steam", a package that asks for the Steam services, or a game switched to in-process: no
// outside-library built-ins then.
bool DllBuiltinsWithheld();

// The nice value set_program_priority gives the main thread for a priority of -3 to 3 (any other as 0).
// The highest priorities stay short of real time.
int32_t ProgramPriorityNice(int32_t priority);

// debug_get_callstack(): one string per running compiled function, innermost first, then the number 0.
void F_DebugGetCallstack(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                         ScriptValue* args);

// show_debug_message for compiled code: the printed value and a line end on the debug console.
void ShowDebugMessage(ScriptValue* value);

// Whether splitting and building dates use UTC (date_set_timezone) instead of local time.
extern bool DateTimezoneUTC;
