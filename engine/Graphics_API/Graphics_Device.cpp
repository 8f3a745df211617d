// The device: creation with its fallbacks, adapters and modes, reset, drawing defaults and shutdown.
#include "Graphics_API/Buffer_Vertex.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Graphics_API/VertexFormat.h"
#include "Graphics/Graphics_Surface.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "host/dialogs/Dialogs.h"
#include "host/gpu/Gpu.h"
#include "host/window/Window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace gpu = host::gpu;

// TryCreate sets this only after a successful creation, and Display_Shutdown releases it and puts
// it back to null. Display_ApplyDrawDefaults and Display_ResetD3DDevice test it, so both can be
// called without a device.
gpu::Device* GraphicsDevice = nullptr;
DisplayDeviceFlags DisplayFlags;

namespace {

// These bits are read from the same flags word as the WINDOW_FLAG_ values, so a new bit must not
// collide with either set.
constexpr uint32_t INFO_VSYNC = 0x2;
constexpr uint32_t INFO_SOFTWARE_VERTICES = 0x4;
constexpr uint32_t INFO_INTERPOLATE = 0x8;

// One entry for each adapter that reports hardware capabilities, as gathered by EnumerateAdapters.
struct AdapterInfo {
    uint32_t flags = 0; // bit 0 portrait desktop, bit 1 not a group's master
    uint32_t groupSize = 0;
    gpu::Caps caps;
    gpu::AdapterIdentifier identifier;
    // Holds only 16-bit and 32-bit modes, in the order the system lists them.
    std::vector<DisplayModeEntry> modes;
    gpu::AdapterDesktop desktop;
    // The system's own number for the adapter, not its place in g_Adapters. If adapter 0 is
    // skipped for lack of hardware support, g_Adapters[0].ordinal is 1.
    int32_t ordinal = 0;
};

// Owns the interface the device is made from, so it is dropped last in Display_Shutdown, after the
// device is released.
std::unique_ptr<gpu::System> g_System;
std::vector<AdapterInfo> g_Adapters;
// Kept from creation through every reset. A reset rewrites size, interval, swap effect and
// sampling but not the depth format, so a 16-bit depth buffer chosen by the last creation fallback
// stays in use.
gpu::PresentParameters g_Present;
gpu::Caps g_DeviceCaps;
uint32_t g_TexturePool = gpu::POOL_MANAGED;
// The sample counts are powers of two and serve as their own bits: support for 2 and 4 samples
// gives 6.
uint32_t g_MultiSampleMask = 0;
// The swap effect a reset returns to when alternate sync is off. It moves together with
// g_AntiAliasing, because Direct3D 9 allows multisampling only with the discard effect.
uint32_t g_DefaultSwapEffect = gpu::SWAPEFFECT_COPY;
uint32_t g_AntiAliasing = 0;
int g_TargetsAtOnce = 1;
int32_t g_ScreenWidth = 0, g_ScreenHeight = 0;
int32_t g_WhiteTexture = -1;
// Remembers the choice made at creation, so that Display_Init can apply it again after the GPU
// state has gone back to its defaults.
uint8_t g_TexInterpolationByte = 1;

void MessageBox(const char* text) {
    host::ShowMessage(kRunnerMessageCaption, text);
}

uint32_t PresentInterval(bool waitForVBlank) {
    return waitForVBlank ? gpu::PRESENT_INTERVAL_DEFAULT : gpu::PRESENT_INTERVAL_IMMEDIATE;
}

// A failed query ends the list but keeps the modes read so far. The index stored with a mode is
// the system's, so it has gaps where other colour depths were skipped.
void ReadModes(AdapterInfo& adapter) {
    const uint32_t count = g_System->GetAdapterModeCount(static_cast<uint32_t>(adapter.ordinal));
    for (uint32_t index = 0; index < count; ++index) {
        gpu::DisplayMode mode;
        if (gpu::Failed(g_System->EnumAdapterModes(static_cast<uint32_t>(adapter.ordinal), index, mode)))
            break;
        if (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32) continue;
        adapter.modes.push_back(
            DisplayModeEntry{static_cast<int16_t>(mode.width), static_cast<int16_t>(mode.height),
                             static_cast<uint8_t>(mode.bitsPerPixel), static_cast<uint8_t>(mode.refreshRate),
                             static_cast<int16_t>(index), adapter.ordinal});
    }
}

// Builds the list anew, which invalidates pointers handed out earlier by Display_PickMode and
// FirstDesktop.
void EnumerateAdapters() {
    g_Adapters.clear();
    const uint32_t count = g_System->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        AdapterInfo adapter;
        if (gpu::Failed(g_System->GetDeviceCaps(ordinal, gpu::DEVTYPE_HAL, adapter.caps)) ||
            adapter.caps.deviceType != gpu::DEVTYPE_HAL)
            continue;
        g_System->GetAdapterIdentifier(ordinal, adapter.identifier);
        adapter.groupSize = adapter.caps.adaptersInGroup;
        adapter.ordinal = static_cast<int32_t>(ordinal);
        if (gpu::Failed(g_System->GetAdapterDesktop(ordinal, adapter.desktop))) {
            adapter.desktop = gpu::AdapterDesktop{};
            adapter.desktop.mode = gpu::DisplayMode{640, 480, 60, gpu::FMT_UNKNOWN, 8};
        }
        ReadModes(adapter);
        if (adapter.desktop.mode.width < adapter.desktop.mode.height) adapter.flags |= 0x1;
        if (adapter.groupSize == 0) adapter.flags |= 0x2;
        g_Adapters.push_back(std::move(adapter));
    }
}

