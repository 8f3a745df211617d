/*
 * Builds a GL program from a game's GLSL texts and lets the game write its uniforms as if they
 * were numbered constant registers. Create links the two stages with the device's own main
 * appended, then DescribeUniforms gives the active uniforms their registers and records their
 * locations. Write later finds the uniform that covers a register, rearranges the data to GL's
 * layout and sends it. Uniforms belong to the current program, so Write and the two upload methods
 * need this program to be in use when they are called.
 */
#include "host/gpu/GlPackageProgram.h"

#include "host/gpu/GlDevice.h"
#include "host/gpu/GlProgram.h"
#include "host/gpu/ProgramUniforms.h"

#include "host/compiler/FalseReports.h"

#include <algorithm>
#include <cstring>
// GCC 12 under the sanitizers takes std::regex's moved std::function for one read uninitialised (GCC bug
// 105562); the report lands in the library's templates, so it is silenced where they are read.
VEL_FALSE_REPORT_BEGIN("-Wmaybe-uninitialized")
#include <regex>
VEL_FALSE_REPORT_END

namespace host::gpu {
namespace {

constexpr const char* ALPHA_FUNC_UNIFORM = "kj_internal_AlphaFunc";
constexpr const char* ALPHA_REF_UNIFORM = "kj_internal_AlphaRef";

// Pairs an attribute name with its fixed location. Two names may share a location, as in_Colour
// and in_Colour0 do, so either spelling is fed the same data.
struct AttributeBinding {
    const char* name;
    GLuint location;
};

// The locations the device feeds each vertex element at (see the vertex input set-up).
constexpr AttributeBinding ATTRIBUTE_BINDINGS[] = {
    {"in_Position", 0},       {"in_Colour", 1},         {"in_Colour0", 1},       {"in_TextureCoord", 2},
    {"in_TextureCoord0", 2},  {"in_Normal", 3},         {"in_Colour1", 4},       {"in_TextureCoord1", 5},
    {"in_TextureCoord2", 6},  {"in_TextureCoord3", 7},  {"in_TextureCoord4", 8}, {"in_TextureCoord5", 9},
    {"in_TextureCoord6", 10}, {"in_TextureCoord7", 11}, {"in_BlendWeight", 12},  {"in_BlendIndices", 13},
    {"in_Tangent", 14},       {"in_Binormal", 15},
};

// The game's main becomes a function that the device's own main, appended after the returned text,
// calls first. The #line keeps the log's line numbers.
std::string WithMainRenamed(const std::string& text) {
    // GLSL wants #version ahead of any other directive, so the define goes in after that line. For
    // a text opening with "#version 330" and a newline, the newline is at 12 and body is 13.
    size_t body = 0;
    if (text.compare(0, 8, "#version") == 0) {
        size_t end = text.find('\n');
        body = end == std::string::npos ? text.size() : end + 1;
    }
    std::string renamed = text.substr(0, body);
    renamed += body > 0 ? "#define main kj_user_main\n#line 2\n" : "#define main kj_user_main\n#line 1\n";
    renamed += text.substr(body);
    // The define has to end here, or the device's own main would be renamed too. The leading
    // newline keeps the directive on a line of its own when the game's text ends without one.
    renamed += "\n#undef main\n";
    return renamed;
}

// The fix-up runs after whatever the game's vertex stage wrote.
std::string WithPixelCentreFixup(const std::string& vertex) {
    std::string text = WithMainRenamed(vertex);
    text += "uniform vec4 ";
    text += POSITION_FIXUP_UNIFORM;
    text += ";\nvoid main() {\n    kj_user_main();\n    ";
    text += PIXEL_CENTRE_FIXUP;
    text += "}\n";
    return text;
}

// The colour a fragment stage writes: its one vec4 output, or the built-in outputs of older texts. Empty
// when there is none to be found.
std::string FragmentOutput(const std::string& fragment) {
    // Built once and kept, as constructing a regex is slow. From "layout(location = 0) out vec4
    // colour;" it captures "colour"; the first such declaration wins, and it is preferred to the
    // built-in outputs.
    static const std::regex declared(
        R"((?:^|[;}\n])\s*(?:layout\s*\([^)]*\)\s*)?out\s+(?:(?:highp|mediump|lowp)\s+)?vec4\s+([A-Za-z_]\w*)\s*;)");
    std::smatch match;
    if (std::regex_search(fragment, match, declared)) return match[1].str();
    if (fragment.find("gl_FragColor") != std::string::npos) return "gl_FragColor";
    if (fragment.find("gl_FragData") != std::string::npos) return "gl_FragData[0]";
    return {};
}

// The alpha test applies after the game's fragment stage as it does after fixed-function colouring: the
// alpha rounded to a byte against the reference, with the comparison numbers of the render state (0 off).
std::string WithAlphaTest(const std::string& fragment) {
    const std::string output = FragmentOutput(fragment);
    // Without a known output the text goes in unchanged. The alpha uniforms then don't exist,
    // their locations are -1, and GL ignores uploads to them.
    if (output.empty()) return fragment;
    std::string text = WithMainRenamed(fragment);
    text += "uniform int " + std::string(ALPHA_FUNC_UNIFORM) + ";\nuniform int " + ALPHA_REF_UNIFORM + ";\n";
    // An alpha of 0.5 gives floor(127.5 + 0.5) = 128. Against a reference of 128, function 7 keeps
    // the fragment and function 5 discards it.
    text += "void main() {\n    kj_user_main();\n    int f = " + std::string(ALPHA_FUNC_UNIFORM) +
            ";\n    if (f == 0) return;\n    int a = int(floor(" + output +
            ".a * 255.0 + 0.5));\n    int r = " + ALPHA_REF_UNIFORM + ";\n";
    // Function 1 is in none of the comparisons, so pass stays false and the fragment is discarded
    // whatever its alpha.
    text += "    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||\n"
            "        (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
            "    if (!pass) discard;\n}\n";
    return text;
}

// Writes log only on failure, so the caller can pass the same string for both stages.
bool CompileStage(GLuint shader, const std::string& source, std::string& log) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0, length = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (ok) return true;
    // At least one zero byte is kept, so a driver that reports no log still yields a valid empty
    // string.
    std::vector<char> buffer(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
    log = buffer.data();
    return false;
}

// Turns GL's type number back into the GLSL word that DescribeUniform takes. A type outside the
// list gives an empty string.
const char* GlslTypeName(GLenum type) {
    switch (type) {
    case GL_FLOAT:
        return "float";
    case GL_FLOAT_VEC2:
        return "vec2";
    case GL_FLOAT_VEC3:
        return "vec3";
    case GL_FLOAT_VEC4:
        return "vec4";
    case GL_INT:
        return "int";
    case GL_INT_VEC2:
        return "ivec2";
    case GL_INT_VEC3:
        return "ivec3";
    case GL_INT_VEC4:
        return "ivec4";
    case GL_BOOL:
        return "bool";
    case GL_BOOL_VEC2:
        return "bvec2";
    case GL_BOOL_VEC3:
        return "bvec3";
    case GL_BOOL_VEC4:
        return "bvec4";
    case GL_FLOAT_MAT2:
        return "mat2";
    case GL_FLOAT_MAT3:
        return "mat3";
    case GL_FLOAT_MAT4:
        return "mat4";
    case GL_SAMPLER_1D:
        return "sampler1D";
    case GL_SAMPLER_2D:
        return "sampler2D";
    case GL_SAMPLER_3D:
        return "sampler3D";
    case GL_SAMPLER_CUBE:
        return "samplerCube";
    default:
        return "";
    }
}

// Value `component` of register `index` of the data a constant call passed.
struct RegisterData {
    GlPackageProgram::Registers kind;
    // Borrowed from the caller and read only while Write runs. Float and Int registers hold four
    // 32-bit values each, a Bool register just one.
    const void* data;
    // Counts registers, not values: two Float registers are eight floats.
    uint32_t count;

