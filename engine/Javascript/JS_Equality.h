#pragma once
// The loose equality (==) and the relational comparison (<, and through it >, <= and >=) of the
// script-object runtime. Objects convert to primitives and mixed kinds to numbers, which may run script
// code; a conversion that fails throws a TypeError and gives a non-zero status (the result is then unused).

#include <cstdint>

struct ScriptValue;

// The result's payload becomes 1.0 (equal) or 0.0 (not equal). 0 when done.
int32_t JS_LooseEquals(ScriptValue* result, const ScriptValue* x, const ScriptValue* y);
// The result becomes the number 1.0 (x < y), 0.0 (not), or undefined (a NaN took part). The operands are
// converted to primitives left first when the flag is set, else right first. 0 when done, 1 after a
// failed conversion, 2 when a conversion threw.
int32_t JS_Compare(ScriptValue* result, const ScriptValue* x, const ScriptValue* y, bool leftFirst);