// Looks at the first adapter only and does nothing on an empty list, so it has to run after
// EnumerateAdapters. It only turns flags on, which leaves those already set by the command line in
// force.
void DetectVendorQuirks() {
    if (CommandLine.noAdapterDetection || g_Adapters.empty()) return;
    std::string driver = g_Adapters[0].identifier.driver;
    // Lower-cased first, so the search below ignores how the driver name is capitalised.
    std::transform(driver.begin(), driver.end(), driver.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (driver.find("intel") == std::string::npos) return;
    DisplayFlags.manualClear = DisplayFlags.smallVertexBuffers = true;
    StartupLog->Output("Switching to manual clears\n");
}

// The parameters come from g_Present, which the caller changes between attempts. A failed attempt
// leaves GraphicsDevice as it was.
bool TryCreate(uint32_t adapter, void* window, uint32_t behaviour) {
    gpu::Device* device = nullptr;
    if (gpu::Failed(g_System->CreateDevice(adapter, gpu::DEVTYPE_HAL, window, behaviour, g_Present, &device)))
        return false;
    GraphicsDevice = device;
    return true;
}

// Tries the parameters as chosen, then without the alternate sync, then with a 16-bit depth buffer and
// software vertex processing.
bool CreateWithFallbacks(uint32_t adapter, void* window, uint32_t behaviour, bool vsync) {
    StartupLog->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                       (behaviour & gpu::CREATE_SOFTWARE_VERTEXPROCESSING) ? "Software vertex processing"
                                                                           : "Hardware vertex processing");
    if (TryCreate(adapter, window, behaviour)) return true;
    if (DisplayFlags.alternateSync) {
        DisplayFlags.alternateSync = false;
        g_Present.presentationInterval = PresentInterval(vsync);
        g_Present.backBufferCount = 1;
        g_Present.swapEffect = gpu::SWAPEFFECT_COPY;
        if (TryCreate(adapter, window, behaviour)) return true;
    }
    // The changes are written into g_Present itself, so a device made by this last attempt is
    // described correctly to the code that reads the parameters afterwards. The requested vertex
    // processing is replaced, not combined, since a device takes only one kind.
    g_Present.autoDepthStencilFormat = gpu::FMT_D16;
    g_Present.swapEffect = gpu::SWAPEFFECT_DISCARD;
    StartupLog->Output(
        "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    return TryCreate(adapter, window, gpu::CREATE_FPU_PRESERVE | gpu::CREATE_SOFTWARE_VERTEXPROCESSING);
}

// Asks about windowed 32-bit colour on adapter 0 and starts from an empty mask, so nothing carries
// over from an earlier device.
void ReadMultiSampleSupport() {
    g_MultiSampleMask = 0;
    for (uint32_t samples : {2u, 4u, 8u, 16u})
        if (!gpu::Failed(
                g_System->CheckDeviceMultiSampleType(0, gpu::DEVTYPE_HAL, gpu::FMT_A8R8G8B8, true, samples)))
            g_MultiSampleMask |= samples;
}

void CreateWhiteTexture() {
    if (g_WhiteTexture >= 0 && Texture_Exists(g_WhiteTexture)) return;
    // All four bytes are equal, so the pixel is opaque white whatever channel order the texture
    // code expects.
    const uint32_t white = 0xFFFFFFFF;
    g_WhiteTexture = Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(&white), 1, 1);
}

} // namespace

