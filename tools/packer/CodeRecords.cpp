#include "tools/packer/CodeRecords.h"

namespace packer {

void WriteCode(PackageWriter& writer, const std::vector<CodeRecord>& code) {
    ChunkData& data = writer.AddChunk("CODE");
    data.U32(static_cast<uint32_t>(code.size()));
    std::vector<Label> entries;
    for (const CodeRecord& entry : code) {
        entries.push_back(writer.NewLabel());
        if (entry.name.empty() && entry.bytecode.empty())
            data.U32(0);
        else
            data.Ref(entries.back());
    }
    for (size_t i = 0; i < code.size(); ++i) {
        const CodeRecord& entry = code[i];
        if (entry.name.empty() && entry.bytecode.empty()) continue;
        data.Mark(entries[i]);
        data.String(entry.name);
        data.U32(static_cast<uint32_t>(entry.bytecode.size()));
        data.U16(entry.locals);
        data.U16(entry.arguments);
        data.I32(8); // the bytecode follows the entry
        data.U32(0);
        data.Bytes(entry.bytecode.data(), entry.bytecode.size());
    }
}

} // namespace packer
