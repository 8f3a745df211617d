// Textures, surfaces and buffers of the GL device: locks, copies, references and the calls that must
// fail without touching anything.
#include "GpuTestDevice.h"
#include "host/gpu/GlHeaders.h"

#include <cstring>

namespace {

using ResourceTest = GpuTest;

// The write goes through the texture and the check through its surface level, so both must see the
// same storage.
TEST_F(ResourceTest, TextureLockWritesOnlyItsRectangleAndKeepsTheRest) {
    Ref<Texture> texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF102030));
    // Left, top, right, bottom, with right and bottom exclusive: columns 1 and 2 of rows 2 and 3.
    Rect rect{1, 2, 3, 4};
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, &rect, 0), OK);
    // The pitch is that of the locked rectangle, 2 texels * 4 bytes, not the 16 bytes of a full
    // texture row.
    EXPECT_EQ(locked.pitch, 8);
    uint32_t current = 0;
    std::memcpy(&current, locked.bits, 4);
    EXPECT_EQ(current, 0xFF102030u); // a lock without DISCARD sees what is there
    for (int y = 0; y < 2; ++y) {
        uint32_t row[2] = {0xFFABCDEF, 0xFFABCDEF};
        // The pointer starts at the rectangle's corner, so row 0 here is row 2 of the texture.
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, row, sizeof row);
    }
    ASSERT_EQ(texture->UnlockRect(0), OK);

    Ref<Surface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Out()), OK);
    // This lock refills the same struct for the whole level, so the loops below must use its new
    // pitch and not the 8 from before.
    ASSERT_EQ(level->LockRect(locked, nullptr, LOCK_READONLY), OK);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
            bool inside = x >= 1 && x < 3 && y >= 2;
            EXPECT_EQ(pixel, inside ? 0xFFABCDEFu : 0xFF102030u) << x << "," << y;
        }
    level->UnlockRect();
}

TEST_F(ResourceTest, RectangleWritesTakeRowsAtTheCallersPitchAndKeepTheRest) {
    Ref<Texture> texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF102030));
    // Rows three pixels apart, of which the rectangle takes two: the third must not land anywhere.
    const uint32_t source[] = {0xFF000001, 0xFF000002, 0xFFEEEEEE, 0xFF000003, 0xFF000004, 0xFFEEEEEE};
    // Columns 2 and 3 of rows 1 and 2. The pitch of 12 bytes passed below is three texels, one
    // more than the rectangle is wide.
    const Rect rect{2, 1, 4, 3};
    ASSERT_EQ(texture->WriteRect(0, &rect, source, 12), OK);
    // One reaches past the right edge, one starts above the top and one is empty, its left equal
    // to its right. The read-back below also shows that none of them wrote anything.
    const Rect outside[] = {{3, 0, 5, 1}, {0, -1, 1, 1}, {1, 1, 1, 2}};
    for (const Rect& bad : outside)
        EXPECT_EQ(texture->WriteRect(0, &bad, source, 12), INVALIDCALL);
    EXPECT_EQ(texture->WriteRect(0, &rect, source, 4), INVALIDCALL); // a pitch shorter than a row

    Ref<Surface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Out()), OK);
    LockedRect locked;
    ASSERT_EQ(level->LockRect(locked, nullptr, LOCK_READONLY), OK);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
            const bool inside = x >= 2 && y >= 1 && y < 3;
            // The source index steps by three a row: texel (3, 2) is source[1 * 3 + 1], which is
            // 0xFF000004.
            EXPECT_EQ(pixel, inside ? source[(y - 1) * 3 + (x - 2)] : 0xFF102030u) << x << "," << y;
        }
    level->UnlockRect();
}