// Takes ownership. Display_Init creates a system only when none is held, so one given here
// beforehand is the one used; Display_Shutdown drops it, and a later pass needs it given again.
void Display_SetSystem(std::unique_ptr<gpu::System> system) {
    g_System = std::move(system);
}

gpu::System* Display_System() {
    return g_System.get();
}

uint32_t Display_TexturePool() {
    return g_TexturePool;
}

int Display_RenderTargetsAtOnce() {
    return g_TargetsAtOnce;
}

void Display_GetScreenSize(int32_t& width, int32_t& height) {
    width = g_ScreenWidth, height = g_ScreenHeight;
}

// This is the desktop size of the first listed adapter, whereas Display_GetScreenSize gives the
// size of the back buffer.
void Display_GetPrimaryScreenSize(int32_t& width, int32_t& height) {
    width = Display_GetWidth(), height = Display_GetHeight();
}

int32_t Display_WhiteTexture() {
    return g_WhiteTexture;
}

// Prefers the smallest mode that covers the request in both directions: for 1000x700 among
// 800x600, 1280x720 and 1920x1080 it takes 1280x720. The comparison is strict, so the first listed
// of several equal areas wins. The result points into g_Adapters and lasts until the next
// enumeration or shutdown; it is null when there are no modes.
const DisplayModeEntry* Display_PickMode(int width, int height) {
    if (g_Adapters.empty() || g_Adapters[0].modes.empty()) return nullptr;
    const std::vector<DisplayModeEntry>& modes = g_Adapters[0].modes;
    const DisplayModeEntry* best = nullptr;
    for (const DisplayModeEntry& mode : modes)
        if (mode.width >= width && mode.height >= height &&
            (!best || int64_t{mode.width} * mode.height < int64_t{best->width} * best->height))
            best = &mode;
    if (best) return best;
    // Reached only when no mode covers the request. A request of 0x5000 can get here too, and its
    // area of 0 would be a division by zero below.
    const double wanted = double(width) * double(height);
    // Nothing to measure against: the first mode.
    if (wanted <= 0.0) return &modes[0];
    double bestDistance = 0.0;
    for (const DisplayModeEntry& mode : modes) {
        // Compares areas only, not shapes. For 4000x3000, a 1920x1080 mode has about 0.17 of the
        // area and a distance of 0.83, which beats 1280x720 at 0.92.
        const double distance = std::fabs(1.0 - double(mode.width) * double(mode.height) / wanted);
        bool better = !best || distance < bestDistance;
        // Modes of the same size give exactly the same distance, so depth and refresh rate decide:
        // 32-bit beats 16-bit, and between two 32-bit modes the rate nearer 60 wins, so 75 Hz
        // beats 85 Hz.
        if (best && distance == bestDistance) {
            if (mode.bitsPerPixel == 32 && best->bitsPerPixel != 32) better = true;
            if (mode.bitsPerPixel == 32 && best->bitsPerPixel == 32 &&
                std::abs(mode.refreshRate - 60) < std::abs(best->refreshRate - 60))
                better = true;
        }
        if (better) best = &mode, bestDistance = distance;
    }
    return best;
}

