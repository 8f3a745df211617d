// The runner's shape textures drawn by the real GL device: a particle of size 1 covers what its
// shape's image describes (a disc about 56 pixels across, a flake about 50), additively over black.
#include "tests/support/GoldenImage.h"
#include "tests/support/PackageFixture.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Gpu.h"

#include <gtest/gtest.h>

namespace {

// Draws single particles on a real GL device and measures how wide each shape appears. The fixture
// opens one frame on a 128 by 128 target and creates the shape textures once; the test then
// clears, draws a white particle at the centre and counts bright pixels along the middle row.
// Because the shapes fade towards their edges, a count can be smaller than the 64 pixel quad.
constexpr int32_t kSize = 128;

class ParticleShapeGl : public ::testing::Test {
  protected:
    void SetUp() override {
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kSize, kSize, 0));
        ASSERT_TRUE(Start_Frame());
        Graphics_SetViewport(0, 0, kSize, kSize);
        Graphics_SetupView2D(0, 0, kSize, kSize, 0);
        EmbeddedImages_Set(EmbeddedImageTable);
        Particle_InitAll();
        Particle_CreateTextures();
    }
    void TearDown() override {
        End_Frame(false);
        Particle_FreeTextures();
        Particle_InitAll();
        Display_Shutdown();
    }
    // The lit pixels (red above half) of the screen's middle row.
    int32_t LitAcrossTheMiddle() {
        GraphicsFlush();
        int32_t width = kSize, height = kSize;
        uint8_t* pixels = Graphics_ReadScreenPixels(kSize, kSize, 0, 0, width, height);
        if (!pixels) return -1;
        int32_t lit = 0;
        // Pixels are four bytes with red at offset 2, and the comparison adds 1 for each bright
        // one. A failed read returns -1 above, which matches no expected width.
        for (int32_t x = 0; x < width; ++x)
            lit += pixels[(size_t(kSize / 2) * size_t(width) + size_t(x)) * 4 + 2] > 128;
        MemoryManager_Free(pixels);
        return lit;
    }
    ConsoleCapture consoles;
};

TEST_F(ParticleShapeGl, ShapesCoverTheirDescribedWidths) {
    struct Case {
        int32_t shape;
        int32_t lit;
    };
    const Case cases[] = {{0, 2}, {1, 56}, {2, 58}, {3, 56}, {13, 52}};
    for (const Case& c : cases) {
        // Blending is additive, so without this clear the light of the previous shape would stay
        // and be counted again.
        Graphics_Clear(0x000000, 1.0f, 0, 1);
        // This drops the last case's system and type, while the textures made in SetUp remain in
        // use.
        Particle_InitAll();
        const int32_t system = ParticleSystem_Create(-1, true);
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, c.shape);
        ParticleType_Blend(type, true);
        ParticleSystem_CreateParticles(system, kSize / 2, kSize / 2, type, 1);
        ParticleSystem_Draw(system);
        EXPECT_EQ(LitAcrossTheMiddle(), c.lit) << "shape " << c.shape;
    }
}

} // namespace
