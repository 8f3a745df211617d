/*
 * Turns a set of fixed-function states into a vertex and a fragment shader text, compiles and
 * links them, and keeps the program in a map under the states' packed bits. Use is the way in: it
 * looks the key up, builds on a miss, makes the program current and sends the uniform groups whose
 * version differs from the one that program last received. Because GL keeps uniform values per
 * program, each cached program remembers its own versions and catches up when it is next used.
 * Use, Build and Upload need a current GL context; Forget drops the cache without touching GL.
 */
#include "host/gpu/GlProgram.h"

#include "host/gpu/Gpu.h"

#include <vector>

namespace host::gpu {

// The offset is multiplied by w because the division by w comes later and must leave a constant
// shift. With x = 1, w = 2, an offset of 0.01 and a scale of 1, x becomes 1.02 and divides to
// 0.51, which is 0.5 + 0.01.
const char* const PIXEL_CENTRE_FIXUP =
    "gl_Position.xy = (gl_Position.xy + u_PosFixup.xy * gl_Position.w) * u_PosFixup.zw;\n";

namespace {

// Opens main and leaves it open; VertexSource adds the body and the closing brace. The locations 0
// to 3 repeat the ATTRIBUTE_ constants of the header and must change with them.
const char* const VERTEX_HEAD = R"(
layout(location = 0) in vec4 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_TextureCoord;
layout(location = 3) in vec3 in_Normal;
uniform mat4 u_WorldView;
uniform mat4 u_Projection;
uniform vec4 u_PosFixup;
uniform vec4 u_Viewport;
uniform vec4 u_Fog;
COLOUR_QUALIFIER out vec4 v_Colour;
out vec2 v_TextureCoord;
out float v_FogDepth;
void main() {
)";

// Declares t and d, the names that Expression writes, so it has to come before the stage's result.
// FragmentSource closes main.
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

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would be found at every position
// and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// What a stage operation reads: the whole four-channel values it takes (at stage 0 the current colour is
// the diffuse colour), "t" for the texel and "d" for the diffuse colour, and whether it multiplies them.
struct StageSource {
    // A second of 0 means a single value and no product.
    char first = 'd', second = 0;

