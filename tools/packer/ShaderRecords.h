#pragma once
// SHDR: the game's shaders with their GLSL texts (assets/shaders/<name>.vert, .frag and the GLSL ES
// forms .es.vert, .es.frag).

#include "tools/packer/PackageWriter.h"

#include <array>
#include <string>
#include <vector>

namespace packer {

// Text slots of a record, in word order from word 2.
enum ShaderText { kEsVertex, kEsFragment, kVertex, kFragment, kHlslVertex, kHlslPixel, kShaderTextCount };

struct ShaderRecord {
    bool empty = false;
    std::string name;
    uint32_t kind = 1;
    std::array<std::string, kShaderTextCount> texts; // an empty text is written as none
    std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
};

// Reads the four GLSL texts of a vertex and a fragment stage; false with a message on a fault.
bool ReadShaderSources(const std::string& folder, const std::string& vertex, const std::string& fragment,
                       ShaderRecord& record, std::string& error);

// SHDR with the version block (version 2, its blocks absent).
void WriteShaders(PackageWriter& writer, const std::vector<ShaderRecord>& shaders);

} // namespace packer
