#pragma once
// The conversions every built-in variable setter uses: a value taken as a number (any other kind
// through the value-to-real conversion), rounded to the nearest integer with halves to even, and the
// two truth tests of flags.

#include <cmath>
#include <cstdint>
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"

inline double VarReal(ScriptValue* value) {
    return ValueToReal(value);
}

inline float VarFloat(ScriptValue* value) {
    return static_cast<float>(ValueToReal(value));
}

inline int32_t VarRounded(ScriptValue* value) {
    return RoundToInt32(ValueToReal(value));
}

// The single-precision value rounded: what alarms, masks and path end actions store.
inline int32_t VarFloatRounded(ScriptValue* value) {
    return RoundToInt32(VarFloat(value));
}

// True from 1 upwards: the flags of global variables.
inline bool VarFlag(ScriptValue* value) {
    return VarRounded(value) >= 1;
}

// True for every value that does not round to 0: solid, visible, persistent.
inline bool VarNonzero(ScriptValue* value) {
    return VarFloatRounded(value) != 0;
}

inline bool SetNumber(ScriptValue* result, double real) {
    ValueSetReal(result, real);
    return true;
}

inline bool SetTruth(ScriptValue* result, bool truth) {
    ValueSetReal(result, truth ? 1.0 : 0.0);
    return true;
}

// An array-valued variable's element number: the index when it lies in 0 to count - 1, else 0.
inline int32_t ElementOrFirst(int32_t arrayIndex, int32_t count) {
    return arrayIndex >= 0 && arrayIndex < count ? arrayIndex : 0;
}