    // Registers past the end read as zero instead of running off the data, so a mat4 sent with
    // three registers gets a zero last column.
    float Float(uint32_t index, uint32_t component) const {
        if (index >= count) return 0;
        switch (kind) {
        case GlPackageProgram::Registers::Float:
            return static_cast<const float*>(data)[index * 4 + component];
        case GlPackageProgram::Registers::Int:
            return static_cast<float>(static_cast<const int32_t*>(data)[index * 4 + component]);
        default:
            // A Bool register has a single value, so its other components read as zero.
            return component == 0 ? static_cast<float>(static_cast<const int32_t*>(data)[index]) : 0;
        }
    }
    // The integer counterpart of Float, with the same zero past the end. Floats are cut towards
    // zero, so -1.7 becomes -1.
    int32_t Int(uint32_t index, uint32_t component) const {
        if (index >= count) return 0;
        switch (kind) {
        case GlPackageProgram::Registers::Float:
            return static_cast<int32_t>(static_cast<const float*>(data)[index * 4 + component]);
        case GlPackageProgram::Registers::Int:
            return static_cast<const int32_t*>(data)[index * 4 + component];
        default:
            return component == 0 ? static_cast<const int32_t*>(data)[index] : 0;
        }
    }
};

// Sends whole elements packed tightly, as Write lays them out. Matrices are stored column by
// column, which is GL's own order, hence no transpose. The column count alone picks the call
// because GlslTypeName names only square matrices.
void SendFloats(const UniformDesc& uniform, GLint location, GLsizei elements, const float* values) {
    if (uniform.parameterClass == PARAMCLASS_MATRIX_COLUMNS) {
        if (uniform.columns == 2) glUniformMatrix2fv(location, elements, GL_FALSE, values);
        if (uniform.columns == 3) glUniformMatrix3fv(location, elements, GL_FALSE, values);
        if (uniform.columns == 4) glUniformMatrix4fv(location, elements, GL_FALSE, values);
        return;
    }
    switch (uniform.columns) {
    case 1:
        glUniform1fv(location, elements, values);
        break;
    case 2:
        glUniform2fv(location, elements, values);
        break;
    case 3:
        glUniform3fv(location, elements, values);
        break;
    default:
        glUniform4fv(location, elements, values);
        break;
    }
}

// Serves boolean uniforms as well as integer ones: GL accepts the integer calls for both and takes
// any non-zero value as true.
void SendInts(const UniformDesc& uniform, GLint location, GLsizei elements, const int32_t* values) {
    switch (uniform.columns) {
    case 1:
        glUniform1iv(location, elements, values);
        break;
    case 2:
        glUniform2iv(location, elements, values);
        break;
    case 3:
        glUniform3iv(location, elements, values);
        break;
    default:
        glUniform4iv(location, elements, values);
        break;
    }
}

} // namespace

Result GlPackageProgram::Create(GlDevice* device, const char* vertex, const char* fragment,
                                const std::vector<std::string>& attributes, Program** out,
                                ProgramError& error) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    // Clears what an earlier attempt left, so the log and stage flag describe this one. Null texts
    // are treated as empty ones.
    error = ProgramError{};
    std::string vertexText = vertex ? vertex : "", fragmentText = fragment ? fragment : "";
    auto* program = new GlPackageProgram(device);
    if (!program->Link(vertexText, fragmentText, attributes, error)) {
        // A failed Link leaves name at zero, so the destructor has nothing to forget or delete.
        program->Release();
        return FAIL;
    }
    // Needs the linked program, since only then does GL know which uniforms are active.
    program->DescribeUniforms(vertexText);
    // These words give results that depend on the window's vertical direction or position.
    // SetProgram reads the flag to have the framebuffer state looked at again.
    for (const char* word : {"gl_FragCoord", "gl_PointCoord", "dFdy", "fwidth"})
        if (fragmentText.find(word) != std::string::npos) program->readsWindowPosition = true;
    device->Track(program);
    *out = program;
    return OK;
}

