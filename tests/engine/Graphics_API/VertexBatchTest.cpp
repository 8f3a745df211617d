// The vertex batch: which reservations share one draw, how the ring grows, and what happens when no
// buffer can be had.
#include "tests/support/RendererFixture.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Debug/DebugOverlay.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/TexturesM.h"
#include "Base/CommandLine.h"
#include "host/gpu/Gpu.h"

namespace gpu = host::gpu;

namespace {

// The tests compare the calls logged by the fixture's device, so they see how reservations were
// grouped into draws, not pixels.
class VertexBatchTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        texture = Texture_GetTexture(Display_WhiteTexture());
        ASSERT_NE(texture, nullptr);
    }
    void* Reserve(uint32_t type, uint32_t count, uint32_t size = VERTEX_SIZE_TEXTURED) {
        // The fixture's own texture goes into each reservation made here, so two of them differ
        // just in type, count or size, and a split between them has one possible cause.
        return Graphics_AllocVerts(type, texture, size, count);
    }
    CNativeTexture* texture = nullptr;
};

TEST_F(VertexBatchTest, ListsJoinUntilAStateChangesAndStripsNeverDo) {
    struct Case {
        const char* name;
        void (*between)();
        uint32_t type;
        std::vector<std::string> draws;
    };
    // Six list vertices are two triangles, so a joined pair logs one draw of 4 and a split pair
    // two draws of 2. Six strip vertices are 4 triangles by themselves, hence two draws of 4.
    const Case cases[] = {
        {"nothing between", [] {}, gpu::PT_TRIANGLELIST, {"DrawPrimitive(4,0,4)"}},
        {"a new state",
         [] { GPU_SetBlendMode(1); },
         gpu::PT_TRIANGLELIST,
         {"DrawPrimitive(4,0,2)", "DrawPrimitive(4,0,2)"}},
        {"blending off and on",
         [] {
             // By the second reservation the state holds its old value again. Setting it twice
             // must not split the batch: what counts is the value at the reservation, not that a
             // setter ran.
             GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 0);
             GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 1);
         },
         gpu::PT_TRIANGLELIST,
         {"DrawPrimitive(4,0,4)"}},
        {"strips", [] {}, gpu::PT_TRIANGLESTRIP, {"DrawPrimitive(5,0,4)", "DrawPrimitive(5,0,4)"}},
    };
    for (const Case& test : cases) {
        // Cases share one device, and the blend case leaves mode 1 behind. Flush, reset and second
        // flush settle the state, and the log is cleared after them so that it holds this case's
        // calls alone.
        GraphicsFlush();
        GPU_SetBlendMode(0);
        GraphicsFlush();
        device->ClearLog();
        ASSERT_NE(Reserve(test.type, 6), nullptr);
        test.between();
        ASSERT_NE(Reserve(test.type, 6), nullptr);
        GraphicsFlush();
        EXPECT_EQ(Calls("DrawPrimitive"), test.draws) << test.name;
    }
}

TEST_F(VertexBatchTest, AnotherTextureOrSizeStartsANewBatch) {
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
    ASSERT_NE(Graphics_AllocVerts(gpu::PT_TRIANGLELIST, nullptr, VERTEX_SIZE_TEXTURED, 6), nullptr);
    // The texture is null as in the reservation before, so the vertex size is what forces the
    // third draw.
    ASSERT_NE(Graphics_AllocVerts(gpu::PT_TRIANGLELIST, nullptr, VERTEX_SIZE_COLOUR, 3), nullptr);
    GraphicsFlush();
    EXPECT_EQ(Count("DrawPrimitive"), 3u);
    EXPECT_EQ(Calls("SetFVF").back(), "SetFVF(0x42)");
}

TEST_F(VertexBatchTest, GivingVerticesBackShortensTheDraw) {
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
    // 6 reserved less 3 given back leaves 3 vertices, which is one triangle.
    Graphics_UnallocVerts(3);
    GraphicsFlush();
    EXPECT_EQ(Calls("DrawPrimitive"), std::vector<std::string>{"DrawPrimitive(4,0,1)"});
}

TEST_F(VertexBatchTest, TheRingDoublesUntilAReservationFits) {
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 3), nullptr);
    EXPECT_EQ(Graphics_RingBufferSize(), 294912u);
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 20000, VERTEX_SIZE_NORMAL), nullptr);
    // 294912 doubled twice. The first doubling, to 589824 bytes, was still too small for 20000
    // vertices of this size.
    EXPECT_EQ(Graphics_RingBufferSize(), 1179648u);
    GraphicsFlush();
    // 20000 / 3 is 6666 with 2 vertices over, which form no triangle. The start vertex is 0
    // because the batch begins a new buffer.
    EXPECT_EQ(Calls("DrawPrimitive").back(), "DrawPrimitive(4,0,6666)");
}

