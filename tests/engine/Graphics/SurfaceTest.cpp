// Surfaces and the target stack that switches drawing to them and back.
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

#include <memory>

namespace {

// Checks the stack of render targets and what happens to surfaces at its edges. Surface_SetTarget
// pushes a surface and gives it a viewport and view of its own, and Surface_ResetTarget pops it
// and brings back those from before, so calls have to be paired. The tests run inside an open
// frame and read the result from the stack depth, the current target and the recording device's
// call log. TearDown ends the frame and releases the surfaces before the base class closes down.
class SurfaceTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        End_Frame(false);
        Surface_ReleaseAll();
        RendererTest::TearDown();
    }
    void ExpectViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
        int32_t vx, vy, vw, vh;
        Graphics_GetViewport(vx, vy, vw, vh);
        EXPECT_EQ(std::vector<int32_t>({vx, vy, vw, vh}), std::vector<int32_t>({x, y, width, height}));
    }
};

TEST_F(SurfaceTest, SettingOneSurfaceTwiceChangesTheDeviceOnce) {
    const int32_t id = Surface_Create(100, 50, -1);
    ASSERT_GE(id, 0);
    // A viewport unlike the surface's 100 x 50, so that the last reset can be seen to restore it.
    Graphics_SetViewport(0, 0, 640, 480);
    device->ClearLog();
    ASSERT_TRUE(Surface_SetTarget(0, id));
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // The repeated change still takes a place on the stack, since each set needs its own reset,
    // but the device is told just once.
    EXPECT_EQ(Surface_StackDepth(), 2);
    EXPECT_EQ(Count("SetRenderTarget(0,"), 1u);
    ExpectViewport(0, 0, 100, 50);
    ASSERT_TRUE(Surface_ResetTarget());
    ExpectViewport(0, 0, 100, 50); // the inner reset changes nothing
    ASSERT_TRUE(Surface_ResetTarget());
    ExpectViewport(0, 0, 640, 480);
    // The second device call is the outer reset going back; the inner one made none.
    EXPECT_EQ(Count("SetRenderTarget(0,"), 2u);
    EXPECT_FALSE(Surface_ResetTarget()); // the stack is empty
}

TEST_F(SurfaceTest, TheViewSetBeforeTheSurfaceComesBackAfterIt) {
    const int32_t id = Surface_Create(64, 64, -1);
    // As room drawing sets a view of its own between surface changes.
    Graphics_SetupView2D(10, 20, 300, 200, 0);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // Five values: the view's x, y, width, height and angle.
    float view[5];
    Graphics_GetView2D(view);
    // A new target starts with a view that covers it exactly, whatever view was set before.
    EXPECT_EQ(std::vector<float>(view, view + 5), std::vector<float>({0, 0, 64, 64, 0}));
    ASSERT_TRUE(Surface_ResetTarget());
    Graphics_GetView2D(view);
    EXPECT_EQ(std::vector<float>(view, view + 5), std::vector<float>({10, 20, 300, 200, 0}));
}

TEST_F(SurfaceTest, ReleasingEverySurfaceEmptiesTheTargetStack) {
    const int32_t outer = Surface_Create(16, 16, -1), inner = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, outer));
    ASSERT_TRUE(Surface_SetTarget(0, inner));
    // Released with two changes still open, so the stack has to be emptied too, or it would go on
    // naming surfaces that no longer exist.
    Surface_ReleaseAll(); // as a device reset does
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Surface_CurrentTarget(0), -1);
    // Surfaces made afterwards switch as before.
    const int32_t next = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, next));
    EXPECT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_StackDepth(), 0);
}

// The stack holds eight changes. The ninth must fail without touching the target, so the eighth
// surface stays current and eight resets still unwind everything.
TEST_F(SurfaceTest, ANinthNestedChangeIsReportedAndChangesNothing) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(Surface_Create(8, 8, -1));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Surface_SetTarget(0, ids[size_t(i)]));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Surface_SetTarget(0, ids[8]));
    // Joins both places the report can appear in, so the check does not depend on which one
    // received it.
    const std::string reported = testing::internal::GetCapturedStderr() + consoles.error.text;
    EXPECT_NE(reported.find("surface stack is full - ensure surface_reset_target() is called for each "
                            "surface_set_target()."),
              std::string::npos);
    EXPECT_EQ(Surface_StackDepth(), 8);
    EXPECT_EQ(Surface_CurrentTarget(0), ids[7]);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Surface_ResetTarget());
}

// Freeing undoes the open change as well, so no reset is owed afterwards and the current target is
// -1 again.
TEST_F(SurfaceTest, FreeingTheCurrentTargetResetsItFirst) {
    const int32_t id = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    Surface_Free(id, false);
    EXPECT_FALSE(Surface_Exists(id));
    EXPECT_EQ(Surface_CurrentTarget(0), -1);
    EXPECT_EQ(Surface_StackDepth(), 0);
}

TEST_F(SurfaceTest, AGrabPastTheEdgeLeavesTheOutsideZero) {
    const int32_t id = Surface_Create(16, 16, -1);
    // Every texel has alpha 0xFF, so the alpha byte alone tells a pixel read from the surface from
    // one left at zero.
    const std::vector<uint32_t> opaque(16 * 16, 0xFF102030u);
    CNativeTexture* record = Texture_GetTexture(Surface_GetTexture(id));
    NativeTexture_WritePixels(record, 0, 0, 16, 16, reinterpret_cast<const uint8_t*>(opaque.data()));
    // Written into a render target: its next sampling takes the colour surface first.
    EXPECT_TRUE(record->flags & NATIVE_TEXTURE_RESOLVE);
    // The grab starts 5 outside on both axes, so its rows and columns 5 to 9 fall on the surface's
    // 0 to 4, and the other 75 of 100 pixels lie outside.
    uint8_t* pixels = Surface_GrabPixels(id, -5, -5, 10, 10);
    ASSERT_NE(pixels, nullptr);
    EXPECT_NE(consoles.debug.text.find(
                  "Trying to grab data from outside surface bounds: x = -5, y = -5, w = 10, h = 10\n"),
              std::string::npos);
    // The part on the surface is read from the device, the rest stays zero.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            EXPECT_EQ(pixels[(row * 10 + column) * 4 + 3], row >= 5 && column >= 5 ? 0xFF : 0)
                << row << "," << column;
    // The grabbed block belongs to the caller and goes back to the memory manager that supplied
    // it.
    MemoryManager_Free(pixels);
    std::unique_ptr<IBitmap> bitmap(Surface_GrabBitmap(id, -5, -5, 10, 10));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 10);
    // Byte 3 is the alpha of the first pixel, which lies outside, so the bitmap form follows the
    // same rule. Its size stays the 10 asked for and is not cut to the overlap.
    EXPECT_EQ(bitmap->Lock(0, nullptr, nullptr)[3], 0);
}

// A zero side or one of 9000 gives -1, while 8192 is still accepted. The other side is 1 there,
// which keeps the large case cheap in memory.
TEST_F(SurfaceTest, SurfacesOfNoSizeOrTooLargeAreRefused) {
    EXPECT_EQ(Surface_Create(0, 10, -1), -1);
    EXPECT_EQ(Surface_Create(10, 9000, -1), -1);
    EXPECT_GE(Surface_Create(1, 8192, -1), 0);
}

} // namespace
