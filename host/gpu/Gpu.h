#pragma once
// The GPU as the renderer speaks to it: a Direct3D-9-shaped system and device of our own. The GL device
// keeps every difference to OpenGL inside host/gpu (clip space, pixel centres, clears, missing textures,
// state defaults); the recording device logs the calls for tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::gpu {

// Results: negative values are failures.
using Result = int32_t;
constexpr Result OK = 0;
constexpr Result FAIL = static_cast<Result>(0x80004005u);
constexpr Result OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
constexpr Result OUTOFVIDEOMEMORY = static_cast<Result>(0x8876017Cu);
constexpr Result DEVICELOST = static_cast<Result>(0x88760868u);
constexpr Result DEVICENOTRESET = static_cast<Result>(0x88760869u);
constexpr Result NOTAVAILABLE = static_cast<Result>(0x8876086Au);
constexpr Result INVALIDCALL = static_cast<Result>(0x8876086Cu);
inline bool Failed(Result result) {
    return result < 0;
}

// Pixel formats.
constexpr uint32_t FMT_UNKNOWN = 0;
constexpr uint32_t FMT_R8G8B8 = 20;
constexpr uint32_t FMT_A8R8G8B8 = 21;
constexpr uint32_t FMT_X8R8G8B8 = 22;
constexpr uint32_t FMT_R5G6B5 = 23;
constexpr uint32_t FMT_A4R4G4B4 = 26;
constexpr uint32_t FMT_D32 = 71;
constexpr uint32_t FMT_D24S8 = 75;
constexpr uint32_t FMT_D16 = 80;
constexpr uint32_t FMT_R16F = 111;
constexpr uint32_t FMT_R32F = 114;

// Memory pools and usages.
constexpr uint32_t POOL_DEFAULT = 0;
constexpr uint32_t POOL_MANAGED = 1;
constexpr uint32_t POOL_SYSTEMMEM = 2;
constexpr uint32_t USAGE_RENDERTARGET = 0x1;
constexpr uint32_t USAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t USAGE_WRITEONLY = 0x8;
constexpr uint32_t USAGE_DYNAMIC = 0x200;

// Lock flags.
constexpr uint32_t LOCK_READONLY = 0x10;
constexpr uint32_t LOCK_NOOVERWRITE = 0x1000;
constexpr uint32_t LOCK_DISCARD = 0x2000;
constexpr uint32_t LOCK_NO_DIRTY_UPDATE = 0x8000;

// Clear flags.
constexpr uint32_t CLEAR_TARGET = 1;
constexpr uint32_t CLEAR_ZBUFFER = 2;
constexpr uint32_t CLEAR_STENCIL = 4;

// Primitive types.
constexpr uint32_t PT_POINTLIST = 1;
constexpr uint32_t PT_LINELIST = 2;
constexpr uint32_t PT_LINESTRIP = 3;
constexpr uint32_t PT_TRIANGLELIST = 4;
constexpr uint32_t PT_TRIANGLESTRIP = 5;
constexpr uint32_t PT_TRIANGLEFAN = 6;

// Transform slots.
constexpr uint32_t TS_VIEW = 2;
constexpr uint32_t TS_PROJECTION = 3;
constexpr uint32_t TS_WORLD = 256;

// Flexible vertex format bits (each present element in this order).
constexpr uint32_t FVF_XYZ = 0x2;
constexpr uint32_t FVF_XYZRHW = 0x4;
constexpr uint32_t FVF_NORMAL = 0x10;
constexpr uint32_t FVF_DIFFUSE = 0x40;
constexpr uint32_t FVF_TEX1 = 0x100;

