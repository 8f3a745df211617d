// The system over SDL2's displays (or one virtual display without a window) that makes GL devices.
#include "host/gpu/GlDevice.h"
#include "host/window/Window.h"

#include <SDL2/SDL.h>
#include <algorithm>

namespace host::gpu {
namespace {

// Without a window the display is virtual; its size keeps the game at the size it asks for.
constexpr DisplayMode VIRTUAL_MODE{1920, 1080, 60, FMT_X8R8G8B8, 32};

// Caps before a device exists: texture sizes every GL 3.3 driver here gives; the device reports its own.
constexpr uint32_t SAFE_TEXTURE_SIZE = 8192;

// Other depths have no format here, so FormatForBits(24) gives FMT_UNKNOWN and the caller still
// gets the rest of its mode.
uint32_t FormatForBits(uint32_t bits) {
    return bits == 32 ? FMT_X8R8G8B8 : bits == 16 ? FMT_R5G6B5 : FMT_UNKNOWN;
}

// Shared by the desktop query and the mode list, so both describe a display in the same terms.
DisplayMode ModeFromSdl(const SDL_DisplayMode& sdl) {
    DisplayMode mode;
    mode.width = static_cast<uint32_t>(sdl.w);
    mode.height = static_cast<uint32_t>(sdl.h);
    // SDL gives 0 for an unknown rate, which DisplayMode uses too. The max stops a negative rate
    // from wrapping to a huge unsigned one.
    mode.refreshRate = static_cast<uint32_t>(std::max(sdl.refresh_rate, 0));
    // SDL counts 24 bits for a 4-byte RGB888 desktop, which is a 32-bit display.
    mode.bitsPerPixel = SDL_BYTESPERPIXEL(sdl.format) * 8;
    mode.format = FormatForBits(mode.bitsPerPixel);
    return mode;
}

// Adapters are SDL display indices, or the single index 0 when surfaceless. Methods that take an
// adapter check it against GetAdapterCount first, so an SDL system whose video did not start has
// no valid adapter.
class GlSystem : public System {
  public:
    // A failed start does not throw: it leaves videoUp false for CreateDevice to report. The text
    // is copied at once because later SDL calls may overwrite SDL_GetError's buffer.
    explicit GlSystem(Backend chosen) : backend(chosen) {
        if (backend != Backend::Sdl) return;
        videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!videoUp) videoError = SDL_GetError();
    }
    ~GlSystem() override {
        // SDL counts subsystem starts, so only a start that succeeded here may be undone.
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    uint32_t GetAdapterCount() override {
        if (backend == Backend::Surfaceless) return 1;
        int count = videoUp ? SDL_GetNumVideoDisplays() : 0;
        // SDL returns a negative number on failure, which counts as no adapters.
        return count > 0 ? static_cast<uint32_t>(count) : 0;
    }

    Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& out) override {
        if (adapter >= GetAdapterCount()) return INVALIDCALL;
        out.driver = "opengl";
        // Stays "OpenGL" until CreateDevice has had a context to ask for the driver's own name.
        out.description = renderer;
        return OK;
    }

    Result GetDeviceCaps(uint32_t adapter, uint32_t, Caps& out) override {
        if (adapter >= GetAdapterCount()) return INVALIDCALL;
        out = Caps{};
        out.adapterOrdinal = out.masterAdapterOrdinal = adapter;
        out.maxTextureWidth = out.maxTextureHeight = SAFE_TEXTURE_SIZE;
        out.simultaneousRenderTargets = 4;
        // The low 16 bits are major and minor version, so 0x0300 is shader model 3.0 in both
        // stages.
        out.vertexShaderVersion = 0xFFFE0300u;
        out.pixelShaderVersion = 0xFFFF0300u;
        out.rasterCaps = RASTERCAPS_FOGTABLE | RASTERCAPS_FOGVERTEX;
        return OK;
    }

    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) override {
        AdapterDesktop desktop;
        Result result = GetAdapterDesktop(adapter, desktop);
        // The caller's mode is left as it was when the query fails.
        if (!Failed(result)) out = desktop.mode;
        return result;
    }

