// The frame: scene begin and end, presentation, the vertical-blank wait, clears and screen read-back.
#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_PNG.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Shader_Main.h"
#include "Graphics_API/TexturesM.h"
#include "Function/Function_File.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Run/FrameMarkers.h"
#include "Support/Support_Various.h"
#include "host/gpu/Gpu.h"
#include "host/window/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace gpu = host::gpu;

// Display_WaitForVBlank divides by this, so it must stay above zero. At 60 a frame lasts 1000000 /
// 60 = 16666 microseconds.
int32_t Display_FramesPerSecond = 60;

namespace {

// Holds 0 or 1: Display_BeginScene goes ahead only at 0 and Display_EndScene only at 1, so an
// unpaired call of either does nothing.
int g_OpenScenes = 0;

int64_t g_PresentedFrames = 0;
// Time of the last paced frame in microseconds; -1 until the first wait has run, which tells
// Display_WaitForVBlank that there is no interval to measure yet.
int64_t g_LastVBlank = -1;
// Pacing error carried to the next frame, in microseconds: negative after a frame that ran long.
// It is kept within one refresh period either way.
int64_t g_Correction = 0;
int64_t g_WaitAndPresentTime = 0;
// The same span on the runner's clock, which a test run can make virtual: frame figures repeat.
int64_t g_PresentTimeOnRunnerClock = 0;
std::string g_CapturePath;

int64_t NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ClearSaved {
    float world[16], view[16], projection[16];
};

// Some drivers clear wrongly: a quad over each bound target instead.
void ManualClear(uint32_t colour, float z, uint32_t flags) {
    gpu::Device* device = GraphicsDevice;
    const int slots = Display_RenderTargetsAtOnce();
    gpu::Surface* targets[RENDER_TARGET_SLOTS] = {};
    int count = 0;
    for (int slot = 0; slot < slots; ++slot) {
        // The device hands out a counted reference for each bound slot, given back by the Release
        // calls after the drawing. Empty slots are skipped, so the list has no gaps.
        gpu::Surface* surface = nullptr;
        if (!gpu::Failed(device->GetRenderTarget(uint32_t(slot), &surface)) && surface)
            targets[count++] = surface;
    }
    gpu::Surface* depth = nullptr;
    if (gpu::Failed(device->GetDepthStencilSurface(&depth))) depth = nullptr;
    ClearSaved saved;
    Graphics_GetMatrix(MATRIX_WORLD, saved.world);
    Graphics_GetMatrix(MATRIX_VIEW, saved.view);
    Graphics_GetMatrix(MATRIX_PROJECTION, saved.projection);
    GPUState.Push();
    // The quad is the device's own drawing, never the script's shader.
    CShader* shader = g_PendingShader;
    // The script's shader is remembered above and put back at the end. Applying the change at once
    // keeps it from touching the quad's vertices.
    Shader_SetPending(nullptr);
    if (g_ShaderDirty) Shader_Apply();
    // Depth is written only while the depth test is enabled, so the test is on, with a comparison
    // that lets the quad pass whatever the buffer holds.
    GPUState.SetRenderState(eGPURS_ZEnable, 1);
    GPUState.SetRenderState(eGPURS_ZFunc, gpu::CMP_ALWAYS);
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 0);
    GPUState.SetRenderState(eGPURS_AlphaTestEnable, 0);
    GPUState.SetRenderState(eGPURS_Lighting, 0);
    GPUState.SetRenderState(eGPURS_CullMode, 0);
    // The flags choose what the quad may write. With flags 2 the colour mask is 0, so the depth
    // changes and the picture stays as it was.
    GPUState.SetRenderState(eGPURS_ColourWriteEnable, (flags & 1) ? 15 : 0);
    GPUState.SetRenderState(eGPURS_ZWriteEnable, (flags & 2) ? 1 : 0);
    g_HalfPixelOffset = 0;
    // With three identity matrices the corners below, from -1 to 1, are already clip space and
    // cover the whole target whatever its size.
    float identity[16];
    Matrix_Identity(identity);
    Graphics_SetMatrix(MATRIX_WORLD, identity);
    Graphics_SetMatrix(MATRIX_VIEW, identity);
    Graphics_SetMatrix(MATRIX_PROJECTION, identity);
    const bool several = count > 1;
    if (several) {
        // With several targets each one takes its turn in slot 0, so the other slots are unbound
        // first; the push lets RenderTarget_Pop bring the old set back.
        RenderTarget_Push();
        for (int slot = 1; slot < slots; ++slot)
            device->SetRenderTarget(uint32_t(slot), nullptr);
    }
    for (int i = 0; i < count; ++i) {
        if (several) {
            device->SetRenderTarget(0, targets[i]);
            // The depth buffer goes with the first target alone, so it is written once and need
            // not match the size of the others.
            device->SetDepthStencilSurface(i == 0 ? depth : nullptr);
        }
        auto* quad = static_cast<VertexColour*>(
            Graphics_AllocVerts(gpu::PT_TRIANGLESTRIP, nullptr, VERTEX_SIZE_COLOUR, 4));
        if (quad) {
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            for (int v = 0; v < 4; ++v)
                quad[v] = VertexColour{corners[v][0], corners[v][1], z, colour};
        }
        // The quad has to be drawn before the next round binds another target, or it would land on
        // the wrong surface.
        GraphicsFlush();
    }
    if (several) RenderTarget_Pop();
    for (int i = 0; i < count; ++i)
        targets[i]->Release();
    if (depth) depth->Release();
    GPUState.Pop();
    Graphics_SetMatrix(MATRIX_WORLD, saved.world);
    Graphics_SetMatrix(MATRIX_VIEW, saved.view);
    g_HalfPixelOffset = 0; // the saved projection holds its offset already
    Graphics_SetMatrix(MATRIX_PROJECTION, saved.projection);
    Shader_SetPending(shader);
    if (g_ShaderDirty) Shader_Apply();
    g_HalfPixelOffset = 1;
}

