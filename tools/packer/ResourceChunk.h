#pragma once
// The shape most resource chunks share: a count, one reference per record (0 for an empty slot),
// then the records.

#include "tools/packer/PackageWriter.h"

#include <vector>

namespace packer {

template <typename Record, typename WriteOne>
void WriteResourceChunk(PackageWriter& writer, const char* tag, const std::vector<Record>& records,
                        WriteOne writeOne) {
    ChunkData& data = writer.AddChunk(tag);
    data.U32(static_cast<uint32_t>(records.size()));
    std::vector<Label> labels;
    for (const Record& record : records) {
        labels.push_back(record.empty ? Label{} : writer.NewLabel());
        data.Ref(labels.back());
    }
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].empty) continue;
        data.Mark(labels[i]);
        writeOne(data, records[i]);
    }
}

} // namespace packer
