// The renderer on a real GL device without a window: frames reach the back buffer.
#include "tests/support/PackageFixture.h"

#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Gpu.h"

#include <gtest/gtest.h>

namespace {

TEST(RendererGl, TenClearedFramesLeaveTheClearColourInTheBackBuffer) {
    ConsoleCapture consoles;
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    ASSERT_TRUE(Display_Init(320, 240, 0));
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(Start_Frame());
        // Script colour 0xBBGGRR with alpha on top: red 0x20, green 0x40, blue 0x80.
        Graphics_Clear(0xFF804020, 1.0f, 0, 7);
        ASSERT_TRUE(End_Frame(true));
    }
    int32_t width = 4, height = 4;
    uint8_t* pixels = Graphics_ReadScreenPixels(320, 240, 100, 100, width, height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4), (std::vector<uint8_t>{0x80, 0x40, 0x20, 0xFF}));
    EXPECT_EQ(Graphics_GetScreenPixel(5, 5), 0xFF804020u);
    MemoryManager_Free(pixels);
    Display_Shutdown();
}

} // namespace