// The window's size; the back buffer's while there is no window.
void CaptureSize(int32_t& width, int32_t& height) {
    // The back buffer's size is filled in first and replaced only when both client measures are
    // positive, so a mixed pair never results.
    Display_GetScreenSize(width, height);
    if (DisplayState.clientWidth > 0 && DisplayState.clientHeight > 0)
        width = DisplayState.clientWidth, height = DisplayState.clientHeight;
}

// The back buffer as the window shows it: opaque, in the PNG's byte order.
bool CaptureBackBuffer(const std::string& path) {
    int32_t screenWidth = 0, screenHeight = 0;
    CaptureSize(screenWidth, screenHeight);
    int32_t width = screenWidth, height = screenHeight;
    // Width and height come back cut to what could be read. The loop and the PNG use these, not
    // the size asked for.
    uint8_t* pixels = Graphics_ReadScreenPixels(screenWidth, screenHeight, 0, 0, width, height);
    if (!pixels) return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    for (size_t at = 0; at < bytes; at += 4) {
        // Blue and red change places and alpha becomes opaque: the bytes 10, 20, 30, 0 turn into
        // 30, 20, 10, 255.
        std::swap(pixels[at], pixels[at + 2]);
        pixels[at + 3] = 255;
    }
    std::vector<uint8_t> png;
    const bool encoded = PNG_EncodeRGBA(pixels, width, height, png);
    // Freed before the result is looked at, so a failed encoding does not leak the pixels.
    MemoryManager_Free(pixels);
    if (!encoded) return false;
    File_CreateParentDirectory(path.c_str());
    return LoadSave_WriteFileAtomic(path.c_str(), png.data(), png.size());
}

// A capture is a test's tool: a failure is told on standard error and the run goes on.
void CaptureFrame(const std::string& path) {
    if (!path.empty() && !CaptureBackBuffer(path))
        std::fprintf(stderr, "Frame capture: cannot write \"%s\"\n", path.c_str());
}

} // namespace

void Display_CaptureAtFrameEnd(std::string path) {
    g_CapturePath = std::move(path);
}

void Display_Rasterise(bool on) {
    gpu::SetRasterising(on);
}

