/*
 * Builds chunks in memory and turns them into one package with absolute offsets. Callers add
 * chunks, append values, and place references as labels; a reference writes a zero word and
 * records a fixup, and a mark records where a label lies. Interned strings gather in the writer
 * and become the STRG data when Write runs. Write then lays out the chunks, resolves the marks to
 * offsets and patches the fixups, so a reference may come before its target or point into another
 * chunk.
 */
#include "tools/packer/PackageWriter.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace packer {

void ChunkData::U16(uint16_t value) {
    U8(static_cast<uint8_t>(value));
    U8(static_cast<uint8_t>(value >> 8));
}

void ChunkData::U32(uint32_t value) {
    // Least significant byte first, whatever the byte order of the machine that runs the packer:
    // 0x11223344 becomes 44 33 22 11.
    for (int shift = 0; shift < 32; shift += 8)
        U8(static_cast<uint8_t>(value >> shift));
}

void ChunkData::F32(float value) {
    uint32_t bits;
    // Copying the bits keeps the exact float pattern; a cast would convert the value to an
    // integer.
    memcpy(&bits, &value, sizeof bits);
    U32(bits);
}

void ChunkData::Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
}

void ChunkData::Align(size_t alignment) {
    // Counts from the chunk's own start. Write places chunk data at multiples of four, so
    // alignments of 1, 2 and 4 hold in the package too. The alignment must not be 0.
    while (bytes_.size() % alignment != 0)
        U8(0);
}

void ChunkData::Ref(Label target) {
    // The position is taken before the placeholder word is appended, so the fixup points at that
    // word. An unset label gets no fixup and its 0 stays.
    if (target.IsSet()) fixups_.push_back({bytes_.size(), target.id});
    U32(0);
}

void ChunkData::String(std::string_view text) {
    Ref(owner_->Intern(text));
}

void ChunkData::OptionalString(std::string_view text) {
    if (text.empty())
        U32(0);
    else
        String(text);
}

std::vector<Label> ChunkData::RefsToNewLabels(size_t count) {
    std::vector<Label> labels;
    for (size_t i = 0; i < count; ++i) {
        labels.push_back(owner_->NewLabel());
        Ref(labels.back());
    }
    return labels;
}

void ChunkData::Mark(Label label) {
    // Nothing is written here. If a label is marked twice, the mark Write reads last wins.
    marks_.emplace_back(label.id, bytes_.size());
}

Label PackageWriter::NewLabel() {
    return Label{nextLabel_++};
}

ChunkData& PackageWriter::AddChunk(std::string_view tag) {
    // The chunk data keeps a pointer to this writer, which String and RefsToNewLabels need for new
    // labels.
    chunks_.push_back(Chunk{std::string(tag), ChunkData(this), false});
    return chunks_.back().data;
}

void PackageWriter::AddStringChunk() {
    AddChunk("STRG");
    // The flag makes Write put the built string data in this chunk's place, so anything appended
    // to the chunk itself would not be written.
    chunks_.back().strings = true;
}

Label PackageWriter::Intern(std::string_view text) {
    auto found = stringLabels_.find(text);
    if (found != stringLabels_.end()) return Label{found->second};
    Label label = NewLabel();
    stringLabels_.emplace(std::string(text), label.id);
    // The map is for lookup and sorts by text; this list keeps the order of first use, which is
    // the order in STRG.
    strings_.emplace_back(std::string(text), label.id);
    return label;
}

// STRG: a count, the offsets of the strings' first characters, then {u32 length, bytes, NUL} records.
ChunkData PackageWriter::BuildStringChunk(std::vector<std::pair<int, size_t>>& stringMarks) const {
    // The cast only satisfies the constructor: none of the calls below touches the owner, so the
    // writer stays unchanged.
    ChunkData data(const_cast<PackageWriter*>(this));
    data.U32(static_cast<uint32_t>(strings_.size()));
    std::vector<Label> textLabels;
    for (const auto& entry : strings_) {
        textLabels.push_back(Label{entry.second});
        data.Ref(textLabels.back());
    }
    for (const auto& [text, label] : strings_) {
        data.Align(4);
        data.U32(static_cast<uint32_t>(text.size()));
        // Taken after the length word, so references land on the first character and the length
        // sits four bytes before it.
        stringMarks.emplace_back(label, data.Size());
        data.Bytes(text.data(), text.size());
        data.U8(0);
    }
    data.Align(4);
    return data;
}

