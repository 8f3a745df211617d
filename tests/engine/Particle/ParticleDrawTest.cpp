// Particle drawing on the recording device: the quads written into the batch, the early ends of a pass,
// blending, and the depth walk that puts systems between the instances of a room.
#include "tests/support/QuadRecorder.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/RoomGame.h"

#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Support/Support_Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace room_game;

// Draws particle systems on a recording device and reads back the vertices that reached it. Tests
// fill the fixture's system, draw it and call Drawn, which flushes the batch, copies the recorded
// bytes into this struct and empties the log, so successive calls return separate sets. The field
// order and size must therefore match the batch's vertex format, which Drawn checks through the
// stride. A quad is six vertices, so sizes of 6 and 12 mean one and two particles. The last two
// tests load a package to cover replaced shape images and drawing among a room's instances.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class ParticleDraw : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        EmbeddedImages_Set(EmbeddedImageTable);
        Particle_InitAll();
        Particle_CreateTextures();
        Random_SetSeed(3);
        system = ParticleSystem_Create(-1, true);
        type = ParticleType_Create();
        // Anything the setup itself sent to the device is dropped, so the first Drawn holds just
        // the test's own quads.
        device->ClearLog();
    }
    void TearDown() override {
        // The frame opened in SetUp is closed before the shape textures are freed and the device
        // goes away, undoing the setup in reverse.
        End_Frame(false);
        Particle_FreeTextures();
        Particle_InitAll();
        RendererTest::TearDown();
    }
    // The vertices of every draw since the log was cleared.
    std::vector<Vertex> Drawn() {
        // Quads wait in the batch until a flush; without it the device log would lack the latest
        // ones.
        GraphicsFlush();
        std::vector<Vertex> vertices;
        for (const host::gpu::RecordedDraw& draw : device->Draws()) {
            EXPECT_EQ(draw.stride, sizeof(Vertex));
            const size_t count = draw.vertices.size() / sizeof(Vertex);
            const size_t at = vertices.size();
            vertices.resize(at + count);
            memcpy(&vertices[at], draw.vertices.data(), count * sizeof(Vertex));
        }
        device->ClearLog();
        return vertices;
    }
    void MakeParticle(int32_t ofType, float x, float y) {
        ParticleSystem_CreateParticles(system, x, y, ofType, 1);
    }

    int32_t system = -1, type = -1;
};

TEST_F(ParticleDraw, ARunnerShapeIsOneQuadOfSixVerticesAroundTheTruncatedPosition) {
    MakeParticle(type, 10.7f, 20.2f);
    ParticleSystem_Draw(system);
    const std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    // The position (10.7, 20.2) is cut to (10, 20), and the 64 pixel shape reaches 32 to each
    // side: x from -22 to 42, y from -12 to 52. The two triangles share the top-left and
    // bottom-right corners.
    const float expected[6][4] = {{-22, -12, 0, 0}, {42, -12, 1, 0}, {42, 52, 1, 1},
                                  {42, 52, 1, 1},   {-22, 52, 0, 1}, {-22, -12, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
    }
}

TEST_F(ParticleDraw, VertexColoursSwapRedAndBlueAndClampTheAlpha) {
    struct Case {
        float alpha;
        uint32_t colour, expected;
    };
    // Script colours keep red in the low byte, vertices in bits 16 to 23, so 0x0000FF becomes
    // 0xFF0000. Alpha 1.5 is held at FF and -0.2 at 00; 0.5 gives 127.5, cut to 7F.
    const Case cases[] = {
        {1.5f, 0x0000FF, 0xFFFF0000}, {-0.2f, 0xFF0000, 0x000000FF}, {0.5f, 0x00FF00, 0x7F00FF00}};
    for (const Case& c : cases) {
        ParticleSystem_ParticlesClear(system);
        ParticleType_Alpha1(type, c.alpha);
        ParticleType_Color1(type, c.colour);
        MakeParticle(type, 0, 0);
        ParticleSystem_Draw(system);
        const std::vector<Vertex> v = Drawn();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].colour, c.expected) << c.alpha;
    }
}

TEST_F(ParticleDraw, AParticleTurnsWithItsDirectionWhenItsAngleIsRelative) {
    ParticleType_Direction(type, 90, 90, 0, 0);
    // The angle itself is 0; the last argument adds the particle's direction of 90, so all of the
    // turn comes from the direction.
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    MakeParticle(type, 100, 100);
    ParticleSystem_Draw(system);
    const std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    // The top-left corner (-32, -32) turned a quarter anticlockwise on screen.
    EXPECT_NEAR(v[0].x, 68, 1e-3);
    EXPECT_NEAR(v[0].y, 132, 1e-3);
}

