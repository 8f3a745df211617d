/*
 * Implements the device interface in memory: calls become text lines and stored state, and nothing
 * is rasterised. RecordingSystem::CreateDevice makes the device and keeps a reference to it.
 * State-setting calls hand their line to Record before checking ranges, so refused calls show in
 * the log too, and accepted draws also copy their vertices through RecordDraw. Created objects
 * carry numbered names that later lines use to say what was bound. Failure counters and a queue of
 * cooperative-level results make chosen calls fail. The constructor and Reset share
 * MakeBackBuffer, which rebuilds the targets and the state tied to them.
 */
#include "host/gpu/RecordingDevice.h"

#include "host/gpu/ProgramUniforms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host::gpu {
namespace {

constexpr std::array<float, 16> RECORDING_IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Serves as both the adapter's desktop mode and the one entry in the mode list, so the current
// mode can be found by enumerating.
constexpr DisplayMode RECORDING_MODE{1920, 1080, 60, FMT_X8R8G8B8, 32};

// Every recorded object has a name in the log: its kind and a number.
struct RecordedObject {
    std::string name;
    static std::string Next(const char* kind) {
        // One counter serves all kinds and all devices in the process, so numbers depend on
        // everything created before. Three objects made in a row might be surface1, buffer2 and
        // program3.
        static uint32_t counter = 0;
        return kind + std::to_string(++counter);
    }
};

// A surface with its own pixel memory, either standing alone or as the level of a texture. With a
// container, reference counting is passed on to the texture, so holding the level keeps the whole
// texture alive. The container is a plain pointer: a counted one would form a cycle that stops the
// texture from being freed.
class RecordingSurface : public Surface, public RecordedObject {
  public:
    RecordingSurface(const SurfaceDesc& surfaceDesc, bool canLock, Texture* owner)
        : desc(surfaceDesc), lockable(canLock), container(owner) {
        name = Next("surface");
        // A format with no known pixel size still gets one byte per pixel. That can happen for the
        // automatic depth surface, whose format is not checked before it is made.
        pixels.assign(
            static_cast<size_t>(desc.width) * desc.height * std::max(BytesPerPixel(desc.format), 1u), 0);
    }
    uint32_t AddRef() override { return container ? container->AddRef() : ++references; }
    uint32_t Release() override {
        if (container) return container->Release();
        uint32_t left = --references;
        if (left == 0) delete this;
        return left;
    }
    Result GetDesc(SurfaceDesc& out) override {
        out = desc;
        return OK;
    }
    Result LockRect(LockedRect& out, const Rect* rect, uint32_t) override {
        // Cleared before the checks, so a refused lock does not leave an earlier pointer in the
        // caller's hands.
        out = LockedRect{};
        Rect area;
        // One lock covers the whole surface: a second is refused until UnlockRect, even for a
        // rectangle that does not overlap the first.
        if (!lockable || locked || IsDepthFormat(desc.format) ||
            !ResolveRect(rect, desc.width, desc.height, area))
            return INVALIDCALL;
        uint32_t pitch = desc.width * BytesPerPixel(desc.format);
        out.pitch = static_cast<int32_t>(pitch);
        // Points at the first pixel of the rectangle, while the pitch stays that of the whole
        // surface. On a 16 pixel wide surface with 4 bytes per pixel, left 2 and top 3 give 3 * 64
        // + 2 * 4 = 200 bytes.
        out.bits =
            pixels.data() + static_cast<size_t>(area.top) * pitch + area.left * BytesPerPixel(desc.format);
        locked = true;
        return OK;
    }
    Result UnlockRect() override {
        if (!locked) return INVALIDCALL;
        // Clearing the flag is enough, since the caller wrote straight into the pixel memory.
        locked = false;
        return OK;
    }
    // Copies a block of rows in under the same conditions as a lock, but without leaving the
    // surface locked. The source starts at the rectangle's first pixel, not at the surface's, and
    // its pitch may be wider than the row.
    Result Write(const Rect* rect, const void* source, int32_t pitch) {
        const size_t pixelBytes = BytesPerPixel(desc.format), levelPitch = desc.width * pixelBytes;
        Rect area;
        if (!lockable || locked || IsDepthFormat(desc.format) || !source || pitch < 0 ||
            !ResolveRect(rect, desc.width, desc.height, area))
            return INVALIDCALL;
        const size_t rowBytes = size_t(area.right - area.left) * pixelBytes;
        // A shorter pitch would make source rows overlap. For a rectangle 2 pixels wide at 4 bytes
        // each, the pitch must be at least 8.
        if (size_t(pitch) < rowBytes) return INVALIDCALL;
        // Source rows count from 0 while target rows count from area.top. The last row reads just
        // rowBytes, so the source needs no padding after it.
        for (int32_t row = area.top; row < area.bottom; ++row)
            memcpy(pixels.data() + size_t(row) * levelPitch + size_t(area.left) * pixelBytes,
                   static_cast<const uint8_t*>(source) + size_t(row - area.top) * pitch, rowBytes);
        return OK;
    }
    const SurfaceDesc& Desc() const { return desc; }

