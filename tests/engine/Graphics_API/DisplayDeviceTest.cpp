// Making the device: the fallbacks, the failures that end start-up, and the mode choice.
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Support.h"
#include "Support/Support_Various.h"
#include "host/gpu/Gpu.h"

namespace gpu = host::gpu;

namespace {

class DisplayDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto made = std::make_unique<gpu::RecordingSystem>();
        system = made.get();
        Display_SetSystem(std::move(made));
        Console_EnableStartupLog();
        consoles.Install();
    }
    void TearDown() override {
        Display_Shutdown();
        DisplayFullscreen = false;
        Console_DisableStartupLog();
    }
    ConsoleCapture consoles;
    gpu::RecordingSystem* system = nullptr;
};

TEST_F(DisplayDeviceTest, AFailedCreationRetriesWithASixteenBitDepthBufferInSoftware) {
    system->FailCreateDevice(1);
    ASSERT_TRUE(Display_Init(640, 480, 0));
    const std::string& log = consoles.startup.text;
    const size_t first =
        log.find("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n");
    const size_t second =
        log.find("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    ASSERT_EQ(system->Log().size(), 2u);
    EXPECT_EQ(system->Log()[0].rfind("CreateDevice(0,1,0x42,640x480,fmt21,count1,swap3,depth75,", 0), 0u);
    EXPECT_EQ(system->Log()[1].rfind("CreateDevice(0,1,0x22,640x480,fmt21,count1,swap1,depth80,", 0), 0u);
    EXPECT_NE(GraphicsDevice, nullptr);
}

// The start fails with the message; the program's own clean-up and exit code follow from there.
TEST_F(DisplayDeviceTest, NoDeviceAtAllFailsTheStart) {
    system->FailCreateDevice(3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Display_Init(640, 480, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Failed to create Direct3D Device. Please check that your drivers are up-to-date."),
              std::string::npos);
    EXPECT_EQ(GraphicsDevice, nullptr);
}

TEST_F(DisplayDeviceTest, ADesktopOfNeither16Nor32BitsIsRefused) {
    system->adapters[0].mode.bitsPerPixel = 24;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Display_Init(640, 480, 0));
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find(
            "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
            "your display properties and run again."),
        std::string::npos);
    EXPECT_EQ(GraphicsDevice, nullptr);
    EXPECT_TRUE(system->Log().empty());
}

TEST_F(DisplayDeviceTest, VsyncAndFullScreenShapeThePresentation) {
    ASSERT_TRUE(Display_Init(640, 480, WINDOW_FLAG_FULL_SCREEN | 0x2));
    const gpu::PresentParameters& params = system->LastDevice()->Parameters();
    EXPECT_EQ(params.backBufferWidth, 1920u); // the desktop's size
    EXPECT_EQ(params.presentationInterval, gpu::PRESENT_INTERVAL_DEFAULT);
    EXPECT_FALSE(params.windowed);
    int32_t width = 0, height = 0;
    Display_GetScreenSize(width, height);
    EXPECT_EQ(width, 1920);
}

int64_t g_presentClock = 0;

// The frame figures add the last present's span to a frame's time: a display shut down leaves none.
TEST_F(DisplayDeviceTest, AShutDownDisplayLeavesNoPresentTimeBehind) {
    ASSERT_TRUE(Display_Init(640, 480, 0));
    // Every reading moves the clock on, so the present takes time on it.
    Timing_SetClock([] { return g_presentClock += 250; }, nullptr);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_GT(Display_LastPresentTime(), 0);
    Display_Shutdown();
    EXPECT_EQ(Display_LastPresentTime(), 0);
    Timing_SetClock(nullptr, nullptr);
}

TEST_F(DisplayDeviceTest, ModesArePickedByFitThenByNearestArea) {
    system->modes = {{800, 600, 60, gpu::FMT_X8R8G8B8, 32},
                     {1024, 768, 75, gpu::FMT_R5G6B5, 16},
                     {1024, 768, 60, gpu::FMT_X8R8G8B8, 32},
                     {640, 480, 60, gpu::FMT_X8R8G8B8, 8}};
    ASSERT_TRUE(Display_Init(640, 480, 0));
    const DisplayModeEntry* fit = Display_PickMode(700, 500);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->width, 800);
    // Nothing is large enough: the nearest area, a 32-bit mode on a tie.
    const DisplayModeEntry* nearest = Display_PickMode(1100, 800);
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->width, 1024);
    EXPECT_EQ(nearest->bitsPerPixel, 32);
    // A request without area takes the first mode (8-bit modes are not kept).
    EXPECT_EQ(Display_PickMode(0, 0)->width, 800);
}

} // namespace
