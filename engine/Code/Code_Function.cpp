/*
 * Keeps the built-in functions in one growing array and turns names into function ids. Entries are
 * only appended, so an index stays valid as an id until the whole table is freed. Name lookup
 * tries scripts and extension functions before scanning the array.
 */
#include "Code/Code_Function.h"
#include <cstring>
#include "Extension/Extension_Main.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Script/Script_Main.h"

BuiltinFunctionEntry* BuiltinFunctions = nullptr;
int32_t BuiltinFunctionCount = 0;
int32_t BuiltinFunctionCapacity = 0;

namespace {
// The array may move here, so a pointer to an entry does not survive a later BuiltinFunction_Add;
// an index does.
void GrowTable() {
    const int32_t oldCapacity = BuiltinFunctionCapacity;
    BuiltinFunctionCapacity += BUILTIN_FUNCTION_GROWTH;
    BuiltinFunctions = static_cast<BuiltinFunctionEntry*>(VEL_REALLOC(
        BuiltinFunctions, static_cast<uint32_t>(BuiltinFunctionCapacity * sizeof(BuiltinFunctionEntry))));
    memset(static_cast<void*>(BuiltinFunctions + oldCapacity), 0,
           BUILTIN_FUNCTION_GROWTH * sizeof(BuiltinFunctionEntry));
}

// The first match wins and case counts: a second entry added under the same name is reachable only
// by its index.
int32_t FindBuiltinIndex(const char* name) {
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i)
        if (strcmp(BuiltinFunctions[i].name, name) == 0) return i;
    return -1;
}
} // namespace

void BuiltinFunction_Add(const char* name, BuiltinFunctionCode code, int32_t argumentCount, uint8_t flag) {
    // A length of 128 is refused too, since the terminator must fit; 127 characters is the longest
    // name strcpy can copy below.
    if (!name || strlen(name) >= sizeof(BuiltinFunctionEntry::name)) {
        ErrorConsole->Output("Built-in function name too long, not registered: %s\n", name ? name : "(null)");
        return;
    }
    if (BuiltinFunctionCount >= BuiltinFunctionCapacity) GrowTable();
    BuiltinFunctionEntry& entry = BuiltinFunctions[BuiltinFunctionCount++];
    strcpy(entry.name, name);
    entry.code = code;
    entry.argumentCount = argumentCount;
    entry.flag = flag;
    entry.reserved = -1;
}

// The index, argument count and flag stay, so ids already bound to the entry reach the new code.
// An unknown name changes nothing.
void BuiltinFunction_Replace(const char* name, BuiltinFunctionCode code) {
    if (!name) return;
    int32_t index = FindBuiltinIndex(name);
    if (index >= 0) BuiltinFunctions[index].code = code;
}

// Script 3 gives 100003 and extension function 2 gives 500002, while a built-in gives its bare
// index. The id is -1 whenever the answer is false.
bool BuiltinFunction_Find(const char* name, int32_t* id) {
    *id = -1;
    if (!name || !*name) return false;
    if (int32_t script = Script_Find(name); script >= 0) {
        *id = FUNCTION_ID_SCRIPT_BASE + script;
        return true;
    }
    if (int32_t extension = Extension_FindFunction(name); extension >= 0) {
        *id = FUNCTION_ID_EXTENSION_BASE + extension;
        return true;
    }
    *id = FindBuiltinIndex(name);
    return *id >= 0;
}

void BuiltinFunction_Get(int32_t index, char** name, BuiltinFunctionCode* code, int32_t* argumentCount,
                         int32_t* flag) {
    if (index < 0 || index >= BuiltinFunctionCount) return;
    BuiltinFunctionEntry& entry = BuiltinFunctions[index];
    *name = entry.name;
    *code = entry.code;
    *argumentCount = entry.argumentCount;
    *flag = entry.flag;
}

void BuiltinFunction_FreeAll() {
    MemoryManager_Free(BuiltinFunctions);
    BuiltinFunctions = nullptr;
    BuiltinFunctionCount = 0;
    BuiltinFunctionCapacity = 0;
}