// Render states.
constexpr uint32_t RS_ZENABLE = 7;
constexpr uint32_t RS_FILLMODE = 8;
constexpr uint32_t RS_SHADEMODE = 9;
constexpr uint32_t RS_ZWRITEENABLE = 14;
constexpr uint32_t RS_ALPHATESTENABLE = 15;
constexpr uint32_t RS_SRCBLEND = 19;
constexpr uint32_t RS_DESTBLEND = 20;
constexpr uint32_t RS_CULLMODE = 22;
constexpr uint32_t RS_ZFUNC = 23;
constexpr uint32_t RS_ALPHAREF = 24;
constexpr uint32_t RS_ALPHAFUNC = 25;
constexpr uint32_t RS_ALPHABLENDENABLE = 27;
constexpr uint32_t RS_FOGENABLE = 28;
constexpr uint32_t RS_FOGCOLOR = 34;
constexpr uint32_t RS_FOGTABLEMODE = 35;
constexpr uint32_t RS_FOGSTART = 36; // float bits
constexpr uint32_t RS_FOGEND = 37;   // float bits
constexpr uint32_t RS_FOGDENSITY = 38;
constexpr uint32_t RS_RANGEFOGENABLE = 48;
constexpr uint32_t RS_STENCILENABLE = 52;
constexpr uint32_t RS_STENCILFAIL = 53;
constexpr uint32_t RS_STENCILZFAIL = 54;
constexpr uint32_t RS_STENCILPASS = 55;
constexpr uint32_t RS_STENCILFUNC = 56;
constexpr uint32_t RS_STENCILREF = 57;
constexpr uint32_t RS_STENCILMASK = 58;
constexpr uint32_t RS_STENCILWRITEMASK = 59;
constexpr uint32_t RS_LIGHTING = 137;
constexpr uint32_t RS_AMBIENT = 139;
constexpr uint32_t RS_FOGVERTEXMODE = 140;
constexpr uint32_t RS_NORMALIZENORMALS = 143;
constexpr uint32_t RS_COLORWRITEENABLE = 168;
constexpr uint32_t RENDER_STATE_COUNT = 256;

// Values of render states.
constexpr uint32_t FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3;
constexpr uint32_t SHADE_FLAT = 1, SHADE_GOURAUD = 2;
constexpr uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
constexpr uint32_t CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4, CMP_GREATER = 5,
                   CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8;
constexpr uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
                   BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8,
                   BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11,
                   BLEND_BOTHSRCALPHA = 12, BLEND_BOTHINVSRCALPHA = 13, BLEND_BLENDFACTOR = 14,
                   BLEND_INVBLENDFACTOR = 15, BLEND_SRCCOLOR2 = 16, BLEND_INVSRCCOLOR2 = 17;
constexpr uint32_t FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3;
constexpr uint32_t STENCILOP_KEEP = 1, STENCILOP_ZERO = 2, STENCILOP_REPLACE = 3, STENCILOP_INCRSAT = 4,
                   STENCILOP_DECRSAT = 5, STENCILOP_INVERT = 6, STENCILOP_INCR = 7, STENCILOP_DECR = 8;

// Sampler states (stages 0 to 7) and their values.
constexpr uint32_t SAMP_ADDRESSU = 1;
constexpr uint32_t SAMP_ADDRESSV = 2;
constexpr uint32_t SAMP_MAGFILTER = 5;
constexpr uint32_t SAMP_MINFILTER = 6;
constexpr uint32_t SAMP_MIPFILTER = 7;
constexpr uint32_t SAMPLER_STATE_COUNT = 14;
constexpr uint32_t SAMPLER_STAGES = 8;
constexpr uint32_t TEXTURE_STAGES = 9; // stage 8 has no sampler states
constexpr uint32_t TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2;
constexpr uint32_t TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3;

// Texture-stage states and their values.
constexpr uint32_t TSS_COLOROP = 1;
constexpr uint32_t TSS_COLORARG1 = 2;
constexpr uint32_t TSS_COLORARG2 = 3;
constexpr uint32_t TSS_ALPHAOP = 4;
constexpr uint32_t TSS_ALPHAARG1 = 5;
constexpr uint32_t TSS_ALPHAARG2 = 6;
constexpr uint32_t STAGE_STATE_COUNT = 33;
constexpr uint32_t TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4;
constexpr uint32_t TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2;

// Presentation.
constexpr uint32_t PRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t PRESENT_INTERVAL_ONE = 1;
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3, SWAPEFFECT_FLIPEX = 5;
constexpr uint32_t CREATE_FPU_PRESERVE = 0x2;
constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t BACKBUFFER_TYPE_MONO = 0;
constexpr uint32_t DEVTYPE_HAL = 1;
constexpr uint32_t RASTERCAPS_FOGVERTEX = 0x80;
constexpr uint32_t RASTERCAPS_FOGTABLE = 0x100;

