// Frames, clears, transforms and the render-target stack as the device sees them.
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

#include <memory>
#include "host/gpu/Gpu.h"

namespace gpu = host::gpu;

namespace {

using FrameTest = RendererTest;

// Turning the view by 90 degrees keeps its centre (320, 240) and swaps the sides of the box around
// it: x runs from 80 to 560, so left plus right is still 640.
TEST_F(FrameTest, ViewBoundsFollowTheRotation) {
    Graphics_SetViewRect(0, 0, 640, 480, 0);
    EXPECT_EQ(g_ViewBounds.left, 0);
    EXPECT_EQ(g_ViewBounds.top, 0);
    EXPECT_EQ(g_ViewBounds.right, 640);
    EXPECT_EQ(g_ViewBounds.bottom, 480);
    Graphics_SetViewRect(0, 0, 640, 480, 90);
    EXPECT_EQ(g_ViewBounds.right - g_ViewBounds.left, 480);
    EXPECT_EQ(g_ViewBounds.bottom - g_ViewBounds.top, 640);
    EXPECT_EQ(g_ViewBounds.left + g_ViewBounds.right, 640); // the same centre
}

// Clip space is 2 units wide over the viewport's 640 pixels, so half a pixel is 1/640 across and
// 1/480 down. The viewport has to be set first, as the shift is measured in its pixels.
TEST_F(FrameTest, AProjectionIsMovedHalfAPixel) {
    Graphics_SetViewport(0, 0, 640, 480);
    float projection[16];
    Matrix_BuildOrtho(projection, 640, -480, 1, 32000);
    Graphics_SetMatrix(MATRIX_PROJECTION, projection);
    float stored[16];
    Graphics_GetMatrix(MATRIX_PROJECTION, stored);
    EXPECT_FLOAT_EQ(stored[12], projection[12] - 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(stored[13], projection[13] + 1.0f / 480.0f);
    float identity[16];
    Matrix_Identity(identity);
    // A height of zero has no usable scale, so the builder writes the identity. The array still
    // holds the projection read above, which shows that it is really overwritten.
    Matrix_BuildOrtho(stored, 5, 0, 1, 2);
    EXPECT_EQ(std::vector<float>(stored, stored + 16), std::vector<float>(identity, identity + 16));
}

// Before the scene opens a clear is dropped, not kept for later. Inside it, the depth of 0.5 and
// the stencil of 9 go out as 1 and 0, the colour has red and blue swapped (0x0000FF becomes
// 0x00FF0000), and a call with no flags sends nothing.
TEST_F(FrameTest, ClearsNeedAnOpenSceneAndAlwaysClearDepthToOne) {
    Graphics_Clear(0x0000FF, 0.5f, 9, 7);
    EXPECT_EQ(Count("Clear("), 0u);
    ASSERT_TRUE(Start_Frame());
    Graphics_Clear(0x0000FF, 0.5f, 9, 7);
    Graphics_Clear(0x0000FF, 0.5f, 9, 0);
    EXPECT_EQ(Calls("Clear("), std::vector<std::string>{"Clear(7,0x00FF0000,1,0)"});
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(Count("Present()"), 1u);
    // A frame ended with false closes its scene but shows nothing: two EndScene calls against one
    // Present.
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(false));
    EXPECT_EQ(Count("Present()"), 1u);
    EXPECT_EQ(Count("EndScene()"), 2u);
}

TEST_F(FrameTest, AManualClearDrawsOverEveryBoundTargetAndRestoresThem) {
    CNativeTexture* first = NativeTexture_CreateD3D(64, 64, 0, NATIVE_TEXTURE_CREATE_TARGET, 6);
    CNativeTexture* second = NativeTexture_CreateD3D(64, 64, 0, NATIVE_TEXTURE_CREATE_TARGET, 6);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(RenderTarget_Set(0, first));
    ASSERT_TRUE(RenderTarget_Set(1, second));
    float view[16];
    Graphics_GetMatrix(MATRIX_VIEW, view);
    // The view matrix and the blending are noted before the clear, since drawing quads needs its
    // own settings and the caller must get these back.
    const uint32_t blending = GPUState.GetRenderState(eGPURS_AlphaBlendEnable);
    DisplayFlags.manualClear = true;
    // Binding the two targets has already written to the log; from here it holds just what the
    // clear sends.
    device->ClearLog();
    Graphics_Clear(0xFFFFFF, 1.0f, 0, 3);
    DisplayFlags.manualClear = false;
    EXPECT_EQ(Count("Clear("), 0u);
    EXPECT_EQ(Calls("DrawPrimitive"),
              (std::vector<std::string>{"DrawPrimitive(5,0,2)", "DrawPrimitive(5,0,2)"}));
    // Both quads went to their own target; then the pair is bound again.
    gpu::Surface* bound = nullptr;
    // GetRenderTarget hands out a reference of its own, so the Release below is needed to keep the
    // surface's count right.
    ASSERT_FALSE(gpu::Failed(device->GetRenderTarget(1, &bound)));
    EXPECT_EQ(bound, second->colourSurface);
    bound->Release();
    float after[16];
    Graphics_GetMatrix(MATRIX_VIEW, after);
    EXPECT_EQ(std::vector<float>(view, view + 16), std::vector<float>(after, after + 16));
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_AlphaBlendEnable), blending);
    EXPECT_EQ(g_HalfPixelOffset, 1);
    End_Frame(false);
    NativeTexture_Free(first);
    NativeTexture_Free(second);
}

