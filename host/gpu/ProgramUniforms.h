#pragma once
// What the GL and recording devices share about programs: the uniform descriptions built from GLSL
// type names, and the registers and texture stages handed out to them.

#include "host/gpu/Gpu.h"

#include <string>
#include <vector>

namespace host::gpu {

// The uniform the vertex stage's pixel-centre fix-up reads; never listed.
extern const char* const POSITION_FIXUP_UNIFORM;

// A description of a uniform of that GLSL type ("vec4", "mat4", "sampler2D" ...) and array length;
// false for a type no register can hold (structures).
bool DescribeUniform(const std::string& name, const std::string& glslType, uint32_t elements,
                     UniformDesc& out);
// Registers one array element takes.
uint32_t RegistersPerElement(const UniformDesc& uniform);
// True when the text holds the name as a whole identifier.
bool MentionsIdentifier(const std::string& text, const std::string& name);
// Puts the vertex-stage uniforms first (stable), then numbers the registers of each stage from 0 and
// the samplers' stages: kj_BaseTexture at 0, the others from 1 in order.
void AssignRegisters(std::vector<UniformDesc>& uniforms);
// The uniforms the two texts declare, as a compiler that keeps every declaration would list them.
std::vector<UniformDesc> DeclaredUniforms(const std::string& vertex, const std::string& fragment);

} // namespace host::gpu