// Vertex declaration element types and usages.
constexpr uint8_t DECLTYPE_FLOAT1 = 0, DECLTYPE_FLOAT2 = 1, DECLTYPE_FLOAT3 = 2, DECLTYPE_FLOAT4 = 3,
                  DECLTYPE_D3DCOLOR = 4, DECLTYPE_UBYTE4 = 5, DECLTYPE_UNUSED = 17;
constexpr uint8_t DECLMETHOD_DEFAULT = 0;
constexpr uint8_t DECLUSAGE_POSITION = 0, DECLUSAGE_BLENDWEIGHT = 1, DECLUSAGE_BLENDINDICES = 2,
                  DECLUSAGE_NORMAL = 3, DECLUSAGE_PSIZE = 4, DECLUSAGE_TEXCOORD = 5, DECLUSAGE_TANGENT = 6,
                  DECLUSAGE_BINORMAL = 7, DECLUSAGE_TESSFACTOR = 8, DECLUSAGE_POSITIONT = 9,
                  DECLUSAGE_COLOR = 10, DECLUSAGE_FOG = 11, DECLUSAGE_DEPTH = 12, DECLUSAGE_SAMPLE = 13;

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct DisplayMode {
    uint32_t width = 0, height = 0;
    uint32_t refreshRate = 0; // 0 when the display does not say
    uint32_t format = FMT_UNKNOWN;
    uint32_t bitsPerPixel = 0;
};

// The desktop of an adapter as the display settings give it.
struct AdapterDesktop {
    int32_t x = 0, y = 0;
    DisplayMode mode;
    bool interlaced = false;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
};

struct Caps {
    uint32_t deviceType = DEVTYPE_HAL;
    uint32_t adapterOrdinal = 0;
    uint32_t masterAdapterOrdinal = 0;
    uint32_t adaptersInGroup = 1;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t simultaneousRenderTargets = 1;
    uint32_t vertexShaderVersion = 0, pixelShaderVersion = 0; // 0xFFFEmmnn / 0xFFFFmmnn
    uint32_t rasterCaps = 0;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    uint32_t backBufferFormat = FMT_A8R8G8B8;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = 0;
    uint32_t swapEffect = SWAPEFFECT_COPY;
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    uint32_t autoDepthStencilFormat = FMT_D24S8;
    uint32_t presentationInterval = PRESENT_INTERVAL_DEFAULT;
};

struct SurfaceDesc {
    uint32_t format = FMT_UNKNOWN;
    uint32_t usage = 0;
    uint32_t pool = POOL_DEFAULT;
    uint32_t width = 0, height = 0;
    uint32_t multiSampleType = 0;
};

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

// Lights and material of fixed-function lighting. Positions and directions are in world space.
constexpr uint32_t LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3;
constexpr uint32_t MAX_LIGHTS = 8;
struct ColourValue {
    float r = 0, g = 0, b = 0, a = 0;
};
struct Vector3 {
    float x = 0, y = 0, z = 0;
};
struct Light {
    uint32_t type = LIGHT_DIRECTIONAL;
    ColourValue diffuse, specular, ambient;
    Vector3 position, direction;
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};
struct Material {
    ColourValue diffuse, ambient, specular, emissive;
    float power = 0;
};

struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = DECLTYPE_FLOAT3;
    uint8_t method = DECLMETHOD_DEFAULT;
    uint8_t usage = DECLUSAGE_POSITION;
    uint8_t usageIndex = 0;
};
// The element that ends a declaration.
constexpr VertexElement DECL_END{0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

// Reference counting in the manner the renderer relies on: a new object has one reference; Release
// returns the references left and frees the object at 0.
class Unknown {
  public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    virtual ~Unknown() = default;
};

class Surface : public Unknown {
  public:
    virtual Result GetDesc(SurfaceDesc& out) = 0;
    // A rectangle outside the surface, a second lock or a surface that cannot be locked: INVALIDCALL.
    virtual Result LockRect(LockedRect& out, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class Texture : public Unknown {
  public:
    virtual uint32_t GetLevelCount() = 0;
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc& out) = 0;
    // The surface of a level; it shares the texture's references.
    virtual Result GetSurfaceLevel(uint32_t level, Surface** out) = 0;
    virtual Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
    // A rectangle of a level (the whole level when `rect` is null) from rows `pitch` bytes apart in the
    // caller's memory, as a lock of the rectangle, a copy of each row and the unlock would write it,
    // without the lock's own copy.
    virtual Result WriteRect(uint32_t level, const Rect* rect, const void* pixels, int32_t pitch) = 0;
    virtual Result AddDirtyRect(const Rect* rect) = 0;
    virtual void PreLoad() = 0;
    virtual uint32_t SetPriority(uint32_t priority) = 0;
};

struct VertexBufferDesc {
    uint32_t length = 0, usage = 0, fvf = 0, pool = POOL_DEFAULT;
};

class VertexBuffer : public Unknown {
  public:
    // size 0 locks from offset to the end.
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(VertexBufferDesc& out) = 0;
};

class VertexDeclaration : public Unknown {
  public:
    // The elements without the end marker.
    virtual const std::vector<VertexElement>& Elements() = 0;
};

// A compiled vertex and fragment program pair and its uniforms, described as a shader constant table
// describes its constants.
constexpr uint32_t PARAMCLASS_SCALAR = 0, PARAMCLASS_VECTOR = 1, PARAMCLASS_MATRIX_ROWS = 2,
                   PARAMCLASS_MATRIX_COLUMNS = 3, PARAMCLASS_OBJECT = 4;
constexpr uint32_t PARAMTYPE_BOOL = 1, PARAMTYPE_INT = 2, PARAMTYPE_FLOAT = 3, PARAMTYPE_SAMPLER = 10,
                   PARAMTYPE_SAMPLER1D = 11, PARAMTYPE_SAMPLER2D = 12, PARAMTYPE_SAMPLER3D = 13,
                   PARAMTYPE_SAMPLERCUBE = 14;

// One uniform. Registers hold four values (a boolean register one); a matrix element takes one register
// per column; a sampler's register index is its texture stage. A uniform both stages declare is listed
// once, in the vertex stage.
struct UniformDesc {
    std::string name; // array names without "[0]"
    bool inVertexStage = true;
    uint32_t registerIndex = 0, registerCount = 0;
    uint32_t parameterClass = PARAMCLASS_SCALAR, parameterType = PARAMTYPE_FLOAT;
    uint32_t rows = 1, columns = 1, elements = 1, bytes = 4;
};

class Program : public Unknown {
  public:
    // Vertex-stage uniforms first, then those only the fragment stage declares.
    virtual const std::vector<UniformDesc>& Uniforms() = 0;
};

// Why a program was not made: the stage that failed (a link failure counts as the fragment's) and the
// compiler's or linker's log.
struct ProgramError {
    bool inFragment = false;
    std::string log;
};

class Device : public Unknown {
  public:
    // Frame.
    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(PresentParameters& params) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;
    // Clears the viewport rectangle of the bound targets, whatever the write masks say.
    virtual Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
    virtual Result GetRasterStatus(bool& inVBlank) = 0;
    virtual Result GetDisplayMode(DisplayMode& out) = 0;
    virtual Result GetDeviceCaps(Caps& out) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport& out) = 0;

    // States.
    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result GetRenderState(uint32_t state, uint32_t& value) = 0;
    virtual Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    // 16 floats, row-major, points as row vectors on the left.
    virtual Result SetTransform(uint32_t slot, const float* matrix) = 0;
    virtual Result GetTransform(uint32_t slot, float* matrix) = 0;
    // Lights 0 to MAX_LIGHTS - 1; another index is INVALIDCALL.
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    virtual Result LightEnable(uint32_t index, bool enable) = 0;
    virtual Result SetMaterial(const Material& material) = 0;

    // Vertices.
    virtual Result SetFVF(uint32_t fvf) = 0;
    virtual Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) = 0;
    virtual Result SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                      VertexBuffer** out) = 0;
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                   uint32_t stride) = 0;
    virtual Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) = 0;

    // Programs. Attribute names bind to the locations of the vertex elements they stand for
    // ("in_Position", "in_Colour", "in_TextureCoord", "in_Normal" ...). A null program returns to
    // fixed-function drawing. Constants go to the current program's uniform at that register of that
    // stage: F takes four floats, I four integers and B one integer a register.
    virtual Result CreateProgram(const char* vertex, const char* fragment,
                                 const std::vector<std::string>& attributes, Program** out,
                                 ProgramError& error) = 0;
    virtual Result SetProgram(Program* program) = 0;
    virtual Result SetProgramConstantF(bool vertexStage, uint32_t start, const float* data,
                                       uint32_t count) = 0;
    virtual Result SetProgramConstantI(bool vertexStage, uint32_t start, const int32_t* data,
                                       uint32_t count) = 0;
    virtual Result SetProgramConstantB(bool vertexStage, uint32_t start, const int32_t* data,
                                       uint32_t count) = 0;

    // Textures and surfaces.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 uint32_t format, uint32_t pool, Texture** out) = 0;
    virtual Result UpdateTexture(Texture* source, Texture* destination) = 0;
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
    virtual Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                      uint32_t quality, bool lockable, Surface** out) = 0;
    virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                             uint32_t multiSample, uint32_t quality, bool discard,
                                             Surface** out) = 0;
    // Setting target 0 makes the viewport the whole target.
    virtual Result SetRenderTarget(uint32_t slot, Surface* surface) = 0;
    virtual Result GetRenderTarget(uint32_t slot, Surface** out) = 0;
    virtual Result SetDepthStencilSurface(Surface* surface) = 0;
    virtual Result GetDepthStencilSurface(Surface** out) = 0;
    virtual Result GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** out) = 0;
    // Rectangles outside either surface: INVALIDCALL and nothing copied. Null rectangles are whole.
    virtual Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                               const Rect* destinationRect, uint32_t filter) = 0;
};