namespace {
// Enumerates on first use, which lets the desktop be queried before a device exists. Gives null
// without a system or without a usable adapter, and the getters below turn that into their own
// "unknown" values.
const gpu::AdapterDesktop* FirstDesktop() {
    if (!g_System) return nullptr;
    if (g_Adapters.empty()) EnumerateAdapters();
    return g_Adapters.empty() ? nullptr : &g_Adapters[0].desktop;
}
} // namespace

int32_t Display_GetWidth() {
    const gpu::AdapterDesktop* desktop = FirstDesktop();
    return desktop ? static_cast<int32_t>(desktop->mode.width) : 0;
}
int32_t Display_GetHeight() {
    const gpu::AdapterDesktop* desktop = FirstDesktop();
    return desktop ? static_cast<int32_t>(desktop->mode.height) : 0;
}
int32_t Display_GetFrequency() {
    const gpu::AdapterDesktop* desktop = FirstDesktop();
    // A refresh rate the system does not know reads as 0.
    return desktop && desktop->mode.refreshRate > 0 ? static_cast<int32_t>(desktop->mode.refreshRate) : -1;
}
int32_t Display_GetColourDepth() {
    const gpu::AdapterDesktop* desktop = FirstDesktop();
    // The -1 matters to Display_Init: it is neither 16 nor 32, so an unknown desktop stops the
    // start.
    return desktop ? static_cast<int32_t>(desktop->mode.bitsPerPixel) : -1;
}

// A value of zero or less matches anything, but the given values must all fit one and the same
// mode: (1920, 0, 60, 0) asks for a 1920-wide mode at 60 Hz of whatever height and depth.
bool Display_TestMode(int width, int height, int refreshRate, int bitsPerPixel) {
    if (g_System && g_Adapters.empty()) EnumerateAdapters();
    if (g_Adapters.empty()) return false;
    for (const DisplayModeEntry& mode : g_Adapters[0].modes)
        if ((width <= 0 || mode.width == width) && (height <= 0 || mode.height == height) &&
            (refreshRate <= 0 || mode.refreshRate == refreshRate) &&
            (bitsPerPixel <= 0 || mode.bitsPerPixel == bitsPerPixel))
            return true;
    return false;
}

// Only records the choice; the device changes at its next reset. Levels other than 2, 4, 8 and 16
// switch multisampling off.
void Display_SetAA(int32_t level) {
    g_AntiAliasing = 0;
    g_DefaultSwapEffect = gpu::SWAPEFFECT_COPY;
    // The reset falls back to none when the device cannot do the level.
    if (level != 2 && level != 4 && level != 8 && level != 16) return;
    g_AntiAliasing = static_cast<uint32_t>(level);
    // Direct3D 9 rejects multisampling with the copy effect, so the level and the swap effect have
    // to change together.
    g_DefaultSwapEffect = gpu::SWAPEFFECT_DISCARD;
}

int32_t Display_GetAA() {
    return static_cast<int32_t>(g_AntiAliasing);
}

// The present interval is worked out from this flag at the next device reset, so the change does
// not show before then.
void Display_SetVSync(bool on) {
    DisplayFlags.vsync = on;
}

int32_t Display_AdapterCount() {
    if (g_System && g_Adapters.empty()) EnumerateAdapters();
    return static_cast<int32_t>(g_Adapters.size());
}

// An adapter number out of range leaves both strings untouched.
void Display_AdapterIdentifier(int32_t adapter, std::string& driver, std::string& description) {
    if (adapter < 0 || adapter >= Display_AdapterCount()) return;
    driver = g_Adapters[size_t(adapter)].identifier.driver;
    description = g_Adapters[size_t(adapter)].identifier.description;
}