// The device is told before the name is deleted, because ForgetProgram compares the name with the
// one in use.
GlPackageProgram::~GlPackageProgram() {
    if (name == 0) return;
    device->ForgetProgram(this);
    glDeleteProgram(name);
}

// Gives up the GL name without deleting it. The destructor then returns at once and touches
// neither the device nor GL.
void GlPackageProgram::Forget() {
    name = 0;
}

bool GlPackageProgram::Link(const std::string& vertex, const std::string& fragment,
                            const std::vector<std::string>& attributes, ProgramError& error) {
    GLuint vertexStage = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragmentStage = glCreateShader(GL_FRAGMENT_SHADER);
    bool compiled = CompileStage(vertexStage, WithPixelCentreFixup(vertex), error.log);
    // The fragment stage is tried only after the vertex stage compiles, so one log never
    // overwrites the other.
    if (compiled && !CompileStage(fragmentStage, WithAlphaTest(fragment), error.log)) {
        error.inFragment = true;
        compiled = false;
    }
    if (compiled) {
        name = glCreateProgram();
        glAttachShader(name, vertexStage);
        glAttachShader(name, fragmentStage);
        // Bindings take effect at the next link, so they must be made before it. Attributes
        // without a table entry get a location of the linker's choosing.
        for (const std::string& attribute : attributes)
            for (const AttributeBinding& binding : ATTRIBUTE_BINDINGS)
                if (attribute == binding.name) glBindAttribLocation(name, binding.location, binding.name);
        glLinkProgram(name);
        GLint linked = 0, length = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        if (!linked) {
            glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
            std::vector<char> buffer(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(name, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
            error.log = buffer.data();
            // A link error belongs to neither stage alone; it is reported under the fragment
            // stage.
            error.inFragment = true;
            glDeleteProgram(name);
            name = 0;
        }
    }
    // Shaders still attached are only marked for deletion and last as long as the program, so this
    // suits success and failure alike.
    glDeleteShader(vertexStage);
    glDeleteShader(fragmentStage);
    return name != 0;
}

// Fills uniforms and locations as parallel lists: the same index means the same uniform in both,
// and Write relies on it.
void GlPackageProgram::DescribeUniforms(const std::string& vertexText) {
    GLint count = 0, longest = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(name, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<char> buffer(static_cast<size_t>(std::max(longest, 1)) + 1, '\0');
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(name, static_cast<GLuint>(index), static_cast<GLsizei>(buffer.size()), nullptr,
                           &size, &type, buffer.data());
        std::string uniformName = buffer.data();
        // GL reports an array by its first element, so "bones[0]" is kept as "bones" and its
        // length comes from size.
        if (uniformName.size() > 3 && uniformName.compare(uniformName.size() - 3, 3, "[0]") == 0)
            uniformName.resize(uniformName.size() - 3);
        // The device's own uniforms, the driver's and members of structures are not the game's.
        if (uniformName == POSITION_FIXUP_UNIFORM || uniformName.compare(0, 11, "kj_internal") == 0 ||
            uniformName.compare(0, 3, "gl_") == 0 || uniformName.find_first_of(".[") != std::string::npos)
            continue;
        UniformDesc uniform;
        if (!DescribeUniform(uniformName, GlslTypeName(type), static_cast<uint32_t>(std::max(size, 1)),
                             uniform))
            continue;
        // The stage is judged from the game's text, and a uniform named in both stages counts as
        // the vertex stage's.
        uniform.inVertexStage = MentionsIdentifier(vertexText, uniformName);
        uniforms.push_back(uniform);
    }
    // Runs once the list is complete and before the loop below, which uses the register numbers
    // for the samplers.
    AssignRegisters(uniforms);
    glUseProgram(name);
    for (const UniformDesc& uniform : uniforms) {
        GLint location = glGetUniformLocation(name, uniform.name.c_str());
        locations.push_back(location);
        // A sampler's register is its texture unit: one at register 3 reads unit 3. This is set
        // once, as Write skips samplers.
        if (uniform.parameterClass == PARAMCLASS_OBJECT)
            glUniform1i(location, static_cast<GLint>(uniform.registerIndex));
    }
    fixupLocation = glGetUniformLocation(name, POSITION_FIXUP_UNIFORM);
    alphaFuncLocation = glGetUniformLocation(name, ALPHA_FUNC_UNIFORM);
    alphaRefLocation = glGetUniformLocation(name, ALPHA_REF_UNIFORM);
    glUniform1i(alphaFuncLocation, 0);
    // The glUseProgram above bypassed UseProgramName. Unless told, the device would believe the
    // former program was still current and skip a switch.
    device->ProgramInUse(name);
}

// Only first elements have a stored location. Others are looked up by name, such as "bones[3]",
// because GL doesn't promise that an array's locations follow one another.
GLint GlPackageProgram::ElementLocation(size_t uniform, uint32_t element) const {
    if (element == 0) return locations[uniform];
    std::string elementName = uniforms[uniform].name + "[" + std::to_string(element) + "]";
    return glGetUniformLocation(name, elementName.c_str());
}

// The version is kept per program because each has its own copy of the uniform. A program unused
// while the viewport changed catches up at its next draw.
void GlPackageProgram::UploadFixup(const float* fixup, uint64_t version) {
    if (version == fixupVersion) return;
    glUniform4fv(fixupLocation, 1, fixup);
    fixupVersion = version;
}

// Skips the GL calls when both values match those last sent to this program.
void GlPackageProgram::UploadAlphaTest(uint8_t function, uint8_t reference) {
    if (function == alphaFunction && reference == alphaReference) return;
    glUniform1i(alphaFuncLocation, function);
    glUniform1i(alphaRefLocation, reference);
    alphaFunction = function, alphaReference = reference;
}

// Writes to one uniform only: the one of the given stage whose registers include start. Data
// beyond its last element is dropped, not carried into the next uniform.
Result GlPackageProgram::Write(bool vertexStage, uint32_t start, Registers kind, const void* data,
                               uint32_t count) {
    if (!data || count == 0) return INVALIDCALL;
    for (size_t index = 0; index < uniforms.size(); ++index) {
        const UniformDesc& uniform = uniforms[index];
        if (uniform.inVertexStage != vertexStage || uniform.parameterClass == PARAMCLASS_OBJECT ||
            start < uniform.registerIndex || start >= uniform.registerIndex + uniform.registerCount)
            continue;
        const uint32_t perElement = RegistersPerElement(uniform);
        const uint32_t offset = start - uniform.registerIndex;
        // A write must begin on an element's first register. For a mat4 array at register 8, start
        // 12 is element 1, while start 10 falls inside element 0 and is refused.
        if (offset % perElement != 0) return INVALIDCALL;
        const uint32_t first = offset / perElement;
        // A partly covered element is still written whole. Five registers for a mat4 array make (5
        // + 3) / 4 = 2 elements, the second with three zero columns, unless fewer elements remain.
        const uint32_t elements = std::min((count + perElement - 1) / perElement, uniform.elements - first);
        const RegisterData registers{kind, data, count};
        const uint32_t values = uniform.rows * uniform.columns;
        // Both forms are filled and the uniform's type decides below which is sent, so the game
        // may write a float uniform with integer registers or the reverse.
        std::vector<float> floats(size_t(elements) * values);
        std::vector<int32_t> ints(size_t(elements) * values);
        for (uint32_t element = 0; element < elements; ++element)
            for (uint32_t column = 0; column < uniform.columns; ++column)
                for (uint32_t row = 0; row < uniform.rows; ++row) {
                    // A matrix column is one register; a boolean vector's component is one register.
                    uint32_t reg = element * perElement, component = column;
                    // In a mat3 array, element 1, column 2, row 1 comes from register 1 * 3 + 2 =
                    // 5, component 1, and lands at 9 + 6 + 1 = 16. The fourth value of each
                    // register is left out.
                    if (uniform.parameterClass == PARAMCLASS_MATRIX_COLUMNS) reg += column, component = row;
                    if (uniform.parameterType == PARAMTYPE_BOOL) reg += column, component = 0;
                    const size_t at = size_t(element) * values + column * uniform.rows + row;
                    floats[at] = registers.Float(reg, component);
                    ints[at] = registers.Int(reg, component);
                }
        // The location is that of the first element written, and the send calls fill the following
        // ones from there.
        const GLint location = ElementLocation(index, first);
        if (uniform.parameterType == PARAMTYPE_FLOAT)
            SendFloats(uniform, location, static_cast<GLsizei>(elements), floats.data());
        else
            SendInts(uniform, location, static_cast<GLsizei>(elements), ints.data());
        return OK;
    }
    // No uniform of this stage covers the register, or only a sampler does.
    return INVALIDCALL;
}

} // namespace host::gpu
