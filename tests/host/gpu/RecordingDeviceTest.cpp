// The recording device logs calls, keeps draws and plays back scripted results.
#include "host/gpu/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace host::gpu;

namespace {

// Position, colour and texture coordinates take 12 + 4 + 8 = 24 bytes, the stride the log is
// expected to show.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class RecordingDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PresentParameters params;
        params.backBufferWidth = 320;
        params.backBufferHeight = 200;
        ASSERT_EQ(system.CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, params,
                                      device.Out()),
                  OK);
        // A borrowed pointer to the device just made, seen as its recording type; the fixture's
        // reference keeps it alive.
        recording = system.LastDevice();
    }
    RecordingSystem system;
    // Declared after the system, so it is released before the system is destroyed.
    Ref<Device> device;
    RecordingDevice* recording = nullptr;
};

TEST_F(RecordingDeviceTest, LogsCallsAndKeepsEachDrawWithItsVertices) {
    Ref<Texture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out()), OK);
    Ref<VertexBuffer> buffer;
    ASSERT_EQ(
        device->CreateVertexBuffer(6 * sizeof(Vertex), USAGE_DYNAMIC, 0x142, POOL_SYSTEMMEM, buffer.Out()),
        OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, LOCK_DISCARD), OK);
    Vertex vertices[6] = {};
    for (int i = 0; i < 6; ++i)
        vertices[i] = Vertex{float(i), 0, 0, 0xFFFFFFFF, 0, 0};
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();
    // Drops what the preparation logged, so the indexes below count from SetRenderState.
    recording->ClearLog();

    device->SetRenderState(RS_ALPHABLENDENABLE, 0);
    device->SetTexture(0, texture.Get());
    device->SetFVF(0x142);
    device->SetStreamSource(0, buffer.Get(), 0, sizeof(Vertex));
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 2, 1), OK);
    device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, vertices, sizeof(Vertex));

    ASSERT_EQ(recording->Log().size(), 6u);
    // States and primitive types are logged as numbers. DrawPrimitive lists type, first vertex and
    // count, while DrawPrimitiveUP lists type, count and stride.
    EXPECT_EQ(recording->Log()[0], "SetRenderState(27,0)");
    EXPECT_EQ(recording->Log()[2], "SetFVF(0x142)");
    EXPECT_EQ(recording->Log()[4], "DrawPrimitive(4,2,1)");
    EXPECT_EQ(recording->Log()[5], "DrawPrimitiveUP(5,2,24)");
    ASSERT_EQ(recording->Draws().size(), 2u);
    const RecordedDraw& first = recording->Draws()[0];
    EXPECT_EQ(first.type, PT_TRIANGLELIST);
    EXPECT_EQ(first.texture, texture.Get());
    EXPECT_EQ(first.stride, sizeof(Vertex));
    // Only the vertices drawn are kept: 2, 3 and 4, or 72 of the buffer's 144 bytes.
    ASSERT_EQ(first.vertices.size(), 3 * sizeof(Vertex));
    float x = 0;
    std::memcpy(&x, first.vertices.data(), sizeof x);
    EXPECT_EQ(x, 2.0f); // drawing starts at vertex 2
    // A strip of two triangles shares an edge and so needs 2 + 2 = 4 vertices.
    EXPECT_EQ(recording->Draws()[1].vertices.size(), 4 * sizeof(Vertex));
    // Drawing past the buffer's end draws nothing.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 4, 1), INVALIDCALL);
    // One triangle from vertex 4 would need vertices 4, 5 and 6, but the buffer ends at 5. The
    // refused call must not add a draw.
    EXPECT_EQ(recording->Draws().size(), 2u);
}