  private:
    SurfaceDesc desc;
    bool lockable;
    Texture* container;
    uint32_t references = 1;
    bool locked = false;
    std::vector<uint8_t> pixels;
};

// A texture with exactly one level, held by value, so texture and level share one allocation and
// one reference count. Level indexes other than 0 are refused. Locks and writes reach the level
// directly and add no line to the device's log.
class RecordingTexture : public RefCounted<Texture>, public RecordedObject {
  public:
    // The level is built before the constructor body runs, so it takes the lower number: a
    // surface4 is followed by texture5. Passing this is fine here because the surface just stores
    // it.
    explicit RecordingTexture(const SurfaceDesc& desc) : level(desc, true, this) { name = Next("texture"); }
    uint32_t GetLevelCount() override { return 1; }
    Result GetLevelDesc(uint32_t index, SurfaceDesc& out) override {
        return index == 0 ? level.GetDesc(out) : INVALIDCALL;
    }
    Result GetSurfaceLevel(uint32_t index, Surface** out) override {
        if (!out || index != 0) return INVALIDCALL;
        // This raises the texture's own count, so the caller's Release on the surface balances it.
        level.AddRef();
        *out = &level;
        return OK;
    }
    Result LockRect(uint32_t index, LockedRect& out, const Rect* rect, uint32_t flags) override {
        return index == 0 ? level.LockRect(out, rect, flags) : INVALIDCALL;
    }
    Result UnlockRect(uint32_t index) override { return index == 0 ? level.UnlockRect() : INVALIDCALL; }
    Result WriteRect(uint32_t index, const Rect* rect, const void* source, int32_t pitch) override {
        return index == 0 ? level.Write(rect, source, pitch) : INVALIDCALL;
    }
    Result AddDirtyRect(const Rect*) override { return OK; }
    void PreLoad() override {}
    uint32_t SetPriority(uint32_t value) override {
        // After the swap, value holds the previous priority, which is what the call returns.
        std::swap(priority, value);
        return value;
    }

  private:
    RecordingSurface level;
    uint32_t priority = 0;
};

// A vertex buffer whose bytes live in a vector that is sized once and not resized, so locked
// pointers and the data read by DrawPrimitive stay put for the life of the buffer.
class RecordingVertexBuffer : public RefCounted<VertexBuffer>, public RecordedObject {
  public:
    explicit RecordingVertexBuffer(const VertexBufferDesc& bufferDesc)
        : desc(bufferDesc), bytes(desc.length, 0) {
        name = Next("buffer");
    }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
        if (!data) return INVALIDCALL;
        *data = nullptr;
        if (locked || offset > desc.length) return INVALIDCALL;
        // Size 0 means the rest of the buffer: with length 100 and offset 60 it becomes 40. At
        // offset 100 nothing is left, and the next test refuses the lock.
        if (size == 0) size = desc.length - offset;
        // Compared with the remaining length, not as offset + size, which could wrap around in 32
        // bits. The earlier offset test keeps the subtraction from going below 0.
        if (size == 0 || size > desc.length - offset) return INVALIDCALL;
        locked = true;
        *data = bytes.data() + offset;
        return OK;
    }
    Result Unlock() override {
        if (!locked) return INVALIDCALL;
        locked = false;
        return OK;
    }
    Result GetDesc(VertexBufferDesc& out) override {
        out = desc;
        return OK;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes; }

  private:
    // Declared before bytes, because the constructor sizes bytes from desc.length and members are
    // initialised in order of declaration.
    VertexBufferDesc desc;
    std::vector<uint8_t> bytes;
    bool locked = false;
};

class RecordingDeclaration : public DeclarationRecord, public RecordedObject {
  public:
    explicit RecordingDeclaration(std::vector<VertexElement> list) : DeclarationRecord(std::move(list)) {
        name = Next("declaration");
    }
};

// Keeps the uniform list worked out from the shader texts. The list does not change after
// construction, so a reference from Uniforms stays good as long as the program lives.
class RecordingProgram : public RefCounted<Program>, public RecordedObject {
  public:
    explicit RecordingProgram(std::vector<UniformDesc> list) : uniforms(std::move(list)) {
        name = Next("program");
    }
    const std::vector<UniformDesc>& Uniforms() override { return uniforms; }

