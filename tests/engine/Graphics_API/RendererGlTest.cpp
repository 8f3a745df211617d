// The renderer on a real GL device without a window: frames reach the back buffer.
#include "tests/support/PackageFixture.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Gpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

    // A copy from (-5, 0) lands 5 pixels right and copies 5 columns fewer.
    CNativeTexture* source = NativeTexture_CreateD3D(16, 16, 0, 0, TEXTURE_FORMAT_A8R8G8B8);
    CNativeTexture* target = NativeTexture_CreateD3D(16, 16, 0, NATIVE_TEXTURE_CREATE_TARGET, 6);
    ASSERT_TRUE(source && target);
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    NativeTexture_WritePixels(source, 0, 0, 16, 16, reinterpret_cast<const uint8_t*>(red.data()));
    NativeTexture_CopyRect(target, 0, 0, source, -5, 0, 10, 1);
    uint8_t* row = NativeTexture_ReadPixels(target, 0, 0, 16, 1);
    ASSERT_NE(row, nullptr);
    std::vector<uint32_t> copied(16);
    memcpy(copied.data(), row, 64);
    MemoryManager_Free(row);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(copied[size_t(x)] == 0xFFFF0000u, x >= 5 && x < 10) << x;
    NativeTexture_Free(source);
    NativeTexture_Free(target);
    Display_Shutdown();
}

// The flash of a burned enemy: fog from 0 to 0 paints everything drawn in the fog colour, alpha kept;
// with the fog off the same drawing has its own colour again.
TEST(RendererGl, FogWithStartEqualToEndPaintsTheFogColourAndKeepsAlpha) {
    ConsoleCapture consoles;
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    ASSERT_TRUE(Display_Init(64, 32, 0));
    ASSERT_TRUE(Start_Frame());
    Graphics_Clear(0x00000000, 1.0f, 0, 7);
    // Without blending the target keeps exactly what was drawn, alpha included.
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 0);
    const struct {
        bool fog;
        float x;
        uint32_t colour; // script colour
        float alpha;
        uint32_t expected; // read back as a script colour with the alpha byte on top
    } cases[] = {
        {true, 0, 0x0000FF, 1.0f, 0xFF808080},
        {true, 16, 0xFF8000, 0.5f, 0x7F808080},
        {false, 32, 0x0000FF, 1.0f, 0xFF0000FF},
        {false, 48, 0xFF8000, 0.5f, 0x7FFF8000},
    };
    for (const auto& c : cases) {
        GPU_SetFog(c.fog, 0x808080, 0, 0);
        Draw_SetColour(c.colour);
        Draw_SetAlpha(c.alpha);
        Draw_Rectangle(c.x, 0, c.x + 15, 31, 0);
    }
    GraphicsFlush();
    for (const auto& c : cases) {
        const uint32_t pixel = Graphics_GetScreenPixel(int32_t(c.x) + 8, 16);
        EXPECT_EQ(pixel, c.expected) << std::hex << pixel << " at " << c.x;
    }
    GPU_SetFog(false, 0, 0, 0);
    ASSERT_TRUE(End_Frame(true));
    Display_Shutdown();
}

} // namespace
