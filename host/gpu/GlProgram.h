#pragma once
// Fixed-function drawing as generated GLSL: one program per combination of the states that change the
// shader text, made on first use and kept.

#include "host/gpu/GlHeaders.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace host::gpu {

// Attribute locations shared by the generated programs and the vertex input set-up.
constexpr GLuint ATTRIBUTE_POSITION = 0;
constexpr GLuint ATTRIBUTE_COLOUR = 1;
constexpr GLuint ATTRIBUTE_TEXCOORD = 2;
constexpr GLuint ATTRIBUTE_NORMAL = 3;

// The vertex stage's last line: moves Direct3D's pixel centres (integer coordinates) onto GL's (half
// way between) and turns y over, so that row 0 of every target is the top. Kept apart so that other programs'
// vertex stages can end with it too.
extern const char* const PIXEL_CENTRE_FIXUP;

constexpr int MAX_FIXED_LIGHTS = 8;

struct FixedFunctionKey {
    bool pretransformed = false; // positions are screen x, y, z and 1/w
    bool flatShading = false;
    uint8_t colourOp = 0, colourArg1 = 0, colourArg2 = 0;
    uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t alphaFunc = 0;      // 0: no alpha test
    uint8_t fogMode = 0;        // 0: no fog, else the fog mode (exp, exp2, linear)
    uint8_t fogSource = 0;      // 1 table (depth), 2 vertex (view z), 3 vertex range (view distance)
    bool lighting = false;      // vertex colours come from the lights
    bool vertexDiffuse = false; // the vertices have a diffuse colour, the lit surface's colour

    uint64_t Packed() const;
};

// Values the programs read; each group has a version so that a program uploads only what changed
// since it was last used.
struct FixedFunctionUniforms {
    std::array<float, 16> worldView{}, projection{};
    // Half a pixel in clip units, then the scale into the GL viewport (which also turns y over).
    float fixup[4] = {0, 0, 1, -1};
    float viewport[4] = {0, 0, 1, 1};
    float alphaRef = 0;
    float fogColour[4] = {0, 0, 0, 1};
    float fog[4] = {0, 1, 1, 0}; // start, end, density, depth from w
    // Lighting, in view space: only enabled lights, packed from 0. Position w is 1 for a point light
    // and 0 for a directional one, whose direction is the one towards the light.
    int32_t lightCount = 0;
    float lightDiffuse[MAX_FIXED_LIGHTS][4] = {}, lightAmbient[MAX_FIXED_LIGHTS][4] = {};
    float lightPosition[MAX_FIXED_LIGHTS][4] = {}, lightDirection[MAX_FIXED_LIGHTS][4] = {};
    float lightAttenuation[MAX_FIXED_LIGHTS][4] = {}; // constant, linear, quadratic, range
    float materialDiffuse[4] = {}, materialAmbient[4] = {}, materialEmissive[4] = {}, ambient[4] = {};
    uint64_t transformVersion = 1, viewportVersion = 1, alphaVersion = 1, fogVersion = 1, lightingVersion = 1;
};

class FixedFunctionPrograms {
  public:
    ~FixedFunctionPrograms();
    // Makes the key's program current and uploads what changed; false when it cannot be built.
    bool Use(const FixedFunctionKey& key, const FixedFunctionUniforms& uniforms);
    void Forget(); // the context is gone
    // Another program was made current: the next Use makes its own current again.
    void Unbind() {
        current = nullptr;
        currentKey = ~0ull;
    }
    const std::string& LastError() const { return lastError; }

  private:
    struct Program {
        GLuint name = 0;
        GLint worldView = -1, projection = -1, fixup = -1, viewport = -1, alphaRef = -1, fogColour = -1,
              fog = -1;
        bool lit = false;
        GLint lightCount = -1, lightDiffuse = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1,
              lightAttenuation = -1, materialDiffuse = -1, materialAmbient = -1, materialEmissive = -1,
              ambient = -1;
        uint64_t transformVersion = 0, viewportVersion = 0, alphaVersion = 0, fogVersion = 0,
                 lightingVersion = 0;
    };
    Program* Build(const FixedFunctionKey& key);
    void Upload(Program& program, const FixedFunctionUniforms& uniforms);

    std::unordered_map<uint64_t, Program> cache;
    uint64_t currentKey = ~0ull;
    Program* current = nullptr;
    std::string lastError;
};

} // namespace host::gpu