  private:
    std::vector<UniformDesc> uniforms;
};

// Binds an object to a slot, with null emptying it. The new reference is taken before the slot
// changes, so binding the object that is already there cannot drop its count to 0 on the way.
template <class T> void Hold(Ref<T>& slot, T* object) {
    if (object) object->AddRef();
    slot = Ref<T>(object);
}

} // namespace

RecordingDevice::RecordingDevice(const Caps& deviceCaps, const DisplayMode& mode,
                                 const PresentParameters& params)
    : DeviceBase(deviceCaps, mode), present(params) {
    transforms.fill(RECORDING_IDENTITY);
    MakeBackBuffer();
}

// Makes the back buffer and the optional depth surface from the present parameters, then binds
// them and resets the viewport. It writes to the state shadow, so a caller that replaces the
// shadow must do so first, as Reset does.
void RecordingDevice::MakeBackBuffer() {
    // Width and height fall back to the display mode separately: with a 1920 by 1080 mode, a
    // request of 0 by 720 gives 1920 by 720.
    uint32_t width = present.backBufferWidth ? present.backBufferWidth : displayMode.width;
    uint32_t height = present.backBufferHeight ? present.backBufferHeight : displayMode.height;
    backBuffer = Ref<Surface>(new RecordingSurface(
        SurfaceDesc{FMT_A8R8G8B8, USAGE_RENDERTARGET, POOL_DEFAULT, width, height, 0}, true, nullptr));
    // Dropped first, so a Reset that turns the automatic depth surface off does not keep the old
    // one.
    autoDepthStencil.Reset();
    if (present.enableAutoDepthStencil)
        autoDepthStencil = Ref<Surface>(new RecordingSurface(
            SurfaceDesc{present.autoDepthStencilFormat, USAGE_DEPTHSTENCIL, POOL_DEFAULT, width, height, 0},
            false, nullptr));
    // Slot 0 is cleared here as well, which is why the back buffer is bound after the loop.
    for (auto& target : targets)
        target.Reset();
    targets[0] = backBuffer;
    depthStencil = autoDepthStencil;
    // Replaces the shadow's default of 1: depth testing starts on just when there is an automatic
    // depth surface.
    shadow.render[RS_ZENABLE] = present.enableAutoDepthStencil ? 1 : 0;
    viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
}

// Empties the text log and the captured draws together. Bound objects, states and constants stay
// as they are.
void RecordingDevice::ClearLog() {
    log.clear();
    draws.clear();
}

void RecordingDevice::Record(const char* line) {
    // Capture gates the log alone; callers still check arguments and store state, so results are
    // the same with it off.
    if (capture) log.emplace_back(line);
}

std::string RecordingDevice::Name(Unknown* object) {
    // Casts sideways from the interface to the naming base. The result is null both for a null
    // object and for one not made by these classes, so either is logged as "null".
    auto* recorded = dynamic_cast<RecordedObject*>(object);
    return recorded ? recorded->name : "null";
}

Result RecordingDevice::TestCooperativeLevel() {
    Record("TestCooperativeLevel()");
    // Queued results are handed out one per call, oldest first. With two queued, the third call
    // returns OK.
    if (cooperativeLevels.empty()) return OK;
    Result result = cooperativeLevels.front();
    cooperativeLevels.pop_front();
    return result;
}

Result RecordingDevice::Reset(PresentParameters& params) {
    char line[128];
    std::snprintf(line, sizeof line, "Reset(%u,%u,%d,%u)", params.backBufferWidth, params.backBufferHeight,
                  params.windowed ? 1 : 0, params.swapEffect);
    Record(line);
    // Checked before anything changes, so a failed Reset leaves the bindings and states as they
    // were.
    if (resetFailures > 0) {
        --resetFailures;
        return INVALIDCALL;
    }
    // The parameters and the fresh shadow must be in place before MakeBackBuffer runs, as it reads
    // the first and writes the depth state into the second.
    present = params;
    shadow = StateShadow();
    transforms.fill(RECORDING_IDENTITY);
    for (auto& texture : textures)
        texture.Reset();
    declaration.Reset();
    // The stream offset and stride can stay, because DrawPrimitive refuses to run without a buffer
    // and SetStreamSource sets both along with the next one.
    streamBuffer.Reset();
    fvf = 0;
    MakeBackBuffer();
    return OK;
}

