// The GL device in the SDL2 window's own context (SDL's offscreen driver: no display needed): what the
// window shows after Present has row 0 at its top.
#include "host/gpu/Gpu.h"
#include "host/window/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
