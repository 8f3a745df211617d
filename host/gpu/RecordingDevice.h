/*
 * Stands in for a real graphics device so that a test can run the renderer and then inspect what
 * it asked for. A test sets up the system's public fields and scripted failures first, lets the
 * renderer query adapters and create a device through the ordinary interfaces, then reads back
 * logs, draws and state. The device keeps current bindings and register values next to its log, so
 * a test can check either the sequence of calls or the state they left.
 */
#pragma once
// A device that draws nothing: it logs each call as one line ("SetRenderState(27,0)",
// "DrawPrimitive(4,0,4)"), keeps every draw with its vertices, and answers with scripted results, so
// the renderer's logic is tested by the calls it makes.

#include "host/gpu/GpuCommon.h"

#include <deque>
#include <map>

namespace host::gpu {

// The vertex bytes are held by the entry itself, so they outlast later changes to the buffer they
// came from. The texture pointer holds no reference: the texture may be gone when a test reads the
// entry, and a new one could reuse its address.
struct RecordedDraw {
    uint32_t type = 0, primitiveCount = 0;
    Texture* texture = nullptr; // stage 0 at the draw; for comparison only
    uint32_t stride = 0, fvf = 0;
    std::vector<uint8_t> vertices;
};

class RecordingDevice : public DeviceBase {
  public:
    RecordingDevice(const Caps& caps, const DisplayMode& mode, const PresentParameters& params);

    // This is a reference to the live vector, not a snapshot. Later recorded calls can reallocate
    // it, so copy any line that must survive further drawing.
    const std::vector<std::string>& Log() const { return log; }
    void ClearLog();
    const std::vector<RecordedDraw>& Draws() const { return draws; }
    // Off: no lines and no draws are kept (benchmarks).
    void SetCapture(bool on) { capture = on; }
    // Scripted results.
    void QueueCooperativeLevel(Result result) { cooperativeLevels.push_back(result); }
    // Each Fail call replaces the remaining count instead of adding to it: 2 followed by 1 leaves
    // 1, and 0 cancels. QueueCooperativeLevel differs, since it appends.
    void FailVertexBuffers(int count) { vertexBufferFailures = count; }
    void FailTextures(int count) { textureFailures = count; }
    void FailResets(int count) { resetFailures = count; }
    void SetCaps(const Caps& value) { caps = value; }
    const PresentParameters& Parameters() const { return present; }
    // The last values written to a register of a stage: F as floats, I as integers, B in component 0.
    std::array<float, 4> ConstantF(bool vertexStage, uint32_t index) const;
    std::array<int32_t, 4> ConstantI(bool vertexStage, uint32_t index) const;
    int32_t ConstantB(bool vertexStage, uint32_t index) const;
    // The pointer is borrowed from the device's own reference. Take a reference to keep the
    // program beyond the next SetProgram.
    Program* CurrentProgram() const { return program.Get(); }
    // The index wraps, so it never reads outside the array: MAX_LIGHTS + 2 returns light 2. An
    // index that is too large therefore shows another light's values, not an error.
    const Light& LightAt(uint32_t index) const { return lights[index % MAX_LIGHTS]; }
    bool LightEnabled(uint32_t index) const { return lightEnabled[index % MAX_LIGHTS]; }
    const Material& CurrentMaterial() const { return material; }