Result RecordingDevice::BeginScene() {
    Record("BeginScene()");
    return OK;
}

Result RecordingDevice::EndScene() {
    Record("EndScene()");
    return OK;
}

Result RecordingDevice::Present() {
    Record("Present()");
    return OK;
}

Result RecordingDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
    char line[96];
    // No pixels are touched. Depth is printed with %g, so flags 3, colour 0xFF000000, depth 1 and
    // stencil 0 read "Clear(3,0xFF000000,1,0)".
    std::snprintf(line, sizeof line, "Clear(%u,0x%08X,%g,%u)", flags, colour, static_cast<double>(z),
                  stencil);
    Record(line);
    return OK;
}

Result RecordingDevice::SetViewport(const Viewport& value) {
    char line[96];
    // The line leaves out the depth range, so two viewports that differ just in that look alike in
    // the log; GetViewport returns the full value.
    std::snprintf(line, sizeof line, "SetViewport(%u,%u,%u,%u)", value.x, value.y, value.width, value.height);
    Record(line);
    viewport = value;
    return OK;
}

Result RecordingDevice::GetViewport(Viewport& out) {
    out = viewport;
    return OK;
}

Result RecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
    char line[64];
    // Values are printed as unsigned integers, so a float state shows its bit pattern:
    // FloatBits(1.0f) appears as 1065353216.
    std::snprintf(line, sizeof line, "SetRenderState(%u,%u)", state, value);
    Record(line);
    // The line is already recorded, so a state out of range is visible in the log but leaves the
    // shadow alone.
    if (state >= RENDER_STATE_COUNT) return INVALIDCALL;
    shadow.render[state] = value;
    return OK;
}

Result RecordingDevice::GetRenderState(uint32_t state, uint32_t& value) {
    if (state >= RENDER_STATE_COUNT) return INVALIDCALL;
    value = shadow.render[state];
    return OK;
}

Result RecordingDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "SetSamplerState(%u,%u,%u)", stage, type, value);
    Record(line);
    if (stage >= SAMPLER_STAGES || type >= SAMPLER_STATE_COUNT) return INVALIDCALL;
    shadow.sampler[stage][type] = value;
    return OK;
}

Result RecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "SetTextureStageState(%u,%u,%u)", stage, type, value);
    Record(line);
    if (stage >= TEXTURE_STAGES || type >= STAGE_STATE_COUNT) return INVALIDCALL;
    shadow.stage[stage][type] = value;
    return OK;
}

Result RecordingDevice::SetTransform(uint32_t slot, const float* matrix) {
    char line[48];
    std::snprintf(line, sizeof line, "SetTransform(%u)", slot);
    Record(line);
    if (!matrix) return INVALIDCALL;
    // View, projection and world map to entries 0, 1 and 2. Another slot is logged and accepted
    // but not stored, and GetTransform answers identity for it. The matrix must hold 16 floats.
    int index = slot == TS_VIEW ? 0 : slot == TS_PROJECTION ? 1 : slot == TS_WORLD ? 2 : -1;
    if (index >= 0) std::copy(matrix, matrix + 16, transforms[index].begin());
    return OK;
}

Result RecordingDevice::GetTransform(uint32_t slot, float* matrix) {
    if (!matrix) return INVALIDCALL;
    int index = slot == TS_VIEW ? 0 : slot == TS_PROJECTION ? 1 : slot == TS_WORLD ? 2 : -1;
    const auto& source = index >= 0 ? transforms[index] : RECORDING_IDENTITY;
    std::copy(source.begin(), source.end(), matrix);
    return OK;
}

Result RecordingDevice::SetLight(uint32_t index, const Light& light) {
    char line[48];
    // The index and type are logged, not the other light values. Enabling is stored apart, so a
    // light may be set and enabled in either order.
    std::snprintf(line, sizeof line, "SetLight(%u,%u)", index, light.type);
    Record(line);
    if (index >= MAX_LIGHTS) return INVALIDCALL;
    lights[index] = light;
    return OK;
}

Result RecordingDevice::LightEnable(uint32_t index, bool enable) {
    char line[48];
    std::snprintf(line, sizeof line, "LightEnable(%u,%d)", index, enable ? 1 : 0);
    Record(line);
    if (index >= MAX_LIGHTS) return INVALIDCALL;
    lightEnabled[index] = enable;
    return OK;
}

Result RecordingDevice::SetMaterial(const Material& value) {
    // This line has no parentheses, unlike its neighbours, which matters to code that compares log
    // text.
    Record("SetMaterial");
    material = value;
    return OK;
}