// Needs g_System to be set. It fills the adapter list, builds g_Present from nothing, creates the
// device and then publishes its size and limits. On failure GraphicsDevice is not set and the
// caller must not go on to draw.
bool Display_CreateD3DDevice(void* window, int width, int height, uint32_t flags) {
    // Without the compositor's interface there is no alternate sync and textures are managed.
    DisplayFlags.alternateSync = false;
    const bool vsync = (flags & INFO_VSYNC) != 0;
    DisplayFlags.vsync = vsync;
    g_TexInterpolationByte = (flags & INFO_INTERPOLATE) ? 1 : 0;
    GPU_SetTexInterpolationAll(g_TexInterpolationByte != 0);
    DisplayState.keepAspect = (flags & WINDOW_FLAG_KEEP_ASPECT) != 0;
    const bool software = (flags & INFO_SOFTWARE_VERTICES) || CommandLine.softwareVertexProcessing;
    // Without the FPU-preserve flag Direct3D 9 switches the x87 unit to single precision, which
    // would cost double arithmetic on this thread its accuracy.
    const uint32_t behaviour = gpu::CREATE_FPU_PRESERVE | (software ? gpu::CREATE_SOFTWARE_VERTEXPROCESSING
                                                                    : gpu::CREATE_HARDWARE_VERTEXPROCESSING);
    StartupLog->Output("Create D3D9 interface\n");
    if (!g_System) {
        MessageBox("Failed to create Direct3D 9 device");
        return false;
    }
    g_TexturePool = gpu::POOL_MANAGED;
    if (CommandLine.adapterWorkarounds) DisplayFlags.manualClear = DisplayFlags.smallVertexBuffers = true;
    StartupLog->Output("Enumerate Adapters\n");
    // Must come before the two calls below, since both read the list. It runs even if a desktop
    // query has filled the list already.
    EnumerateAdapters();
    DetectVendorQuirks();
    // Only the adapter is taken from the picked mode. The back buffer keeps the requested size, or
    // in full screen takes the desktop's.
    const DisplayModeEntry* mode = Display_PickMode(width, height);
    const uint32_t adapter =
        mode ? static_cast<uint32_t>(mode->adapter) : (g_Adapters.empty() ? 0 : g_Adapters[0].ordinal);
    const bool fullscreen = (flags & WINDOW_FLAG_FULL_SCREEN) != 0;
    // Full screen runs at the desktop's own size, so the requested size is dropped here.
    if (fullscreen && !g_Adapters.empty()) {
        width = static_cast<int>(g_Adapters[0].desktop.mode.width);
        height = static_cast<int>(g_Adapters[0].desktop.mode.height);
    }
    StartupLog->Output("Selected Resolution: %dx%d\n", width, height);
    StartupLog->Output("Prepare to create device\n");
    g_Present = gpu::PresentParameters{};
    g_Present.backBufferWidth = static_cast<uint32_t>(width);
    g_Present.backBufferHeight = static_cast<uint32_t>(height);
    g_Present.backBufferFormat = gpu::FMT_A8R8G8B8;
    g_Present.backBufferCount = DisplayFlags.alternateSync ? 2 : 1;
    g_Present.swapEffect = DisplayFlags.alternateSync ? gpu::SWAPEFFECT_FLIPEX : gpu::SWAPEFFECT_COPY;
    g_DefaultSwapEffect = g_Present.swapEffect;
    // A level chosen before creation is dropped; it has to be set again and followed by a reset.
    g_AntiAliasing = 0;
    g_Present.windowed = !fullscreen;
    g_Present.enableAutoDepthStencil = true;
    g_Present.autoDepthStencilFormat = gpu::FMT_D24S8;
    g_Present.presentationInterval = PresentInterval(vsync || DisplayFlags.alternateSync);
    // Set before the device is made; Display_Init and later resets read the screen mode from here,
    // not from the flags.
    DisplayFullscreen = fullscreen;
    if (!CreateWithFallbacks(adapter, window, behaviour, vsync)) {
        MessageBox(
            "Failed to create Direct3D Device. Please check that your drivers are up-to-date. "
            "Alternatively try switching your computer to a lower resolution to reduce graphics memory "
            "requirements.");
        // A failed start, not an exit on the spot: the pass ends through its own clean-up and the
        // process reports the failure as every other start that failed.
        return false;
    }
    StartupLog->Output("Creating screen render target\n");
    g_ScreenWidth = static_cast<int32_t>(g_Present.backBufferWidth);
    g_ScreenHeight = static_cast<int32_t>(g_Present.backBufferHeight);
    DisplayState.backBufferWidth = g_ScreenWidth;
    DisplayState.backBufferHeight = g_ScreenHeight;
    StartupLog->Output("Get Device Caps\n");
    GraphicsDevice->GetDeviceCaps(g_DeviceCaps);
    ReadMultiSampleSupport();
    // Keeps the count between 1 and 4: a device reporting 0 counts as 1, and one reporting 8
    // counts as 4.
    g_TargetsAtOnce = static_cast<int>(std::clamp<uint32_t>(g_DeviceCaps.simultaneousRenderTargets, 1, 4));
    // Drops any size request from before creation; -1 stands for no request.
    MainWindow.pendingWidth = MainWindow.pendingHeight = -1;
    StartupLog->Output("Graphics initialisation end...\n");
    return true;
}

