// 3D drawing on the real GL device: lit shapes, a textured floor in perspective and a model that comes
// back from its file drawing exactly what it drew before.
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/SaveAreaTest.h"

#include "Graphics/Graphics_3D_Model.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Graphics_Light.h"
#include "Graphics_API/Graphics_Primitive3D.h"
#include "host/gpu/Gpu.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kWidth = 960, kHeight = 540;
constexpr uint32_t kBackground = 0x302010; // script colour: blue-grey

class Golden3D : public ::testing::Test {
  protected:
    void SetUp() override {
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kWidth, kHeight, 0));
        ASSERT_TRUE(Start_Frame());
        Graphics_SetViewport(0, 0, kWidth, kHeight);
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0xFFFFFF);
        Graphics_Set3DMode(true);
        Draw_Clear(kBackground);
        // A camera in front of the origin and above it, z up.
        const float eye[3] = {0, -520, 260}, target[3] = {0, 0, 40}, up[3] = {0, 0, 1};
        Graphics_SetProjectionExt(eye, target, up, 60, float(kWidth) / float(kHeight), 1, 4000);
    }
    void TearDown() override {
        Light_SetLighting(false);
        Light_Enable(0, false);
        Light_Enable(1, false);
        Graphics_Set3DMode(false);
        Model_DestroyAll();
        End_Frame(false);
        Display_Shutdown();
    }
    Image Screen() {
        GraphicsFlush();
        return ReadScreenImage(kWidth, kHeight);
    }
    ConsoleCapture consoles;
};

// A cylinder and a block under a dim ambient light, a grey directional light travelling along
// (1, 1, -1) and a warm point light in front of the block. The camera looks along +y with z up, so
// world +x is to the left on the screen (the look-at builder is left-handed): the block at positive x
// is on the left, the cylinder on the right. Faces turned against the light's travel (-x, -y, +z) are
// lit grey, faces turned with it only ambient; the point light warms the block's front face most at
// its corner nearest the light and the cylinder's side turned to it, fading with distance. Depth
// testing hides the back faces.
TEST_F(Golden3D, ALitCylinderAndBlock) {
    Light_DefineAmbient(0x303030);
    Light_DefineDirection(0, 1, 1, -1, 0xC0C0C0);
    Light_DefinePoint(1, 260, -160, 120, 420, 0x2080FF);
    Light_Enable(0, true);
    Light_Enable(1, true);
    Light_SetLighting(true);
    Draw3D_Cylinder(-260, -80, 0, -60, 120, 200, -1, 1, 1, true, 48);
    Draw3D_Block(60, -80, 0, 240, 100, 150, -1, 1, 1);
    const Image image = Screen();
    ASSERT_EQ(image.width, uint32_t(kWidth));
    EXPECT_EQ(RgbAt(image, 4, 4), 0x102030u) << "the clear colour where nothing is drawn";
    // The block's front face near the point light is warm; the cylinder's side out of its reach is grey.
    const uint32_t warm = RgbAt(image, 250, 215), grey = RgbAt(image, 700, 250);
    EXPECT_GT(int(warm >> 16), int(warm & 0xFF) + 40) << std::hex << warm;
    EXPECT_NEAR(int(grey >> 16), int(grey & 0xFF), 8) << std::hex << grey;
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/d3d_lit_shapes.png", image, 3, 200));
}