Result RecordingDevice::SetFVF(uint32_t value) {
    char line[48];
    std::snprintf(line, sizeof line, "SetFVF(0x%X)", value);
    Record(line);
    // RecordDraw copies this value into the captured draws.
    fvf = value;
    return OK;
}

Result RecordingDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    std::vector<VertexElement> list;
    bool valid = ReadDeclaration(elements, list);
    auto* declarationRecord = valid ? new RecordingDeclaration(std::move(list)) : nullptr;
    // Built after the object because the line carries its name: a good list of 3 elements gives
    // something like "CreateVertexDeclaration(3)=declaration7", a bad one
    // "CreateVertexDeclaration(0)=fail". The count is read from the record since the list has been
    // moved into it.
    std::string line = "CreateVertexDeclaration(" +
                       std::to_string(valid ? declarationRecord->Elements().size() : 0) +
                       ")=" + (valid ? declarationRecord->name : "fail");
    Record(line.c_str());
    if (!valid) return INVALIDCALL;
    *out = declarationRecord;
    return OK;
}

Result RecordingDevice::SetVertexDeclaration(VertexDeclaration* value) {
    Record(("SetVertexDeclaration(" + Name(value) + ")").c_str());
    Hold(declaration, value);
    return OK;
}

Result RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t value, uint32_t pool,
                                           VertexBuffer** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    char line[96];
    std::snprintf(line, sizeof line, "CreateVertexBuffer(%u,0x%X,0x%X,%u)", length, usage, value, pool);
    Record(line);
    // A pending failure is used up before the length is looked at, so a call with length 0 also
    // counts against it and reports lack of memory.
    if (vertexBufferFailures > 0) {
        --vertexBufferFailures;
        return OUTOFVIDEOMEMORY;
    }
    if (length == 0) return INVALIDCALL;
    *out = new RecordingVertexBuffer(VertexBufferDesc{length, usage, value, pool});
    return OK;
}

Result RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                        uint32_t stride) {
    std::string line = "SetStreamSource(" + std::to_string(stream) + "," + Name(buffer) + "," +
                       std::to_string(offset) + "," + std::to_string(stride) + ")";
    Record(line.c_str());
    // Stream 0 is the one stream kept. Another index is logged and refused, and the current
    // binding stays.
    if (stream != 0) return INVALIDCALL;
    Hold(streamBuffer, buffer);
    streamOffset = offset;
    streamStride = stride;
    return OK;
}

// Copies the vertices of a draw, so later writes to the buffer or the caller's memory do not
// change the capture. Callers check type, count and stride first, because the full range is read
// here. A list of 2 triangles with stride 28 copies 6 * 28 = 168 bytes.
void RecordingDevice::RecordDraw(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices,
                                 uint32_t stride) {
    if (!capture) return;
    RecordedDraw draw;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.texture = textures[0].Get();
    draw.stride = stride;
    draw.fvf = fvf;
    draw.vertices.assign(vertices,
                         vertices + static_cast<size_t>(VertexCount(type, primitiveCount)) * stride);
    draws.push_back(std::move(draw));
}

Result RecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    char line[64];
    std::snprintf(line, sizeof line, "DrawPrimitive(%u,%u,%u)", type, startVertex, primitiveCount);
    Record(line);
    uint32_t count = VertexCount(type, primitiveCount);
    // The cast is unchecked, so a bound buffer must come from this class's CreateVertexBuffer.
    auto* buffer = static_cast<RecordingVertexBuffer*>(streamBuffer.Get());
    // A count of 0 covers both an unknown primitive type and a draw of no primitives.
    if (count == 0 || !buffer || streamStride == 0) return INVALIDCALL;
    // Worked out in 64 bits so large starts cannot wrap past the range test. With stride 28,
    // offset 0, 2 listed triangles and a 280 byte buffer, start 4 ends at 112 + 168 = 280 and
    // fits; start 5 ends at 308 and is refused.
    uint64_t begin = streamOffset + static_cast<uint64_t>(startVertex) * streamStride;
    if (begin + static_cast<uint64_t>(count) * streamStride > buffer->Bytes().size()) return INVALIDCALL;
    RecordDraw(type, primitiveCount, buffer->Bytes().data() + begin, streamStride);
    return OK;
}

Result RecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                        uint32_t stride) {
    char line[64];
    std::snprintf(line, sizeof line, "DrawPrimitiveUP(%u,%u,%u)", type, primitiveCount, stride);
    Record(line);
    if (VertexCount(type, primitiveCount) == 0 || !vertices || stride == 0) return INVALIDCALL;
    RecordDraw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride);
    // As in Direct3D 9, drawing from user memory unbinds stream 0, so DrawPrimitive fails until
    // SetStreamSource is called again. A refused call returns earlier and keeps the binding.
    streamBuffer.Reset();
    return OK;
}