    // Compares letter by letter, so {'t', 'd'} and {'d', 't'} would differ although their products
    // are equal; Source therefore settles on one order.
    bool operator==(const StageSource&) const = default;
};

// Every value but exactly TA_TEXTURE reads as the diffuse colour.
char Argument(uint8_t argument) {
    return argument == TA_TEXTURE ? 't' : 'd';
}

// The operations without a case of their own are written as the product of both arguments.
StageSource Source(uint8_t op, uint8_t arg1, uint8_t arg2) {
    switch (op) {
    case TOP_DISABLE:
        return {'d', 0};
    case TOP_SELECTARG1:
        return {Argument(arg1), 0};
    case TOP_SELECTARG2:
        return {Argument(arg2), 0};
    default:
        // A product's order does not change it: one order for the texel times the diffuse colour lets the
        // colour and the alpha share it.
        if (Argument(arg1) != Argument(arg2)) return {'t', 'd'};
        // Both arguments are the same here, so this gives a square: {'t', 't'} becomes "t * t".
        return {Argument(arg1), Argument(arg2)};
    }
}

// The channels are appended to each factor: {'t', 'd'} with ".rgb" gives "t.rgb * d.rgb", with ""
// it gives "t * d", and {'d', 0} with ".a" gives "d.a".
std::string Expression(const StageSource& source, const char* channels) {
    std::string text = std::string(1, source.first) + channels;
    if (source.second) text += std::string(" * ") + source.second + channels;
    return text;
}

// The stage's result. In GLSL "vec4(t.rgb * d.rgb, t.a * d.a)" and "t * d" are equal, each channel the
// texel's times the colour's; where the colour and the alpha come alike the result is still written as the
// one four-channel expression, for the software rasteriser (llvmpipe, Mesa's driver where there is no
// graphics card; seen with Mesa 22.3). Its fast path, which it may take where no depth test is on, draws
// the split form with red read from blue, and the one expression right. A program compiled wrong is kept
// in Mesa's shader cache like any other, so a run that reads it back draws it wrong too. If the split form
// comes back, TintTest (tests/host/gpu/GlDrawTest.cpp) and FirstRunProgram
// (tests/program/brisella/FirstRunProgramTest.cpp) fail.
std::string StageResult(const FixedFunctionKey& key) {
    const StageSource colour = Source(key.colourOp, key.colourArg1, key.colourArg2),
                      alpha = Source(key.alphaOp, key.alphaArg1, key.alphaArg2);
    if (colour == alpha) return Expression(colour, "");
    // With a product for the colour and the texel alone for the alpha this gives "vec4(t.rgb *
    // d.rgb, t.a)".
    return "vec4(" + Expression(colour, ".rgb") + ", " + Expression(alpha, ".a") + ")";
}

// Gives the condition under which a fragment stays; FragmentSource negates it for the discard. The
// names a and ref are the integers declared there just before the test.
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

// Direct3D's lighting model without specular: emissive, the material's ambient under the ambient colour,
// and for each light its ambient and the diffuse colour by the angle, attenuated with distance; a point
// light beyond its range adds nothing. A vertex without a normal gets only the ambient terms.
const char* const LIGHTING = R"(
    vec3 n = transpose(inverse(mat3(u_WorldView))) * in_Normal;
    if (dot(n, n) > 0.0) n = normalize(n);
    vec3 lit = u_MaterialEmissive.rgb + u_MaterialAmbient.rgb * u_Ambient.rgb;
    for (int i = 0; i < u_LightCount; ++i) {
        vec3 l = u_LightDirection[i].xyz;
        float attenuation = 1.0;
        if (u_LightPosition[i].w != 0.0) {
            vec3 toLight = u_LightPosition[i].xyz - viewPosition.xyz;
            float distance = length(toLight);
            if (distance > u_LightAttenuation[i].w) continue;
            l = distance > 0.0 ? toLight / distance : vec3(0.0);
            float divisor = u_LightAttenuation[i].x + u_LightAttenuation[i].y * distance +
                            u_LightAttenuation[i].z * distance * distance;
            attenuation = divisor > 0.0 ? 1.0 / divisor : 1.0;
        }
        lit += attenuation * (surface.rgb * u_LightDiffuse[i].rgb * max(dot(n, l), 0.0) +
                              u_MaterialAmbient.rgb * u_LightAmbient[i].rgb);
    }
    v_Colour = vec4(clamp(lit, 0.0, 1.0), surface.a);
)";

// GLSL cannot see MAX_FIXED_LIGHTS, so the array sizes repeat its 8, and Upload sends that many
// elements. Changing one means changing the other.
const char* const LIGHTING_UNIFORMS = R"(
uniform int u_LightCount;
uniform vec4 u_LightDiffuse[8];
uniform vec4 u_LightAmbient[8];
uniform vec4 u_LightPosition[8];
uniform vec4 u_LightDirection[8];
uniform vec4 u_LightAttenuation[8];
uniform vec4 u_MaterialDiffuse;
uniform vec4 u_MaterialAmbient;
uniform vec4 u_MaterialEmissive;
uniform vec4 u_Ambient;
)";

// The order of the pieces matters: the version line has to be first, the lighting uniforms must
// stand outside main, which VERTEX_HEAD opens, and the lighting and fog code read viewPosition and
// gl_Position, which the position code sets.
std::string VertexSource(const FixedFunctionKey& key) {
    // Pretransformed vertices are never lit, whatever the key says. Build uses the same condition
    // to decide whether to look up the lighting uniforms.
    const bool lighting = key.lighting && !key.pretransformed;
    std::string text = "#version 330 core\n";
    if (lighting) text += LIGHTING_UNIFORMS;
    text += VERTEX_HEAD;
    if (key.pretransformed) {
        // Takes screen positions back to clip space. In a viewport of 640 by 480 at 0, 0 the point
        // 320, 120 gives ndc 0, 0.5. The input's w holds 1/w, so 0.5 becomes 2; multiplying by it
        // is undone by GL's division and keeps the texture coordinates perspective correct. A 0
        // counts as 1 to avoid dividing by zero.
        text += "    float w = in_Position.w != 0.0 ? 1.0 / in_Position.w : 1.0;\n"
                "    vec2 ndc = vec2((in_Position.x - u_Viewport.x) / u_Viewport.z * 2.0 - 1.0,\n"
                "                    1.0 - (in_Position.y - u_Viewport.y) / u_Viewport.w * 2.0);\n"
                "    vec4 viewPosition = vec4(in_Position.xyz, 1.0);\n"
                "    gl_Position = vec4(ndc, in_Position.z, 1.0) * w;\n";
    } else {
        text += "    vec4 viewPosition = u_WorldView * vec4(in_Position.xyz, 1.0);\n"
                "    gl_Position = u_Projection * viewPosition;\n";
    }
    text += "    v_TextureCoord = in_TextureCoord;\n";
    if (lighting) {
        // LIGHTING reads surface both as the diffuse colour and for the final alpha, so it must be
        // declared first.
        text +=
            key.vertexDiffuse ? "    vec4 surface = in_Colour;\n" : "    vec4 surface = u_MaterialDiffuse;\n";
        text += LIGHTING;
    } else {
        text += "    v_Colour = in_Colour;\n";
    }
    switch (key.fogSource) {
    case 1:
        // u_Fog.w chooses between w and z / w at run time, so switching between them needs no
        // second program. The fix-up further down changes only x and y and leaves both values as
        // they are.
        text += "    v_FogDepth = u_Fog.w != 0.0 ? gl_Position.w : gl_Position.z / gl_Position.w;\n";
        break;
    case 2:
        // For pretransformed vertices viewPosition is the position as given, so this is the screen
        // z.
        text += "    v_FogDepth = viewPosition.z;\n";
        break;
    case 3:
        text += "    v_FogDepth = length(viewPosition.xyz);\n";
        break;
    default:
        // The fragment stage declares this input in every program, so it gets a defined value even
        // without fog.
        text += "    v_FogDepth = 0.0;\n";
        break;
    }
    text += "    ";
    text += PIXEL_CENTRE_FIXUP;
    text += "}\n";
    // The placeholder goes together with its trailing space. Both stages must be built from the
    // same flatShading value, since v_Colour has to be qualified alike on both sides.
    ReplaceAll(text, "COLOUR_QUALIFIER ", key.flatShading ? "flat " : "");
    return text;
}

