#include "Code/Code_Main.h"

#include "IO/LoadSave.h"
#include "Runner/CompiledGameInfo.h"
#include "Runner/Console.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Package.h"
#include "Runner/Runner_Startup.h"

PackageCodeTables CodeTables;
int32_t Code_Count = 0;

void Code_SetCompiledGame(const CompiledGameInfo& info) {
    Code_Count = info.compiledScriptCount;
}

namespace {

bool NoteOffsetList(const PackageChunk& chunk, uint32_t& count, const uint8_t*& list) {
    std::vector<uint32_t> offsets;
    if (!chunk.OffsetList(0, count, offsets)) {
        count = 0;
        return Package_ReportDamage(chunk, "offset list out of bounds");
    }
    list = chunk.Data() + 4;
    return true;
}

void ReadHeader(const PackageChunk& chunk) {
    StartupLog->Output("Get Header Information\n");
    if (!GEN8_ReadHeader(chunk)) return;
    SavePrePend_SetGameName(PackageHeader.projectName.c_str());
    PackageHeader.kind = 800;
    StartupLog->Output("InitVELFunctions\n");
    PackageIsVersion2 = PackageHeader.majorVersion >= 2;
    InitVELFunctions();
}

} // namespace

bool Code_Load(uint8_t* start, uint32_t size) {
    CodeTables = PackageCodeTables();
    CodeTables.packageStart = start;
    CodeTables.packageEnd = start ? start + size : nullptr;
    Package_ClearDamage();
    ChunkWalker walker(start, size);
    PackageChunk chunk;
    while (walker.Next(chunk)) {
        if (chunk.Length() == 0) continue;
        switch (chunk.Tag()) {
        case Package_Tag("STRG"):
            StartupLog->Output("ID_STRG\n");
            NoteOffsetList(chunk, CodeTables.stringCount, CodeTables.stringOffsets);
            break;
        case Package_Tag("GEN7"):
        case Package_Tag("GEN8"):
        case Package_Tag("GENL"):
            ReadHeader(chunk);
            break;
        case Package_Tag("CODE"):
            StartupLog->Output("Code_Load()\n");
            CodeTables.hasBytecode = true;
            NoteOffsetList(chunk, CodeTables.bytecodeCount, CodeTables.bytecodeOffsets);
            break;
        case Package_Tag("VARI"):
            StartupLog->Output("VARI_Load()\n");
            CodeTables.variables = chunk.Data();
            CodeTables.variableWords = chunk.Length() / 4;
            break;
        default:
            break;
        }
    }
    if (walker.Damaged()) Package_ReportDamage(chunk, "chunk runs past the end of the package");
    return !Package_Damaged();
}
