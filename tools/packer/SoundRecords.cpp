/*
 * Writes the sound table, the audio group names and the audio bytes as resource chunks. Names and
 * byte vectors carry no empty flag of their own, so they are first wrapped in small local structs
 * that hold one. The wrappers point into the caller's vectors and copy no audio.
 */
#include "tools/packer/SoundRecords.h"

#include "tools/packer/ResourceChunk.h"

namespace packer {

void WriteSounds(PackageWriter& writer, const std::vector<SoundRecord>& sounds) {
    WriteResourceChunk(writer, "SOND", sounds, [](ChunkData& data, const SoundRecord& sound) {
        data.String(sound.name);
        data.U32(sound.kind);
        data.OptionalString(sound.fileType);
        data.OptionalString(sound.fileName);
        data.U32(sound.effects);
        data.F32(sound.volume);
        data.F32(sound.pitch);
        data.I32(sound.group);
        data.I32(sound.audoIndex);
    });
}

void WriteAudioGroups(PackageWriter& writer, const std::vector<std::string>& names) {
    struct Group {
        bool empty;
        const std::string* name;
    };
    std::vector<Group> groups;
    for (const std::string& name : names)
        groups.push_back({false, &name});
    WriteResourceChunk(writer, "AGRP", groups,
                       [](ChunkData& data, const Group& group) { data.String(*group.name); });
}

void WriteAudioData(PackageWriter& writer, const std::vector<SoundData>& entries) {
    struct Entry {
        bool empty;
        const SoundData* bytes;
    };
    std::vector<Entry> records;
    // An entry without bytes is flagged and not dropped, so the entries after it keep their
    // indices.
    for (const SoundData& entry : entries)
        records.push_back({entry.empty(), &entry});
    WriteResourceChunk(writer, "AUDO", records, [](ChunkData& data, const Entry& entry) {
        // The size counts the sound's bytes alone; the padding that follows them is not in it.
        data.U32(static_cast<uint32_t>(entry.bytes->size()));
        data.Bytes(entry.bytes->data(), entry.bytes->size());
        data.Align(4);
    });
}

bool WriteAudioGroupFile(const std::vector<SoundData>& entries, std::vector<uint8_t>& out,
                         std::string& error) {
    // A writer of its own, so the chunk lands in a separate file with its own offsets.
    PackageWriter writer;
    WriteAudioData(writer, entries);
    return writer.Write(out, error);
}

} // namespace packer