// Cooperative levels are handed out first in, first out, and an empty queue answers OK. The
// failure counts are kept per kind of call, so the texture failure is still waiting after both
// vertex buffer calls.
TEST_F(RecordingDeviceTest, ScriptedFailuresComeInOrderThenCallsSucceed) {
    recording->QueueCooperativeLevel(DEVICELOST);
    recording->QueueCooperativeLevel(DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), OK);

    recording->FailVertexBuffers(1);
    recording->FailTextures(1);
    Ref<VertexBuffer> buffer;
    Ref<Texture> texture;
    EXPECT_EQ(device->CreateVertexBuffer(64, USAGE_DYNAMIC, 0x42, POOL_SYSTEMMEM, buffer.Out()),
              OUTOFVIDEOMEMORY);
    // A failed creation leaves the reference empty, so the same one can take the second try.
    EXPECT_FALSE(buffer);
    EXPECT_EQ(device->CreateVertexBuffer(64, USAGE_WRITEONLY, 0x42, POOL_DEFAULT, buffer.Out()), OK);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out()), OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out()), OK);

    recording->FailResets(1);
    PresentParameters params;
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    EXPECT_EQ(device->Reset(params), INVALIDCALL);
    EXPECT_EQ(device->Reset(params), OK);
    // Fetched only after the reset that succeeded, so its width must be the new 640.
    Ref<Surface> backBuffer;
    device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
    SurfaceDesc desc;
    backBuffer->GetDesc(desc);
    EXPECT_EQ(desc.width, 640u);
}

// Uses a system of its own, as the fixture's has already created a device. The failures are
// scripted on the system because no device exists yet to script them on.
TEST_F(RecordingDeviceTest, CreationFailsAsOftenAsScripted) {
    RecordingSystem fresh;
    fresh.FailCreateDevice(2);
    PresentParameters params;
    Ref<Device> made;
    EXPECT_EQ(fresh.CreateDevice(0, DEVTYPE_HAL, nullptr, 0x42, params, made.Out()), NOTAVAILABLE);
    params.autoDepthStencilFormat = FMT_D16;
    EXPECT_EQ(fresh.CreateDevice(0, DEVTYPE_HAL, nullptr, 0x22, params, made.Out()), NOTAVAILABLE);
    EXPECT_EQ(fresh.CreateDevice(0, DEVTYPE_HAL, nullptr, 0x22, params, made.Out()), OK);
    // The two refused attempts are logged as well as the one that succeeded, each with its flags
    // and depth format as they were at that call.
    ASSERT_EQ(fresh.Log().size(), 3u);
    EXPECT_NE(fresh.Log()[0].find("0x42"), std::string::npos);
    EXPECT_NE(fresh.Log()[1].find("depth80"), std::string::npos);
}

// Capture stops the recording but not the device: the draw still returns OK and the render state
// set meanwhile reads back.
TEST_F(RecordingDeviceTest, CaptureOffKeepsNothing) {
    recording->ClearLog();
    recording->SetCapture(false);
    Vertex vertices[3] = {};
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, vertices, sizeof(Vertex)), OK);
    EXPECT_TRUE(recording->Log().empty());
    EXPECT_TRUE(recording->Draws().empty());
    uint32_t cull = 0;
    device->GetRenderState(RS_CULLMODE, cull);
    EXPECT_EQ(cull, CULL_NONE);
}

TEST_F(RecordingDeviceTest, GettersAddAReferenceAndTargetZeroResetsTheViewport) {
    Ref<Surface> target;
    ASSERT_EQ(device->CreateRenderTarget(16, 8, FMT_A8R8G8B8, 0, 0, false, target.Out()), OK);
    // A viewport unlike the target's size, so that the 16 x 8 read at the end can only come from
    // SetRenderTarget.
    device->SetViewport(Viewport{1, 1, 2, 2, 0, 1});
    ASSERT_EQ(device->SetRenderTarget(0, target.Get()), OK);
    Surface* got = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &got), OK);
    EXPECT_EQ(got, target.Get());
    // Release returns the count left after the getter's own reference is given back. Without that
    // release the surface would outlive the test.
    EXPECT_EQ(got->Release(), 2u); // ours and the device's
    Viewport viewport;
    device->GetViewport(viewport);
    EXPECT_EQ(viewport.width, 16u);
    EXPECT_EQ(viewport.height, 8u);
}

} // namespace