bool Display_SceneOpen() {
    return g_OpenScenes > 0;
}

void Display_ForgetScene() {
    g_OpenScenes = 0;
    // A display that has gone presents nothing: its last present must not lengthen the next one's first
    // frame.
    g_WaitAndPresentTime = g_PresentTimeOnRunnerClock = 0;
}

void Display_BeginScene() {
    gpu::Device* device = GraphicsDevice;
    // A scene that is already open is left alone, so the targets and the client size are set up
    // once per frame.
    if (!device || g_OpenScenes != 0) return;
    // The plain interface's lost device waits until it can be reset.
    if (device->TestCooperativeLevel() == gpu::DEVICENOTRESET) Display_Reset();
    // Read again because the reset above may have left another device, or none, in GraphicsDevice.
    device = GraphicsDevice;
    if (!device) return;
    device->BeginScene();
    RenderTarget_PopAll();
    // Without an open window the last known size stays in place.
    if (host::Window_IsOpen())
        host::Window_GetClientSize(&DisplayState.clientWidth, &DisplayState.clientHeight);
    NativeTexture_ResetChangeCount();
    g_OpenScenes = 1;
}

void Display_EndScene() {
    gpu::Device* device = GraphicsDevice;
    if (!device || g_OpenScenes != 1) return;
    GraphicsFlush();
    // From here Display_SceneOpen answers false and Graphics_Clear does nothing, although the
    // device's own scene stays open until EndScene below.
    g_OpenScenes = 0;
    GraphicsFlush();
    // Targets a script left pushed are dropped; only a single level restores the window's target.
    if (RenderTarget_Depth() != 1) RenderTarget_DropAll();
    RenderTarget_Pop();
    // What is still queued has to reach the device before its EndScene, since drawing belongs
    // between the two scene calls.
    GraphicsFlush();
    Graphics_EndFrameBuffers();
    device->EndScene();
    RenderTarget_PopAll();
}

bool Display_Present() {
    if (!GraphicsDevice) return false;
    // The window stays hidden until there is a finished frame to put in it.
    Window_ShowPending();
    if (gpu::Failed(GraphicsDevice->Present())) return false;
    ++g_PresentedFrames;
    return true;
}

// Sleeps through the larger part of the time left in the frame, then polls the device until the
// vertical blank begins. Sleeping alone would be too coarse to hit the blank, and polling alone
// would keep a processor busy.
void Display_WaitForVBlank() {
    if (!DisplayFlags.alternateSync || !DisplayFlags.vsync || DisplayResetCountdown == 1 || !GraphicsDevice)
        return;
    // Taken before the first call fills in g_LastVBlank, so it is still -1 then and the correction
    // is left alone.
    const int64_t previous = g_LastVBlank;
    int32_t refresh = Display_GetFrequency();
    // An unknown refresh rate counts as about 60 Hz.
    double refreshPeriod = refresh > 0 ? 1000000.0 / refresh : 16666.666;
    const int64_t now = NowMicroseconds();
    if (g_LastVBlank < 0) g_LastVBlank = now;
    const int64_t elapsed = now - g_LastVBlank;
    const int64_t framePeriod = 1000000 / Display_FramesPerSecond;
    // A frame that is already late skips both the sleep and the polling.
    if (elapsed - g_Correction < framePeriod) {
        // Aims to wake nine tenths of a refresh early. At 60 frames on a 60 Hz screen, with 1000
        // microseconds gone and no correction, that is 16666 - 15000 - 1000, about 666
        // microseconds.
        const int64_t sleep =
            std::clamp<int64_t>(static_cast<int64_t>(double(framePeriod) - 0.9 * refreshPeriod -
                                                     double(elapsed) + double(g_Correction)),
                                0, 1000000);
        std::this_thread::sleep_for(std::chrono::microseconds(sleep));
        bool inVBlank = false;
        // A failing status call ends the loop too, so a lost device cannot hold the runner here.
        while (!gpu::Failed(GraphicsDevice->GetRasterStatus(inVBlank)) && !inVBlank) {
        }
    }
    g_LastVBlank = NowMicroseconds();
    if (previous >= 0) {
        const auto limit = static_cast<int64_t>(refreshPeriod);
        // Adds the wanted frame length minus the measured one. After a frame of 17000 microseconds
        // where 16666 were wanted, the correction drops by 334 and the next wait is that much
        // shorter.
        g_Correction =
            std::clamp<int64_t>(g_Correction + previous - g_LastVBlank + framePeriod, -limit, limit);
    }
}