TEST_F(FrameTest, TheTargetStackHoldsEightAndTheSceneEndKeepsALeftOverTarget) {
    CNativeTexture* target = NativeTexture_CreateD3D(32, 32, 0, NATIVE_TEXTURE_CREATE_TARGET, 6);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Start_Frame());
    // Eight pushes fill the stack and the ninth is refused. PopAll then empties it, so the pushes
    // that follow start from depth 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(RenderTarget_Push());
    EXPECT_FALSE(RenderTarget_Push());
    RenderTarget_PopAll();
    // Each push saves what is bound at that moment: the first round saves the frame's own target,
    // the second and third save this texture's surface.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(RenderTarget_Push());
        ASSERT_TRUE(RenderTarget_Set(0, target));
    }
    // AddRef returns the raised count, so one less is the count before the call; the Release after
    // it undoes the probe.
    const uint32_t held = target->colourSurface->AddRef() - 1;
    target->colourSurface->Release();
    device->ClearLog();
    End_Frame(false);
    EXPECT_EQ(RenderTarget_Depth(), 0);
    EXPECT_EQ(Count("SetRenderTarget"), 0u); // nothing was restored
    // The dropped entries gave back the references they held (two saved the target itself).
    EXPECT_EQ(target->colourSurface->AddRef() - 1, held - 2);
    target->colourSurface->Release();
    NativeTexture_Free(target);
}

// A read that starts off the top-left corner still returns a buffer of the full size asked for,
// while one that begins at x = 700 on a 640 wide screen has nothing to read and returns null. The
// caller frees the pixels with MemoryManager_Free.
TEST_F(FrameTest, ScreenReadsClipAtTheScreensEdges) {
    ASSERT_TRUE(Start_Frame());
    Graphics_Clear(0x102030, 1.0f, 0, 1);
    int32_t width = 10, height = 10;
    uint8_t* pixels = Graphics_ReadScreenPixels(640, 480, -3, -3, width, height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    MemoryManager_Free(pixels);
    // Set afresh, so that the second read does not depend on what the first left in them.
    width = height = 10;
    EXPECT_EQ(Graphics_ReadScreenPixels(640, 480, 700, 0, width, height), nullptr);
    Graphics_SetViewRect(0, 0, 640, 480, 0);
    // The bitmap belongs to the caller; the unique_ptr deletes it.
    std::unique_ptr<IBitmap> bitmap(Graphics_ScreenToBitmap(-10, -10, 50, 50));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 50);
    EXPECT_EQ(Graphics_ScreenToBitmap(700, 0, 50, 50), nullptr);
    End_Frame(false);
}

// The two answers of the device are treated differently: "not reset" leads to one Reset before the
// scene opens, "lost" to none, and Start_Frame succeeds in both cases.
TEST_F(FrameTest, ADeviceThatNeedsAResetIsResetAtSceneBegin) {
    device->QueueCooperativeLevel(gpu::DEVICENOTRESET);
    ASSERT_TRUE(Start_Frame());
    const std::vector<std::string> resets = Calls("Reset(");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(Count("BeginScene()"), 1u);
    End_Frame(false);
    // A plain lost device waits.
    device->ClearLog();
    // The log was cleared, so the Reset of the first frame cannot be counted here.
    device->QueueCooperativeLevel(gpu::DEVICELOST);
    ASSERT_TRUE(Start_Frame());
    EXPECT_EQ(Count("Reset("), 0u);
    End_Frame(false);
}

// One call makes at most two attempts. With one failure queued the second attempt, using the
// discard swap effect, succeeds; with two queued both fail and the caller gets false.
TEST_F(FrameTest, AResetTriesOnceMoreWithoutMultisamplingThenGivesUp) {
    device->FailResets(1);
    EXPECT_TRUE(Display_ResetD3DDevice());
    EXPECT_EQ(consoles.debug.text.rfind("Reset() Failed: ", 0), 0u);
    EXPECT_NE(consoles.debug.text.find("Change SWAP+Multisample type effect, try Reset() again\n"),
              std::string::npos);
    EXPECT_EQ(device->Parameters().swapEffect, gpu::SWAPEFFECT_DISCARD);
    device->FailResets(2);
    EXPECT_FALSE(Display_ResetD3DDevice());
}

} // namespace