    Result GetAdapterDesktop(uint32_t adapter, AdapterDesktop& out) override {
        if (adapter >= GetAdapterCount()) return INVALIDCALL;
        out = AdapterDesktop{};
        if (backend == Backend::Surfaceless) {
            out.mode = VIRTUAL_MODE;
            return OK;
        }
        SDL_DisplayMode sdl;
        SDL_Rect bounds;
        if (SDL_GetCurrentDisplayMode(static_cast<int>(adapter), &sdl) != 0 ||
            SDL_GetDisplayBounds(static_cast<int>(adapter), &bounds) != 0)
            return NOTAVAILABLE;
        // The position lies in the desktop all displays share: one placed right of a 1920-wide
        // display at the origin has x = 1920.
        out.x = bounds.x;
        out.y = bounds.y;
        out.mode = ModeFromSdl(sdl);
        return OK;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter) override {
        if (adapter >= GetAdapterCount()) return 0;
        if (backend == Backend::Surfaceless) return 1;
        int count = SDL_GetNumDisplayModes(static_cast<int>(adapter));
        return count > 0 ? static_cast<uint32_t>(count) : 0;
    }

    Result EnumAdapterModes(uint32_t adapter, uint32_t index, DisplayMode& out) override {
        // A bad adapter has 0 modes, so this one test rejects it too.
        if (index >= GetAdapterModeCount(adapter)) return INVALIDCALL;
        if (backend == Backend::Surfaceless) {
            out = VIRTUAL_MODE;
            return OK;
        }
        SDL_DisplayMode sdl;
        if (SDL_GetDisplayMode(static_cast<int>(adapter), static_cast<int>(index), &sdl) != 0)
            return NOTAVAILABLE;
        out = ModeFromSdl(sdl);
        return OK;
    }

    Result CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, uint32_t, bool, uint32_t samples) override {
        if (adapter >= GetAdapterCount()) return INVALIDCALL;
        // 0 and 1 both mean no multisampling.
        return samples <= 1 ? OK : NOTAVAILABLE;
    }

    Result CreateDevice(uint32_t adapter, uint32_t, void* window, uint32_t, PresentParameters& params,
                        Device** out) override;

  private:
    Backend backend;
    bool videoUp = false;
    std::string videoError;
    std::string renderer = "OpenGL";
};

void ReportFailure(const char* what, const std::string& reason) {
    std::string line = std::string(what) + ": " + reason + "\n";
    ReportMessage(line.c_str());
}

// Needs a current GL context. Only the texture size and target count are replaced; the count is
// kept within 1 to 4, so a driver with 8 draw buffers still reports 4.
Caps CapsFromGl(const Caps& base) {
    Caps caps = base;
    GLint size = 0, drawBuffers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    caps.maxTextureWidth = caps.maxTextureHeight = static_cast<uint32_t>(size);
    caps.simultaneousRenderTargets = static_cast<uint32_t>(std::clamp(drawBuffers, 1, 4));
    return caps;
}

// The context comes first, since the renderer name and real caps are read from it, then the device
// that takes it over. `params` is also an output: on success it holds the back buffer's real size.
Result GlSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t,
                              PresentParameters& params, Device** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    // Tested before the adapter: without video there are no adapters, and the check below would
    // return INVALIDCALL without telling why.
    if (backend == Backend::Sdl && !videoUp) {
        ReportFailure("Cannot create the OpenGL context", "SDL video failed: " + videoError);
        return NOTAVAILABLE;
    }
    Caps caps;
    DisplayMode mode;
    if (Failed(GetDeviceCaps(adapter, deviceType, caps)) || Failed(GetAdapterDisplayMode(adapter, mode)))
        return INVALIDCALL;
    std::string error;
    std::unique_ptr<GlContext> context = backend == Backend::Surfaceless ? CreateSurfacelessContext(error)
                                                                         : CreateWindowContext(window, error);
    if (!context) {
        ReportFailure("Cannot create the OpenGL context", error);
        return NOTAVAILABLE;
    }
    renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    auto* device = new GlDevice(std::move(context), CapsFromGl(caps), mode);
    if (!device->Init(params)) {
        // The device already owns the context, so dropping its only reference is all the cleanup
        // needed.
        device->Release();
        return NOTAVAILABLE;
    }
    // Like Direct3D, a size of 0 becomes the size the back buffer was given.
    Surface* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, &backBuffer);
    SurfaceDesc desc;
    backBuffer->GetDesc(desc);
    // GetBackBuffer handed out a reference; the size is already copied into desc.
    backBuffer->Release();
    params.backBufferWidth = desc.width;
    params.backBufferHeight = desc.height;
    *out = device;
    return OK;
}

} // namespace

Backend BackendFromEnvironment() {
    return Window_BackendIsNone() ? Backend::Surfaceless : Backend::Sdl;
}

std::unique_ptr<System> CreateSystem(Backend backend) {
    return std::make_unique<GlSystem>(backend);
}

Result ReadWindowPixels(Device* device, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) {
    // A null device or another kind of Device gives null here, and the outputs stay untouched.
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    if (!glDevice) return INVALIDCALL;
    return glDevice->ReadWindow(pixels, width, height);
}

} // namespace host::gpu