bool Start_Frame() {
    FrameMarkers_BeginFrame();
    if (!GraphicsDevice) return false;
    Display_BeginScene();
    return true;
}

bool End_Frame(bool present) {
    // Comes before the scene is closed, so the overlay is still part of this frame and of a
    // capture of it.
    FrameMarkers_DrawOverlay();
    // A request is for this frame alone, drawn or not.
    const std::string capturePath = std::exchange(g_CapturePath, {});
    if (!GraphicsDevice) return false;
    Display_EndScene();
    // The capture sits between the end of the scene, when all drawing has been sent, and the
    // present, after which the back buffer's content need not survive. Its time is not counted in
    // the figures below.
    CaptureFrame(capturePath);
    const int64_t start = NowMicroseconds();
    const int64_t runnerStart = Timing_Time();
    // Runs for frames that are not presented as well, so they keep the same pace.
    Display_WaitForVBlank();
    if (present) Display_Present();
    g_WaitAndPresentTime = NowMicroseconds() - start;
    g_PresentTimeOnRunnerClock = Timing_Time() - runnerStart;
    return true;
}

int64_t Display_LastPresentTime() {
    return g_PresentTimeOnRunnerClock;
}

int64_t Display_PresentedFrames() {
    return g_PresentedFrames;
}

void Graphics_Clear(uint32_t colour, float z, uint32_t stencil, uint32_t flags) {
    (void)stencil;
    gpu::Device* device = GraphicsDevice;
    if (!device || flags == 0 || g_OpenScenes == 0) return;
    // Vertices queued before the clear must be drawn before it; left in the batch they would
    // appear on top of the cleared target.
    GraphicsFlush();
    // Red and blue change places for the device: 0xFF0000FF, the script's opaque red, becomes
    // 0xFFFF0000.
    const uint32_t argb = Colour_SwapRB(colour);
    if (DisplayFlags.manualClear) {
        // Only this path uses z, as the depth of the quad.
        ManualClear(argb, z, flags);
        return;
    }
    const uint32_t clearFlags = ((flags & 1) ? gpu::CLEAR_TARGET : 0u) |
                                ((flags & 2) ? gpu::CLEAR_ZBUFFER : 0u) |
                                ((flags & 4) ? gpu::CLEAR_STENCIL : 0u);
    // Depth always clears to the far plane and stencil to 0.
    device->Clear(clearFlags, argb, 1.0f, 0);
}

