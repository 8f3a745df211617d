#pragma once
// What the ds_* built-ins share: their signature, the id check and the shapes of their results.

#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Support/Support_Data_Structures.h"

#include <cstddef>

class CInstance;

#define DS_BUILTIN(name)                                                                                     \
    void name([[maybe_unused]] ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,   \
              [[maybe_unused]] ScriptValue* args)

// The structure the id argument names, or null after the bad-id report.
template <typename T> T* DS_ArgStructure(const DSTable<T>& table, ScriptValue* args, int32_t index = 0) {
    T* object = table.Get(ArgInt32(args, index));
    if (!object) DS_ReportBadIndex();
    return object;
}

// A copy of the stored value, or undefined when there is none.
inline void DS_CopyOut(ScriptValue* result, const ScriptValue* stored) {
    if (stored)
        DS_StoreCopy(result, stored);
    else
        ValueFree(result);
}

// The same with the marks cleared, so scripts read a nested structure's id as a plain number.
inline void DS_CopyOutPlain(ScriptValue* result, const ScriptValue* stored) {
    DS_CopyOut(result, stored);
    result->kind &= VALUE_KIND_MASK;
}

// Lists and maps forgive a repeated destroy: an id inside the table whose slot is empty does nothing.
template <typename T> void DS_DestroyQuietly(DSTable<T>& table, ScriptValue* args) {
    const int32_t id = ArgInt32(args, 0);
    if (id < 0 || id >= table.count)
        DS_ReportBadIndex();
    else
        delete table.Take(id);
}

struct DS_Registration {
    const char* name;
    BuiltinFunctionCode code;
    int32_t argumentCount;
};

// Adds the entries in their order, each with the family's flag byte 1.
template <size_t N> void DS_Register(const DS_Registration (&entries)[N]) {
    for (const DS_Registration& entry : entries)
        BuiltinFunction_Add(entry.name, entry.code, entry.argumentCount, 1);
}

// Calls a built-in as engine code does: no instances, ids as numbers. Without a result of the caller's,
// a scratch value takes it and is released.
inline void DS_CallAsEngine(BuiltinFunctionCode code, ScriptValue* args, int32_t argc,
                            ScriptValue* result = nullptr) {
    ScriptValue scratch;
    ValueSetUndefined(&scratch);
    code(result ? result : &scratch, nullptr, nullptr, argc, args);
    ValueFree(&scratch);
}
