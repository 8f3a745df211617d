// Particles drawn as sprite quads through the vertex batch, read back from the recording device.
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Sprite/Sprite_Class.h"

#include <cmath>
#include <cstring>

namespace {

// Mirrors the 24 bytes recorded for a vertex: 12 of position, 4 of colour and 8 of texture
// coordinates. Draws() copies the recorded bytes straight into it, so the order and size of the
// fields must match.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

class PhysicsParticleDraw : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        const std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFFu);
        entry.texture =
            int16_t(Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 16));
        ASSERT_TRUE(Texture_Exists(entry.texture));
        // A 4 x 4 image at (2, 4) on the page, 1 right and 2 down in its 8 x 8 frame; origin (3, 3).
        entry.x = 2;
        entry.y = 4;
        entry.width = entry.height = 4;
        entry.xOffset = 1;
        entry.yOffset = 2;
        entry.cropWidth = entry.cropHeight = 4;
        entry.frameWidth = entry.frameHeight = 8;
        sprite.frameCount = 1;
        // The sprite points at the fixture's own entry rather than an allocated one, so TearDown
        // empties this list before the members go away.
        sprite.pageEntries = {&entry};
        sprite.originX = sprite.originY = 3;
    }
    void TearDown() override {
        sprite.pageEntries.clear();
        RendererTest::TearDown();
    }
    // The draws made since the last call, as vertex lists.
    std::vector<std::vector<Vertex>> Draws() {
        // Quads can still be waiting in the batch, and without a flush they would be missing from
        // the device's list.
        GraphicsFlush();
        std::vector<std::vector<Vertex>> draws;
        for (size_t i = seen; i < device->Draws().size(); ++i) {
            const host::gpu::RecordedDraw& draw = device->Draws()[i];
            EXPECT_EQ(draw.stride, sizeof(Vertex));
            EXPECT_EQ(draw.type, uint32_t(PRIMITIVE_TRIANGLE_LIST));
            std::vector<Vertex> vertices(draw.vertices.size() / sizeof(Vertex));
            memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex));
            draws.push_back(vertices);
        }
        // Moves the mark past what is being returned, so a bare Draws() call serves to discard
        // whatever was drawn before it.
        seen = device->Draws().size();
        return draws;
    }
    // Counts six vertices to a quad over the new draws together, so the answer does not depend on
    // where the batch split them. It uses the draws up as Draws() does.
    size_t DrawnQuads() {
        size_t vertices = 0;
        for (const auto& draw : Draws())
            vertices += draw.size();
        return vertices / 6;
    }
    size_t seen = 0;
    CPhysicsWorld world{0.1f, 60};
    TexturePageEntry entry{};
    CSprite sprite;
};