Result RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      uint32_t format, uint32_t pool, Texture** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    char line[96];
    std::snprintf(line, sizeof line, "CreateTexture(%u,%u,%u,0x%X,%u,%u)", width, height, levels, usage,
                  format, pool);
    Record(line);
    // Pending failures come before the size and format checks, as in CreateVertexBuffer, so an
    // invalid request uses one up too.
    if (textureFailures > 0) {
        --textureFailures;
        return OUTOFVIDEOMEMORY;
    }
    // The level count is logged but not checked, and the texture made has one level whatever was
    // asked for.
    if (width == 0 || height == 0 || BytesPerPixel(format) == 0) return INVALIDCALL;
    *out = new RecordingTexture(SurfaceDesc{format, usage, pool, width, height, 0});
    return OK;
}

Result RecordingDevice::UpdateTexture(Texture* source, Texture* destination) {
    Record(("UpdateTexture(" + Name(source) + "," + Name(destination) + ")").c_str());
    // Checks the pair and copies nothing, so the destination keeps its own pixels.
    return source && destination && source != destination ? OK : INVALIDCALL;
}

Result RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
    Record(("SetTexture(" + std::to_string(stage) + "," + Name(texture) + ")").c_str());
    if (stage >= TEXTURE_STAGES) return INVALIDCALL;
    // The slot holds a reference, so a bound texture outlives its caller's Release until it is
    // replaced, unbound with null or dropped by Reset.
    Hold(textures[stage], texture);
    return OK;
}

Result RecordingDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                           uint32_t multiSample, uint32_t, bool lockable, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    char line[96];
    std::snprintf(line, sizeof line, "CreateRenderTarget(%u,%u,%u,%u,%d)", width, height, format, multiSample,
                  lockable ? 1 : 0);
    Record(line);
    // Depth formats have a pixel size too, so they need their own test to be kept out of colour
    // targets.
    if (width == 0 || height == 0 || BytesPerPixel(format) == 0 || IsDepthFormat(format)) return INVALIDCALL;
    *out = new RecordingSurface(
        SurfaceDesc{format, USAGE_RENDERTARGET, POOL_DEFAULT, width, height, multiSample}, lockable, nullptr);
    return OK;
}

Result RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                  uint32_t multiSample, uint32_t, bool, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    char line[96];
    std::snprintf(line, sizeof line, "CreateDepthStencilSurface(%u,%u,%u,%u)", width, height, format,
                  multiSample);
    Record(line);
    // The three depth formats all have a known pixel size, so this test also rules out unknown
    // formats. The surface is made without lock access.
    if (width == 0 || height == 0 || !IsDepthFormat(format)) return INVALIDCALL;
    *out = new RecordingSurface(
        SurfaceDesc{format, USAGE_DEPTHSTENCIL, POOL_DEFAULT, width, height, multiSample}, false, nullptr);
    return OK;
}

Result RecordingDevice::SetRenderTarget(uint32_t slot, Surface* surface) {
    Record(("SetRenderTarget(" + std::to_string(slot) + "," + Name(surface) + ")").c_str());
    // Slot 0 must keep a surface, which is also what lets the code below read its description.
    // Other slots accept null to unbind.
    if (slot >= targets.size() || (slot == 0 && !surface)) return INVALIDCALL;
    Hold(targets[slot], surface);
    if (slot == 0) {
        SurfaceDesc desc;
        surface->GetDesc(desc);
        // Binding slot 0 widens the viewport to the whole surface. No SetViewport line is logged
        // for this, so the log alone does not show the change.
        viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    }
    return OK;
}

Result RecordingDevice::GetRenderTarget(uint32_t slot, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    // A slot out of range is treated like an empty one and gives NOTAVAILABLE. On success the
    // caller owns a reference and must release it.
    return HandOut<Surface>(slot < targets.size() ? targets[slot].Get() : nullptr, out);
}

Result RecordingDevice::SetDepthStencilSurface(Surface* surface) {
    Record(("SetDepthStencilSurface(" + Name(surface) + ")").c_str());
    Hold(depthStencil, surface);
    return OK;
}

Result RecordingDevice::GetDepthStencilSurface(Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    return HandOut<Surface>(depthStencil.Get(), out);
}

Result RecordingDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    // There is one swap chain with one back buffer, so indexes other than 0 are refused.
    if (swapChain != 0 || index != 0) return INVALIDCALL;
    return HandOut<Surface>(backBuffer.Get(), out);
}

