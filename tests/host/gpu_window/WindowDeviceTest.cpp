// The GL device in the SDL2 window's own context (SDL's offscreen driver: no display needed): what the
// window shows after Present has row 0 at its top.
#include "host/gpu/Gpu.h"
#include "host/window/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

using namespace host::gpu;

// Mesa's EGL, loaded and unloaded by SDL for the window, leaves allocations it never frees, in code no
// longer mapped when leaks are counted, so they cannot be told apart from ours; the device's own
// objects are counted by the surfaceless tests.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0:detect_leaks=0";
}

namespace {

std::string s_Messages;

void KeepMessage(const char* line) {
    s_Messages += line;
}

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

class WindowDeviceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("VEL_GL_DEBUG", "1", 1);
        unsetenv("VEL_DISPLAY");
        ASSERT_TRUE(host::Window_Open(32, 16, "gpu", false, false)) << host::Window_LastError();
    }
    static void TearDownTestSuite() { host::Window_Close(); }
};

TEST_F(WindowDeviceTest, PresentShowsRowZeroAtTheTopOfTheWindow) {
    std::unique_ptr<System> system = CreateSystem(Backend::Sdl);
    ASSERT_GE(system->GetAdapterCount(), 1u);
    DisplayMode mode;
    ASSERT_EQ(system->GetAdapterDisplayMode(0, mode), OK);
    EXPECT_TRUE(mode.bitsPerPixel == 32 || mode.bitsPerPixel == 16) << mode.bitsPerPixel;

    PresentParameters params; // the window's size
    Ref<Device> device;
    ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HAL, host::Window_Handle(), CREATE_HARDWARE_VERTEXPROCESSING,
                                   params, device.Out()),
              OK);
    EXPECT_EQ(params.backBufferWidth, 32u);
    EXPECT_EQ(params.backBufferHeight, 16u);

    // Red over the top half, blue below.
    ASSERT_EQ(device->Clear(CLEAR_TARGET, 0xFF0000FF, 1.0f, 0), OK);
    const float projection[16] = {2.0f / 32,     0, 0, 0, 0, -2.0f / 16, 0, 0, 0, 0, 1, 0, -1 - 1.0f / 32,
                                  1 + 1.0f / 16, 0, 1};
    device->SetTransform(TS_PROJECTION, projection);
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_LIGHTING, 0);
    Vertex quad[4] = {
        {0, 0, 0, 0xFFFF0000}, {32, 0, 0, 0xFFFF0000}, {0, 8, 0, 0xFFFF0000}, {32, 8, 0, 0xFFFF0000}};
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), OK);
    ASSERT_EQ(device->Present(), OK);

    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(ReadWindowPixels(device.Get(), pixels, width, height), OK);
    ASSERT_EQ(width, 32u);
    ASSERT_EQ(height, 16u);
    auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &pixels[(y * width + x) * 4];
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(pixel(5, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(5, 7), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(5, 8), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(pixel(5, 15), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// A frame that begins by clearing the back buffer whole is drawn straight into the window, which has no
// depth or stencil, until a draw needs them (or blends or filters, which the window's fast path does in
// its own way); one that does not begin so goes through the back buffer's texture and Present's copy. All
// must put the same pixels on the window, whatever the edge rules, viewports, depth, stencil and blending
// of the frame.
class DirectPresentTest : public WindowDeviceTest {
  protected:
    static constexpr uint32_t W = 64, H = 48;

    struct TexturedVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    struct ScreenVertex {
        float x, y, z, rhw;
        uint32_t colour;
    };

    // How a frame starts and what it does on the way.
    enum class Start { WholeClear, PartialClearFirst, NoClear };
    struct Frame {
        Start start = Start::WholeClear;
        bool readMidway = false;       // reads the back buffer's rows half-way through
        bool otherDepthMidway = false; // draws once with a depth surface of its own
        bool scene = true;
        bool depthAndBlending = true; // the scene's second half: what the window cannot draw
        float clearDepth = 1.0f;
    };
    struct Shown {
        std::vector<uint8_t> window, midway;
    };

    void SetUp() override {
        host::Window_Close();
        ASSERT_TRUE(host::Window_Open(W, H, "gpu", false, false)) << host::Window_LastError();
        system = CreateSystem(Backend::Sdl);
        PresentParameters params;
        ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HAL, host::Window_Handle(),
                                       CREATE_HARDWARE_VERTEXPROCESSING, params, device.Out()),
                  OK);
        ASSERT_EQ(params.backBufferWidth, W);
        ASSERT_EQ(
            device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target.Out()),
            OK);
        ASSERT_EQ(device->CreateDepthStencilSurface(W, H, FMT_D24S8, 0, 0, true, otherDepth.Out()), OK);
    }
    void TearDown() override {
        target.Reset();
        otherDepth.Reset();
        device.Reset();
        system.reset();
        host::Window_Close();
        ASSERT_TRUE(host::Window_Open(32, 16, "gpu", false, false)) << host::Window_LastError();
    }

    // Ends the scene, presents it and reads back what the window shows.
    std::vector<uint8_t> EndPresentAndReadWindow() {
        device->EndScene();
        EXPECT_EQ(device->Present(), OK);
        std::vector<uint8_t> window;
        uint32_t width = 0, height = 0;
        EXPECT_EQ(ReadWindowPixels(device.Get(), window, width, height), OK);
        return window;
    }
    void Ortho(float width, float height) {
        const float projection[16] = {2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, 1, 0,
                                      -1,           1, 0, 1};
        device->SetTransform(TS_PROJECTION, projection);
    }
    void Draw(uint32_t type, std::vector<TexturedVertex> vertices) {
        device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        const uint32_t count = uint32_t(vertices.size());
        const uint32_t primitives = type == PT_TRIANGLELIST ? count / 3
                                    : type == PT_LINELIST   ? count / 2
                                    : type == PT_POINTLIST  ? count
                                                            : count - 2;
        ASSERT_EQ(device->DrawPrimitiveUP(type, primitives, vertices.data(), sizeof(TexturedVertex)), OK);
    }
    void Quad(float left, float top, float right, float bottom, float z, uint32_t colour) {
        Draw(PT_TRIANGLESTRIP, {{left, top, z, colour, 0, 0},
                                {right, top, z, colour, 1, 0},
                                {left, bottom, z, colour, 0, 1},
                                {right, bottom, z, colour, 1, 1}});
    }
    // The texture over the rectangle in white, sampled with the filter.
    void TexturedQuad(Texture* texture, uint32_t filter, float left, float top, float right, float bottom) {
        device->SetTexture(0, texture);
        for (uint32_t type : {SAMP_MAGFILTER, SAMP_MINFILTER})
            device->SetSamplerState(0, type, filter);
        Quad(left, top, right, bottom, 0, 0xFFFFFFFF);
        device->SetTexture(0, nullptr);
    }
    std::vector<uint8_t> ReadBackBuffer() {
        Ref<Surface> backBuffer;
        EXPECT_EQ(device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out()), OK);
        return ReadRows(backBuffer.Get());
    }
    // A surface of the window's size, rows from the top.
    static std::vector<uint8_t> ReadRows(Surface* surface) {
        LockedRect locked;
        EXPECT_EQ(surface->LockRect(locked, nullptr, LOCK_READONLY), OK);
        std::vector<uint8_t> rows(size_t(W) * H * 4);
        for (uint32_t y = 0; y < H; ++y)
            std::memcpy(&rows[size_t(y) * W * 4],
                        static_cast<uint8_t*>(locked.bits) + int64_t(y) * locked.pitch, size_t(W) * 4);
        surface->UnlockRect();
        return rows;
    }

    Shown DrawFrame(const Frame& frame) {
        Shown shown;
        Ref<Surface> backBuffer, autoDepth, level;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
        device->GetDepthStencilSurface(autoDepth.Out());
        target->GetSurfaceLevel(0, level.Out());
        device->BeginScene();
        device->SetRenderState(RS_LIGHTING, 0);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        device->SetRenderState(RS_STENCILENABLE, 0);
        device->SetTexture(0, nullptr);
        for (uint32_t type : {SAMP_MAGFILTER, SAMP_MINFILTER})
            device->SetSamplerState(0, type, TEXF_POINT);
        Ortho(W, H);
        if (frame.start == Start::PartialClearFirst) {
            device->SetViewport(Viewport{0, 0, W, H - 1, 0, 1});
            device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0x80203040, 1.0f, 0);
            device->SetViewport(Viewport{0, 0, W, H, 0, 1});
        }
        if (frame.start != Start::NoClear)
            device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0x80203040, frame.clearDepth, 0);
        if (frame.scene)
            DrawScene(frame, shown, backBuffer.Get(), autoDepth.Get(), level.Get());
        else
            Quad(20.5f, 20.5f, 30.5f, 44.5f, 0, 0xFF00FF00);
        device->EndScene();
        EXPECT_EQ(device->Present(), OK);
        uint32_t width = 0, height = 0;
        EXPECT_EQ(ReadWindowPixels(device.Get(), shown.window, width, height), OK);
        return shown;
    }

    void DrawScene(const Frame& frame, Shown& shown, Surface* backBuffer, Surface* autoDepth,
                   Surface* level) {

        // A render target drawn, then copied pixel for pixel onto the back buffer, as the application
        // surface is.
        device->SetRenderTarget(0, level);
        device->Clear(CLEAR_TARGET, 0xFF000080, 1.0f, 0);
        Ortho(16, 16);
        Draw(PT_TRIANGLELIST, {{1.5f, 1.5f, 0, 0xFFFF0000, 0, 0},
                               {14.5f, 3.5f, 0, 0xFF00FF00, 0, 0},
                               {4.5f, 15.0f, 0, 0xFFFFFFFF, 0, 0}});
        device->SetRenderTarget(0, backBuffer);
        Ortho(W, H);
        TexturedQuad(target.Get(), TEXF_POINT, 44, 30, 60, 46);

        // Edges through pixel centres, both windings, one culled.
        device->SetRenderState(RS_CULLMODE, CULL_CCW);
        Draw(PT_TRIANGLELIST, {{10.5f, 5.5f, 0, 0xFFFFFF00, 0, 0},
                               {30.5f, 5.5f, 0, 0xFFFFFF00, 0, 0},
                               {10.5f, 25.5f, 0, 0xFFFFFF00, 0, 0},
                               {40.5f, 5.5f, 0, 0xFF00FFFF, 0, 0},
                               {40.5f, 25.5f, 0, 0xFF00FFFF, 0, 0},
                               {60.5f, 5.5f, 0, 0xFF00FFFF, 0, 0}});
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        Draw(PT_LINELIST, {{2, 40.5f, 0, 0xFFFF00FF, 0, 0},
                           {60, 40.5f, 0, 0xFFFF00FF, 0, 0},
                           {50.5f, 3, 0, 0xFFFFFFFF, 0, 0},
                           {50.5f, 45, 0, 0xFFFFFFFF, 0, 0},
                           {2, 44, 0, 0xFF80FF80, 0, 0},
                           {30, 33, 0, 0xFF80FF80, 0, 0}});
        Draw(PT_POINTLIST, {{1.5f, 1.5f, 0, 0xFFFFFFFF, 0, 0},
                            {62, 46, 0, 0xFFFFFFFF, 0, 0},
                            {33.25f, 36.75f, 0, 0xFFFFFFFF, 0, 0}});
        if (frame.readMidway) shown.midway = ReadBackBuffer();

        // An off-centre viewport: its clear and a triangle in pixels of the viewport.
        device->SetViewport(Viewport{40, 28, 20, 12, 0, 1});
        device->Clear(CLEAR_TARGET, 0xFF404040, 1.0f, 0);
        ScreenVertex screen[3] = {{41.5f, 29.5f, 0, 1, 0xFFFF8000},
                                  {58.5f, 31.5f, 0, 1, 0xFFFF8000},
                                  {45.5f, 38.5f, 0, 1, 0xFFFF8000}};
        device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE);
        device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, screen, sizeof(ScreenVertex));
        device->SetViewport(Viewport{0, 0, W, H, 0, 1});
        if (!frame.depthAndBlending) return;

        // The render target drawn with the back buffer's larger depth surface, the frame's first use of it.
        device->SetRenderTarget(0, level);
        Ortho(16, 16);
        device->SetRenderState(RS_ZENABLE, 1);
        device->SetRenderState(RS_ZWRITEENABLE, 1);
        device->SetRenderState(RS_ZFUNC, CMP_LESS);
        Quad(6, 6, 12, 10, 0.2f, 0xFF00FFFF);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderTarget(0, backBuffer);
        Ortho(W, H);

        // The render target drawn stretched with linear filtering.
        TexturedQuad(target.Get(), TEXF_LINEAR, 3.5f, 2.25f, 43.5f, 30.75f);

        // Depth: the farther quad shows only outside the nearer one (each frame draws the same depths,
        // so a depth clear left out shows).
        device->SetRenderState(RS_ZENABLE, 1);
        device->SetRenderState(RS_ZWRITEENABLE, 1);
        device->SetRenderState(RS_ZFUNC, CMP_LESS);
        Quad(4, 32, 20, 46, 0.5f, 0xFF0000FF);
        Quad(8, 28, 28, 40, 0.7f, 0xFFFF8080);
        if (frame.otherDepthMidway) {
            device->SetDepthStencilSurface(otherDepth.Get());
            device->Clear(CLEAR_ZBUFFER, 0, 1.0f, 0);
            Quad(14, 30, 18, 47, 0.9f, 0xFF808000);
            device->SetDepthStencilSurface(autoDepth);
        }
        device->SetRenderState(RS_ZENABLE, 0);

        // Stencil: a mark, then a colour only where it is.
        device->SetRenderState(RS_STENCILENABLE, 1);
        device->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
        device->SetRenderState(RS_STENCILREF, 1);
        device->SetRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
        device->SetRenderState(RS_COLORWRITEENABLE, 0);
        Quad(22.5f, 12.5f, 34.5f, 20.5f, 0, 0xFFFFFFFF);
        device->SetRenderState(RS_COLORWRITEENABLE, 15);
        device->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
        device->SetRenderState(RS_STENCILPASS, STENCILOP_KEEP);
        Quad(0, 0, W, H, 0, 0xFF10E0A0);
        device->SetRenderState(RS_STENCILENABLE, 0);

        // Blending that reads the destination's alpha.
        device->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device->SetRenderState(RS_SRCBLEND, BLEND_INVDESTALPHA);
        device->SetRenderState(RS_DESTBLEND, BLEND_DESTALPHA);
        Quad(0, 0, 64, 6, 0, 0x40FFFFFF);
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
    }

    std::unique_ptr<System> system;
    Ref<Device> device;
    Ref<Texture> target;
    Ref<Surface> otherDepth;
};