TEST_F(PhysicsParticleDraw, EachParticleIsOneQuadOfItsOwnColourAroundItsPosition) {
    world.CreateParticle(0, 50, 60, 0, 0, 255, 0.5f, 0);
    Draws();
    // Subimage 7 lies past the sprite's single frame, yet the quad expected below is that frame's.
    world.DrawParticles(~0u, 0, &sprite, 7);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].size(), 6u);
    const TextureSlot& slot = *Texture_GetSlot(entry.texture);
    const float u0 = 2 * slot.inverseWidth, u1 = 6 * slot.inverseWidth;
    const float v0 = 4 * slot.inverseHeight, v1 = 8 * slot.inverseHeight;
    // Left is 50 - 3 + 1 = 48 and top is 60 - 3 + 2 = 59: position, less origin, plus offset in
    // the frame. The size 4 gives 52 and 63. Alpha 0.5 becomes 0x7F, and red moves from the lowest
    // byte to the third.
    const Vertex expected[6] = {
        {48, 59, g_DrawDepth, 0x7FFF0000u, u0, v0}, {52, 59, g_DrawDepth, 0x7FFF0000u, u1, v0},
        {52, 63, g_DrawDepth, 0x7FFF0000u, u1, v1}, {52, 63, g_DrawDepth, 0x7FFF0000u, u1, v1},
        {48, 63, g_DrawDepth, 0x7FFF0000u, u0, v1}, {48, 59, g_DrawDepth, 0x7FFF0000u, u0, v0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(draws[0][size_t(i)].x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(draws[0][size_t(i)].y, expected[i].y, 1e-4) << i;
        EXPECT_EQ(draws[0][size_t(i)].colour, expected[i].colour) << i;
        EXPECT_FLOAT_EQ(draws[0][size_t(i)].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(draws[0][size_t(i)].v, expected[i].v) << i;
    }
}

TEST_F(PhysicsParticleDraw, ElevenThousandParticlesGoInRunsThatFitTheBatch) {
    for (int32_t i = 0; i < 11000; ++i)
        world.CreateParticle(0, float(i % 100), float(i / 100), 0, 0, 0, 1, 0);
    Draws();
    // Pooled buffers are made the size of the first reservation, so each run becomes its own draw.
    const int method = Graphics_VertexBufferMethod();
    Graphics_SetVertexBufferMethod(1);
    world.DrawParticles(1, 0, &sprite, 0);
    const auto draws = Draws();
    // Put back before the assertions, because a failed ASSERT leaves the test at once and the
    // changed method would carry over to later tests.
    Graphics_SetVertexBufferMethod(method);
    ASSERT_EQ(draws.size(), 2u);
    // 10922 quads are 65532 vertices, the most whole quads that stay below 65536. The other 78
    // make up the 11000.
    EXPECT_EQ(draws[0].size(), 10922u * 6);
    EXPECT_EQ(draws[1].size(), 78u * 6);
    // The last quad is the last particle's.
    EXPECT_NEAR(draws[1].back().x, 99 - 2, 1e-3);
    EXPECT_NEAR(draws[1].back().y, 109 - 1, 1e-3);
}

TEST_F(PhysicsParticleDraw, FlagsAndCategoryChooseTheParticles) {
    world.CreateParticle(0, 10, 10, 0, 0, 0, 1, 1);
    world.CreateParticle(4, 20, 10, 0, 0, 0, 1, 1);
    world.CreateParticle(4, 30, 10, 0, 0, 0, 1, 2);
    Draws();
    struct Case {
        uint32_t mask;
        int32_t category;
        size_t quads;
    };
    // A particle without flags is drawn under any of these masks, while one with flag 4 needs that
    // bit in the mask. Category 0 takes both categories; another value must match exactly, so
    // category 3 finds nothing.
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{4, 0, 3}, Case{4, 2, 1}, Case{4, 3, 0}}) {
        world.DrawParticles(c.mask, c.category, &sprite, 0);
        EXPECT_EQ(DrawnQuads(), c.quads) << c.mask << " " << c.category;
    }
    // A sprite without frames draws nothing.
    CSprite empty;
    world.DrawParticles(~0u, 0, &empty, 0);
    EXPECT_EQ(DrawnQuads(), 0u);
}

TEST_F(PhysicsParticleDraw, TheExtendedFormScalesTurnsAndColoursEveryQuadAlike) {
    world.CreateParticle(0, 50, 60, 0, 0, 255, 0.25f, 0);
    Draws();
    // Below a thousandth of a radian nothing turns.
    world.DrawParticlesExt(~0u, 0, &sprite, 0, 2, 1, 0.0005f, 0xFF0000, 1);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The left edge is 2 units from the position and the scale of 2 across makes it 4; the scale
    // of 1 down leaves the top at 59.
    EXPECT_NEAR(draws[0][0].x, 50 - 4, 1e-4);
    EXPECT_NEAR(draws[0][1].x, 50 + 4, 1e-4);
    EXPECT_NEAR(draws[0][0].y, 59, 1e-4);
    // The particle's own colour 255 and alpha 0.25 play no part here.
    EXPECT_EQ(draws[0][0].colour, 0xFF0000FFu); // the given colour, red and blue exchanged
    // A quarter turn counter-clockwise on screen: (cx, cy) -> (cy, -cx).
    world.DrawParticlesExt(~0u, 0, &sprite, 0, 1, 1, float(M_PI / 2), 0xFFFFFF, 1);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The top left corner (-2, -1) turns to (-1, 2).
    EXPECT_NEAR(draws[0][0].x, 50 - 1, 1e-4);
    EXPECT_NEAR(draws[0][0].y, 60 + 2, 1e-4);
}

} // namespace
