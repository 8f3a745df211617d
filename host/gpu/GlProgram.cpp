#include "host/gpu/GlProgram.h"

#include "host/gpu/Gpu.h"

#include <vector>

namespace host::gpu {

const char* const PIXEL_CENTRE_FIXUP =
    "gl_Position.xy = (gl_Position.xy + u_PosFixup * gl_Position.w) * vec2(1.0, -1.0);\n";

namespace {

const char* const VERTEX_HEAD = R"(
layout(location = 0) in vec4 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_TextureCoord;
uniform mat4 u_WorldView;
uniform mat4 u_Projection;
uniform vec2 u_PosFixup;
uniform vec4 u_Viewport;
uniform vec4 u_Fog;
COLOUR_QUALIFIER out vec4 v_Colour;
out vec2 v_TextureCoord;
out float v_FogDepth;
void main() {
)";

const char* const FRAGMENT_HEAD = R"(
uniform sampler2D u_Texture;
uniform float u_AlphaRef;
uniform vec4 u_FogColour;
uniform vec4 u_Fog;
COLOUR_QUALIFIER in vec4 v_Colour;
in vec2 v_TextureCoord;
in float v_FogDepth;
out vec4 o_Colour;
void main() {
    vec4 t = texture(u_Texture, v_TextureCoord);
    vec4 d = v_Colour;
)";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// At stage 0 the current colour is the diffuse colour.
const char* Argument(uint8_t argument, bool alpha) {
    if (argument == TA_TEXTURE) return alpha ? "t.a" : "t.rgb";
    return alpha ? "d.a" : "d.rgb";
}

std::string Operation(uint8_t op, uint8_t arg1, uint8_t arg2, bool alpha) {
    switch (op) {
    case TOP_DISABLE:
        return alpha ? "d.a" : "d.rgb";
    case TOP_SELECTARG1:
        return Argument(arg1, alpha);
    case TOP_SELECTARG2:
        return Argument(arg2, alpha);
    default:
        return std::string(Argument(arg1, alpha)) + " * " + Argument(arg2, alpha);
    }
}

const char* Comparison(uint8_t func) {
    switch (func) {
    case CMP_NEVER:
        return "false";
    case CMP_LESS:
        return "a < ref";
    case CMP_EQUAL:
        return "a == ref";
    case CMP_LESSEQUAL:
        return "a <= ref";
    case CMP_GREATER:
        return "a > ref";
    case CMP_NOTEQUAL:
        return "a != ref";
    case CMP_GREATEREQUAL:
        return "a >= ref";
    default:
        return "true";
    }
}

std::string VertexSource(const FixedFunctionKey& key) {
    std::string text = "#version 330 core\n";
    text += VERTEX_HEAD;
    if (key.pretransformed) {
        text += "    float w = in_Position.w != 0.0 ? 1.0 / in_Position.w : 1.0;\n"
                "    vec2 ndc = vec2((in_Position.x - u_Viewport.x) / u_Viewport.z * 2.0 - 1.0,\n"
                "                    1.0 - (in_Position.y - u_Viewport.y) / u_Viewport.w * 2.0);\n"
                "    vec4 viewPosition = vec4(in_Position.xyz, 1.0);\n"
                "    gl_Position = vec4(ndc, in_Position.z, 1.0) * w;\n";
    } else {
        text += "    vec4 viewPosition = u_WorldView * vec4(in_Position.xyz, 1.0);\n"
                "    gl_Position = u_Projection * viewPosition;\n";
    }
    text += "    v_Colour = in_Colour;\n    v_TextureCoord = in_TextureCoord;\n";
    switch (key.fogSource) {
    case 1:
        text += "    v_FogDepth = u_Fog.w != 0.0 ? gl_Position.w : gl_Position.z / gl_Position.w;\n";
        break;
    case 2:
        text += "    v_FogDepth = viewPosition.z;\n";
        break;
    case 3:
        text += "    v_FogDepth = length(viewPosition.xyz);\n";
        break;
    default:
        text += "    v_FogDepth = 0.0;\n";
        break;
    }
    text += "    ";
    text += PIXEL_CENTRE_FIXUP;
    text += "}\n";
    ReplaceAll(text, "COLOUR_QUALIFIER ", key.flatShading ? "flat " : "");
    return text;
}

std::string FogFactor(uint8_t mode) {
    switch (mode) {
    case FOG_EXP:
        return "exp(-u_Fog.z * v_FogDepth)";
    case FOG_EXP2:
        return "exp(-(u_Fog.z * v_FogDepth) * (u_Fog.z * v_FogDepth))";
    default:
        // Start and end equal: everything is fully fogged, as the limit of a shrinking range gives.
        return "(u_Fog.y == u_Fog.x ? 0.0 : (u_Fog.y - v_FogDepth) / (u_Fog.y - u_Fog.x))";
    }
}

std::string FragmentSource(const FixedFunctionKey& key) {
    std::string text = "#version 330 core\n";
    text += FRAGMENT_HEAD;
    text += "    vec4 c = vec4(" + Operation(key.colourOp, key.colourArg1, key.colourArg2, false) + ", " +
            Operation(key.alphaOp, key.alphaArg1, key.alphaArg2, true) + ");\n";
    if (key.alphaFunc != 0) {
        text += "    int a = int(floor(c.a * 255.0 + 0.5));\n    int ref = int(u_AlphaRef);\n";
        text += std::string("    if (!(") + Comparison(key.alphaFunc) + ")) discard;\n";
    }
    if (key.fogMode != 0) {
        text += "    float f = clamp(" + FogFactor(key.fogMode) + ", 0.0, 1.0);\n";
        text += "    c.rgb = mix(u_FogColour.rgb, c.rgb, f);\n";
    }
    text += "    o_Colour = c;\n}\n";
    ReplaceAll(text, "COLOUR_QUALIFIER ", key.flatShading ? "flat " : "");
    return text;
}

bool Compile(GLuint shader, const std::string& source, std::string& error) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = log.data();
    return false;
}

} // namespace