// The first pixel where two images differ, for the failure message.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            char hex[40];
            const size_t at = i / 4 * 4;
            std::snprintf(hex, sizeof hex, ": %02x%02x%02x%02x against %02x%02x%02x%02x", a[at + 3],
                          a[at + 2], a[at + 1], a[at], b[at + 3], b[at + 2], b[at + 1], b[at]);
            return "pixel (" + std::to_string(i / 4 % width) + ", " + std::to_string(i / 4 / width) + ")" +
                   hex;
        }
    return "none";
}

TEST_F(DirectPresentTest, AFrameDrawnIntoTheWindowShowsWhatTheBackBufferTextureWould) {
    for (const bool depthAndBlending : {false, true}) {
        const Shown copied = DrawFrame({Start::PartialClearFirst, false, false, true, depthAndBlending});
        // After this frame the next starts in the window, whose depth clear must undo this one's.
        DrawFrame({Start::WholeClear, false, false, false, true, 0.0f});
        const uint64_t direct = DirectPresentCount();
        const Shown straight = DrawFrame({Start::WholeClear, false, false, true, depthAndBlending});
        EXPECT_EQ(DirectPresentCount(), direct + (depthAndBlending ? 0 : 1))
            << depthAndBlending << ": the frame should " << (depthAndBlending ? "leave" : "stay in")
            << " the window";
        EXPECT_TRUE(straight.window == copied.window)
            << depthAndBlending << FirstDifference(straight.window, copied.window, W);
        // The scene is no blank: a corner and a triangle differ.
        EXPECT_NE(std::memcmp(&straight.window[0], &straight.window[(size_t(W) * 10 + 20) * 4], 4), 0);
    }
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

TEST_F(DirectPresentTest, ReadsAndOtherDepthSurfacesTakeTheFrameToTheTextureWithItsRowsInPlace) {
    const uint64_t direct = DirectPresentCount();
    for (auto [read, otherDepth] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        const Shown copied = DrawFrame({Start::PartialClearFirst, read, otherDepth});
        DrawFrame({Start::WholeClear, false, false, false, true, 0.0f});
        const Shown straight = DrawFrame({Start::WholeClear, read, otherDepth});
        EXPECT_TRUE(straight.window == copied.window)
            << read << otherDepth << FirstDifference(straight.window, copied.window, W);
        EXPECT_TRUE(straight.midway == copied.midway)
            << read << otherDepth << FirstDifference(straight.midway, copied.midway, W);
    }
    // Each plain frame between follows one that left the window, so it starts in the texture; the frame
    // after it starts in the window and leaves it.
    EXPECT_EQ(DirectPresentCount(), direct) << "each of these frames left the window for the texture";
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// A frame that had to leave the window is followed by one that starts in the texture, which spares it the
// copy out of the window half-way; a frame the window could have held lets the next start there again.
TEST_F(DirectPresentTest, AfterAFrameThatLeftTheWindowTheNextStartsInTheTexture) {
    const Shown copied = DrawFrame({Start::PartialClearFirst, false, false, true, false});
    DrawFrame({Start::WholeClear, false, false, false});
    DrawFrame({Start::WholeClear}); // leaves the window half-way
    uint64_t direct = DirectPresentCount();
    const Shown inTexture = DrawFrame({Start::WholeClear, false, false, true, false});
    EXPECT_EQ(DirectPresentCount(), direct)
        << "the frame after one that left the window starts in the texture";
    direct = DirectPresentCount();
    const Shown inWindow = DrawFrame({Start::WholeClear, false, false, true, false});
    EXPECT_EQ(DirectPresentCount(), direct + 1) << "the window could hold the frame before";
    EXPECT_TRUE(inTexture.window == copied.window) << FirstDifference(inTexture.window, copied.window, W);
    EXPECT_TRUE(inWindow.window == copied.window) << FirstDifference(inWindow.window, copied.window, W);
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// A frame that does not clear draws over the one before, wherever that one was drawn.
TEST_F(DirectPresentTest, AFrameWithoutAClearDrawsOverTheFrameBefore) {
    DrawFrame({Start::PartialClearFirst, false, false, true, false});
    const Shown copied = DrawFrame({Start::NoClear, false, false, false});
    const uint64_t direct = DirectPresentCount();
    DrawFrame({Start::WholeClear, false, false, true, false});
    const Shown straight = DrawFrame({Start::NoClear, false, false, false});
    EXPECT_EQ(DirectPresentCount(), direct + 2) << "the frame goes on in the window";
    EXPECT_TRUE(straight.window == copied.window) << FirstDifference(straight.window, copied.window, W);
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// Pixels written into the back buffer from memory show with the rest of the frame, wherever the frame was
// being drawn.
TEST_F(DirectPresentTest, PixelsLockedIntoTheBackBufferShowWithTheRestOfTheFrame) {
    const auto frameWithALockedBlock = [&](uint32_t flags) {
        Ref<Surface> backBuffer;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
        device->BeginScene();
        device->SetRenderState(RS_LIGHTING, 0);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        device->SetTexture(0, nullptr);
        Ortho(W, H);
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0x80203040, 1.0f, 0);
        Quad(20.5f, 20.5f, 30.5f, 44.5f, 0, 0xFF00FF00);
        const Rect block{4, 4, 12, 10};
        LockedRect locked;
        EXPECT_EQ(backBuffer->LockRect(locked, &block, flags), OK);
        for (int32_t y = 0; y < block.bottom - block.top; ++y)
            for (int32_t x = 0; x < block.right - block.left; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                    0xFFC08040;
        EXPECT_EQ(backBuffer->UnlockRect(), OK);
        return EndPresentAndReadWindow();
    };
    for (const uint32_t flags : {uint32_t{LOCK_DISCARD}, uint32_t{0}}) {
        DrawFrame({Start::WholeClear}); // leaves the window: the next frame starts in the texture
        const std::vector<uint8_t> inTexture = frameWithALockedBlock(flags);
        DrawFrame({Start::WholeClear, false, false, false}); // the window holds it: the next starts there
        const std::vector<uint8_t> inWindow = frameWithALockedBlock(flags);
        EXPECT_TRUE(inWindow == inTexture) << flags << FirstDifference(inWindow, inTexture, W);
        EXPECT_NE(std::memcmp(&inTexture[(size_t(W) * 5 + 5) * 4], &inTexture[0], 4), 0) << "the block shows";
        EXPECT_NE(std::memcmp(&inTexture[(size_t(W) * 30 + 25) * 4], &inTexture[0], 4), 0)
            << "the quad shows";
    }
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// A frame begun with a whole clear in the window keeps that clear waiting, so that a texture copied texel
// for texel over the whole window (the application surface) takes its place without a pass of the
// rasteriser. Whatever the frame does after the clear, the window shows what the same frame shows drawn
// into a render target of its size, where every clear and draw is done as asked.
class WindowCopyTest : public DirectPresentTest {
  protected:
    static constexpr uint32_t kClearColour = 0x80203040;
    static constexpr uint32_t BIG_W = W + 16, BIG_H = H + 8;

    struct Seen {
        std::vector<uint8_t> shown, midway;
    };
    using Body = std::function<void(Surface* target, Seen& seen)>;
    static void Nothing(Surface*, Seen&) {}
    // A frame the window holds, grey all over.
    void ShowGrey() {
        InWindow([this](Surface*, Seen&) { Quad(-1, -1, W + 1, H + 1, 0, 0xFF808080); });
    }

    void SetUp() override {
        DirectPresentTest::SetUp();
        // Textures with rows and columns of their own and alpha that is not one, as a game's are.
        for (auto [texture, width, height] :
             {std::tuple{&source, W, H}, std::tuple{&big, BIG_W, BIG_H}, std::tuple{&small, W / 2, H / 2}}) {
            ASSERT_EQ(device->CreateTexture(width, height, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                            texture->Out()),
                      OK);
            Ref<Surface> level;
            (*texture)->GetSurfaceLevel(0, level.Out());
            device->SetRenderTarget(0, level.Get());
            CommonStates(float(width), float(height));
            device->Clear(CLEAR_TARGET, 0x60A04020, 1.0f, 0);
            Draw(PT_TRIANGLELIST, {{1.5f, 1.5f, 0, 0xFFFF0000, 0, 0},
                                   {float(width) - 2.5f, 3.5f, 0, 0x8000FF00, 0, 0},
                                   {4.5f, float(height) - 1.5f, 0, 0xFFFFFFFF, 0, 0}});
        }
        Ref<Surface> backBuffer;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
        device->SetRenderTarget(0, backBuffer.Get());
    }
    void TearDown() override {
        source.Reset();
        big.Reset();
        small.Reset();
        DirectPresentTest::TearDown();
    }

    void CommonStates(float width, float height) {
        device->SetRenderState(RS_LIGHTING, 0);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        device->SetRenderState(RS_STENCILENABLE, 0);
        device->SetRenderState(RS_COLORWRITEENABLE, 15);
        device->SetTexture(0, nullptr);
        for (uint32_t type : {SAMP_MAGFILTER, SAMP_MINFILTER})
            device->SetSamplerState(0, type, TEXF_POINT);
        Ortho(width, height);
    }

    Seen InWindow(const Body& body) {
        Seen seen;
        Ref<Surface> backBuffer;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
        device->BeginScene();
        CommonStates(W, H);
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kClearColour, 1.0f, 0);
        body(backBuffer.Get(), seen);
        device->EndScene();
        EXPECT_EQ(device->Present(), OK);
        uint32_t width = 0, height = 0;
        EXPECT_EQ(ReadWindowPixels(device.Get(), seen.shown, width, height), OK);
        return seen;
    }
    Seen InTarget(const Body& body) {
        Seen seen;
        Ref<Texture> texture;
        Ref<Surface> level, backBuffer;
        EXPECT_EQ(
            device->CreateTexture(W, H, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, texture.Out()),
            OK);
        texture->GetSurfaceLevel(0, level.Out());
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
        device->BeginScene();
        device->SetRenderTarget(0, level.Get());
        CommonStates(W, H);
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kClearColour, 1.0f, 0);
        body(level.Get(), seen);
        seen.shown = ReadRows(level.Get());
        device->SetRenderTarget(0, backBuffer.Get());
        device->EndScene();
        return seen;
    }

    // The texture over the rectangle in D3D pixel coordinates (centres on whole numbers), its texels from
    // (u0, v0) to (u1, v1), as two triangles of the type.
    void Copy(Texture* texture, uint32_t type, float left, float top, float right, float bottom,
              std::array<float, 4> uv = {0, 0, 1, 1}, uint32_t colour = 0xFFFFFFFF, float z = 0) {
        const auto [u0, v0, u1, v1] = uv;
        const TexturedVertex tl{left, top, z, colour, u0, v0}, tr{right, top, z, colour, u1, v0},
            bl{left, bottom, z, colour, u0, v1}, br{right, bottom, z, colour, u1, v1};
        device->SetTexture(0, texture);
        if (type == PT_TRIANGLELIST) Draw(type, {tl, tr, bl, tr, br, bl});
        if (type == PT_TRIANGLESTRIP) Draw(type, {tl, tr, bl, br});
        if (type == PT_TRIANGLEFAN) Draw(type, {tl, tr, br, bl});
        device->SetTexture(0, nullptr);
    }
    void WholeCopy(uint32_t type = PT_TRIANGLELIST) {
        Copy(source.Get(), type, -0.5f, -0.5f, W - 0.5f, H - 0.5f);
    }

    Ref<Texture> source, big, small;
};

TEST_F(WindowCopyTest, ATextureDrawnTexelForTexelOverTheWholeWindowShowsAsDrawn) {
    struct Case {
        const char* what;
        bool copied; // drawn without the rasteriser
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"a triangle list", true, [&] { WholeCopy(PT_TRIANGLELIST); }},
        {"a strip", true, [&] { WholeCopy(PT_TRIANGLESTRIP); }},
        {"a fan", true, [&] { WholeCopy(PT_TRIANGLEFAN); }},
        {"from inside a larger texture", true,
         [&] {
             Copy(big.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 0.5f, H - 0.5f,
                  {8.0f / BIG_W, 4.0f / BIG_H, (8.0f + W) / BIG_W, (4.0f + H) / BIG_H});
         }},
        {"half a pixel off", false, [&] { Copy(source.Get(), PT_TRIANGLESTRIP, 0, 0, W, H); }},
        {"a column short", false,
         [&] { Copy(source.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 1.5f, H - 0.5f); }},
        {"texels half a texel over", false,
         [&] {
             Copy(big.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 0.5f, H - 0.5f,
                  {0.5f / BIG_W, 0, (W + 0.5f) / BIG_W, float(H) / BIG_H});
         }},
        {"a smaller texture stretched", false,
         [&] { Copy(small.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 0.5f, H - 0.5f); }},
        {"two triangles over the same half", false,
         [&] {
             device->SetTexture(0, source.Get());
             Draw(PT_TRIANGLELIST, {{-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 0},
                                    {W - 0.5f, -0.5f, 0, 0xFFFFFFFF, 1, 0},
                                    {-0.5f, H - 0.5f, 0, 0xFFFFFFFF, 0, 1},
                                    {-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 0},
                                    {W - 0.5f, -0.5f, 0, 0xFFFFFFFF, 1, 0},
                                    {W - 0.5f, H - 0.5f, 0, 0xFFFFFFFF, 1, 1}});
             device->SetTexture(0, nullptr);
         }},
        {"tinted", false,
         [&] {
             Copy(source.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 0.5f, H - 0.5f, {0, 0, 1, 1}, 0xFFFF8080);
         }},
        {"beyond the far plane", false,
         [&] {
             Copy(source.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 0.5f, H - 0.5f, {0, 0, 1, 1}, 0xFFFFFFFF,
                  1.5f);
         }},
        {"filtered", false,
         [&] {
             for (uint32_t type : {SAMP_MAGFILTER, SAMP_MINFILTER})
                 device->SetSamplerState(0, type, TEXF_LINEAR);
             WholeCopy();
         }},
        {"blended", false,
         [&] {
             device->SetRenderState(RS_ALPHABLENDENABLE, 1);
             device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
             device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
             WholeCopy();
         }},
        {"without alpha written", false,
         [&] {
             device->SetRenderState(RS_COLORWRITEENABLE, 7);
             WholeCopy();
         }},
        {"alpha tested", false,
         [&] {
             device->SetRenderState(RS_ALPHATESTENABLE, 1);
             device->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
             device->SetRenderState(RS_ALPHAREF, 0x70);
             WholeCopy();
             device->SetRenderState(RS_ALPHATESTENABLE, 0);
         }},
    };
    for (const Case& each : cases) {
        const auto body = [&](Surface*, Seen&) { each.draw(); };
        const uint64_t copies = WindowCopyCount();
        const Seen drawn = InTarget(body);
        EXPECT_EQ(WindowCopyCount(), copies) << each.what << ": a render target draws";
        // After a frame that left the window, one it could hold: the next starts there. It leaves no
        // clear behind to pass for one not done.
        ShowGrey();
        const Seen shown = InWindow(body);
        EXPECT_EQ(WindowCopyCount(), copies + (each.copied ? 1 : 0)) << each.what;
        EXPECT_TRUE(shown.shown == drawn.shown)
            << each.what << ": " << FirstDifference(shown.shown, drawn.shown, W);
    }
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

TEST_F(WindowCopyTest, AWaitingClearOfTheWindowIsDoneBeforeWhateverComesNext) {
    struct Case {
        const char* what;
        Body body;
    };
    const Case cases[] = {
        {"nothing: the present", Nothing},
        {"a read", [](Surface* target, Seen& seen) { seen.midway = ReadRows(target); }},
        {"a smaller clear",
         [&](Surface*, Seen&) {
             device->SetViewport(Viewport{8, 4, 20, 12, 0, 1});
             device->Clear(CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
             device->SetViewport(Viewport{0, 0, W, H, 0, 1});
         }},
        {"a draw", [&](Surface*, Seen&) { Quad(20.5f, 20.5f, 30.5f, 44.5f, 0, 0xFF00FF00); }},
        {"a copy over all but a column",
         [&](Surface*, Seen&) { Copy(source.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 1.5f, H - 0.5f); }},
        {"a copy, then a draw over it",
         [&](Surface*, Seen&) {
             WholeCopy();
             Quad(20.5f, 20.5f, 30.5f, 44.5f, 0, 0xFF00FF00);
         }},
    };
    for (const Case& each : cases) {
        const Seen drawn = InTarget(each.body);
        ShowGrey();
        const Seen shown = InWindow(each.body);
        EXPECT_TRUE(shown.shown == drawn.shown)
            << each.what << ": " << FirstDifference(shown.shown, drawn.shown, W);
        EXPECT_TRUE(shown.midway == drawn.midway)
            << each.what << ": " << FirstDifference(shown.midway, drawn.midway, W);
    }
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// A whole clear of a render target waits for the target's first use (a target only ever copied onto the
// window then costs no pass of its own), yet whatever uses the target sees it: each use gives the pixels it
// gives after the same colour is drawn over the whole target.
TEST_F(WindowCopyTest, ATargetsWaitingClearShowsToWhateverUsesTheTarget) {
    static constexpr uint32_t kTargetColour = 0x9060C0A0;
    struct Targets {
        Ref<Texture> cleared, other;
        Ref<Surface> clearedLevel, otherLevel, backBuffer;
    };
    struct Case {
        const char* what;
        std::function<void(Targets& targets, Seen& seen)> use;
    };
    const auto drawInto = [&](Surface* level) {
        device->SetRenderTarget(0, level);
        CommonStates(W, H);
    };
    const Rect block{5, 7, 21, 15};
    const Case cases[] = {
        {"a read", [&](Targets& t, Seen& seen) { seen.shown = ReadRows(t.clearedLevel.Get()); }},
        {"a draw over part of it",
         [&](Targets& t, Seen& seen) {
             drawInto(t.clearedLevel.Get());
             Quad(20.5f, 20.5f, 30.5f, 44.5f, 0, 0xFF00FF00);
             seen.shown = ReadRows(t.clearedLevel.Get());
         }},
        {"a smaller clear of it",
         [&](Targets& t, Seen& seen) {
             drawInto(t.clearedLevel.Get());
             device->SetViewport(Viewport{8, 4, 20, 12, 0, 1});
             device->Clear(CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
             seen.shown = ReadRows(t.clearedLevel.Get());
         }},
        {"a smaller clear beside another target",
         [&](Targets& t, Seen& seen) {
             drawInto(t.otherLevel.Get());
             device->SetRenderTarget(1, t.clearedLevel.Get());
             device->SetViewport(Viewport{8, 4, 20, 12, 0, 1});
             device->Clear(CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
             device->SetRenderTarget(1, nullptr);
             seen.shown = ReadRows(t.clearedLevel.Get());
         }},
        {"a second whole clear",
         [&](Targets& t, Seen& seen) {
             drawInto(t.clearedLevel.Get());
             device->Clear(CLEAR_TARGET, 0x40FF0080, 1.0f, 0);
             seen.shown = ReadRows(t.clearedLevel.Get());
         }},
        {"sampled, stretched and filtered, into another target",
         [&](Targets& t, Seen& seen) {
             drawInto(t.otherLevel.Get());
             device->Clear(CLEAR_TARGET, 0xFF102030, 1.0f, 0);
             for (uint32_t type : {SAMP_MAGFILTER, SAMP_MINFILTER})
                 device->SetSamplerState(0, type, TEXF_LINEAR);
             Copy(t.cleared.Get(), PT_TRIANGLESTRIP, 3.5f, 2.25f, 43.5f, 30.75f);
             seen.shown = ReadRows(t.otherLevel.Get());
         }},
        {"copied out in part",
         [&](Targets& t, Seen& seen) {
             drawInto(t.otherLevel.Get());
             device->Clear(CLEAR_TARGET, 0xFF102030, 1.0f, 0);
             const Rect to{30, 20, 60, 40};
             EXPECT_EQ(device->StretchRect(t.clearedLevel.Get(), &block, t.otherLevel.Get(), &to, TEXF_POINT),
                       OK);
             seen.shown = ReadRows(t.otherLevel.Get());
         }},
        {"copied into in part",
         [&](Targets& t, Seen& seen) {
             Ref<Surface> from;
             source->GetSurfaceLevel(0, from.Out());
             EXPECT_EQ(device->StretchRect(from.Get(), &block, t.clearedLevel.Get(), &block, TEXF_POINT), OK);
             seen.shown = ReadRows(t.clearedLevel.Get());
         }},
        {"locked and written in part",
         [&](Targets& t, Seen& seen) {
             LockedRect locked;
             EXPECT_EQ(t.clearedLevel->LockRect(locked, &block, 0), OK);
             for (int32_t y = 0; y < block.bottom - block.top; ++y)
                 std::memset(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, 0xC4,
                             size_t(block.right - block.left) * 4);
             EXPECT_EQ(t.clearedLevel->UnlockRect(), OK);
             seen.shown = ReadRows(t.clearedLevel.Get());
         }},
        {"written from memory in part",
         [&](Targets& t, Seen& seen) {
             const std::vector<uint32_t> pixels(size_t(block.right - block.left) * (block.bottom - block.top),
                                                0xFF3366CC);
             EXPECT_EQ(t.cleared->WriteRect(0, &block, pixels.data(), (block.right - block.left) * 4), OK);
             seen.shown = ReadRows(t.clearedLevel.Get());
         }},
        {"put texel for texel on the window",
         [&](Targets& t, Seen& seen) {
             ShowGrey();
             const uint64_t copies = WindowCopyCount();
             seen.shown = InWindow([&](Surface*, Seen&) {
                              Copy(t.cleared.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 0.5f, H - 0.5f);
                          }).shown;
             EXPECT_EQ(WindowCopyCount(), copies + 1) << "no pass of the rasteriser";
         }},
        {"put on the window, then drawn over",
         [&](Targets& t, Seen& seen) {
             ShowGrey();
             seen.shown = InWindow([&](Surface*, Seen&) {
                              Copy(t.cleared.Get(), PT_TRIANGLESTRIP, -0.5f, -0.5f, W - 0.5f, H - 0.5f);
                              Quad(20.5f, 20.5f, 30.5f, 44.5f, 0, 0xFF00FF00);
                          }).shown;
         }},
        {"freed, and a new target drawn over in part",
         [&](Targets& t, Seen& seen) {
             t.clearedLevel.Reset();
             t.cleared.Reset();
             Ref<Texture> fresh;
             Ref<Surface> level;
             EXPECT_EQ(
                 device->CreateTexture(W, H, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, fresh.Out()),
                 OK);
             fresh->GetSurfaceLevel(0, level.Out());
             drawInto(level.Get());
             Quad(20.5f, 20.5f, 30.5f, 44.5f, 0, 0xFF00FF00);
             seen.shown = ReadRows(level.Get());
         }},
    };
    const auto useAfter = [&](bool clear, const Case& each) {
        Targets t;
        for (auto [texture, level] :
             {std::pair{&t.cleared, &t.clearedLevel}, std::pair{&t.other, &t.otherLevel}}) {
            EXPECT_EQ(device->CreateTexture(W, H, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                            texture->Out()),
                      OK);
            (*texture)->GetSurfaceLevel(0, level->Out());
        }
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, t.backBuffer.Out());
        drawInto(t.clearedLevel.Get());
        if (clear) {
            device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kTargetColour, 1.0f, 0);
        } else {
            device->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
            Quad(-1, -1, W + 1, H + 1, 0, kTargetColour);
            device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        }
        device->SetRenderTarget(0, t.backBuffer.Get());
        Seen seen;
        each.use(t, seen);
        device->SetRenderTarget(0, t.backBuffer.Get());
        return seen;
    };
    for (const Case& each : cases) {
        const Seen drawn = useAfter(false, each);
        const Seen cleared = useAfter(true, each);
        EXPECT_TRUE(cleared.shown == drawn.shown)
            << each.what << ": " << FirstDifference(cleared.shown, drawn.shown, W);
    }
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// The common frame: sprites drawn into a render target of the window's size (the application surface),
// which is then put over the whole window texel for texel. After a frame drawn so in the window the surface
// is drawn in the window itself and the frame copies nothing, with filtered sprites too where the window was
// made with depth and stencil (a game that filters its textures); whatever the frame does besides, the
// window shows what the same frames show drawn through the surface's texture.
class SurfaceInWindowTest : public DirectPresentTest {
  protected:
    static constexpr int kFrames = 5;

    // Anything the frame does besides its sprites.
    struct Extra {
        std::function<void()> intoSurface = [] {};
        std::function<void()> afterCopy = [] {};
    };
    struct Case {
        const char* what;
        bool windowDepthStencil;
        uint32_t filter;
        bool copiesNothing; // the frames after the first copy nothing at all
        Extra extra;
    };

    void Reopen(bool depthStencil) {
        surface.Reset();
        sprite.Reset();
        target.Reset();
        otherDepth.Reset();
        device.Reset();
        system.reset();
        host::Window_Close();
        ASSERT_TRUE(host::Window_Open(W, H, "gpu", false, false, depthStencil)) << host::Window_LastError();
        system = CreateSystem(Backend::Sdl);
        PresentParameters params;
        params.enableAutoDepthStencil = true;
        params.autoDepthStencilFormat = FMT_D24S8;
        ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HAL, host::Window_Handle(),
                                       CREATE_HARDWARE_VERTEXPROCESSING, params, device.Out()),
                  OK);
        for (auto [texture, width, height] : {std::tuple{&surface, W, H}, std::tuple{&sprite, 8u, 8u}})
            ASSERT_EQ(device->CreateTexture(width, height, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                            texture->Out()),
                      OK);
        // A picture with edges inside and alpha that is not one, for the filter and the blend to show.
        Ref<Surface> level;
        sprite->GetSurfaceLevel(0, level.Out());
        device->SetRenderTarget(0, level.Get());
        States(8, 8, TEXF_POINT);
        device->Clear(CLEAR_TARGET, 0x60A04020, 1.0f, 0);
        Draw(PT_TRIANGLELIST, {{1.5f, 1.5f, 0, 0xFFFF0000, 0, 0},
                               {6.5f, 2.5f, 0, 0x8000FF00, 0, 0},
                               {2.5f, 7.5f, 0, 0xFFFFFFFF, 0, 0}});
        Ref<Surface> backBuffer;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
        device->SetRenderTarget(0, backBuffer.Get());
    }

    void States(float width, float height, uint32_t filter) {
        device->SetRenderState(RS_LIGHTING, 0);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        device->SetTexture(0, nullptr);
        for (uint32_t type : {SAMP_MAGFILTER, SAMP_MINFILTER})
            device->SetSamplerState(0, type, filter);
        Ortho(width, height);
    }

    // One common frame; with readBackBuffer the frame reads the back buffer after the copy, which keeps
    // the surface out of the window: the frames as drawn through its texture.
    std::vector<uint8_t> CommonFrame(int frame, uint32_t filter, const Extra& extra, bool readBackBuffer) {
        Ref<Surface> backBuffer, level;
        device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
        surface->GetSurfaceLevel(0, level.Out());
        device->BeginScene();
        device->SetRenderTarget(0, level.Get());
        States(W, H, filter);
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        device->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        device->SetTexture(0, sprite.Get());
        for (int i = 0; i < 40; ++i) {
            const float x = std::fmod(1.3f + float(i) * 7.37f + float(frame) * 0.61f, float(W - 8));
            const float y = std::fmod(0.7f + float(i) * 3.91f + float(frame) * 1.13f, float(H - 8));
            Quad(x, y, x + 8, y + 8, 0, 0xFFFFFFFF);
        }
        device->SetTexture(0, nullptr);
        device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        extra.intoSurface();
        device->SetRenderTarget(0, backBuffer.Get());
        States(W, H, TEXF_POINT);
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF808080, 1.0f, 0);
        device->SetTexture(0, surface.Get());
        Quad(-0.5f, -0.5f, W - 0.5f, H - 0.5f, 0, 0xFFFFFFFF);
        device->SetTexture(0, nullptr);
        extra.afterCopy();
        if (readBackBuffer) ReadBackBuffer();
        return EndPresentAndReadWindow();
    }

    Ref<Texture> surface, sprite;
};

TEST_F(SurfaceInWindowTest, TheSurfaceIsDrawnInTheWindowAndShowsAsThroughItsTexture) {
    const auto surfaceRows = [&] {
        Ref<Surface> level;
        surface->GetSurfaceLevel(0, level.Out());
        ReadRows(level.Get());
    };
    const Case cases[] = {
        {"unfiltered sprites", false, TEXF_POINT, true, {}},
        {"filtered sprites in a window with depth and stencil", true, TEXF_LINEAR, true, {}},
        {"filtered sprites in a window without", false, TEXF_LINEAR, false, {}},
        {"unfiltered sprites in a window with depth and stencil", true, TEXF_POINT, false, {}},
        {"a draw over the copy",
         false,
         TEXF_POINT,
         false,
         {.afterCopy = [&] { Quad(10, 10, 20, 30, 0, 0xFF00FF00); }}},
        {"the surface drawn again, smaller",
         true,
         TEXF_LINEAR,
         false,
         {.afterCopy = [&] { TexturedQuad(surface.Get(), TEXF_POINT, 4, 4, 36, 28); }}},
        {"the surface read before its copy", false, TEXF_POINT, false, {.intoSurface = surfaceRows}},
        {"a depth-tested quad in the surface",
         false,
         TEXF_POINT,
         false,
         {.intoSurface =
              [&] {
                  device->SetRenderState(RS_ZENABLE, 1);
                  device->SetRenderState(RS_ZFUNC, CMP_LESS);
                  Quad(30, 4, 50, 20, 0.5f, 0xFF0000FF);
                  device->SetRenderState(RS_ZENABLE, 0);
              }}},
    };
    for (const Case& each : cases) {
        Reopen(each.windowDepthStencil);
        std::vector<uint8_t> throughTexture, inWindow;
        for (int frame = 0; frame < kFrames; ++frame)
            throughTexture = CommonFrame(frame, each.filter, each.extra, true);
        uint64_t blits = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const uint64_t before = FramebufferBlitCount();
            inWindow = CommonFrame(frame, each.filter, each.extra, false);
            // The first frame after those read back starts in the back buffer's texture; the next copies
            // the surface into the window; from then on it is drawn there.
            if (frame > 1) blits += FramebufferBlitCount() - before;
        }
        if (each.copiesNothing) {
            EXPECT_EQ(blits, 0u) << each.what;
        }
        EXPECT_TRUE(inWindow == throughTexture)
            << each.what << ": " << FirstDifference(inWindow, throughTexture, W);
        EXPECT_NE(std::memcmp(&inWindow[0], &inWindow[(size_t(W) * 20 + 30) * 4], 4), 0)
            << each.what << ": the frame is no blank";
    }
    surface.Reset();
    sprite.Reset();
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

// The surface's own pixels, wherever they were drawn, are there for whatever reads it after the frames:
// a read, and a reset of the device at the window's size.
TEST_F(SurfaceInWindowTest, TheSurfaceKeepsItsPixelsWhenReadOrAfterAReset) {
    const auto surfaceRows = [&] {
        Ref<Surface> level;
        surface->GetSurfaceLevel(0, level.Out());
        return ReadRows(level.Get());
    };
    for (const bool reset : {false, true}) {
        Reopen(true);
        for (int frame = 0; frame < kFrames; ++frame)
            CommonFrame(frame, TEXF_LINEAR, {}, true);
        const std::vector<uint8_t> throughTexture = surfaceRows();
        for (int frame = 0; frame < kFrames; ++frame)
            CommonFrame(frame, TEXF_LINEAR, {}, false);
        if (reset) {
            PresentParameters params;
            params.enableAutoDepthStencil = true;
            params.autoDepthStencilFormat = FMT_D24S8;
            ASSERT_EQ(device->Reset(params), OK);
        }
        const std::vector<uint8_t> inWindow = surfaceRows();
        EXPECT_TRUE(inWindow == throughTexture)
            << "reset " << reset << ": " << FirstDifference(inWindow, throughTexture, W);
    }
    surface.Reset();
    sprite.Reset();
    EXPECT_EQ(DebugErrorCount(), 0u) << "GL reported errors";
}

TEST_F(WindowDeviceTest, DeviceWithoutAWindowFailsWithTheReason) {
    std::unique_ptr<System> system = CreateSystem(Backend::Sdl);
    SetMessageSink(KeepMessage);
    s_Messages.clear();
    PresentParameters params;
    Ref<Device> device;
    EXPECT_EQ(
        system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, params, device.Out()),
        NOTAVAILABLE);
    EXPECT_FALSE(device);
    EXPECT_EQ(s_Messages, "Cannot create the OpenGL context: no window to draw into\n");
    SetMessageSink(nullptr);
}

TEST_F(WindowDeviceTest, WindowOfADriverWithoutGlOpensButTakesNoDevice) {
    host::Window_Close();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(host::Window_Open(32, 16, "gpu", false, false)) << host::Window_LastError();
    std::unique_ptr<System> system = CreateSystem(Backend::Sdl);
    SetMessageSink(KeepMessage);
    s_Messages.clear();
    PresentParameters params;
    Ref<Device> device;
    EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, host::Window_Handle(), CREATE_HARDWARE_VERTEXPROCESSING,
                                   params, device.Out()),
              NOTAVAILABLE);
    EXPECT_EQ(s_Messages, "Cannot create the OpenGL context: the window was not made for OpenGL\n");
    SetMessageSink(nullptr);

    // The suite's other tests need the offscreen GL window back, whatever order they run in; the video
    // driver is chosen again only once nothing holds it up.
    system.reset();
    host::Window_Close();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(host::Window_Open(32, 16, "gpu", false, false)) << host::Window_LastError();
}

} // namespace
