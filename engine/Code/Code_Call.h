#pragma once
// How compiled game code calls into the runner: built-ins by table index, scripts by script index, and
// the three steps of a `with` statement. Compiled scripts and events call each other directly.

#include <cstdint>

struct ScriptValue;
class CInstance;

// Calls the built-in at `index` of the built-in table with argc borrowed arguments. The result is
// released and made undefined first, so it must be a scratch value of the caller, never a variable that
// is also an argument. An index outside the table is a run-time error and calls nothing.
ScriptValue* CallBuiltinByIndex(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc,
                                int32_t index, ScriptValue** args);
// Runs the script at `index` into the result, which becomes the number 0 first. An index that names no
// script, or a script without code, calls nothing and leaves 0.
ScriptValue* CallScriptByIndex(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc,
                               int32_t index, ScriptValue** args);

// The state of one `with` statement, kept in the running function's frame.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;   // element 0 is the end marker; the first target goes straight into self
    CInstance** cursor; // the element visited now; walks towards element 0
};

// Fixes the targets and makes self the first; the body runs only when the count is above 0.
int32_t WithIteratorBegin(WithIterator* iterator, CInstance** self, CInstance** other, int32_t target);
// True when self now holds the next target.
bool WithIteratorNext(WithIterator* iterator, CInstance** self, CInstance** other);
// Frees the targets and restores self and other; runs in every case, the body having run or not.
void WithIteratorEnd(WithIterator* iterator, CInstance** self, CInstance** other);
