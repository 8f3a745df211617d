/*
 * Compares by-value copies through their addresses, so callers' values can stay in registers.
 */
#include "Code/GameValue.h"

namespace vel {

int32_t CompareOtherKinds(ScriptValue a, ScriptValue b) noexcept {
    return Value_Compare(&a, &b, ComparisonEpsilon);
}

} // namespace vel