// Window_Create has to run first when there is to be a window, because the client size and window
// handle are taken from it. Later steps build on earlier ones: system, colour depth check, device,
// state defaults, first clear, view, white texture.
bool Display_Init(int width, int height, uint32_t infoFlags) {
    // The client size is unset when no window was opened, and then the requested size stands in.
    const int32_t clientWidth = MainWindow.clientWidth > 0 ? MainWindow.clientWidth : width;
    const int32_t clientHeight = MainWindow.clientHeight > 0 ? MainWindow.clientHeight : height;
    DisplayState.clientWidth = clientWidth;
    DisplayState.clientHeight = clientHeight;
    // The back buffer is never larger than the client area: 1920x1080 asked for with a 1600x900
    // client area gives 1600x900.
    const int renderWidth = std::min(width, clientWidth), renderHeight = std::min(height, clientHeight);
    // A run without a window draws into a window-less context.
    void* window = Window_Exists() ? host::Window_Handle() : nullptr;
    if (!g_System)
        g_System = gpu::CreateSystem(window ? gpu::BackendFromEnvironment() : gpu::Backend::Surfaceless);
    // This query fills the adapter list through g_System, so the system has to exist by now.
    const int32_t depth = Display_GetColourDepth();
    if (depth != 16 && depth != 32) {
        MessageBox(
            "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
            "your display properties and run again.");
        return false;
    }
    const bool created = Display_CreateD3DDevice(window, renderWidth, renderHeight, infoFlags);
    if (!created) return false;
    // Done only once the device exists, so a failed creation leaves the window windowed.
    if (DisplayFullscreen) host::Window_SetFullscreen(true);
    float identity[16];
    Matrix_Identity(identity);
    Graphics_SetMatrix(MATRIX_WORLD, identity);
    // Every pass numbers its textures from the same start, so page entries get the same ids.
    Texture_ResetTable();
    // The table has just been reset, so an id from an earlier pass means nothing now. Clearing it
    // makes CreateWhiteTexture build a new texture instead of accepting whatever holds that
    // number.
    g_WhiteTexture = -1;
    GPUState.SetDefaults();
    // Applied a second time because SetDefaults comes after the call made during creation.
    GPU_SetTexInterpolationAll(g_TexInterpolationByte != 0);
    Display_ApplyDrawDefaults();
    Graphics_Clear(0, 1.0f, 0, 7);
    GraphicsFlush();
    Display_SetRenderSize(renderWidth, renderHeight);
    Graphics_SetViewport(0, 0, g_ScreenWidth, g_ScreenHeight);
    Graphics_SetupView2D(0.0f, 0.0f, float(g_ScreenWidth), float(g_ScreenHeight), 0.0f);
    CreateWhiteTexture();
    return true;
}

