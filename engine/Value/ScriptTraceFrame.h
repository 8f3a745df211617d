#pragma once
// The stack-trace record that every compiled function links while it runs.

#include <cstdint>

struct ScriptTraceFrame {
    ScriptTraceFrame* previous; // the calling function's frame, null for the outermost
    const char* name;           // the compiled function's name
    int32_t line;               // the statement running now; negative when unknown
};

// Where the head of the list lives. The compiled game hands over the address of its own head at
// start-up; until then it points at a head owned by the runner, so it is never null.
extern ScriptTraceFrame** StackTraceHead;
