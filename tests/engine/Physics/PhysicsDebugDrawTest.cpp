// The debug views drawn with the primitive drawing, read back from the recording device.
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Instance.h"
#include "Physics/PhysicsFixture_Class.h"
#include "Physics/PhysicsObject_Class.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Base/ErrorReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Line {
    float x1, y1, x2, y2;
    uint32_t colour;
};

class PhysicsDebugDraw : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0);
        fixture.SetCircleShape(1); // metres
        fixture.density = 1;
        ASSERT_EQ(world.BindFixture(&fixture, &instance, 0, 0), 0);
    }
    void TearDown() override {
        instance.ResetPhysicsBody(nullptr);
        RendererTest::TearDown();
    }
    // Every vertex drawn since the last call, and the line-list pairs among them.
    std::vector<host::gpu::RecordedDraw> Drawn() {
        GraphicsFlush();
        std::vector<host::gpu::RecordedDraw> draws(device->Draws().begin() + long(seen),
                                                   device->Draws().end());
        seen = device->Draws().size();
        return draws;
    }
    static float At(const host::gpu::RecordedDraw& draw, size_t vertex, size_t offset) {
        float value;
        memcpy(&value, draw.vertices.data() + vertex * draw.stride + offset, 4);
        return value;
    }
    std::vector<Line> Lines() {
        std::vector<Line> lines;
        for (const host::gpu::RecordedDraw& draw : Drawn()) {
            if (draw.type != PRIMITIVE_LINE_LIST) continue;
            for (size_t v = 0; (v + 2) * draw.stride <= draw.vertices.size(); v += 2) {
                uint32_t colour;
                memcpy(&colour, draw.vertices.data() + v * draw.stride + 12, 4);
                lines.push_back(
                    {At(draw, v, 0), At(draw, v, 4), At(draw, v + 1, 0), At(draw, v + 1, 4), colour});
            }
        }
        return lines;
    }
    static bool Has(const std::vector<Line>& lines, Line wanted) {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
            return std::fabs(l.x1 - wanted.x1) < 1e-3f && std::fabs(l.y1 - wanted.y1) < 1e-3f &&
                   std::fabs(l.x2 - wanted.x2) < 1e-3f && std::fabs(l.y2 - wanted.y2) < 1e-3f &&
                   l.colour == wanted.colour;
        });
    }
    size_t seen = 0;
    CPhysicsWorld world{0.1f, 60};
    CInstance instance{100, 100, 100001, -1, false};
    CPhysicsFixture fixture{0};
};

// Lines land one pixel right and down of their room coordinates (the drawing layer's own offset).
TEST_F(PhysicsDebugDraw, TheFlagsChooseWhatTheWorldShows) {
    Drawn();
    world.DrawDebug(16);
    world.DrawDebug(32);
    EXPECT_TRUE(Drawn().empty());
    world.DrawDebug(4); // the centre of mass: 0.4 m axes, 4 px at this scale
    const std::vector<Line> axes = Lines();
    EXPECT_EQ(axes.size(), 2u);
    EXPECT_TRUE(Has(axes, {101, 101, 105, 101, ColourToARGB(255, 1)}));
    EXPECT_TRUE(Has(axes, {101, 101, 101, 105, ColourToARGB(16711680, 1)}));
}

TEST_F(PhysicsDebugDraw, AOneMetreCircleSpansTwentyPixelsAroundItsBody) {
    for (auto draw : {+[](CPhysicsWorld&w, CInstance&) { w.DrawDebug(1); },
                      +[](CPhysicsWorld&, CInstance&i) { i.physicsBody->DrawDebug(10); }}) {
        Drawn();
        draw(world, instance);
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (const host::gpu::RecordedDraw& recorded : Drawn()) {
            for (size_t v = 0; (v + 1) * recorded.stride <= recorded.vertices.size(); ++v) {
                left = std::min(left, At(recorded, v, 0));
                right = std::max(right, At(recorded, v, 0));
                top = std::min(top, At(recorded, v, 4));
                bottom = std::max(bottom, At(recorded, v, 4));
            }
        }
        EXPECT_NEAR(right - left, 20, 1.01);
        EXPECT_NEAR(bottom - top, 20, 1.01);
        EXPECT_NEAR((left + right) / 2, 101, 0.51);
    }
}

} // namespace
