/*
 * Creates one surfaceless GL device before the first test runs and lends it to each test of the
 * fixture. SetUp puts a list of states back and notes the GL error count; TearDown returns to the
 * back buffer and compares that count. In between, a test calls MakeTarget, which binds a target
 * and sets the projection that SetUp leaves alone, then draws in pixel coordinates and reads the
 * result back as an Image for PixelAt and LitPixels.
 */
#include "GpuTestDevice.h"

#include "host/gpu/GpuCommon.h"

#include <cstdlib>
#include <cstring>

namespace {

class SharedDeviceEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // The last argument 1 replaces a value already set, where the 0 below keeps one the user
        // exported. Both must be in the environment before the system is created.
        setenv("VEL_GL_DEBUG", "1", 1);
        // The same pixels on every machine: Mesa's software renderer even where a GPU exists.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        system = CreateSystem(Backend::Surfaceless);
        PresentParameters params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 48;
        ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, params,
                                       device.Out()),
                  OK);
    }
    // The device goes before the system that made it, and both go before static destruction
    // begins.
    void TearDown() override {
        device.Reset();
        system.reset();
    }
    std::unique_ptr<System> system;
    Ref<Device> device;
};

// Registered during static initialisation, so it is in place before the tests start. GoogleTest
// owns and deletes the environment; this pointer only borrows it.
SharedDeviceEnvironment* s_Environment =
    static_cast<SharedDeviceEnvironment*>(::testing::AddGlobalTestEnvironment(new SharedDeviceEnvironment));

const StateShadow s_Defaults;

} // namespace

Device* SharedDevice() {
    return s_Environment->device.Get();
}

// Translation sits in elements 12 and 13, for row vectors. At width 64, x = 0 gives -1 - 1/64 and
// x = 64 gives 1 - 1/64: a shift of half a pixel, as a pixel is 2/64 wide. The negative m[5] makes
// y grow downwards. Neither size may be zero.
std::array<float, 16> PixelProjection(uint32_t width, uint32_t height) {
    std::array<float, 16> m{};
    m[0] = 2.0f / width;
    m[5] = -2.0f / height;
    m[10] = 1.0f;
    m[12] = -1.0f - 1.0f / width;
    m[13] = 1.0f + 1.0f / height;
    m[15] = 1.0f;
    return m;
}

void GpuTest::SetUp() {
    device = SharedDevice();
    ASSERT_NE(device, nullptr);
    // The count runs on through the whole program, so only its growth during this test is held
    // against it.
    errorsBefore = DebugErrorCount();
    // Every state back to what a new device has, as the renderer would meet it.
    static const uint32_t renderStates[] = {
        RS_ZENABLE,   RS_FILLMODE,         RS_SHADEMODE,     RS_ZWRITEENABLE,  RS_ALPHATESTENABLE,
        RS_SRCBLEND,  RS_DESTBLEND,        RS_CULLMODE,      RS_ZFUNC,         RS_ALPHAREF,
        RS_ALPHAFUNC, RS_ALPHABLENDENABLE, RS_FOGENABLE,     RS_FOGCOLOR,      RS_FOGTABLEMODE,
        RS_FOGSTART,  RS_FOGEND,           RS_FOGVERTEXMODE, RS_STENCILENABLE, RS_COLORWRITEENABLE};
    for (uint32_t state : renderStates)
        device->SetRenderState(state, s_Defaults.render[state]);
    // These must follow the loop, which has just given RS_ZENABLE and RS_CULLMODE their default
    // values.
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_AMBIENT, 0);
    for (uint32_t light = 0; light < MAX_LIGHTS; ++light)
        device->LightEnable(light, false);
    device->SetMaterial(Material{});
    for (uint32_t stage = 0; stage < SAMPLER_STAGES; ++stage)
        for (uint32_t type : {SAMP_ADDRESSU, SAMP_ADDRESSV, SAMP_MAGFILTER, SAMP_MINFILTER})
            device->SetSamplerState(stage, type, s_Defaults.sampler[stage][type]);
    // Walks the state numbers from TSS_COLOROP to TSS_ALPHAARG2, both included, for stage 0 only.
    for (uint32_t type = TSS_COLOROP; type <= TSS_ALPHAARG2; ++type)
        device->SetTextureStageState(0, type, s_Defaults.stage[0][type]);
    device->SetTexture(0, nullptr);
    std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetTransform(TS_WORLD, identity.data());
    device->SetTransform(TS_VIEW, identity.data());
}

