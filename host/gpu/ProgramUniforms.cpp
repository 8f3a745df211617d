/*
 * Finds uniform declarations in GLSL text and lays them out in registers without compiling
 * anything. DeclaredUniforms scans the vertex text, then the fragment text, into one list;
 * ScanDeclarations reads words through Tokens and has DescribeUniform turn a type name into class,
 * shape and size. AssignRegisters then reorders and numbers the list. The scan order matters: a
 * name declared in both texts keeps its first entry and so counts as a vertex-stage uniform.
 */
#include "host/gpu/ProgramUniforms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace host::gpu {

const char* const POSITION_FIXUP_UNIFORM = "u_PosFixup";

namespace {

struct GlslType {
    const char* name;
    uint32_t parameterClass, parameterType, rows, columns;
};

// Vectors are one row of n columns. DescribeUniform refuses a type missing here, and the scan then
// drops its declaration.
constexpr GlslType GLSL_TYPES[] = {
    {"float", PARAMCLASS_SCALAR, PARAMTYPE_FLOAT, 1, 1},
    {"vec2", PARAMCLASS_VECTOR, PARAMTYPE_FLOAT, 1, 2},
    {"vec3", PARAMCLASS_VECTOR, PARAMTYPE_FLOAT, 1, 3},
    {"vec4", PARAMCLASS_VECTOR, PARAMTYPE_FLOAT, 1, 4},
    {"int", PARAMCLASS_SCALAR, PARAMTYPE_INT, 1, 1},
    {"ivec2", PARAMCLASS_VECTOR, PARAMTYPE_INT, 1, 2},
    {"ivec3", PARAMCLASS_VECTOR, PARAMTYPE_INT, 1, 3},
    {"ivec4", PARAMCLASS_VECTOR, PARAMTYPE_INT, 1, 4},
    {"bool", PARAMCLASS_SCALAR, PARAMTYPE_BOOL, 1, 1},
    {"bvec2", PARAMCLASS_VECTOR, PARAMTYPE_BOOL, 1, 2},
    {"bvec3", PARAMCLASS_VECTOR, PARAMTYPE_BOOL, 1, 3},
    {"bvec4", PARAMCLASS_VECTOR, PARAMTYPE_BOOL, 1, 4},
    {"mat2", PARAMCLASS_MATRIX_COLUMNS, PARAMTYPE_FLOAT, 2, 2},
    {"mat3", PARAMCLASS_MATRIX_COLUMNS, PARAMTYPE_FLOAT, 3, 3},
    {"mat4", PARAMCLASS_MATRIX_COLUMNS, PARAMTYPE_FLOAT, 4, 4},
    {"sampler1D", PARAMCLASS_OBJECT, PARAMTYPE_SAMPLER1D, 1, 1},
    {"sampler2D", PARAMCLASS_OBJECT, PARAMTYPE_SAMPLER2D, 1, 1},
    {"sampler3D", PARAMCLASS_OBJECT, PARAMTYPE_SAMPLER3D, 1, 1},
    {"samplerCube", PARAMCLASS_OBJECT, PARAMTYPE_SAMPLERCUBE, 1, 1},
};

bool IsIdentifierCharacter(char c) {
    // isalnum needs a value in the range of unsigned char; passing a negative char from non-ASCII
    // text would be undefined.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsSampler(const UniformDesc& uniform) {
    return uniform.parameterClass == PARAMCLASS_OBJECT;
}

// The next identifier, number or punctuation mark of a declaration, comments skipped.
class Tokens {
  public:
    // Keeps a reference, so the source text has to outlive the tokenizer.
    explicit Tokens(const std::string& source) : text(source) {}
    std::string Next() {
        for (;;) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
                ++at;
            if (text.compare(at, 2, "//") == 0) {
                // Clamped to the size because compare throws when its start lies beyond the end.
                // An unclosed block comment stops there too.
                at = std::min(text.find('\n', at), text.size());
            } else if (text.compare(at, 2, "/*") == 0) {
                size_t end = text.find("*/", at + 2);
                at = end == std::string::npos ? text.size() : end + 2;
            } else {
                break;
            }
        }
        if (at >= text.size()) return {};
        size_t start = at;
        // A run of identifier characters is one token and another character stands alone:
        // "u_A[4];" gives u_A, [, 4, ] and ;. An empty token means the end of the text.
        if (IsIdentifierCharacter(text[at]))
            while (at < text.size() && IsIdentifierCharacter(text[at]))
                ++at;
        else
            ++at;
        return text.substr(start, at - start);
    }

  private:
    const std::string& text;
    size_t at = 0;
};