TEST_F(ResourceTest, LocksAndCopiesOutsideAnObjectAreRefused) {
    Ref<Texture> texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF0000FF));
    LockedRect locked;
    // In turn: past the right edge, left of the texture, of no width, and past the bottom.
    const Rect outside[] = {{0, 0, 5, 4}, {-1, 0, 2, 2}, {2, 2, 2, 3}, {0, 3, 4, 5}};
    for (const Rect& rect : outside) {
        EXPECT_EQ(texture->LockRect(0, locked, &rect, 0), INVALIDCALL);
        // A refused lock must not hand out a pointer that a caller might write through.
        EXPECT_EQ(locked.bits, nullptr);
    }
    // The texture has a single level, so level 1 does not exist.
    EXPECT_EQ(texture->LockRect(1, locked, nullptr, 0), INVALIDCALL);

    Ref<Surface> target = MakeTarget(4, 4);
    Ref<Surface> level;
    texture->GetSurfaceLevel(0, level.Out());
    Rect whole{0, 0, 4, 4}, tooWide{0, 0, 8, 4};
    // Three refusals: a source rectangle too wide, a target rectangle too wide, and a surface
    // copied onto itself.
    EXPECT_EQ(device->StretchRect(level.Get(), &tooWide, target.Get(), &whole, TEXF_POINT), INVALIDCALL);
    EXPECT_EQ(device->StretchRect(level.Get(), &whole, target.Get(), &tooWide, TEXF_POINT), INVALIDCALL);
    EXPECT_EQ(device->StretchRect(target.Get(), nullptr, target.Get(), nullptr, TEXF_POINT), INVALIDCALL);
    // The texture is blue, so a refused copy that went ahead after all would show here as 255 in
    // the first channel.
    EXPECT_EQ(PixelAt(Read(target.Get()), 0, 0), (std::array<int, 4>{0, 0, 0, 255}));

    Ref<VertexBuffer> buffer;
    // 96 bytes are four vertices of 24: position 12, colour 4, texture coordinates 8. The draws
    // below depend on this exact fit.
    ASSERT_EQ(device->CreateVertexBuffer(96, USAGE_DYNAMIC, 0, POOL_SYSTEMMEM, buffer.Out()), OK);
    void* data = nullptr;
    // 64 + 64 = 128 runs past the 96 bytes, and offset 97 lies beyond the end even with size 0.
    EXPECT_EQ(buffer->Lock(64, 64, &data, 0), INVALIDCALL);
    EXPECT_EQ(buffer->Lock(97, 0, &data, 0), INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), OK);
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), INVALIDCALL); // already locked
    buffer->Unlock();
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    device->SetStreamSource(0, buffer.Get(), 0, 24);
    // Two strip triangles need four vertices, exactly what the buffer holds. Starting at vertex 1
    // would need a fifth, so the next draw is refused.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), OK);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 1, 2), INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(7, 0, 1), INVALIDCALL);

    Ref<Surface> notLockable;
    // Created with its lockable argument false, so even a read-only lock is refused.
    ASSERT_EQ(device->CreateRenderTarget(4, 4, FMT_A8R8G8B8, 0, 0, false, notLockable.Out()), OK);
    EXPECT_EQ(notLockable->LockRect(locked, nullptr, LOCK_READONLY), INVALIDCALL);
}

// Two triangles covering (x0, y0)-(x1, y1), as a triangle list.
std::array<ColourVertex, 6> ColourQuad(float x0, float y0, float x1, float y1, uint32_t colour) {
    // Both triangles run clockwise on the screen, where y grows downwards, and share the diagonal
    // from (x1, y0) to (x0, y1).
    return {ColourVertex{x0, y0, 0, colour},
            {x1, y0, 0, colour},
            {x0, y1, 0, colour},
            {x1, y0, 0, colour},
            {x1, y1, 0, colour},
            {x0, y1, 0, colour}};
}

// A size of 0 locks from the offset to the buffer's end. Six vertices are copied whatever the
// size, so the locked range must hold at least one quad.
void WriteQuad(VertexBuffer* buffer, uint32_t offset, uint32_t size, uint32_t flags,
               const std::array<ColourVertex, 6>& quad) {
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(offset, size, &data, flags), OK);
    std::memcpy(data, quad.data(), sizeof quad);
    EXPECT_EQ(buffer->Unlock(), OK);
}