// Used at start-up and after a reset, since Direct3D 9 returns every render state to its default
// on Reset. Does nothing without a device.
void Display_ApplyDrawDefaults() {
    gpu::Device* device = GraphicsDevice;
    if (!device) return;
    device->SetRenderState(gpu::RS_NORMALIZENORMALS, 1);
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 1);
    // Depth testing needs both 3D mode and hidden-surface removal; either one alone leaves it off.
    GPUState.SetRenderState(eGPURS_ZEnable, g_3DMode && GPU_GetHidden() ? 1 : 0);
    GPU_ApplyFog();
    NativeTexture_SetStage(0, nullptr);
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        GPU_SetTexInterpolation(stage, GPU_GetTexInterpolation());
    GraphicsFlush();
    TextureStage_SetCombiner(true);
    GPU_SetTexRepeatAll(GPU_GetTexRepeat() != 0);
    // Comes last so that it covers the states set above.
    GPUState.ForceFlushAll();
}

// Tries the reset up to three times, each with fewer demands. The new size is copied to the
// display state, and the pending request cleared, only after one succeeds.
bool Display_ResetD3DDevice() {
    const bool windowed = !DisplayFullscreen;
    // Direct3D 9 refuses to reset while default-pool resources are still held, so the render
    // targets are let go first. Display_Reset releases the surfaces before calling this for the
    // same reason.
    RenderTarget_PopAll();
    gpu::Device* device = GraphicsDevice;
    if (!device) return false;
    gpu::DisplayMode mode;
    if (gpu::Failed(g_System->GetAdapterDisplayMode(0, mode))) return false;
    // If the device cannot do the chosen level, the level goes to 0 and the copy effect returns,
    // and Display_GetAA then reports 0.
    if (g_AntiAliasing != 0 && gpu::Failed(g_System->CheckDeviceMultiSampleType(
                                   0, gpu::DEVTYPE_HAL, mode.format, true, g_AntiAliasing))) {
        g_AntiAliasing = 0;
        g_DefaultSwapEffect = gpu::SWAPEFFECT_COPY;
    }
    g_Present.presentationInterval = PresentInterval(DisplayFlags.alternateSync || DisplayFlags.vsync);
    // Must run before the pending size is read: when windowed with no request, it puts the
    // remembered windowed size there. With 1280x720 remembered and nothing pending, the back
    // buffer becomes 1280x720.
    Window_ApplyDisplayState();
    const bool pending = MainWindow.pendingWidth != -1 && MainWindow.pendingHeight != -1;
    int32_t width = pending ? MainWindow.pendingWidth : g_ScreenWidth;
    int32_t height = pending ? MainWindow.pendingHeight : g_ScreenHeight;
    if (windowed) {
        g_Present.windowed = true;
        if (!pending) width = MainWindow.windowedWidth, height = MainWindow.windowedHeight;
    } else {
        g_Present.windowed = false;
        // Full screen follows the desktop size, overriding a pending request.
        if (!g_Adapters.empty()) {
            width = static_cast<int32_t>(g_Adapters[0].desktop.mode.width);
            height = static_cast<int32_t>(g_Adapters[0].desktop.mode.height);
        }
        g_ScreenWidth = width, g_ScreenHeight = height;
    }
    // At least 1, because Direct3D 9 takes a zero in windowed mode to mean the window's client
    // size.
    g_Present.backBufferWidth = static_cast<uint32_t>(std::max(width, 1));
    g_Present.backBufferHeight = static_cast<uint32_t>(std::max(height, 1));
    if (g_Present.swapEffect != gpu::SWAPEFFECT_FLIPEX) {
        g_Present.backBufferCount = DisplayFlags.alternateSync ? 2 : 1;
        g_Present.swapEffect = DisplayFlags.alternateSync ? gpu::SWAPEFFECT_FLIPEX : g_DefaultSwapEffect;
    }
    g_Present.multiSampleType = g_AntiAliasing;
    gpu::Result result = device->Reset(g_Present);
    if (gpu::Failed(result)) {
        DebugConsole->Output("Reset() Failed: %X\n", static_cast<uint32_t>(result));
        if (DisplayFlags.alternateSync) {
            DisplayFlags.alternateSync = false;
            g_Present.presentationInterval = PresentInterval(DisplayFlags.vsync);
            g_Present.swapEffect = g_DefaultSwapEffect;
            g_Present.backBufferCount = 1;
            result = device->Reset(g_Present);
        }
    }
    // The last attempt gives up multisampling and uses the discard effect. Both are stored in the
    // globals as well, so later resets start from what worked.
    if (gpu::Failed(result)) {
        g_DefaultSwapEffect = gpu::SWAPEFFECT_DISCARD;
        g_Present.swapEffect = gpu::SWAPEFFECT_DISCARD;
        g_AntiAliasing = g_Present.multiSampleType = 0;
        DebugConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
        if (gpu::Failed(device->Reset(g_Present))) return false;
    }
    g_ScreenWidth = static_cast<int32_t>(g_Present.backBufferWidth);
    g_ScreenHeight = static_cast<int32_t>(g_Present.backBufferHeight);
    DisplayState.backBufferWidth = g_ScreenWidth;
    DisplayState.backBufferHeight = g_ScreenHeight;
    if (windowed) {
        // The size reached becomes the remembered windowed size, which is what leaving full screen
        // later returns to.
        MainWindow.windowedWidth = DisplayState.clientWidth = g_ScreenWidth;
        MainWindow.windowedHeight = DisplayState.clientHeight = g_ScreenHeight;
    } else if (!Window_Exists()) {
        // Without a window the full screen's client area is the back buffer.
        DisplayState.clientWidth = g_ScreenWidth;
        DisplayState.clientHeight = g_ScreenHeight;
    }
    Display_SetRenderSize(g_ScreenWidth, g_ScreenHeight);
    MainWindow.userResized = false;
    // The request is used up; left in place, the next reset would apply the same size again.
    MainWindow.pendingWidth = MainWindow.pendingHeight = -1;
    Display_ApplyDrawDefaults();
    return true;
}