bool PackageWriter::Write(std::vector<uint8_t>& out, std::string& error) const {
    std::vector<const ChunkData*> datas;
    std::vector<std::string> tags;
    std::vector<std::pair<int, size_t>> stringMarks;
    ChunkData strings(const_cast<PackageWriter*>(this));
    bool hasStringChunk = false;
    for (const Chunk& chunk : chunks_)
        hasStringChunk |= chunk.strings;
    // Must be filled before its address goes into the list below, and after all interning is done.
    if (!strings_.empty() || hasStringChunk) strings = BuildStringChunk(stringMarks);
    for (const Chunk& chunk : chunks_) {
        tags.push_back(chunk.tag);
        datas.push_back(chunk.strings ? &strings : &chunk.data);
    }
    if (!hasStringChunk && !strings_.empty()) {
        tags.push_back("STRG");
        datas.push_back(&strings);
    }

    // Layout: every chunk's data padded to four bytes, so that every word of a record stays aligned.
    std::vector<size_t> dataStart;
    // Starts after FORM and its length. The first chunk's data begins at 16; if it holds 5 bytes
    // it is padded to 8, and the next chunk's data begins at 32.
    size_t offset = 8;
    for (const ChunkData* data : datas) {
        dataStart.push_back(offset + 8);
        offset += 8 + ((data->Size() + 3) & ~size_t{3});
    }
    if (offset > UINT32_MAX) {
        error = "the package is larger than 4 GiB";
        return false;
    }
    // All marks are gathered before any fixup is patched, because references can point forward or
    // into other chunks.
    std::map<int, size_t> labelOffset;
    for (size_t i = 0; i < datas.size(); ++i) {
        for (const auto& [label, at] : datas[i]->marks_)
            labelOffset[label] = dataStart[i] + at;
        if (datas[i] == &strings)
            for (const auto& [label, at] : stringMarks)
                labelOffset[label] = dataStart[i] + at;
    }

    out.assign(offset, 0);
    memcpy(out.data(), "FORM", 4);
    auto put32 = [&](size_t at, uint32_t value) {
        for (int b = 0; b < 4; ++b)
            out[at + b] = static_cast<uint8_t>(value >> (8 * b));
    };
    put32(4, static_cast<uint32_t>(offset - 8));
    for (size_t i = 0; i < datas.size(); ++i) {
        const ChunkData& data = *datas[i];
        size_t header = dataStart[i] - 8;
        std::string tag = tags[i];
        tag.resize(4, ' ');
        memcpy(&out[header], tag.data(), 4);
        put32(header + 4, static_cast<uint32_t>((data.Size() + 3) & ~size_t{3}));
        // An empty last chunk starts at the very end of the output, where indexing would be out of
        // range.
        if (data.Size() != 0) memcpy(&out[dataStart[i]], data.bytes_.data(), data.Size());
        for (const auto& fixup : data.fixups_) {
            auto found = labelOffset.find(fixup.label);
            if (found == labelOffset.end()) {
                // The output is already partly filled here, so callers must not use it after a
                // false return.
                error = "chunk " + tags[i] + " refers to a place that was never marked";
                return false;
            }
            put32(dataStart[i] + fixup.at, static_cast<uint32_t>(found->second));
        }
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // Lies beside the target, so the rename stays within one directory and replaces the old file
    // in one step.
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot create " + temporary;
        return false;
    }
    bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the condition so that it runs even after a short write; it can also
    // report buffered data that failed to reach the disk.
    written = (fclose(file) == 0) && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace packer