Result RecordingDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                                    const Rect* destinationRect, uint32_t filter) {
    Record(("StretchRect(" + Name(source) + "," + Name(destination) + "," + std::to_string(filter) + ")")
               .c_str());
    if (!source || !destination || source == destination) return INVALIDCALL;
    SurfaceDesc a, b;
    source->GetDesc(a);
    destination->GetDesc(b);
    Rect ignored;
    // The rectangles are resolved just to validate them: a null one stands for the whole surface,
    // and one that is empty or leaves its surface refuses the call. No pixels are copied.
    if (!ResolveRect(sourceRect, a.width, a.height, ignored) ||
        !ResolveRect(destinationRect, b.width, b.height, ignored))
        return INVALIDCALL;
    return OK;
}

RecordingSystem::RecordingSystem() {
    AdapterDesktop desktop;
    desktop.mode = RECORDING_MODE;
    // The adapter count comes from this list, and the adapter queries use it for their range
    // checks.
    adapters.push_back(desktop);
    modes.push_back(RECORDING_MODE);
    caps.maxTextureWidth = caps.maxTextureHeight = 8192;
    caps.simultaneousRenderTargets = 4;
    caps.vertexShaderVersion = 0xFFFE0300u;
    caps.pixelShaderVersion = 0xFFFF0300u;
    caps.rasterCaps = RASTERCAPS_FOGTABLE | RASTERCAPS_FOGVERTEX;
}

void RecordingSystem::FailCreateDevice(int count, Result result) {
    // Sets how many of the coming CreateDevice calls fail and with what result. A new call
    // replaces the remaining count instead of adding to it.
    createFailures = count;
    createFailure = result;
}

uint32_t RecordingSystem::GetAdapterCount() {
    return static_cast<uint32_t>(adapters.size());
}

Result RecordingSystem::GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& out) {
    if (adapter >= adapters.size()) return INVALIDCALL;
    out = identifier;
    return OK;
}

Result RecordingSystem::GetDeviceCaps(uint32_t adapter, uint32_t, Caps& out) {
    if (adapter >= adapters.size()) return INVALIDCALL;
    out = caps;
    // Adapters share one set of capabilities, so the ordinal is filled in on the caller's copy.
    out.adapterOrdinal = adapter;
    return OK;
}

Result RecordingSystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) {
    if (adapter >= adapters.size()) return INVALIDCALL;
    out = adapters[adapter].mode;
    return OK;
}

Result RecordingSystem::GetAdapterDesktop(uint32_t adapter, AdapterDesktop& out) {
    if (adapter >= adapters.size()) return INVALIDCALL;
    out = adapters[adapter];
    return OK;
}

uint32_t RecordingSystem::GetAdapterModeCount(uint32_t adapter) {
    // The mode list is shared by the adapters. An unknown adapter has 0 modes, which lets
    // EnumAdapterModes test the adapter and the mode index in one comparison.
    return adapter < adapters.size() ? static_cast<uint32_t>(modes.size()) : 0;
}

Result RecordingSystem::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out) {
    if (mode >= GetAdapterModeCount(adapter)) return INVALIDCALL;
    out = modes[mode];
    return OK;
}

Result RecordingSystem::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, uint32_t, bool,
                                                   uint32_t samples) {
    if (adapter >= adapters.size()) return INVALIDCALL;
    // Bit n of the mask allows n samples: a mask of 0x14 allows 2 and 4. Counts of 0 and 1 pass
    // without it, and the limit of 32 keeps the shift defined.
    return samples <= 1 || (samples < 32 && (multiSampleMask & (1u << samples))) ? OK : NOTAVAILABLE;
}

Result RecordingSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, void*, uint32_t behaviour,
                                     PresentParameters& params, Device** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    char line[160];
    std::snprintf(
        line, sizeof line, "CreateDevice(%u,%u,0x%X,%ux%u,fmt%u,count%u,swap%u,depth%u,interval0x%X)",
        adapter, deviceType, behaviour, params.backBufferWidth, params.backBufferHeight,
        params.backBufferFormat, params.backBufferCount, params.swapEffect,
        params.enableAutoDepthStencil ? params.autoDepthStencilFormat : 0, params.presentationInterval);
    // Goes to the system's own log, not the device's, and does so before the failure checks, so
    // failed attempts are listed as well.
    log.emplace_back(line);
    if (createFailures > 0) {
        --createFailures;
        return createFailure;
    }
    if (adapter >= adapters.size()) return INVALIDCALL;
    auto* device = new RecordingDevice(caps, adapters[adapter].mode, params);
    // The first reference belongs to the caller and this second one to lastDevice. The device
    // therefore survives the caller's Release and can still be inspected until lastDevice is
    // replaced.
    device->AddRef();
    lastDevice = Ref<RecordingDevice>(device);
    *out = device;
    return OK;
}

} // namespace host::gpu