// The factor is the share of the fragment's own colour: 1 is no fog, 0 is fog alone. Linear fog
// from 10 to 30 gives (30 - 15) / 20 = 0.75 at depth 15. At depth 5 it gives 1.25, which the
// caller clamps to 1.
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
    text += "    vec4 c = " + StageResult(key) + ";\n";
    if (key.alphaFunc != 0) {
        // Alpha is rounded to a whole byte so that the equality tests can match exactly: 0.5
        // becomes 128. The reference must therefore be on the scale of 0 to 255, not 0 to 1.
        text += "    int a = int(floor(c.a * 255.0 + 0.5));\n    int ref = int(u_AlphaRef);\n";
        text += std::string("    if (!(") + Comparison(key.alphaFunc) + ")) discard;\n";
    }
    // Fog comes after the alpha test and changes only the colour, so it affects neither what is
    // discarded nor the alpha written.
    if (key.fogMode != 0) {
        text += "    float f = clamp(" + FogFactor(key.fogMode) + ", 0.0, 1.0);\n";
        text += "    c.rgb = mix(u_FogColour.rgb, c.rgb, f);\n";
    }
    text += "    o_Colour = c;\n}\n";
    ReplaceAll(text, "COLOUR_QUALIFIER ", key.flatShading ? "flat " : "");
    return text;
}

// Writes the driver's log to error only on failure; on success error keeps what it held.
bool Compile(GLuint shader, const std::string& source, std::string& error) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zero byte, so that log.data() is a valid empty string when the driver reports
    // no log.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = log.data();
    return false;
}

} // namespace

// The fields take 38 bits together, so no key can equal ~0, which stands for no current program.
// Each state that changes a shader's text needs its field here; without it two different texts
// would share one cache entry.
uint64_t FixedFunctionKey::Packed() const {
    uint64_t packed = 0;
    // Shifts the earlier fields up and puts the new one below: 1 followed by put(5, 4) gives 1 *
    // 16 + 5 = 21. Bits beyond the field's width are cut off, which keeps a large value from
    // spilling into its neighbour.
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
    put(lighting, 1);
    put(vertexDiffuse, 1);
    return packed;
}

// After Forget the cache is empty and this makes no GL call; otherwise the context must still be
// current.
FixedFunctionPrograms::~FixedFunctionPrograms() {
    for (auto& entry : cache)
        glDeleteProgram(entry.second.name);
}

// The names went with the context, so they are dropped and not deleted. current points into the
// cache and has to be cleared with it.
void FixedFunctionPrograms::Forget() {
    cache.clear();
    current = nullptr;
    currentKey = ~0ull;
}