// A batch locks the rest of its buffer and writes only the start of it; draws read what every unlock
// wrote, whichever later lock overlaps it.
TEST_F(ResourceTest, DrawsSeeWhatEachUnlockWroteWhateverLaterLocksSpan) {
    // The size of one quad in bytes, used for lock offsets; draws count in vertices, six to a
    // quad.
    constexpr uint32_t kQuad = sizeof(std::array<ColourVertex, 6>);
    constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
    Ref<Surface> target = MakeTarget(8, 8);
    Ref<VertexBuffer> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(3 * kQuad, USAGE_DYNAMIC, 0, POOL_SYSTEMMEM, buffer.Out()), OK);
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    device->SetStreamSource(0, buffer.Get(), 0, sizeof(ColourVertex));

    // Locked whole, written at its start, drawn; then the next part after it, drawn on its own.
    WriteQuad(buffer.Get(), 0, 0, LOCK_DISCARD, ColourQuad(0, 0, 4, 4, kRed));
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 2), OK);
    WriteQuad(buffer.Get(), kQuad, 0, LOCK_NOOVERWRITE, ColourQuad(4, 0, 8, 4, kGreen));
    // Vertex 6 is the first of the second quad, at byte offset kQuad.
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 6, 2), OK);
    // Written after the last draw, then its first quad rewritten by a lock that leaves the rest out.
    WriteQuad(buffer.Get(), 2 * kQuad, 0, LOCK_NOOVERWRITE, ColourQuad(0, 4, 8, 8, kBlue));
    WriteQuad(buffer.Get(), 0, kQuad, 0, ColourQuad(0, 0, 4, 4, kGreen));
    // Wipes out the two earlier draws, so the final pixels come only from what the buffer holds
    // now.
    device->Clear(CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Six triangles are 18 vertices, all three quads in one draw.
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 6), OK);

    const Image image = Read(target.Get());
    // The first quad was red and then rewritten green; red here would mean the last unlock never
    // reached the draw. The second and third quads show that this short lock did not cost them
    // their data.
    EXPECT_EQ(PixelAt(image, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(image, 6, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(image, 3, 6), (std::array<int, 4>{255, 0, 0, 255}));
}

// The getters fill raw pointers here, so each reference they add is released by hand, and the
// count Release returns is what gets checked.
TEST_F(ResourceTest, GettersAddReferencesAndLevelsShareTheTexturesCount) {
    Ref<Surface> target;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, FMT_A8R8G8B8, 0, 0, false, target.Out()), OK);
    ASSERT_EQ(device->SetRenderTarget(0, target.Get()), OK);
    Surface* got = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &got), OK);
    EXPECT_EQ(got, target.Get());
    // Three references exist before this: the test's own, the device's for the bound target, and
    // the one the getter added. Two remain.
    EXPECT_EQ(got->Release(), 2u);

    Ref<Texture> texture;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out()), OK);
    Surface* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), OK);
    // One from the creation, one for the level, one added here. Releasing the level then lowers
    // the texture's own count to 2.
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(level->Release(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
}

// What a framebuffer has attached: GL_NONE, or GL_TEXTURE or GL_RENDERBUFFER with its name.
std::pair<GLint, GLint> AttachedTo(GLuint framebuffer, GLenum attachment) {
    GLint bound = 0, type = GL_NONE, name = 0;
    // The attachment queries act on whatever framebuffer is bound, so the binding is saved,
    // switched and put back for the caller.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // An empty attachment has no name to ask for; the name then stays 0.
    if (type != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
    return {type, name};
}

TEST_F(ResourceTest, ATextureDrawnReadAndCopiedFromIsAttachedNowhereOnceReleased) {
    // The driver keeps a deleted texture's storage while any framebuffer still has it attached, and
    // detaches it on deletion only from the framebuffers bound then.
    Ref<Surface> target = MakeTarget(4, 4);
    Ref<Texture> texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF00FF00));
    // The draw, the read and the copy that follow each use the texture in a different way, and
    // each could leave it attached to a framebuffer.
    ASSERT_EQ(device->SetTexture(0, texture.Get()), OK);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    Ref<Surface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Out()), OK);
    LockedRect locked;
    ASSERT_EQ(level->LockRect(locked, nullptr, LOCK_READONLY), OK);
    level->UnlockRect();
    GLint readFramebuffer = 0;
    // Asked straight after the read, while the framebuffer it used is still bound.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    const auto [type, name] = AttachedTo(GLuint(readFramebuffer), GL_COLOR_ATTACHMENT0);
    ASSERT_EQ(type, GL_TEXTURE); // the read left it there
    ASSERT_EQ(device->StretchRect(level.Get(), nullptr, target.Get(), nullptr, TEXF_POINT), OK);
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    // Other framebuffers bound meanwhile, as when the window's pixels are read.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // With both bindings at 0, neither framebuffer recorded above is bound when the texture goes,
    // so GL's own detaching cannot hide one left attached.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);

    // The stage, the level and the test each hold a reference to the texture, so all three must
    // let go before it is deleted.
    ASSERT_EQ(device->SetTexture(0, nullptr), OK);
    level.Reset();
    texture.Reset();
    // Type and name are compared together, because a renderbuffer may have the same number as the
    // texture.
    for (GLuint framebuffer : {GLuint(readFramebuffer), GLuint(drawFramebuffer)})
        for (GLenum slot = 0; slot < 4; ++slot)
            EXPECT_NE(AttachedTo(framebuffer, GL_COLOR_ATTACHMENT0 + slot),
                      std::make_pair(GLint(GL_TEXTURE), name))
                << framebuffer << " " << slot;
    // Starts at -1, so that a query that wrote nothing could not pass for binding 0.
    GLint boundRead = -1;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &boundRead);
    EXPECT_EQ(boundRead, 0); // the bindings are put back
    // The device draws on as before.
    DrawColourTriangle({0, 0, 4, 0, 0, 4}, 0xFFFF0000);
    EXPECT_EQ(PixelAt(Read(target.Get()), 0, 0), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(ResourceTest, FormatsTheDeviceCannotMakeAreRefused) {
    Ref<Texture> texture;
    const uint32_t dxt5 = 0x35545844; // "DXT5"
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, dxt5, POOL_MANAGED, texture.Out()), INVALIDCALL);
    // A texture of no width is refused, and so is one a single texel wider than the device's
    // stated maximum.
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out()), INVALIDCALL);
    Caps caps;
    device->GetDeviceCaps(caps);
    EXPECT_EQ(
        device->CreateTexture(caps.maxTextureWidth + 1, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.Out()),
        INVALIDCALL);
    // None of the refused calls may leave an object behind in the caller's reference.
    EXPECT_FALSE(texture);
    Ref<Surface> surface;
    // A depth format cannot make a colour target, nor a colour format a depth surface.
    EXPECT_EQ(device->CreateRenderTarget(4, 4, FMT_D24S8, 0, 0, false, surface.Out()), INVALIDCALL);
    EXPECT_EQ(device->CreateDepthStencilSurface(4, 4, FMT_A8R8G8B8, 0, 0, false, surface.Out()), INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), INVALIDCALL);
}