uint8_t* Graphics_ReadScreenPixels(int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y,
                                   int32_t& width, int32_t& height) {
    gpu::Device* device = GraphicsDevice;
    if (!device) return nullptr;
    GraphicsFlush();
    // A negative start moves to 0 without shortening the size: x = -10 with a width of 50 reads
    // columns 0 to 49.
    x = std::max(x, 0), y = std::max(y, 0);
    width = std::min(width, screenWidth - x), height = std::min(height, screenHeight - y);
    if (width <= 0 || height <= 0) return nullptr;
    gpu::DisplayMode mode;
    // The mode itself is not used; the call only finds out whether the device answers.
    if (gpu::Failed(device->GetDisplayMode(mode))) return nullptr;
    gpu::Ref<gpu::Surface> source;
    CNativeTexture* target = RenderTarget_Current(0);
    int32_t limitWidth = 0, limitHeight = 0;
    if (target) {
        NativeTexture_CreateIfMissing(target);
        if (!target->colourSurface) return nullptr;
        // The Ref gives up one reference when it goes out of scope, so the texture's surface gets
        // an extra one here.
        target->colourSurface->AddRef();
        *source.Out() = target->colourSurface;
        limitWidth = target->width, limitHeight = target->height;
    } else {
        if (gpu::Failed(device->GetBackBuffer(0, 0, gpu::BACKBUFFER_TYPE_MONO, source.Out()))) return nullptr;
        Display_GetScreenSize(limitWidth, limitHeight);
    }
    // Cut a second time, now by the surface really read, because the screen size passed in may be
    // larger than it.
    width = std::min(width, limitWidth - x), height = std::min(height, limitHeight - y);
    if (width <= 0 || height <= 0) return nullptr;
    gpu::Ref<gpu::Surface> copy;
    // Rounded up to a multiple of 8, so 1 becomes 8 and 100 becomes 104. Only the top left part of
    // the wanted size is filled and read back.
    const uint32_t copyWidth = (uint32_t(width) + 7) & ~7u, copyHeight = (uint32_t(height) + 7) & ~7u;
    if (gpu::Failed(
            device->CreateRenderTarget(copyWidth, copyHeight, gpu::FMT_A8R8G8B8, 0, 0, true, copy.Out())))
        return nullptr;
    const gpu::Rect from{x, y, x + width, y + height}, to{0, 0, width, height};
    // The copy goes to a lockable target that the processor can read. Both rectangles are the same
    // size, so the filter blends nothing.
    if (gpu::Failed(device->StretchRect(source.Get(), &from, copy.Get(), &to, gpu::TEXF_LINEAR)))
        return nullptr;
    auto* pixels = static_cast<uint8_t*>(VEL_ALLOC(size_t(width) * size_t(height) * 4, false));
    gpu::LockedRect locked;
    if (gpu::Failed(copy->LockRect(locked, nullptr, gpu::LOCK_READONLY))) {
        MemoryManager_Free(pixels);
        return nullptr;
    }
    // Copied row by row because the surface's pitch may be wider than the row, while the result is
    // packed.
    for (int32_t row = 0; row < height; ++row)
        memcpy(pixels + size_t(row) * size_t(width) * 4,
               static_cast<uint8_t*>(locked.bits) + int64_t(row) * locked.pitch, size_t(width) * 4);
    copy->UnlockRect();
    return pixels;
}

uint32_t Graphics_GetScreenPixel(int32_t x, int32_t y) {
    int32_t renderWidth = 0, renderHeight = 0, width = 1, height = 1;
    Display_GetSize(renderWidth, renderHeight);
    uint8_t* pixel = Graphics_ReadScreenPixels(renderWidth, renderHeight, x, y, width, height);
    if (!pixel) return 0;
    uint32_t argb;
    // The bytes B, G, R, A read as one little-endian number give 0xAARRGGBB, which the swap below
    // turns into the script's order.
    memcpy(&argb, pixel, 4);
    MemoryManager_Free(pixel);
    return Colour_SwapRB(argb);
}

IBitmap* Graphics_ScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height) {
    x = std::max(x, 0), y = std::max(y, 0);
    // g_ViewBounds gives the right and bottom edges, so what is left of the size depends on the
    // start.
    width = std::min(width, g_ViewBounds.right - x), height = std::min(height, g_ViewBounds.bottom - y);
    if (width <= 0 || height <= 0) return nullptr;
    int32_t readWidth = width, readHeight = height;
    uint8_t* pixels =
        Graphics_ReadScreenPixels(g_ViewBounds.right, g_ViewBounds.bottom, x, y, readWidth, readHeight);
    // What was read is all the image holds (the view's bounds may reach far past the target); nothing
    // read, no image.
    if (!pixels) return nullptr;
    IBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(readWidth);
    bitmap->SetHeight(readHeight);
    // Each row goes through a lock of its own, since the bitmap's rows need not follow one another
    // as tightly as the pixels read.
    for (int32_t row = 0; row < readHeight; ++row) {
        uint8_t* destination = nullptr;
        bitmap->Lock(row, &destination, nullptr);
        memcpy(destination, pixels + size_t(row) * size_t(readWidth) * 4, size_t(readWidth) * 4);
        bitmap->Unlock(destination);
    }
    MemoryManager_Free(pixels);
    return bitmap;
}