namespace host::gpu {

Result RecordingDevice::CreateProgram(const char* vertex, const char* fragment,
                                      const std::vector<std::string>&, Program** out, ProgramError& error) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    // Cleared first, so a successful call does not leave an older error behind.
    error = ProgramError{};
    const std::string vertexText = vertex ? vertex : "", fragmentText = fragment ? fragment : "";
    // Nothing is compiled: the text "#error" anywhere in a shader, even in a comment, makes it
    // fail. If both texts hold it, the vertex stage is the one reported.
    const bool vertexFails = vertexText.find("#error") != std::string::npos;
    if (vertexFails || fragmentText.find("#error") != std::string::npos) {
        Record("CreateProgram(failed)");
        error.inFragment = !vertexFails;
        error.log = "0:1(1): error: #error\n";
        return FAIL;
    }
    // The uniforms come from the declarations in the texts. A null text was turned into an empty
    // one above and declares none.
    auto* made = new RecordingProgram(DeclaredUniforms(vertexText, fragmentText));
    Record(("CreateProgram(" + made->name + ")").c_str());
    *out = made;
    return OK;
}

Result RecordingDevice::SetProgram(Program* value) {
    Record(("SetProgram(" + Name(value) + ")").c_str());
    // Null unbinds the program, after which constant writes are refused. Stored constants belong
    // to the device and are not cleared by a change of program.
    Hold(program, value);
    return OK;
}

// Logs a constant write and checks that a program is bound; the three callers store the values
// themselves if this returns OK. Two float registers from 4 for the vertex stage read
// "SetProgramConstantF(v,4,2)".
Result RecordingDevice::WriteConstants(char kind, bool vertexStage, uint32_t start, uint32_t count) {
    char line[64];
    std::snprintf(line, sizeof line, "SetProgramConstant%c(%c,%u,%u)", kind, vertexStage ? 'v' : 'f', start,
                  count);
    Record(line);
    return program ? OK : INVALIDCALL;
}

Result RecordingDevice::SetProgramConstantF(bool vertexStage, uint32_t start, const float* data,
                                            uint32_t count) {
    Result result = WriteConstants('F', vertexStage, start, count);
    // A register takes four floats: with start 4 and count 2, data[0] to data[3] go to register 4
    // and data[4] to data[7] to register 5. A refused write skips the loop.
    for (uint32_t i = 0; i < count && result == OK; ++i)
        std::copy(data + 4 * i, data + 4 * i + 4, constants[{vertexStage, start + i}].f.begin());
    return result;
}

Result RecordingDevice::SetProgramConstantI(bool vertexStage, uint32_t start, const int32_t* data,
                                            uint32_t count) {
    Result result = WriteConstants('I', vertexStage, start, count);
    for (uint32_t i = 0; i < count && result == OK; ++i)
        std::copy(data + 4 * i, data + 4 * i + 4, constants[{vertexStage, start + i}].i.begin());
    return result;
}

Result RecordingDevice::SetProgramConstantB(bool vertexStage, uint32_t start, const int32_t* data,
                                            uint32_t count) {
    Result result = WriteConstants('B', vertexStage, start, count);
    // Booleans take one value per register, not four, which matches RegistersPerElement giving a
    // bvec3 three registers.
    for (uint32_t i = 0; i < count && result == OK; ++i)
        constants[{vertexStage, start + i}].b = data[i];
    return result;
}

std::array<float, 4> RecordingDevice::ConstantF(bool vertexStage, uint32_t index) const {
    // Looks up without inserting, so asking for a register that was not written gives zeros and
    // leaves the map unchanged.
    auto found = constants.find({vertexStage, index});
    return found == constants.end() ? std::array<float, 4>{} : found->second.f;
}

std::array<int32_t, 4> RecordingDevice::ConstantI(bool vertexStage, uint32_t index) const {
    auto found = constants.find({vertexStage, index});
    return found == constants.end() ? std::array<int32_t, 4>{} : found->second.i;
}

int32_t RecordingDevice::ConstantB(bool vertexStage, uint32_t index) const {
    auto found = constants.find({vertexStage, index});
    return found == constants.end() ? 0 : found->second.b;
}

} // namespace host::gpu
