#include "Javascript/JS_HookBuiltins.h"

#include "Code/RuntimeError.h"
#include "Function/Function_Builtin.h"
#include "Runner/Console.h"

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

// The test harness's output: the text goes out as it stands, never as a format.
VEL_BUILTIN(F_JSPrint) {
    const char* text = GivenString(args, argc, 0);
    DebugConsole->Output("%s", text);
}

// "$FAIL", "$ERROR", "ERROR" and "testFailed": the script's text ends the run.
VEL_BUILTIN(F_JSFail) {
    RuntimeError("%s", GivenString(args, argc, 0));
}

VEL_BUILTIN(F_JSNull) {
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_NULL;
}

// Deletes a variable: the caller's own argument cell lets go of what it holds.
VEL_BUILTIN(F_JSDelete) {
    if (argc > 0) {
        ValueRelease(&args[0]);
        ValueSetUndefined(&args[0]);
    }
}

// Hooks whose routines live in the script-object runtime, which only object-style packages start; until
// it serves them a call is an error rather than a quiet wrong value.
VEL_BUILTIN(F_JSNeedsObjectRuntime) {
    RuntimeError("%s needs the script-object runtime", CurrentBuiltin ? CurrentBuiltin->name : "hook");
}

// The family in its registration order, which fixes each hook's function id; every row has the flag 1.
const BuiltinRow HookBuiltins[] = {
    {"$PRINT", F_JSPrint, 1, 1},
    {"$FAIL", F_JSFail, 1, 1},
    {"$ERROR", F_JSFail, 1, 1},
    {"ERROR", F_JSFail, 1, 1},
    {"testFailed", F_JSFail, 1, 1},
    {"@@typeof@@", F_JSNeedsObjectRuntime, 1, 1},
    {"@@new@@", F_JSNeedsObjectRuntime, 1, 1},
    {"@@delete@@", F_JSDelete, 1, 1},
    {"@@try_hook@@", F_JSNeedsObjectRuntime, 2, 1},
    {"@@try_unhook@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@throw@@", F_JSNeedsObjectRuntime, 1, 1},
    {"@@finish_catch@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@finish_finally@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@script_ref@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@instanceof@@", F_JSNeedsObjectRuntime, 2, 1},
    {"@@This@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@Null@@", F_JSNull, 0, 1},
    {"@@Other@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@GlobalScope@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@NewVELArray@@", F_NewVELArray, 0, 1},
    {"@@NewArray@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@NewObject@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@NewProperty@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@ForInIterator@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@ForInIteratorGetNext@@", F_JSNeedsObjectRuntime, 0, 1},
    {"@@ForInIteratorDelete@@", F_JSNeedsObjectRuntime, 0, 1},
};
static_assert(sizeof HookBuiltins / sizeof HookBuiltins[0] == 26);

} // namespace

void JS_RegisterHookBuiltins() {
    BuiltinRows_Add(HookBuiltins);
}