class System {
  public:
    virtual ~System() = default;
    virtual uint32_t GetAdapterCount() = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& out) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps& out) = 0;
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) = 0;
    virtual Result GetAdapterDesktop(uint32_t adapter, AdapterDesktop& out) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out) = 0;
    virtual Result CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format,
                                              bool windowed, uint32_t samples) = 0;
    // window is the main window's handle (host::Window_Handle), null for a device without a window.
    virtual Result CreateDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t behaviour,
                                PresentParameters& params, Device** out) = 0;
};

// Which GL context the system makes.
enum class Backend {
    Surfaceless, // EGL without a window: a virtual 1920x1080, 60 Hz, 32-bit display
    Sdl,         // the SDL2 main window's own context
};
// Surfaceless when the window back end has no display (VEL_DISPLAY=none), else Sdl.
Backend BackendFromEnvironment();
std::unique_ptr<System> CreateSystem(Backend backend);

// Where failures to make a context or device are reported (the debug console); stderr until set.
void SetMessageSink(void (*sink)(const char* line));
// GL errors the driver reported since the process started (counted with VEL_GL_DEBUG=1).
uint64_t DebugErrorCount();
// Presents that showed a frame drawn straight into the window, with no copy, since the process started.
uint64_t DirectPresentCount();
// Draws of texels one for one over the whole window that the rasteriser did not make (a copy, or the
// texture's clear when it holds nothing else), since the process started.
uint64_t WindowCopyCount();
// Framebuffer blits (whole or partial copies between the window and textures), since the process started.
uint64_t FramebufferBlitCount();

// Runs whose frames nobody looks at turn the rasteriser off: every call is still made, checked and
// counted, but draws colour no pixel (clears and copies still happen). On again with each new device.
void SetRasterising(bool on);

// Reads what the window of an SDL device shows after Present, as B, G, R, A rows from the top.
Result ReadWindowPixels(Device* device, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height);

// Holds one reference to an object and releases it at the end of scope.
template <class T> class Ref {
  public:
    Ref() = default;
    explicit Ref(T* adopted) : object(adopted) {}
    Ref(const Ref& other) : object(other.object) {
        if (object) object->AddRef();
    }
    Ref& operator=(const Ref& other) {
        if (other.object) other.object->AddRef();
        Reset();
        object = other.object;
        return *this;
    }
    ~Ref() { Reset(); }
    void Reset() {
        if (object) object->Release();
        object = nullptr;
    }
    // For a Create* or Get* call: drops what was held and receives the new reference.
    T** Out() {
        Reset();
        return &object;
    }
    T* Get() const { return object; }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

  private:
    T* object = nullptr;
};

} // namespace host::gpu
