#include "Script/Script_Main.h"
#include <cstring>
#include "Platform/MemoryManager.h"

CScript** Script_Scripts = nullptr;
char** Script_Names = nullptr;
int32_t Script_Count = 0;

int32_t Script_Find(const char* name) {
    if (!name || !Script_Scripts || !Script_Names) return -1;
    for (int32_t i = Script_Count - 1; i >= 0; --i)
        if (Script_Scripts[i] && Script_Names[i] && strcmp(Script_Names[i], name) == 0) return i;
    return -1;
}

void Script_FreeAll() {
    for (int32_t i = 0; i < Script_Count; ++i) {
        if (Script_Scripts) delete Script_Scripts[i];
        if (Script_Names) MemoryManager_Free(Script_Names[i]);
    }
    MemoryManager_Free(Script_Scripts);
    MemoryManager_Free(Script_Names);
    Script_Scripts = nullptr;
    Script_Names = nullptr;
    Script_Count = 0;
}
