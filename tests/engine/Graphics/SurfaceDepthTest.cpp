// Surfaces with and without a depth buffer, drawn into by the real GL device with the depth test on.
#include "tests/support/PackageFixture.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Gpu.h"

#include <gtest/gtest.h>

namespace {

// Shows on a real GL device that a surface's depth buffer decides whether drawing is depth-tested.
// The global SurfaceDepthBuffers is read when a surface is made, so the test makes one surface
// before switching it off and one after. NearThenFar() then draws the same two squares into each
// and returns the middle pixel, which tells which square won.
constexpr int32_t kSurfaceSide = 16;

class SurfaceDepth : public ::testing::Test {
  protected:
    void SetUp() override {
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kSurfaceSide, kSurfaceSide, 0));
        ASSERT_TRUE(Start_Frame());
        Draw_SetAlpha(1.0f);
    }
    // The depth switch and the 3D mode are global and must go back for later tests. The target is
    // reset before the surfaces are released, and the display closes last because the other steps
    // still use it.
    void TearDown() override {
        Graphics_Set3DMode(false);
        GPU_SetPerspective(false);
        SurfaceDepthBuffers = true;
        Surface_ResetTarget();
        End_Frame(false);
        Surface_ReleaseAll();
        Display_Shutdown();
    }
    // The surface's middle pixel after a near red square and then a far green one, depth-tested.
    uint32_t NearThenFar(int32_t surface) {
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        Graphics_Set3DMode(true);
        GPU_SetPerspective(false);
        Graphics_SetupView2D(0, 0, kSurfaceSide, kSurfaceSide, 0);
        Graphics_Clear(0x000000, 1.0f, 0, 1 | 2);
        // The near square has to come first. Drawn last, it would win with or without a depth
        // buffer and the two surfaces would look alike.
        Graphics_SetDrawDepth(10);
        Draw_SetColour(0x0000FF);
        Draw_Rectangle(0, 0, kSurfaceSide, kSurfaceSide, 0);
        Graphics_SetDrawDepth(100);
        Draw_SetColour(0x00FF00);
        Draw_Rectangle(0, 0, kSurfaceSide, kSurfaceSide, 0);
        // The squares must reach the surface before its pixels are read.
        GraphicsFlush();
        uint8_t* pixels = Surface_GrabPixels(surface, kSurfaceSide / 2, kSurfaceSide / 2, 1, 1);
        // Byte 2 is red, so the result reads 0xRRGGBB: script red 0x0000FF returns as 0xFF0000. A
        // failed grab gives 0, which matches neither expected colour.
        const uint32_t rgb = pixels ? uint32_t(pixels[2]) << 16 | uint32_t(pixels[1]) << 8 | pixels[0] : 0;
        MemoryManager_Free(pixels);
        Graphics_Set3DMode(false);
        EXPECT_TRUE(Surface_ResetTarget());
        return rgb;
    }
    ConsoleCapture consoles;
};

TEST_F(SurfaceDepth, SurfacesMadeAfterTheDepthIsDisabledHaveNoneAndDrawInOrder) {
    const int32_t withDepth = Surface_Create(kSurfaceSide, kSurfaceSide, -1);
    // Changes only what is created from here on; the first surface keeps the depth buffer it
    // already has.
    SurfaceDepthBuffers = false; // as surface_depth_disable(true) leaves it
    const int32_t withoutDepth = Surface_Create(kSurfaceSide, kSurfaceSide, -1);
    ASSERT_GE(withDepth, 0);
    ASSERT_GE(withoutDepth, 0);
    const CNativeTexture* kept = Texture_GetTexture(Surface_GetTexture(withDepth));
    const CNativeTexture* dropped = Texture_GetTexture(Surface_GetTexture(withoutDepth));
    ASSERT_TRUE(kept && dropped);
    EXPECT_NE(kept->depthSurface, nullptr) << "made before: it keeps its depth buffer";
    EXPECT_EQ(dropped->depthSurface, nullptr);
    EXPECT_EQ(NearThenFar(withDepth), 0xFF0000u) << "the depth test keeps the nearer square";
    EXPECT_EQ(NearThenFar(withoutDepth), 0x00FF00u) << "without a depth buffer the later square wins";
}

} // namespace
