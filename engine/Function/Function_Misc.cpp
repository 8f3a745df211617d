#include "Function/Function_Misc.h"

#include <cstdio>
#include "Code/Code_Function.h"
#include "Code/ScriptTraceFrame.h"
#include "Code/ScriptValue.h"

void Function_Misc_Init() {
    BuiltinFunction_Add("debug_get_callstack", F_DebugGetCallstack, 0, 0);
}

void F_DebugGetCallstack(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    int32_t count = 0;
    for (const ScriptTraceFrame* frame = *StackTraceHead; frame; frame = frame->previous)
        ++count;
    ValueRelease(result);
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    result->arr = ArrayRecordCreate(result);
    ScriptValue element;
    ValueSetReal(&element, 0);
    ArraySetValue(result, &element, count); // the array always ends with 0
    int32_t k = 0;
    for (const ScriptTraceFrame* frame = *StackTraceHead; frame; frame = frame->previous, ++k) {
        const char* name = frame->name ? frame->name : "";
        char* text = nullptr;
        if (frame->line < 0) {
            text = StringDuplicate(name);
        } else {
            char line[16];
            snprintf(line, sizeof line, ":%d", frame->line + 1);
            text = StringConcat(name, line);
        }
        ValueAdoptString(&element, text);
        ArraySetValue(result, &element, k);
    }
    ValueFree(&element);
}