// Returns a pointer into the cache, which stays valid as more programs are added because an
// unordered_map does not move its elements. A failure returns null and is not cached, so the next
// Use with that key tries again.
FixedFunctionPrograms::Program* FixedFunctionPrograms::Build(const FixedFunctionKey& key) {
    GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    // The fragment stage is compiled only if the vertex stage succeeded, so lastError holds the
    // log of the first stage that failed.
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
    // Shaders attached to a linked program are only marked here and go when the program does;
    // after a failure this frees them at once.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (name == 0) return nullptr;

    Program program;
    program.name = name;
    // A uniform the linker removed as unused has location -1, which glUniform calls ignore, so
    // Upload need not check which ones exist.
    program.worldView = glGetUniformLocation(name, "u_WorldView");
    program.projection = glGetUniformLocation(name, "u_Projection");
    program.fixup = glGetUniformLocation(name, "u_PosFixup");
    program.viewport = glGetUniformLocation(name, "u_Viewport");
    program.alphaRef = glGetUniformLocation(name, "u_AlphaRef");
    program.fogColour = glGetUniformLocation(name, "u_FogColour");
    program.fog = glGetUniformLocation(name, "u_Fog");
    program.lit = key.lighting && !key.pretransformed;
    if (program.lit) {
        program.lightCount = glGetUniformLocation(name, "u_LightCount");
        // The name of an array gives the location of its first element, from which Upload fills
        // the whole array.
        program.lightDiffuse = glGetUniformLocation(name, "u_LightDiffuse");
        program.lightAmbient = glGetUniformLocation(name, "u_LightAmbient");
        program.lightPosition = glGetUniformLocation(name, "u_LightPosition");
        program.lightDirection = glGetUniformLocation(name, "u_LightDirection");
        program.lightAttenuation = glGetUniformLocation(name, "u_LightAttenuation");
        program.materialDiffuse = glGetUniformLocation(name, "u_MaterialDiffuse");
        program.materialAmbient = glGetUniformLocation(name, "u_MaterialAmbient");
        program.materialEmissive = glGetUniformLocation(name, "u_MaterialEmissive");
        program.ambient = glGetUniformLocation(name, "u_Ambient");
    }
    // glUniform1i writes to the program in use. The sampler's unit is part of the program's state,
    // so setting it once is enough.
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, "u_Texture"), 0);
    // The new entry's versions are 0 while those of the uniforms start at 1, so the first Upload
    // sends every group the program has.
    return &cache.emplace(key.Packed(), program).first->second;
}

// The program must be in use. Versions are compared for being different, not newer: a program last
// used at version 5 that returns at version 7 sends the group once.
void FixedFunctionPrograms::Upload(Program& program, const FixedFunctionUniforms& uniforms) {
    if (program.transformVersion != uniforms.transformVersion) {
        // Row-major matrices of row vectors arrive in GL as their transposes, so the programs
        // multiply matrix * vector.
        glUniformMatrix4fv(program.worldView, 1, GL_FALSE, uniforms.worldView.data());
        glUniformMatrix4fv(program.projection, 1, GL_FALSE, uniforms.projection.data());
        program.transformVersion = uniforms.transformVersion;
    }
    if (program.viewportVersion != uniforms.viewportVersion) {
        glUniform4fv(program.fixup, 1, uniforms.fixup);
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
    // Programs without lighting skip this group, as their lighting locations were never looked up.
    if (program.lit && program.lightingVersion != uniforms.lightingVersion) {
        glUniform1i(program.lightCount, uniforms.lightCount);
        // All the array elements are sent whatever lightCount is; the shader's loop stops at the
        // count, so the rest are not read.
        glUniform4fv(program.lightDiffuse, MAX_FIXED_LIGHTS, &uniforms.lightDiffuse[0][0]);
        glUniform4fv(program.lightAmbient, MAX_FIXED_LIGHTS, &uniforms.lightAmbient[0][0]);
        glUniform4fv(program.lightPosition, MAX_FIXED_LIGHTS, &uniforms.lightPosition[0][0]);
        glUniform4fv(program.lightDirection, MAX_FIXED_LIGHTS, &uniforms.lightDirection[0][0]);
        glUniform4fv(program.lightAttenuation, MAX_FIXED_LIGHTS, &uniforms.lightAttenuation[0][0]);
        glUniform4fv(program.materialDiffuse, 1, uniforms.materialDiffuse);
        glUniform4fv(program.materialAmbient, 1, uniforms.materialAmbient);
        glUniform4fv(program.materialEmissive, 1, uniforms.materialEmissive);
        glUniform4fv(program.ambient, 1, uniforms.ambient);
        program.lightingVersion = uniforms.lightingVersion;
    }
}

// When the build fails, current and the program in use stay as they were.
bool FixedFunctionPrograms::Use(const FixedFunctionKey& key, const FixedFunctionUniforms& uniforms) {
    uint64_t packed = key.Packed();
    // With an unchanged key glUseProgram is skipped, so code that makes another program current
    // must call Unbind, or Upload would write into that other program.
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