TEST_F(ParticleDraw, APassEndsAtAParticleWithoutLifeAndSkipsDestroyedTypes) {
    const int32_t lifeless = ParticleType_Create(), gone = ParticleType_Create();
    ParticleType_Life(lifeless, 0, 0);
    MakeParticle(gone, 1, 1);
    MakeParticle(type, 1, 1);
    MakeParticle(lifeless, 2, 2);
    MakeParticle(type, 3, 3);
    // The type goes after its particle was made, which leaves a particle in the system that names
    // a missing type.
    ParticleType_Destroy(gone);
    struct Case {
        bool oldToNew;
        size_t quads;
    };
    // Oldest first, the pass skips the destroyed type, draws the particle at x 1 and stops at the
    // lifeless one. Newest first, it draws the one at x 3 and stops at the same place. Both give
    // one quad, so the left edge, -31 or -29, tells which particle it was.
    for (const Case c : {Case{true, 1}, Case{false, 1}}) {
        ParticleSystem_DrawOrder(system, c.oldToNew);
        ParticleSystem_Draw(system);
        const std::vector<Vertex> v = Drawn();
        ASSERT_EQ(v.size(), 6 * c.quads) << c.oldToNew;
        EXPECT_EQ(v[0].x, c.oldToNew ? 1 - 32 : 3 - 32);
    }
    // An empty system draws nothing; a shape outside the fourteen ends the pass too.
    ParticleSystem_ParticlesClear(system);
    ParticleSystem_Draw(system);
    // Shapes run from 0 to 13, so 14 is the first number past the end. The system id plus 9 in the
    // last draw names no system, and that draws nothing either.
    ParticleType_Shape(type, 14);
    MakeParticle(type, 0, 0);
    ParticleSystem_Draw(system);
    ParticleSystem_Draw(system + 9);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ParticleDraw, TheBlendModeChangesOnlyWithTheAdditiveFlagAndEndsNormal) {
    const int32_t glow = ParticleType_Create();
    ParticleType_Blend(glow, true);
    MakeParticle(glow, 0, 0);
    MakeParticle(glow, 1, 0);
    MakeParticle(type, 2, 0);
    MakeParticle(type, 3, 0);
    ParticleSystem_Draw(system);
    GraphicsFlush();
    // One draw for the two additive quads, one for the two normal ones.
    EXPECT_EQ(Calls("DrawPrimitive"),
              (std::vector<std::string>{"DrawPrimitive(4,0,4)", "DrawPrimitive(4,0,4)"}));
    EXPECT_EQ(device->Draws().size(), 2u);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_DestBlend), uint32_t(host::gpu::BLEND_INVSRCALPHA));
    // A pass that ends on an additive particle still leaves blending normal.
    ParticleSystem_ParticlesClear(system);
    MakeParticle(glow, 0, 0);
    ParticleSystem_Draw(system);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_DestBlend), uint32_t(host::gpu::BLEND_INVSRCALPHA));
}

TEST_F(ParticleDraw, SystemsWithinAHundredthOfADepthAreDrawnTogether) {
    // The hidden system has the greatest depth, 50, so the walk would start there if systems
    // without automatic drawing were not passed over.
    const int32_t near = ParticleSystem_Create(-1, true), hidden = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(system, 10);
    ParticleSystem_Depth(near, 10.005f);
    ParticleSystem_Depth(hidden, 50);
    ParticleSystem_AutomaticDraw(hidden, false);
    for (int32_t s : {system, near, hidden})
        ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    EXPECT_EQ(ParticleSystem_MaxDepth(), 10.005f);
    // The walk still reports 10.005 and 10 as two separate depths; the tolerance applies when
    // drawing, where asking for 10 takes both systems and gives 12 vertices.
    EXPECT_EQ(ParticleSystem_NextDepth(10.005f), 10.0f);
    EXPECT_EQ(ParticleSystem_NextDepth(10.0f), PARTICLE_DEPTH_NONE);
    ParticleSystem_DrawAtDepth(10);
    EXPECT_EQ(Drawn().size(), 12u);
    // Within one walk the second depth draws nothing again.
    ParticleSystem_MaxDepth();
    ParticleSystem_DrawAtDepth(10.005f);
    EXPECT_EQ(Drawn().size(), 12u);
    ParticleSystem_DrawAtDepth(10.0f);
    EXPECT_TRUE(Drawn().empty());
    ParticleSystem_AutomaticDraw(system, false);
    ParticleSystem_AutomaticDraw(near, false);
    EXPECT_EQ(ParticleSystem_MaxDepth(), PARTICLE_DEPTH_NONE);
}

