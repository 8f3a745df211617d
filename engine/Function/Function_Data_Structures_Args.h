#pragma once
// What the ds_* built-ins share: their signature, the id check and the shapes of their results.

#include "Code/ArgReaders.h"
#include "Code/ScriptValue.h"
#include "Support/Support_Data_Structures.h"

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

inline void DS_SetNumber(ScriptValue* result, double number) {
    ValueRelease(result);
    ValueSetReal(result, number);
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
