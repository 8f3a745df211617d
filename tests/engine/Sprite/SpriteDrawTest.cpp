// Sprite frames and backgrounds drawn into the batch of the recording device, directly and through
// the drawing built-ins.
#include "tests/support/ProfiledFrame.h"

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_Resource.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Instance.h"
#include "Runner/Runner_Form.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/engine/Sprite/SpriteFixture.h"
#include "tests/support/RendererFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// One texel of the 256-wide page in texture coordinates. FirstSource() divides by it to turn u and
// v back into page pixels, so u = 0.375 becomes 96.
constexpr float PageTexel = 1.0f / 256.0f;

// Tests draw into the batch, then call Drawn() or FirstSource(), which flush it and read the
// vertices back from the device log. Both empty the log, so a result covers just the drawing since
// the previous read.
class SpriteDrawing : public RendererTest {
  protected:
    // The base fixture runs first because the later steps use its device. The console capture goes
    // in before the package loads, so a failed load can print its error text.
    void SetUp() override {
        RendererTest::SetUp();
        CommandLine_ResetAll();
        consoles.Install();
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(FramedContents())).secondPass) << consoles.error.text;
        Graphics_SetViewRect(0, 0, 640, 480, 0);
        consoles.debug.text.clear();
        // Anything still queued is pushed out before the log is cleared. Otherwise it would reach
        // the device at the first Drawn() and be counted as the test's own drawing.
        GraphicsFlush();
        device->ClearLog();
    }
    // The 3D mode and the package version are globals that some tests change, so they are put back
    // here even when a failed assertion ended the test early.
    void TearDown() override {
        Graphics_Set3DMode(false);
        PackageIsVersion2 = false;
        CommandLine_ResetAll();
        RendererTest::TearDown();
    }
    // Every vertex drawn since the last call.
    std::vector<VertexTextured> Drawn() {
        // Draws wait in the batch until a flush, so the log would lack the latest quads without
        // this call.
        GraphicsFlush();
        std::vector<VertexTextured> vertices;
        for (const host::gpu::RecordedDraw& draw : device->Draws()) {
            // Draws with another vertex size are left out, since their bytes cannot be read as
            // VertexTextured.
            if (draw.stride != sizeof(VertexTextured)) continue;
            // The recorded draw holds raw bytes, so its size is divided by the vertex size to grow
            // the vector, and the bytes are then copied in behind the vertices already gathered.
            const size_t at = vertices.size();
            vertices.resize(at + draw.vertices.size() / sizeof(VertexTextured));
            memcpy(vertices.data() + at, draw.vertices.data(), draw.vertices.size());
        }
        device->ClearLog();
        return vertices;
    }
    // Which frame of which sprite (or background 4 + b) the first vertex drawn came from: its source
    // rectangle's corner on the page.
    std::pair<int, int> FirstSource() {
        // The smallest u and v over all the vertices give the corner, so the order of vertices and
        // any rotation on screen do not matter. Frame 3 of sprite 1 starts at texel (96, 32),
        // which gives {3, 1}. With nothing drawn the result is {-1, -1}, which no frame can
        // produce.
        const std::vector<VertexTextured> vertices = Drawn();
        if (vertices.empty()) return {-1, -1};
        float u = vertices[0].u, v = vertices[0].v;
        for (const VertexTextured& vertex : vertices)
            u = std::min(u, vertex.u), v = std::min(v, vertex.v);
        // Half a texel is added before the cast truncates, so a u that comes back as 95.999 still
        // counts as 96 and lands in column 3, not 2. Dividing by the frame side then gives column
        // and row. Backgrounds start at x = 224 and so fall in column 7.
        return {int(u / PageTexel + 0.5f) / kFrameSide, int(v / PageTexel + 0.5f) / kFrameSide};
    }
};