    Result TestCooperativeLevel() override;
    // The parameters come in by non-const reference, so pass a copy if the original values are
    // needed afterwards.
    Result Reset(PresentParameters& params) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport& out) override;

    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t& value) override;
    Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetTransform(uint32_t slot, const float* matrix) override;
    Result GetTransform(uint32_t slot, float* matrix) override;
    Result SetLight(uint32_t index, const Light& light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result SetMaterial(const Material& value) override;

    Result SetFVF(uint32_t fvf) override;
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override;
    Result SetVertexDeclaration(VertexDeclaration* declaration) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                              VertexBuffer** out) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool, Texture** out) override;
    Result UpdateTexture(Texture* source, Texture* destination) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                              uint32_t quality, bool lockable, Surface** out) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                     uint32_t quality, bool discard, Surface** out) override;
    Result SetRenderTarget(uint32_t slot, Surface* surface) override;
    Result GetRenderTarget(uint32_t slot, Surface** out) override;
    Result SetDepthStencilSurface(Surface* surface) override;
    Result GetDepthStencilSurface(Surface** out) override;
    Result GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** out) override;
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                       const Rect* destinationRect, uint32_t filter) override;

    // Programs are not compiled: a text holding "#error" fails to compile, and the uniforms are the
    // ones the texts declare.
    Result CreateProgram(const char* vertex, const char* fragment, const std::vector<std::string>& attributes,
                         Program** out, ProgramError& error) override;
    Result SetProgram(Program* program) override;
    Result SetProgramConstantF(bool vertexStage, uint32_t start, const float* data, uint32_t count) override;
    Result SetProgramConstantI(bool vertexStage, uint32_t start, const int32_t* data,
                               uint32_t count) override;
    Result SetProgramConstantB(bool vertexStage, uint32_t start, const int32_t* data,
                               uint32_t count) override;

  private:
    // The three kinds have separate storage, so writing a float to register 3 leaves its integer
    // and boolean values alone. Kinds not yet written read as zero.
    struct RegisterValues {
        std::array<float, 4> f{};
        std::array<int32_t, 4> i{};
        int32_t b = 0;
    };
    // No data pointer is passed, so this cannot store register values; its caller has to put them
    // into the constants map.
    Result WriteConstants(char kind, bool vertexStage, uint32_t start, uint32_t count);
    void Record(const char* line);
    std::string Name(Unknown* object);
    // No byte length is passed, so the size must follow from the other arguments: 4 separate
    // triangles at stride 20 need 12 vertices, or 240 bytes.
    void RecordDraw(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride);
    void MakeBackBuffer();

    PresentParameters present;
    StateShadow shadow;
    Viewport viewport;
    // Three slots of sixteen floats. Indexing a std::array is unchecked, so supporting another
    // slot means enlarging this first.
    std::array<std::array<float, 16>, 3> transforms{};
    std::array<Light, MAX_LIGHTS> lights{};
    std::array<bool, MAX_LIGHTS> lightEnabled{};
    Material material;
    // Switching this off leaves the lines and draws already gathered in place.
    bool capture = true;
    std::vector<std::string> log;
    std::vector<RecordedDraw> draws;
    // Results are appended at the back, which keeps them in the order the test queued them.
    std::deque<Result> cooperativeLevels;
    int vertexBufferFailures = 0, textureFailures = 0, resetFailures = 0;
    uint32_t fvf = 0;
    Ref<VertexDeclaration> declaration;
    // There is room for one binding only, although SetStreamSource takes a stream number.
    Ref<VertexBuffer> streamBuffer;
    // Vertex n starts at streamOffset + n * streamStride: with offset 100 and stride 20, vertex 4
    // is at byte 180.
    uint32_t streamOffset = 0, streamStride = 0;
    std::array<Ref<Texture>, TEXTURE_STAGES> textures;
    std::array<Ref<Surface>, 4> targets;
    // The bound depth surface and the automatic one are separate references, so binding another
    // does not by itself release the automatic one.
    Ref<Surface> depthStencil, backBuffer, autoDepthStencil;
    Ref<Program> program;
    // The key is (vertexStage, register), so register 5 of one stage is distinct from register 5
    // of the other. Const readers must use find or at, because operator[] inserts.
    std::map<std::pair<bool, uint32_t>, RegisterValues> constants;
};

class RecordingSystem : public System {
  public:
    RecordingSystem();
    // Scripted: the next n CreateDevice calls fail with that result.
    void FailCreateDevice(int count, Result result = NOTAVAILABLE);
    // Separate from each device's log, so the two cannot show how system calls and device calls
    // interleaved.
    const std::vector<std::string>& Log() const { return log; }
    // The last device made (one reference held by the system).
    RecordingDevice* LastDevice() const { return lastDevice.Get(); }

    std::vector<AdapterDesktop> adapters; // one virtual 1920x1080 32-bit display to start with
    std::vector<DisplayMode> modes;       // every adapter's modes
    Caps caps;
    AdapterIdentifier identifier{"recording", "Recording device"};
    // For 2 and 4 samples set (1 << 2) | (1 << 4) = 20. The default of 0 offers none, and counts
    // above 31 have no bit.
    uint32_t multiSampleMask = 0; // bit n: n samples supported

    uint32_t GetAdapterCount() override;
    Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& out) override;
    Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps& out) override;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) override;
    Result GetAdapterDesktop(uint32_t adapter, AdapterDesktop& out) override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out) override;
    Result CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format, bool windowed,
                                      uint32_t samples) override;
    Result CreateDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t behaviour,
                        PresentParameters& params, Device** out) override;

  private:
    std::vector<std::string> log;
    int createFailures = 0;
    Result createFailure = NOTAVAILABLE;
    // This reference keeps the device readable after the renderer has released its own, so a test
    // can still check the final calls. It also means that the renderer's release alone does not
    // destroy the device.
    Ref<RecordingDevice> lastDevice;
};

} // namespace host::gpu