bool IsPrecision(const std::string& word) {
    return word == "lowp" || word == "mediump" || word == "highp";
}

// "uniform [precision] type name [ '[' n ']' ] ;" declarations of one text, in order.
void ScanDeclarations(const std::string& text, bool vertexStage, std::vector<UniformDesc>& out) {
    Tokens tokens(text);
    for (std::string word = tokens.Next(); !word.empty(); word = tokens.Next()) {
        if (word != "uniform") continue;
        std::string type = tokens.Next();
        while (IsPrecision(type))
            type = tokens.Next();
        std::string name = tokens.Next();
        std::string next = tokens.Next();
        uint32_t elements = 1;
        if (next == "[") {
            // A length that does not start with a number parses as 0 and is counted as 1 below.
            elements = static_cast<uint32_t>(std::strtoul(tokens.Next().c_str(), nullptr, 10));
            tokens.Next(); // ']'
        }
        auto known =
            std::find_if(out.begin(), out.end(), [&](const UniformDesc& u) { return u.name == name; });
        UniformDesc uniform;
        if (known != out.end() || name == POSITION_FIXUP_UNIFORM ||
            !DescribeUniform(name, type, elements > 0 ? elements : 1, uniform))
            continue;
        // Set after DescribeUniform, which resets the whole description.
        uniform.inVertexStage = vertexStage;
        out.push_back(uniform);
    }
}

} // namespace

bool DescribeUniform(const std::string& name, const std::string& glslType, uint32_t elements,
                     UniformDesc& out) {
    for (const GlslType& type : GLSL_TYPES) {
        if (glslType != type.name) continue;
        out = UniformDesc{};
        out.name = name;
        out.parameterClass = type.parameterClass;
        out.parameterType = type.parameterType;
        out.rows = type.rows;
        out.columns = type.columns;
        out.elements = elements;
        // A vec3[2] gives 4 * 1 * 3 * 2 = 24 bytes; a sampler takes 4 whatever its array length.
        out.bytes = type.parameterClass == PARAMCLASS_OBJECT ? 4 : 4 * type.rows * type.columns * elements;
        // RegistersPerElement reads the class, type and columns, so they must be filled in first.
        // A mat4[2] takes 4 * 2 = 8 registers.
        out.registerCount = RegistersPerElement(out) * elements;
        return true;
    }
    return false;
}

uint32_t RegistersPerElement(const UniformDesc& uniform) {
    if (uniform.parameterClass == PARAMCLASS_OBJECT) return 1;
    // Booleans take one register per component, so a bvec3 needs 3 where a vec3 needs 1.
    if (uniform.parameterType == PARAMTYPE_BOOL) return uniform.columns;
    return uniform.parameterClass == PARAMCLASS_MATRIX_COLUMNS ? uniform.columns : 1;
}

bool MentionsIdentifier(const std::string& text, const std::string& name) {
    // A hit inside a longer word moves the search on by one character: looking for u_A in "u_AB *
    // u_A" rejects the first hit because of the B and accepts the second.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        bool before = at > 0 && IsIdentifierCharacter(text[at - 1]);
        bool after = at + name.size() < text.size() && IsIdentifierCharacter(text[at + name.size()]);
        if (!before && !after) return true;
    }
    return false;
}

void AssignRegisters(std::vector<UniformDesc>& uniforms) {
    std::stable_partition(uniforms.begin(), uniforms.end(),
                          [](const UniformDesc& u) { return u.inVertexStage; });
    // Non-sampler registers are counted per shader stage: a vertex mat4 and vec4 get 0 and 4, and
    // the first fragment uniform starts at 0 again.
    uint32_t next[2] = {0, 0};
    uint32_t stage = 1;
    for (UniformDesc& uniform : uniforms) {
        if (IsSampler(uniform)) {
            // Both shader stages share this counter. Stage 0 stays reserved even without
            // kj_BaseTexture: samplers a, kj_BaseTexture, b get 1, 0 and 2.
            uniform.registerIndex = uniform.name == "kj_BaseTexture" ? 0 : stage++;
            continue;
        }
        uint32_t& registers = next[uniform.inVertexStage ? 0 : 1];
        uniform.registerIndex = registers;
        registers += uniform.registerCount;
    }
}

std::vector<UniformDesc> DeclaredUniforms(const std::string& vertex, const std::string& fragment) {
    std::vector<UniformDesc> uniforms;
    ScanDeclarations(vertex, true, uniforms);
    ScanDeclarations(fragment, false, uniforms);
    AssignRegisters(uniforms);
    return uniforms;
}

} // namespace host::gpu
