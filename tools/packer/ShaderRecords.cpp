/*
 * Loads a shader's GLSL texts from disk and writes shader records to their chunk. The two halves
 * meet in the texts array: reading fills four of its six slots, and writing emits them in enum
 * order, so reordering ShaderText would change the package's layout.
 */
#include "tools/packer/ShaderRecords.h"

#include "tools/packer/ResourceChunk.h"

#include <fstream>
#include <sstream>

namespace packer {

namespace {

constexpr uint32_t kVersionBlockPresent = 0x80000000u;
constexpr uint32_t kVersion = 2;
constexpr int kBlockWords = 12; // four (offset, size) pairs, then two more

bool ReadText(const std::string& path, std::string& out, std::string& error) {
    // Binary mode keeps line ends as they are on disk, so the text is the same on every platform.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the shader text " + path;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    out = text.str();
    return true;
}

} // namespace

bool ReadShaderSources(const std::string& folder, const std::string& vertex, const std::string& fragment,
                       ShaderRecord& record, std::string& error) {
    // The chain stops at the first file that cannot be read, so error names that one; texts read
    // before it stay in the record.
    return ReadText(folder + "/" + vertex + ".vert", record.texts[kVertex], error) &&
           ReadText(folder + "/" + fragment + ".frag", record.texts[kFragment], error) &&
           ReadText(folder + "/" + vertex + ".es.vert", record.texts[kEsVertex], error) &&
           ReadText(folder + "/" + fragment + ".es.frag", record.texts[kEsFragment], error);
}

void WriteShaders(PackageWriter& writer, const std::vector<ShaderRecord>& shaders) {
    WriteResourceChunk(writer, "SHDR", shaders, [](ChunkData& data, const ShaderRecord& shader) {
        data.String(shader.name);
        // The flag shares the word with the kind: kind 1 is written as 0x80000001.
        data.U32(shader.kind | kVersionBlockPresent);
        for (const std::string& text : shader.texts)
            data.OptionalString(text);
        data.U32(0); // the two further texts
        data.U32(0);
        data.U32(static_cast<uint32_t>(shader.attributes.size()));
        for (const std::string& attribute : shader.attributes)
            data.String(attribute);
        data.U32(kVersion);
        for (int word = 0; word < kBlockWords; ++word)
            data.U32(0);
    });
}

} // namespace packer