TEST_F(VertexBatchTest, ABufferThatCannotBeMadeIsFatal) {
    // A buffer still held could serve the reservation without a creation, and the failure would
    // never be reached. Freeing them is also why the message counts 0 buffers.
    Graphics_FreeBuffers();
    device->FailVertexBuffers(2);
    RuntimeErrorCapture errors;
    EXPECT_EQ(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
    EXPECT_EQ(errors.Text(), "Fatal Error: Can not create vertex buffer of size 294912 bytes\n"
                             "0 vertex buffers allocated with total size of 0 KB\n");
}

TEST_F(VertexBatchTest, SystemMemoryBatchesDrawFromTheirBlock) {
    // The command line is a global that outlives the test, so the flag is put back after the
    // flush.
    CommandLine.noVertexBuffer = true;
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
    GraphicsFlush();
    CommandLine.noVertexBuffer = false;
    // The arguments are triangle list, 4 triangles from the two joined reservations, and a stride
    // of 24 bytes for a textured vertex. There is no start vertex, since the data comes by
    // pointer.
    EXPECT_EQ(Calls("DrawPrimitiveUP"), std::vector<std::string>{"DrawPrimitiveUP(4,4,24)"});
}

TEST_F(VertexBatchTest, PoolBuffersRestFourFramesBeforeTheyAreWrittenAgain) {
    // Turns from the single ring to the pool of buffers. The flag is global and is set back at the
    // end.
    CommandLine.singleVertexBuffer = false;
    ASSERT_TRUE(Start_Frame());
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
    GraphicsFlush();
    EXPECT_EQ(Calls("DrawPrimitive"), std::vector<std::string>{"DrawPrimitive(4,0,4)"});
    EXPECT_EQ(Calls("CreateVertexBuffer").back(), "CreateVertexBuffer(393216,0x200,0x142,2)");
    // Passes 0 to 3 find the earlier buffers still resting and create one each. Pass 4 creates
    // none, so five buffers are enough to go round.
    for (int frame = 0; frame < 5; ++frame) {
        End_Frame(false);
        // Cleared once the previous frame has ended, so the creations counted below belong to this
        // frame.
        device->ClearLog();
        ASSERT_TRUE(Start_Frame());
        ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 6), nullptr);
        GraphicsFlush();
        // The first buffer is used again only in the fifth frame after its own.
        EXPECT_EQ(Count("CreateVertexBuffer"), frame < 4 ? 1u : 0u) << frame;
    }
    End_Frame(false);
    CommandLine.singleVertexBuffer = true;
}

} // namespace

namespace {

// The overlay's counters: every batch drawn is a draw call, and binding a texture other than the one
// bound last is a texture change; a new scene starts the texture count again.
TEST_F(VertexBatchTest, DrawCallsAndTextureChangesAreCountedForTheOverlay) {
    const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    const int32_t otherId = Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels), 2, 2);
    CNativeTexture* other = Texture_GetTexture(otherId);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(Reserve(gpu::PT_TRIANGLELIST, 3), nullptr);
    // Binds the fixture's texture before the counters are read, so the first draw of the loop,
    // with the same texture, adds no change.
    GraphicsFlush();
    const uint32_t calls = Graphics_DrawCallCount(), changes = NativeTexture_ChangeCount();
    // The same texture again, then the other, then back: two changes in three draws.
    for (CNativeTexture* bound : {texture, other, texture}) {
        ASSERT_NE(Graphics_AllocVerts(gpu::PT_TRIANGLELIST, bound, VERTEX_SIZE_TEXTURED, 3), nullptr);
        GraphicsFlush();
    }
    EXPECT_EQ(Graphics_DrawCallCount() - calls, 3u);
    EXPECT_EQ(NativeTexture_ChangeCount() - changes, 2u);
    // The overlay line shows the texture changes first and the draw calls second.
    EXPECT_EQ(DebugOverlay_FrameRateLine(59), "59fps\t\t(" + std::to_string(NativeTexture_ChangeCount()) +
                                                  ")(" + std::to_string(Graphics_DrawCallCount()) + ")");
    ASSERT_TRUE(Start_Frame());
    // The two counters are checked at different points: the texture changes are back at 0 once a
    // frame has started, the draw calls once it has ended.
    EXPECT_EQ(NativeTexture_ChangeCount(), 0u);
    End_Frame(false);
    EXPECT_EQ(Graphics_DrawCallCount(), 0u);
    Texture_FreeSlot(otherId);
}

} // namespace