// The device outlives the test, so the next one must not inherit this test's target. The errors
// are compared last, to count those of the switch too.
void GpuTest::TearDown() {
    Ref<Surface> backBuffer;
    device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Out());
    device->SetRenderTarget(0, backBuffer.Get());
    EXPECT_EQ(DebugErrorCount(), errorsBefore) << "GL reported errors";
}

// EXPECT is used because GoogleTest's fatal assertions need a function that returns void. A test
// that binds another target itself must also set a projection of that size.
Ref<Surface> GpuTest::MakeTarget(uint32_t width, uint32_t height) {
    Ref<Surface> target;
    EXPECT_EQ(device->CreateRenderTarget(width, height, FMT_A8R8G8B8, 0, 0, true, target.Out()), OK);
    EXPECT_EQ(device->SetRenderTarget(0, target.Get()), OK);
    EXPECT_EQ(device->Clear(CLEAR_TARGET, 0xFF000000, 1.0f, 0), OK);
    std::array<float, 16> projection = PixelProjection(width, height);
    device->SetTransform(TS_PROJECTION, projection.data());
    return target;
}

Image GpuTest::Read(Surface* surface) {
    SurfaceDesc desc;
    surface->GetDesc(desc);
    Image image{desc.width, desc.height, {}};
    LockedRect locked;
    EXPECT_EQ(surface->LockRect(locked, nullptr, LOCK_READONLY), OK);
    if (!locked.bits) return image;
    const auto* bytes = static_cast<const uint8_t*>(locked.bits);
    // Rows are copied one by one because the pitch may exceed width * 4; PixelAt relies on the
    // packed result.
    for (uint32_t y = 0; y < desc.height; ++y)
        image.bgra.insert(image.bgra.end(), bytes + y * locked.pitch,
                          bytes + y * locked.pitch + desc.width * 4);
    surface->UnlockRect();
    return image;
}

// The vector must hold at least width * height colours, top row first: at width 4, row 2 starts at
// entry 8.
Ref<Texture> GpuTest::MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    Ref<Texture> texture;
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out()), OK);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, locked, nullptr, 0), OK);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &argb[y * width], width * 4);
    texture->UnlockRect(0);
    return texture;
}

// The strip's triangles are corners 0, 1, 2 and 1, 2, 3, so the order top left, top right, bottom
// left, bottom right fills the rectangle.
void GpuTest::DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float u1, float v1) {
    TexturedVertex quad[4] = {{x0, y0, 0, colour, 0, 0},
                              {x1, y0, 0, colour, u1, 0},
                              {x0, y1, 0, colour, 0, v1},
                              {x1, y1, 0, colour, u1, v1}};
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), OK);
}

// Binds the stream but sets no FVF and draws nothing; both are left to the caller. If the fill
// fails, stream 0 stays as it was.
Ref<VertexBuffer> GpuTest::StreamOfVertices(const std::vector<TexturedVertex>& vertices) {
    const uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(TexturedVertex));
    Ref<VertexBuffer> buffer;
    EXPECT_EQ(device->CreateVertexBuffer(bytes, USAGE_WRITEONLY, 0, POOL_DEFAULT, buffer.Out()), OK);
    void* data = nullptr;
    if (!buffer || buffer->Lock(0, 0, &data, LOCK_DISCARD) != OK) {
        ADD_FAILURE() << "the vertex buffer could not be filled";
        return buffer;
    }
    std::memcpy(data, vertices.data(), bytes);
    EXPECT_EQ(buffer->Unlock(), OK);
    device->SetStreamSource(0, buffer.Get(), 0, sizeof(TexturedVertex));
    return buffer;
}

void GpuTest::DrawColourTriangle(const std::array<float, 6>& xy, uint32_t colour) {
    ColourVertex triangle[3] = {
        {xy[0], xy[1], 0, colour}, {xy[2], xy[3], 0, colour}, {xy[4], xy[5], 0, colour}};
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), OK);
}

std::array<int, 4> PixelAt(const Image& image, uint32_t x, uint32_t y) {
    // At width 64, pixel (3, 2) starts at byte (2 * 64 + 3) * 4 = 524. The coordinates must lie
    // inside the image.
    const uint8_t* p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::vector<std::pair<uint32_t, uint32_t>> LitPixels(const Image& image) {
    std::vector<std::pair<uint32_t, uint32_t>> lit;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            auto p = PixelAt(image, x, y);
            // Alpha is ignored, or the opaque black that MakeTarget clears to would count as lit.
            if (p[0] || p[1] || p[2]) lit.emplace_back(x, y);
        }
    return lit;
}
