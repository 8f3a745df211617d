/*
 * Replaces the script table with the scripts listed in a package chunk. The old table is dropped
 * first and the whole chunk is checked before anything is allocated, so a damaged chunk leaves an
 * empty table, not a half-filled one. The new scripts carry a code index but no body until
 * Script_Prepare links them.
 */
#include "Script/Script_Load.h"

#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"
#include "Script/Script_Main.h"

#include <cstring>

bool SCPT_Load(const PackageChunk& chunk) {
    Script_FreeAll();
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, 8, records)) return false;
    std::vector<const char*> names(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] && (!chunk.Text(Package_ReadU32(records[i]), names[i]) || !names[i]))
            return Package_ReportDamage(chunk, "script name out of bounds");
    if (records.empty()) return true;
    const auto count = static_cast<uint32_t>(records.size());
    Script_Scripts = static_cast<CScript**>(VEL_ALLOC(count * sizeof(CScript*), true));
    Script_Names = static_cast<char**>(VEL_ALLOC(count * sizeof(char*), true));
    Script_Count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A null name here means an empty slot, which is skipped so that script indices still
        // match the package.
        if (!names[i]) continue;
        Script_Scripts[i] = new CScript(names[i]);
        Script_Scripts[i]->codeIndex = static_cast<int32_t>(Package_ReadU32(records[i] + 4));
        Script_Names[i] = VEL_COPY_TEXT(names[i], strlen(names[i]));
    }
    return true;
}
