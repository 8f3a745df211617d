#pragma once
// The bytecode interpreter's execution state.

#include <cstdint>

// Whether the interpreter ignores references to missing instances instead of failing (debug_event).
inline bool IgnoreBadRefsFlag = false;

// One running piece of bytecode. The interpreter loop stops at its next fetch once pc reaches codeEnd
// with no call depth left.
struct VMExecContext {
    int32_t pc = 0;      // byte offset of the next instruction
    int32_t depth = 0;   // nested calls made inside this context
    int32_t codeEnd = 0; // code size
};
