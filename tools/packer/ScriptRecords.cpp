/*
 * Lays out the script table in two passes, a label for each script tying its reference in the
 * first to its record in the second.
 */
#include "tools/packer/ScriptRecords.h"

namespace packer {

void WriteScripts(PackageWriter& writer, const std::vector<ScriptRecord>& scripts) {
    ChunkData& data = writer.AddChunk("SCPT");
    data.U32(static_cast<uint32_t>(scripts.size()));
    std::vector<Label> records;
    for (const ScriptRecord& script : scripts) {
        // Made for empty names too, so records[i] stays the label of scripts[i].
        records.push_back(writer.NewLabel());
        if (script.name.empty())
            data.U32(0);
        else
            data.Ref(records.back());
    }
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].name.empty()) continue;
        data.Mark(records[i]);
        data.String(scripts[i].name);
        data.U32(scripts[i].codeIndex);
    }
}

} // namespace packer