// Surfaces go before the device reset, and the clear follows it because the contents of the back
// buffer are not kept. On failure it returns before the clear, with the surfaces already gone.
bool Display_Reset() {
    Surface_ReleaseAll();
    if (!Display_ResetD3DDevice()) return false;
    Graphics_Clear(0, 1.0f, 0, 7);
    if (PackageIsVersion2)
        GPUState.ForceFlushAll();
    else
        Display_ApplyDrawDefaults();
    return true;
}

// Everything made from the device is released before the device itself, and the device before the
// system that made it. The white texture's slot is freed while the texture table still exists.
void Display_Shutdown() {
    if (g_WhiteTexture >= 0) Texture_FreeSlot(g_WhiteTexture);
    g_WhiteTexture = -1;
    Surface_ReleaseAll();
    VertexBuffer_ReleaseDeviceBuffers();
    Model_ReleaseDeviceBuffers();
    Graphics_FreeBuffers();
    RenderTarget_PopAll();
    Texture_Shutdown();
    VertexFormat_FreeAll();
    if (GraphicsDevice) GraphicsDevice->Release();
    GraphicsDevice = nullptr;
    Display_ForgetScene();
    Graphics_ResetTransforms();
    // The next display sizes itself; until then nothing reads this one's size.
    DisplayState = DisplayGeometry{};
    // Emptying the list matters for the next pass: the desktop queries enumerate only when it is
    // empty, so old entries would otherwise answer for a new system.
    g_Adapters.clear();
    g_System.reset();
}
