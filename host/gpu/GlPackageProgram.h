#pragma once
// Programs made from a game's GLSL texts: the vertex stage gets the device's pixel-centre fix-up, the
// attributes the locations of their vertex elements, the samplers their texture stages, and register
// writes become glUniform calls.

#include "host/gpu/GlHeaders.h"
#include "host/gpu/GpuCommon.h"

namespace host::gpu {

class GlDevice;

class GlPackageProgram : public RefCounted<Program> {
  public:
    enum class Registers { Float, Int, Bool };

    static Result Create(GlDevice* device, const char* vertex, const char* fragment,
                         const std::vector<std::string>& attributes, Program** out, ProgramError& error);
    ~GlPackageProgram() override;
    const std::vector<UniformDesc>& Uniforms() override { return uniforms; }

    GLuint Name() const { return name; }
    // Whether the fragment stage reads where it is in the window (gl_FragCoord, gl_PointCoord or screen-space
    // derivatives), which the window's own framebuffer counts from its bottom.
    bool ReadsWindowPosition() const { return readsWindowPosition; }
    // The fix-up in clip units, sent when its version moved since the last draw.
    void UploadFixup(const float* fixup, uint64_t version);
    // The alpha test's comparison (0 off, else the render state's comparison number) and its reference
    // byte, sent when they changed since the last draw.
    void UploadAlphaTest(uint8_t function, uint8_t reference);
    // The program must be in use. INVALIDCALL when no uniform of the stage starts an element there.
    Result Write(bool vertexStage, uint32_t start, Registers kind, const void* data, uint32_t count);
    void Forget(); // the context is gone

  private:
    explicit GlPackageProgram(GlDevice* owner) : device(owner) {}
    bool Link(const std::string& vertex, const std::string& fragment,
              const std::vector<std::string>& attributes, ProgramError& error);
    void DescribeUniforms(const std::string& vertexText);
    GLint ElementLocation(size_t uniform, uint32_t element) const;

    GlDevice* device;
    GLuint name = 0;
    std::vector<UniformDesc> uniforms;
    std::vector<GLint> locations;
    bool readsWindowPosition = false;
    GLint fixupLocation = -1;
    uint64_t fixupVersion = 0;
    GLint alphaFuncLocation = -1, alphaRefLocation = -1;
    uint8_t alphaFunction = 0, alphaReference = 0;
};

} // namespace host::gpu