uint64_t FixedFunctionKey::Packed() const {
    uint64_t packed = 0;
    auto put = [&](uint64_t value, int bits) { packed = (packed << bits) | (value & ((1ull << bits) - 1)); };
    put(pretransformed, 1);
    put(flatShading, 1);
    put(colourOp, 5);
    put(colourArg1, 4);
    put(colourArg2, 4);
    put(alphaOp, 5);
    put(alphaArg1, 4);
    put(alphaArg2, 4);
    put(alphaFunc, 4);
    put(fogMode, 2);
    put(fogSource, 2);
    return packed;
}

FixedFunctionPrograms::~FixedFunctionPrograms() {
    for (auto& entry : cache)
        glDeleteProgram(entry.second.name);
}

void FixedFunctionPrograms::Forget() {
    cache.clear();
    current = nullptr;
    currentKey = ~0ull;
}

FixedFunctionPrograms::Program* FixedFunctionPrograms::Build(const FixedFunctionKey& key) {
    GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    bool compiled =
        Compile(vertex, VertexSource(key), lastError) && Compile(fragment, FragmentSource(key), lastError);
    GLuint name = 0;
    if (compiled) {
        name = glCreateProgram();
        glAttachShader(name, vertex);
        glAttachShader(name, fragment);
        glLinkProgram(name);
        GLint linked = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[1024] = "";
            glGetProgramInfoLog(name, sizeof log, nullptr, log);
            lastError = log;
            glDeleteProgram(name);
            name = 0;
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (name == 0) return nullptr;

    Program program;
    program.name = name;
    program.worldView = glGetUniformLocation(name, "u_WorldView");
    program.projection = glGetUniformLocation(name, "u_Projection");
    program.fixup = glGetUniformLocation(name, "u_PosFixup");
    program.viewport = glGetUniformLocation(name, "u_Viewport");
    program.alphaRef = glGetUniformLocation(name, "u_AlphaRef");
    program.fogColour = glGetUniformLocation(name, "u_FogColour");
    program.fog = glGetUniformLocation(name, "u_Fog");
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, "u_Texture"), 0);
    return &cache.emplace(key.Packed(), program).first->second;
}

void FixedFunctionPrograms::Upload(Program& program, const FixedFunctionUniforms& uniforms) {
    if (program.transformVersion != uniforms.transformVersion) {
        // Row-major matrices of row vectors arrive in GL as their transposes, so the programs
        // multiply matrix * vector.
        glUniformMatrix4fv(program.worldView, 1, GL_FALSE, uniforms.worldView.data());
        glUniformMatrix4fv(program.projection, 1, GL_FALSE, uniforms.projection.data());
        program.transformVersion = uniforms.transformVersion;
    }
    if (program.viewportVersion != uniforms.viewportVersion) {
        glUniform2fv(program.fixup, 1, uniforms.fixup);
        glUniform4fv(program.viewport, 1, uniforms.viewport);
        program.viewportVersion = uniforms.viewportVersion;
    }
    if (program.alphaVersion != uniforms.alphaVersion) {
        glUniform1f(program.alphaRef, uniforms.alphaRef);
        program.alphaVersion = uniforms.alphaVersion;
    }
    if (program.fogVersion != uniforms.fogVersion) {
        glUniform4fv(program.fogColour, 1, uniforms.fogColour);
        glUniform4fv(program.fog, 1, uniforms.fog);
        program.fogVersion = uniforms.fogVersion;
    }
}

bool FixedFunctionPrograms::Use(const FixedFunctionKey& key, const FixedFunctionUniforms& uniforms) {
    uint64_t packed = key.Packed();
    if (packed != currentKey || !current) {
        auto found = cache.find(packed);
        Program* program = found != cache.end() ? &found->second : Build(key);
        if (!program) return false;
        glUseProgram(program->name);
        current = program;
        currentKey = packed;
    }
    Upload(*current, uniforms);
    return true;
}

} // namespace host::gpu