// Sprite 1 has four frames in row 1 of the page, so frame -1 must read from cell (3, 1). Frame 2
// follows as a control, to show that the frame argument is really used.
TEST_F(SpriteDrawing, FrameMinusOneDrawsTheLastFrameInEveryOperation) {
    CSprite* sprite = Sprite_Data(1);
    const uint32_t colours[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    // Four x, y pairs going round a 32 x 32 square from its top left corner.
    const float corners[8] = {100, 100, 132, 100, 132, 132, 100, 132};
    // The lambdas hide the different argument lists, so that one loop can vary the frame alone.
    // The partial draws start at (0, 0) inside the frame, which keeps the frame's own corner as
    // the smallest source coordinate.
    const std::pair<const char*, std::function<void(int32_t)>> operations[] = {
        {"SpriteDraw", [&](int32_t f) { SpriteDraw(sprite, f, 100, 100, 1, 1, 0, 0xFFFFFF, 1); }},
        {"SpriteDrawSimple", [&](int32_t f) { SpriteDrawSimple(sprite, f, 100, 100); }},
        {"DrawStretched", [&](int32_t f) { sprite->DrawStretched(f, 100, 100, 64, 48, 0xFFFFFF, 1); }},
        {"DrawPart", [&](int32_t f) { sprite->DrawPart(f, 0, 0, 16, 16, 100, 100, 1, 1, 0xFFFFFF, 1); }},
        {"DrawGeneral",
         [&](int32_t f) { sprite->DrawGeneral(f, 0, 0, 16, 16, 100, 100, 1, 1, 0, colours, 1); }},
        {"DrawPos", [&](int32_t f) { sprite->DrawPos(f, corners, 0xFFFFFF, 1); }},
        {"DrawTiled",
         [&](int32_t f) { sprite->DrawTiled(f, 100, 100, 1, 1, true, true, 0, 0, 640, 480, 0xFFFFFF, 1); }},
    };
    for (const auto& [name, draw] : operations) {
        draw(-1);
        EXPECT_EQ(FirstSource(), std::make_pair(3, 1)) << name;
        draw(2);
        EXPECT_EQ(FirstSource(), std::make_pair(2, 1)) << name;
    }
    // The debug text was last cleared in SetUp(), so this one check covers all fourteen draws of
    // the loop.
    EXPECT_EQ(consoles.debug.text, "");
}

// One scaled draw and two simple ones give different counts, so a shared marker, or a simple draw
// that also counted as a scaled one, would show up as 3 instead of 1 or 2.
TEST_F(SpriteDrawing, EachSpriteDrawIsProfiledUnderItsOwnMarker) {
    CSprite* sprite = Sprite_Data(0);
    ProfiledFrame frame;
    SpriteDraw(sprite, 0, 100, 100, 2, 2, 45, 0xFFFFFF, 1);
    SpriteDrawSimple(sprite, 0, 100, 100);
    SpriteDrawSimple(sprite, 1, 200, 100);
    EXPECT_EQ(frame.Calls({EngineMarkerKey(PROFILE_SPRITE_DRAW)}), 1);
    EXPECT_EQ(frame.Calls({EngineMarkerKey(PROFILE_SPRITE_DRAW_SIMPLE)}), 2);
}

// The sprite's origin is (16, 16), yet the quad must start exactly at the given point and not to
// the left of it. Its far corner is (100 + 64, 100 + 48) = (164, 148). Vertices 0 and 2 are
// opposite corners, and the six vertices are two triangles.
TEST_F(SpriteDrawing, StretchedFramesIgnoreTheOrigin) {
    Sprite_Data(0)->DrawStretched(0, 100, 100, 64, 48, 0xFFFFFF, 1);
    const std::vector<VertexTextured> quad = Drawn();
    ASSERT_EQ(quad.size(), 6u);
    EXPECT_FLOAT_EQ(quad[0].x, 100);
    EXPECT_FLOAT_EQ(quad[0].y, 100);
    EXPECT_FLOAT_EQ(quad[2].x, 164);
    EXPECT_FLOAT_EQ(quad[2].y, 148);
}

TEST_F(SpriteDrawing, FramesOutsideTheViewAreSkippedExceptByTheScaledDrawIn3D) {
    // The radius is the distance from the origin to a corner, sqrt(16 * 16 + 16 * 16) = 22.6,
    // rounded up. At x = 75 the sprite reaches 75 + 23 = 98, short of the bound 99, and is
    // skipped. At x = 76 it reaches 99 and is drawn, although its unrotated frame ends near 92.
    Graphics_SetViewRect(100, 100, 200, 200, 0); // left bound 99; the sprites' radius is 23
    CSprite* sprite = Sprite_Data(0);
    struct Case {
        bool threeD;
        float x;
        size_t simple, scaled; // vertices drawn
    } cases[] = {{false, 75, 0, 0}, {false, 76, 6, 6}, {true, 75, 0, 6}};
    // Each case reads the log after each draw, so the two counts stay apart. The last case is the
    // one where they differ: in 3D the simple draw is still skipped at x = 75, while the scaled
    // one gives its six vertices.
    for (const Case& c : cases) {
        Graphics_Set3DMode(c.threeD);
        SpriteDrawSimple(sprite, 0, c.x, 200);
        EXPECT_EQ(Drawn().size(), c.simple) << c.x << (c.threeD ? " in 3D" : "");
        SpriteDraw(sprite, 0, c.x, 200, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(Drawn().size(), c.scaled) << c.x << (c.threeD ? " in 3D" : "");
    }
    Graphics_Set3DMode(false);
    PackageIsVersion2 = true; // no camera: culled all the same
    SpriteDraw(sprite, 0, 75, 200, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 0u);
}

// A perspective camera sees past the 2D view rectangle: a version-2 package culls nothing under it, an
// older package and an orthographic camera still cull.
TEST_F(SpriteDrawing, APerspectiveCameraOfAVersion2PackageCullsNothing) {
    Graphics_SetViewRect(100, 100, 200, 200, 0); // left bound 99; the sprites' radius is 23
    CSprite* sprite = Sprite_Data(0);
    const uint32_t colours[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    CCamera* camera = g_CameraManager.CreateCamera();
    // The camera gets the same area as the 2D view rectangle, so the cases differ just in package
    // version and projection.
    camera->viewX = 100, camera->viewY = 100, camera->viewWidth = 200, camera->viewHeight = 200;
    struct Case {
        bool version2, perspective;
        size_t drawn; // vertices of each operation
    } cases[] = {{true, true, 6}, {false, true, 0}, {true, false, 0}};
    for (const Case& c : cases) {
        PackageIsVersion2 = c.version2;
        if (c.perspective)
            camera->BuildPerspectiveFromView(200, 200);
        else
            camera->BuildOrthoFromView(200, 200);
        // The expected counts mean nothing unless the rebuilt camera really has the projection the
        // case asks for, so this stops the test at once.
        ASSERT_EQ(camera->IsOrthographic(), !c.perspective);
        g_CameraManager.SetActiveCamera(camera->GetID());
        const std::string label = std::string(c.version2 ? "version 2" : "version 1") +
                                  (c.perspective ? ", perspective" : ", orthographic");
        // At x = 60 the sprite reaches 60 + 23 = 83, well left of the bound 99. Six vertices
        // therefore mean that culling was off, and zero that it was on.
        SpriteDrawSimple(sprite, 0, 60, 200);
        EXPECT_EQ(Drawn().size(), c.drawn) << label << ", simple";
        SpriteDraw(sprite, 0, 60, 200, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(Drawn().size(), c.drawn) << label << ", scaled";
        sprite->DrawGeneral(0, 0, 0, 16, 16, 60, 200, 1, 1, 0, colours, 1);
        EXPECT_EQ(Drawn().size(), c.drawn) << label << ", general";
    }
    // The camera is made inactive before it is destroyed, so that the manager is not left with the
    // number of a destroyed camera as its active one.
    g_CameraManager.SetActiveCamera(-1);
    g_CameraManager.DestroyCamera(camera->GetID());
}

TEST_F(SpriteDrawing, AFrameWithoutATextureIsReportedByName) {
    // This sprite is built by hand and has a bitmap but neither a texture nor a page entry, so the
    // first draw can only report the failure with the sprite's name.
    CSprite sprite;
    sprite.name = "spr_a";
    sprite.AddFrameBitmap(std::make_unique<CBitmap32>(4, 4, 0xFF));
    SpriteDraw(&sprite, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(consoles.debug.text, "Error attempting to draw sprite spr_a\n");
    // Textures come first because a page entry refers to its frame's texture. Once both steps are
    // done the same draw call succeeds.
    sprite.CreateTextures();
    sprite.BuildTexturePageEntries();
    consoles.debug.text.clear();
    SpriteDraw(&sprite, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(consoles.debug.text, "");
    // The log was not read after the failed draw, so a total of six vertices also shows that the
    // failure queued nothing.
    EXPECT_EQ(Drawn().size(), 6u);
}

TEST_F(SpriteDrawing, ACopyOfOwnFramesGetsItsOwnTexturesEntriesAndMasks) {
    // The source owns its bitmaps and has textures and entries made from them, so a copy that
    // merely shared these would lose them, or free them twice, when either sprite was cleared.
    CSprite source;
    source.width = source.height = 2;
    source.AddFrameBitmap(std::make_unique<CBitmap32>(2, 2, 0xFF));
    auto second = std::make_unique<CBitmap32>(2, 2, 0xFF00);
    second->Pixels()[0] = 0; // transparent top-left
    source.AddFrameBitmap(std::move(second));
    source.CreateTextures();
    source.BuildTexturePageEntries();
    CSprite copy;
    copy.Assign(source);
    ASSERT_EQ(copy.frameCount, 2);
    EXPECT_TRUE(copy.ownsPageEntries);
    EXPECT_NE(copy.GetTexture(1), source.GetTexture(1)); // a texture of its own
    EXPECT_GE(copy.GetTexture(1), 0);
    // The copy's texture must be a plain texture number, below the range where handles to page
    // entries begin.
    EXPECT_LT(copy.GetTexture(1), TEXTURE_HANDLE_FIRST);
    // The copied entry has to name the copy's texture. If it still named the source's, the copy
    // would break as soon as the source was cleared.
    EXPECT_EQ(copy.pageEntries[1]->texture, copy.GetTexture(1));
    ASSERT_NE(copy.FrameMask(1), nullptr);
    // The mask holds one byte a pixel, row by row. In a 2 x 2 frame index 0 is the transparent top
    // left pixel and index 3 the bottom right one.
    EXPECT_EQ(copy.FrameMask(1)[0], 0);
    EXPECT_EQ(copy.FrameMask(1)[3], 1);
    // The handle is taken while the entry still exists, as Clear() removes the entries it is made
    // from.
    const int32_t handle = TextureHandle_OfEntry(copy.pageEntries[0]);
    copy.Clear();
    TexturePageEntry gone{};
    EXPECT_FALSE(TextureHandle_Entry(handle, gone)); // the entry is gone, and so is its handle
    // Clearing the copy must leave the source's textures and entries alone, so the source still
    // draws a full quad.
    SpriteDraw(&source, 1, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 6u);
}

// A negative value wraps upwards, -1 + 32 = 31, where a plain fmod would keep -1. A modulus of
// zero gives the value back unchanged, and 70 loses two whole turns of 32 to leave 6.
TEST(WrapFloatTest, WrapsIntoTheModulusOnlyWhenItIsPositive) {
    EXPECT_FLOAT_EQ(WrapFloat(-1, 32), 31);
    EXPECT_FLOAT_EQ(WrapFloat(5, 0), 5);
    EXPECT_FLOAT_EQ(WrapFloat(70, 32), 6);
}

class SpriteBuiltins : public SpriteDrawing {
  protected:
    // The function table is emptied before the two families register, so it holds just their
    // entries, in that order. ErrorLast is cleared last, so no message from the setup is left for
    // a test to find.
    void SetUp() override {
        SpriteDrawing::SetUp();
        BuiltinFunction_FreeAll();
        Function_Graphics_Init();
        Function_Resource_Init();
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    // Some tests provoke errors on purpose, so the aborting state is cleared here and does not
    // carry over into the next test.
    void TearDown() override {
        BuiltinFunction_FreeAll();
        ErrorReport_ClearAborting();
        SpriteDrawing::TearDown();
    }
};

TEST_F(SpriteBuiltins, ANegativeSubImageFollowsTheInstancesImageIndex) {
    CInstance self(0, 0, 100001, -1, false);
    // The fraction is cut off, so 2.7 selects frame 2 and not 3. A direct SpriteDraw() with -1
    // would take the last frame, also 3, so cell (2, 2) shows that the built-in replaced the -1
    // with the instance's index.
    self.imageIndex = 2.7f;
    CallBuiltin("draw_sprite", {2, -1, 100, 100}, &self);
    EXPECT_EQ(FirstSource(), std::make_pair(2, 2));
    // Scale and angle move the corners on screen but leave the source rectangle alone, so the same
    // cell is expected.
    CallBuiltin("draw_sprite_ext", {2, -1, 100, 100, 2, 2, 30, 0xFFFFFF, 1}, &self);
    EXPECT_EQ(FirstSource(), std::make_pair(2, 2));
}

// The package numbers its sprites and backgrounds from 0 to 3. The cases try a number far above
// that, a negative one and, with background 4, the first one past the end.
TEST_F(SpriteBuiltins, MissingAssetsAreReportedAndNothingIsDrawn) {
    struct Case {
        const char* builtin;
        std::vector<vel::Value> args;
        const char* message;
    } cases[] = {
        {"draw_sprite", {99, 0, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_sprite_stretched", {-1, 0, 0, 0, 10, 10}, "Trying to draw non-existing sprite."},
        {"draw_sprite_part", {99, 0, 0, 0, 4, 4, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_background", {99, 0, 0}, "Trying to draw non-existing background."},
        {"draw_background_tiled", {4, 0, 0}, "Trying to draw non-existing background."},
    };
    for (Case& c : cases) {
        // Without this a message left by the case before would satisfy the search below.
        ErrorLast.clear();
        CallBuiltin(c.builtin, c.args);
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << c.builtin << ": " << ErrorLast;
        EXPECT_TRUE(Drawn().empty()) << c.builtin;
    }
}

TEST_F(SpriteBuiltins, TiledDrawsWithScalesBeyondSinglePrecisionDrawNothing) {
    // The largest float is about 3.4e38, so 1e300 has no finite float value. A tile size of 32
    // times such a scale, or times NaN, gives no usable step from one tile to the next, so the
    // call must return without drawing. Each axis is tried alone.
    const double huge = 1e300, notANumber = std::nan("");
    struct Case {
        const char* builtin;
        std::vector<vel::Value> args;
    } cases[] = {
        {"draw_sprite_tiled_ext", {1, 0, 1, 1, huge, 1, 0xFFFFFF, 1}},
        {"draw_sprite_tiled_ext", {1, 0, 1, 1, 1, huge, 0xFFFFFF, 1}},
        {"draw_sprite_tiled_ext", {1, 0, 1, 1, notANumber, notANumber, 0xFFFFFF, 1}},
        {"draw_background_tiled_ext", {1, 1, 1, huge, 1, 0xFFFFFF, 1}},
        {"draw_background_tiled_ext", {1, 1, 1, 1, huge, 0xFFFFFF, 1}},
    };
    for (Case& c : cases) {
        CallBuiltin(c.builtin, c.args);
        // Builtin names repeat in the table, so the message adds the row's index, found by
        // subtracting pointers. This needs c to be a reference into the array.
        EXPECT_TRUE(Drawn().empty()) << c.builtin << " case " << (&c - cases);
    }
}

// Background 3 and sprite 3 both lie in row 3 of the page, so only the column tells which was
// drawn: 224 / 32 = 7 for the background and 0 for the sprite's first frame.
TEST_F(SpriteBuiltins, ABackgroundNumberNamesASpriteInVersion2Packages) {
    CallBuiltin("draw_background", {3, 0, 0});
    EXPECT_EQ(FirstSource(), std::make_pair(224 / kFrameSide, 3)); // background 3's entry
    PackageIsVersion2 = true;
    CallBuiltin("draw_background", {3, 50, 50});
    EXPECT_EQ(FirstSource(), std::make_pair(0, 3)); // sprite 3, frame 0
    EXPECT_EQ(ErrorLast, "");
}

TEST_F(SpriteBuiltins, TheFamilyRegistersTheDrawingRunInOrder) {
    // The number beside each name agrees with the arguments the tests above pass: four for
    // draw_sprite, nine for draw_sprite_ext, eight for draw_sprite_tiled_ext.
    ExpectRegistrationOrder({{"draw_sprite", 4},
                             {"draw_shape", 11},
                             {"draw_shape_string", 10},
                             {"draw_sprite_ext", 9},
                             {"draw_sprite_pos", 11},
                             {"draw_sprite_stretched", 6},
                             {"draw_sprite_stretched_ext", 8},
                             {"draw_sprite_part", 8},
                             {"draw_sprite_part_ext", 12},
                             {"draw_sprite_general", 16},
                             {"draw_sprite_tiled", 4},
                             {"draw_sprite_tiled_ext", 8},
                             {"draw_background", 3},
                             {"draw_background_ext", 8},
                             {"draw_background_stretched", 5},
                             {"draw_background_stretched_ext", 7},
                             {"draw_background_part", 7},
                             {"draw_background_part_ext", 11},
                             {"draw_background_general", 15},
                             {"draw_background_tiled", 3},
                             {"draw_background_tiled_ext", 7}},
                            true);
    ExpectRegistrationOrder({{"collision_shape", 9}, {"draw_sprite", 4}}, false);
}

TEST_F(SpriteBuiltins, WholeSpritesAndBackgroundsAreCopiedAndDeletedWithTheirMessages) {
    struct Case {
        const char* builtin;
        std::vector<vel::Value> args;
        double result; // NaN: no result
        // The order of the rows matters, because they all work on the same loaded package. Sprite
        // 1 is deleted twice, giving 1 and then -1, and the checks after the loop look at the
        // state the successful rows leave behind.
        const char* message;
    } cases[] = {
        {"sprite_assign", {9, 0}, NAN, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", {0, 2}, NAN, ""},
        {"sprite_delete", {1}, 1, ""},
        {"sprite_delete", {1}, -1, ""},
        {"background_assign", {9, 0}, NAN, "Error assigning a background."},
        {"background_delete", {9}, 0, "Trying to delete non-existing background."},
        {"background_duplicate", {9}, -1, "Trying to duplicate non-existing background."},
        {"background_assign", {0, 3}, NAN, ""},
        {"background_delete", {1}, 1, ""},
    };
    for (Case& c : cases) {
        ErrorLast.clear();
        const vel::Value result = CallBuiltin(c.builtin, c.args);
        // NaN marks a row without a result to compare. It is unequal even to itself, so it needs
        // isnan() and could not go through EXPECT_EQ.
        if (!std::isnan(c.result)) {
            EXPECT_EQ(result.Real(), c.result) << c.builtin;
        }
        // An empty message means that no error may be reported. Searching for an empty string
        // would succeed in any text, so that case compares the whole of ErrorLast instead.
        if (*c.message) {
            EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << c.builtin << ": " << ErrorLast;
        } else {
            EXPECT_EQ(ErrorLast, "") << c.builtin;
        }
    }
    // Assigning a sprite from the package shares the page entry, the very same pointer, unlike the
    // copy of a sprite with its own frames, which gets new entries.
    EXPECT_EQ(Sprite_Data(0)->pageEntries[0], Sprite_Data(2)->pageEntries[0]);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Background_Data(0)->GetPageEntry(), Background_Data(3)->GetPageEntry());
    EXPECT_FALSE(Background_Exists(1));
    ExpectRegistrationOrder({{"font_set_cache_size", 2},
                             {"sprite_delete", 1},
                             {"sprite_assign", 2},
                             {"background_delete", 1},
                             {"background_duplicate", 1},
                             {"background_assign", 2},
                             {"font_name", 1}},
                            false);
}

} // namespace
