#include "Javascript/JS_HookBuiltins.h"

#include "Function/Function_Builtin.h"

VEL_BUILTIN(F_NewVELArray) {
    ResultNewArray(result);
    // The elements are copies no script object owns, whatever the current owner is.
    OwnerStack_Push(nullptr);
    // Highest index first, so the row grows once.
    for (int32_t index = argc - 1; index >= 0; --index)
        ArraySetValue(result, &args[index], index);
    OwnerStack_Pop();
}

namespace {

// The members of the family whose routines this runner has; each is registered with the flag byte 1.
const BuiltinRow HookBuiltins[] = {
    {"@@NewVELArray@@", F_NewVELArray, 0, 1},
};

} // namespace

void JS_RegisterHookBuiltins() {
    BuiltinRows_Add(HookBuiltins);
}
