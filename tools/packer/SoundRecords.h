#pragma once
// SOND, AUDO and AGRP of the audio system, and the audio group files beside the program.

#include "tools/packer/PackageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

// Storage kinds: 101 WAV data, 102 Ogg kept compressed, 103 Ogg decoded when the game starts,
// 100 a streamed file beside the program.
struct SoundRecord {
    bool empty = false;
    std::string name;
    uint32_t kind = 101;
    std::string fileType = ".wav";
    std::string fileName;
    uint32_t effects = 0;
    float volume = 1.0f;
    float pitch = 1.0f;
    int32_t group = 0;
    int32_t audoIndex = 0;
};

// AUDO entry bytes; an empty entry is written as an empty slot.
using SoundData = std::vector<uint8_t>;

void WriteSounds(PackageWriter& writer, const std::vector<SoundRecord>& sounds);
void WriteAudioGroups(PackageWriter& writer, const std::vector<std::string>& names);
void WriteAudioData(PackageWriter& writer, const std::vector<SoundData>& entries);
// "audiogroup<n>.dat": a FORM file whose first chunk is AUDO, offsets counted from the file's start.
bool WriteAudioGroupFile(const std::vector<SoundData>& entries, std::vector<uint8_t>& out,
                         std::string& error);

} // namespace packer