// A package image named for a shape replaces the runner's texture: it is drawn as a texture-page entry
// with its origin at (32, 32).
TEST_F(ParticleDraw, APackageShapeImageIsDrawnThroughItsPageEntry) {
    packer::PackageContents contents;
    packer::AddTexturePage(contents, packer::SolidPng(64, 64, 0xFFFFFFFF), 64);
    contents.objects = {LoggingObject("obj_log")};
    contents.rooms = {RoomWith("rm_a")};
    // x, y, width, height, offsets, crop size, frame size (16-bit each), then the page.
    const int16_t record[11] = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};
    std::vector<uint8_t> bytes(22);
    memcpy(bytes.data(), record, 22);
    // The name has extra text in front of the shape's name, and the lookup further down still
    // finds it from "pt_shape_square" alone.
    contents.embeddedImages = {{"my_pt_shape_square", bytes}};
    RoomGame game;
    std::vector<std::string> order = packer::GameChunkOrder();
    order.push_back("EMBI");
    ASSERT_TRUE(game.Load(contents, order)) << consoles.error.text;
    const int32_t page = Texture_ReadPageEntry(EmbeddedImage_Find("pt_shape_square", true)->data).texture;
    // The reset drops the system and type made in SetUp, so both are made again before use.
    Particle_InitAll();
    system = ParticleSystem_Create(-1, true);
    type = ParticleType_Create();
    for (int32_t shape : {2, 1}) {
        ParticleType_Shape(type, shape);
        ParticleSystem_ParticlesClear(system);
        ParticleSystem_CreateParticles(system, 100, 50, type, 1);
        // The two ways of drawing are seen in different places: page entries arrive in the
        // recorder, the runner's own textures in the device log. For either shape one of them must
        // stay empty.
        QuadRecorder quads;
        ParticleSystem_Draw(system);
        const std::vector<Vertex> direct = Drawn();
        if (shape == 2) {
            ASSERT_EQ(quads.Quads().size(), 1u);
            EXPECT_EQ(quads.Quads()[0].texture, page);
            // The origin stays at 32 although the image is 16 wide, so the quad starts at 100 - 32
            // = 68 and ends at 68 + 16 = 84.
            EXPECT_EQ(quads.Quads()[0].Left(), 68.0f);
            EXPECT_EQ(quads.Quads()[0].Right(), 84.0f);
            EXPECT_TRUE(direct.empty());
        } else {
            EXPECT_TRUE(quads.Quads().empty()); // the disk has no package image: the runner's texture
            EXPECT_EQ(direct.size(), 6u);
        }
    }
    Particle_ForgetShapes();
}

// Instances at depths 20, 0 and -10 with systems at 10 and -5: each system's quad lies at its depth's
// x, so the order of draws shows where each system came.
TEST_F(ParticleDraw, RoomDrawingPutsSystemsBetweenTheInstancesByDepth) {
    Names = {{100001, "20"}, {100002, "0"}, {100003, "-10"}};
    packer::PackageContents contents;
    contents.objects = {LoggingObject("obj_log", {kDraw})};
    contents.rooms = {
        RoomWith("rm_a", {InstanceOf(0, 100001), InstanceOf(0, 100002), InstanceOf(0, 100003)})};
    RoomGame game;
    ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
    Run_Restart();
    const std::pair<int32_t, float> depths[] = {{100001, 20}, {100002, 0}, {100003, -10}};
    for (const auto& [id, depth] : depths) {
        InstanceById(id)->depth = depth;
        // Setting the depth field alone does not reorder the room. The instance must also be on
        // the change list, which the step below works through before the drawing is checked.
        Run_DepthChangeList.AddUnique(InstanceById(id));
    }
    Particle_InitAll();
    type = ParticleType_Create();
    for (float depth : {-5.0f, 10.0f}) {
        const int32_t s = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(s, depth);
        ParticleSystem_CreateParticles(s, 100 + depth, 0, type, 1);
    }
    // Quads drawn since the last note belong before the instance that asks.
    auto systemsDrawn = [&] {
        std::vector<std::string> lines;
        const std::vector<Vertex> v = Drawn();
        for (size_t quad = 0; quad + 6 <= v.size(); quad += 6)
            lines.push_back("system " + std::to_string(int(v[quad].x + 32 - 100)));
        return lines;
    };
    Actions[kDraw] = [&](CInstance*) {
        const std::vector<std::string> lines = systemsDrawn();
        // The instance's own "draw" line is already the last one in the log, so the systems drawn
        // before it are inserted just ahead of that line.
        Log.insert(Log.end() - 1, lines.begin(), lines.end());
    };
    DoAStep();
    game.TakeLog();
    // The log and the recorded draws of the step are thrown away, so the comparison covers just
    // the one Room_DrawLegacy call.
    Drawn();
    Room_DrawLegacy(g_ViewBounds);
    // A system in front of the last instance has no later instance to report it, so the remaining
    // quads are collected here.
    for (const std::string& line : systemsDrawn())
        Log.push_back(line);
    EXPECT_EQ(game.TakeLog(),
              (std::vector<std::string>{"draw 20", "system 10", "draw 0", "system -5", "draw -10"}));
    // The action holds a reference to the local systemsDrawn and must not stay registered after
    // this test returns.
    Actions.clear();
    Run_Finish();
}

} // namespace