// A floor of 8 x 8 repeats of a black and white checker texture seen in perspective: tiles shrink
// toward the horizon, and the repeat wraps the texture coordinates beyond 1.
TEST_F(Golden3D, ATiledFloorInPerspective) {
    std::vector<uint8_t> checker(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t value = ((x / 2 + y / 2) % 2) ? 255 : 0;
            uint8_t* pixel = &checker[size_t(y * 4 + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    const int32_t texture = Texture_CreateFromPixels(checker.data(), 4, 4);
    ASSERT_GE(texture, 0);
    Draw3D_Floor(-800, -400, 0, 800, 1600, 0, texture, 8, 10);
    const Image image = Screen();
    ASSERT_EQ(image.width, uint32_t(kWidth));
    EXPECT_EQ(RgbAt(image, 4, 4), 0x102030u) << "the sky above the horizon";
    EXPECT_EQ(GPU_GetTexRepeat(), 0) << "repeat is the shape's own";
    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/d3d_tiled_floor.png", image, 3, 200));
    Texture_FreeSlot(texture);
}

// An orthographic 2D camera over the whole target puts pixel (x, y) of the room on pixel (x, y) of the
// target: a unit quad at each corner lights exactly that corner's pixel.
TEST_F(Golden3D, TheOrthographicCameraMapsRoomPixelsOntoTargetPixels) {
    Graphics_Set3DMode(false);
    Draw_Clear(0);
    Graphics_SetProjectionOrtho(0, 0, kWidth, kHeight, 0);
    const auto unitQuad = [](float x, float y) {
        static constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        Primitive_Begin(4, -1);
        for (const auto& corner : kCorners)
            Primitive_Vertex(x + corner[0], y + corner[1], 0);
        Primitive_End();
    };
    unitQuad(0, 0);
    unitQuad(kWidth - 1, kHeight - 1);
    const Image image = Screen();
    ASSERT_EQ(image.width, uint32_t(kWidth));
    // White as vertices take the draw colour: the lowest bit cleared.
    ExpectPixels(image, {{0, 0, 0xFFFFFE, "the top-left pixel"},
                         {1, 0, 0, "right of it"},
                         {0, 1, 0, "below it"},
                         {kWidth - 1, kHeight - 1, 0xFFFFFE, "the bottom-right pixel"},
                         {kWidth - 2, kHeight - 1, 0, "left of it"},
                         {kWidth - 1, kHeight - 2, 0, "above it"}});
}

class Golden3DModel : public Golden3D, public SaveAreaScope {};

// A model with a coloured fan, a block and an ellipsoid, drawn; saved, loaded into another model and
// drawn in its place: the same pixels.
TEST_F(Golden3DModel, ALoadedModelDrawsWhatItsOriginalDrew) {
    const int32_t model = Model_Create();
    const double begin[10] = {6};
    const double none[10] = {};
    Model_AddRecord(model, 0, begin);
    const double corners[4][10] = {{-300, -50, 0, 0x0000FF, 1},
                                   {-100, -50, 0, 0x00FF00, 1},
                                   {-100, -50, 200, 0xFF0000, 1},
                                   {-300, -50, 200, 0xFFFFFF, 0.5}};
    for (const auto& corner : corners)
        Model_AddRecord(model, 3, corner);
    Model_AddRecord(model, 1, none);
    const double block[10] = {0, -60, 0, 120, 60, 100, 1, 1};
    Model_AddRecord(model, 10, block);
    const double ellipsoid[10] = {150, -60, 0, 300, 60, 180, 1, 1, 24};
    Model_AddRecord(model, 13, ellipsoid);

    Draw_SetColour(0x40C0FF);
    Model_Draw(model, 0, 0, 20, -1);
    const Image drawn = Screen();
    ASSERT_TRUE(Model_Save(model, "model.txt"));

    Draw_Clear(kBackground);
    const int32_t loaded = Model_Create();
    char path[1024];
    ASSERT_TRUE(LoadSave_GetSaveFileName(path, sizeof path, "model.txt"));
    ASSERT_TRUE(Model_Load(loaded, path));
    Model_Draw(loaded, 0, 0, 20, -1);
    const Image again = Screen();
    ASSERT_EQ(drawn.width, uint32_t(kWidth));
    EXPECT_EQ(RgbAt(drawn, 420, 250), 0xFFC040u) << "the block takes the draw colour, unlit";
    EXPECT_TRUE(drawn.bgra == again.bgra);
}

} // namespace