// The format stores red alone; green, blue and alpha must be sampled as 1, and the white quad
// leaves the sampled values as they are.
TEST_F(ResourceTest, SingleChannelFloatTexturesReadOnesForMissingChannels) {
    Ref<Texture> texture;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, FMT_R32F, POOL_MANAGED, texture.Out()), OK);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, LOCK_DISCARD), OK);
    float red = 0.5f;
    std::memcpy(locked.bits, &red, sizeof red);
    texture->UnlockRect(0);
    Ref<Surface> target = MakeTarget(2, 2);
    device->SetTexture(0, texture.Get());
    DrawQuad(0, 0, 2, 2, 0xFFFFFFFF);
    auto p = PixelAt(Read(target.Get()), 0, 0);
    // 0.5 * 255 is 127.5, which may round either way, hence the tolerance of 1. The missing
    // channels are exact.
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[3], 255);
}

TEST_F(ResourceTest, ResetRestoresDefaultStatesAndKeepsTextures) {
    Ref<Texture> texture = MakeTexture(1, 1, {0xFF123456});
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Left bound across the reset, and used again after it to show that its texels survived.
    device->SetTexture(0, texture.Get());
    PresentParameters params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 48;
    ASSERT_EQ(device->Reset(params), OK);
    // Both start with values other than the expected ones, so a getter that wrote nothing would
    // fail the test.
    uint32_t blend = 1, cull = 0;
    device->GetRenderState(RS_ALPHABLENDENABLE, blend);
    device->GetRenderState(RS_CULLMODE, cull);
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(cull, CULL_CCW);

    Ref<Surface> target = MakeTarget(2, 2);
    // The reset has undone the states a flat quad needs, so depth testing, culling and lighting
    // are switched off again before drawing.
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetTexture(0, texture.Get());
    DrawQuad(0, 0, 2, 2, 0xFFFFFFFF);
    // The texel 0xFF123456 read back blue first.
    EXPECT_EQ(PixelAt(Read(target.Get()), 1, 1), (std::array<int, 4>{0x56, 0x34, 0x12, 0xFF}));
}

} // namespace
