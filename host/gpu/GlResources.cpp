/*
 * Implements surfaces, textures of one level and vertex buffers on top of GL objects. Each object
 * is tracked by its device, gets its GL name in Create, and hands out ordinary memory while
 * locked. Surfaces send their pixels at unlock or directly through Write, and may put off making
 * storage until it is needed; a texture passes its calls to the surface it contains. Vertex
 * buffers keep a full copy of their bytes and send changed ranges later, when SendUpTo or another
 * lock calls for it. Forget cuts the tie to the device, after which locks fail and destructors
 * leave GL alone.
 */
#include "host/gpu/GlDevice.h"

#include <algorithm>
#include <cstring>

namespace host::gpu {

// The two flags at the end of each entry are onesForMissingChannels and opaque, which
// GlSurface::Create turns into swizzles. For an unlisted format out stays untouched.
bool GlFormatOf(uint32_t format, GlFormat& out) {
    switch (format) {
    // Unsized, so that the driver keeps the channels in the order they come (B, G, R, A): uploads and
    // reads are then plain copies, and the software rasteriser takes its fast path for rectangles.
    case FMT_A8R8G8B8:
        out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, false, false};
        return true;
    // The fourth byte is stored and copied like alpha, but the opaque flag makes sampling read it
    // as 1.
    case FMT_X8R8G8B8:
        out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, false, true};
        return true;
    case FMT_A4R4G4B4:
        out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false};
        return true;
    case FMT_R5G6B5:
        out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, true};
        return true;
    case FMT_R16F:
        out = {GL_R16F, GL_RED, GL_HALF_FLOAT, true, false};
        return true;
    case FMT_R32F:
        out = {GL_R32F, GL_RED, GL_FLOAT, true, false};
        return true;
    case FMT_D32:
        out = {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, false};
        return true;
    case FMT_D24S8:
        out = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, false};
        return true;
    case FMT_D16:
        out = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, false};
        return true;
    default:
        return false;
    }
}

namespace {

// GL rejects what it cannot allocate with an error rather than a result: ask it.
bool NoGlError() {
    // GL can hold several error flags, so this reads until none is left. Called before some work
    // it clears old errors, so that the call after it reports only on that work.
    bool ok = true;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        ok = false;
    return ok;
}

} // namespace

// A surface with a container is a texture's level; one without stands alone and counts its own
// references. The GL name is made later, in Create.
GlSurface::GlSurface(GlDevice* owner, const SurfaceDesc& surfaceDesc, bool canLock, GlTexture* texture)
    : device(owner), desc(surfaceDesc), lockable(canLock), container(texture) {
    device->Track(this);
}

GlSurface::~GlSurface() {
    // Forget has been called: the GL object went with the context, and there is no device to tell.
    if (!device) return;
    device->Untrack(this);
    device->DeleteSurfaceObject(*this);
}

void GlSurface::Forget() {
    device = nullptr;
    name = 0;
}

// A level lives inside its texture, so its references are counted by the texture; holding the
// level keeps the whole texture alive.
uint32_t GlSurface::AddRef() {
    return container ? container->AddRef() : ++references;
}

// Only a surface that stands alone may delete itself. A level is a member of its texture and goes
// with it.
uint32_t GlSurface::Release() {
    if (container) return container->Release();
    uint32_t left = --references;
    if (left == 0) delete this;
    return left;
}

Result GlSurface::GetDesc(SurfaceDesc& out) {
    out = desc;
    return OK;
}

// Can return false after a name was made; the name is then still held and goes with the surface.
bool GlSurface::Create() {
    NoGlError();
    GlFormat format;
    if (!GlFormatOf(desc.format, format)) return false;
    // A driver handed a size past its own limit may fail badly rather than report the error.
    Caps caps;
    device->GetDeviceCaps(caps);
    if (desc.width > caps.maxTextureWidth || desc.height > caps.maxTextureHeight) return false;
    if (IsDepth()) {
        // Storage waits for the first draw or clear that attaches it: most targets of a 2D game never
        // test depth or stencil, and the driver fills new storage with zeros, as it would then.
        glGenRenderbuffers(1, &name);
        hasStorage = false;
        return NoGlError();
    }
    glGenTextures(1, &name);
    device->BindTextureForUpload(name);
    // With a single level the texture would be incomplete under GL's default range of levels and
    // mipmapping filter, and would not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Formats with red alone then sample as (r, 1, 1, 1), not GL's default of (r, 0, 0, 1).
    if (format.onesForMissingChannels) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    if (format.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // A texture's level gets its storage with its first pixels: storage made empty first is filled with
    // zeros by the driver, only to be written over at once.
    hasStorage = !(container && !(desc.usage & USAGE_RENDERTARGET));
    if (hasStorage) MakeStorage(nullptr);
    return NoGlError();
}

// The texture must be bound already and, when pixels are given, the unpack settings must match
// their layout. With null the storage is made without any pixels sent.
void GlSurface::MakeStorage(const void* pixels) {
    PixelsChanged();
    GlFormat format;
    GlFormatOf(desc.format, format);
    glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, desc.width, desc.height, 0, format.format,
                 format.type, pixels);
    hasStorage = true;
}

// Does nothing once storage exists, so paths that are about to touch the pixels can call it
// freely.
void GlSurface::EnsureStorage() {
    if (hasStorage || !device) return;
    if (IsDepth()) {
        GlFormat format;
        GlFormatOf(desc.format, format);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorage(GL_RENDERBUFFER, format.internalFormat, desc.width, desc.height);
        hasStorage = true;
        return;
    }
    device->BindTextureForUpload(name);
    MakeStorage(nullptr);
}

// Hands out a buffer for the locked area alone, with rows packed tight: an area 10 pixels wide at
// 4 bytes each has a pitch of 40, and bits points at the area's top left pixel, not the surface's.
Result GlSurface::LockRect(LockedRect& out, const Rect* rect, uint32_t flags) {
    out = LockedRect{};
    bool canLock = container || (lockable && !IsDepth());
    if (!device || !canLock || locked || IsDepthFormat(desc.format)) return INVALIDCALL;
    if (!ResolveRect(rect, desc.width, desc.height, lockRect)) return INVALIDCALL;
    EnsureStorage();
    GlFormat format;
    GlFormatOf(desc.format, format);
    uint32_t width = lockRect.right - lockRect.left, height = lockRect.bottom - lockRect.top;
    uint32_t pitch = width * BytesPerPixel(desc.format);
    // Under LOCK_DISCARD nothing is read back, so the caller sees zeros, and bytes left unwritten
    // go up as zeros at the unlock.
    lockBuffer.assign(static_cast<size_t>(pitch) * height, 0);
    if (!(flags & LOCK_READONLY)) device->MakePixelsCurrent(*this);
    if (!(flags & LOCK_DISCARD)) {
        device->BindForRead(*this);
        // GL's default pads rows to 4 bytes: three 16-bit pixels would take 8 bytes where the
        // pitch says 6, and the read would run past the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(lockRect.left, lockRect.top, width, height, format.format, format.type,
                     lockBuffer.data());
    }
    locked = true;
    lockFlags = flags;
    out.pitch = static_cast<int32_t>(pitch);
    out.bits = lockBuffer.data();
    return OK;
}

// Sends the whole locked area back, changed or not. After a read-only lock the buffer is dropped
// and changes made to it are lost.
Result GlSurface::UnlockRect() {
    if (!locked) return INVALIDCALL;
    locked = false;
    if (device && !(lockFlags & LOCK_READONLY)) {
        PixelsChanged();
        GlFormat format;
        GlFormatOf(desc.format, format);
        device->BindTextureForUpload(name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, lockRect.left, lockRect.top, lockRect.right - lockRect.left,
                        lockRect.bottom - lockRect.top, format.format, format.type, lockBuffer.data());
    }
    // Assigning a new vector gives the memory back, which clear() would not do.
    lockBuffer = std::vector<uint8_t>();
    return OK;
}

// Uploads straight from the caller's memory without a lock buffer. It is refused while a lock is
// open, whose unlock would otherwise write over the new pixels.
Result GlSurface::Write(const Rect* rect, const void* pixels, int32_t pitch) {
    const bool canLock = container || (lockable && !IsDepth());
    const uint32_t pixelBytes = BytesPerPixel(desc.format);
    Rect area;
    // GL takes the row length in pixels, so the pitch must be a whole number of them and cover the
    // area's width: at 4 bytes a pixel, 48 gives 12 pixels, enough for an area 10 wide, while 50
    // is refused.
    if (!device || !canLock || locked || IsDepthFormat(desc.format) || !pixels || pixelBytes == 0 ||
        !ResolveRect(rect, desc.width, desc.height, area) || pitch < 0 || uint32_t(pitch) % pixelBytes != 0 ||
        uint32_t(pitch) / pixelBytes < uint32_t(area.right - area.left))
        return INVALIDCALL;
    GlFormat format;
    GlFormatOf(desc.format, format);
    device->MakePixelsCurrent(*this);
    PixelsChanged();
    device->BindTextureForUpload(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(uint32_t(pitch) / pixelBytes));
    const bool whole = area.left == 0 && area.top == 0 && uint32_t(area.right) == desc.width &&
                       uint32_t(area.bottom) == desc.height;
    // A first write that covers everything creates the storage with its pixels in one step. A
    // partial one needs storage to write into.
    if (!hasStorage && whole)
        MakeStorage(pixels);
    else {
        EnsureStorage();
        glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.right - area.left, area.bottom - area.top,
                        format.format, format.type, pixels);
    }
    // UnlockRect sets the alignment but not the row length, so a value left here would skew its
    // tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return OK;
}

// Right and bottom are exclusive. The signed checks come first, so the casts to unsigned see no
// negative numbers. Render targets are left out because drawing changes their pixels without
// passing through the writes here.
bool GlSurface::CoverageKnowable(const Rect& texels) const {
    return device && container && hasStorage && !(desc.usage & USAGE_RENDERTARGET) &&
           desc.format == FMT_A8R8G8B8 && desc.width <= UINT16_MAX && desc.height <= UINT16_MAX &&
           texels.left >= 0 && texels.top >= 0 && texels.right > texels.left && texels.bottom > texels.top &&
           uint32_t(texels.right) <= desc.width && uint32_t(texels.bottom) <= desc.height;
}

// Needs a rectangle that passed CoverageKnowable: nothing is checked here, and the 4 bytes a texel
// fit the one format allowed there.
std::vector<uint8_t> GlSurface::ReadTexels(const Rect& texels) {
    const GLsizei width = texels.right - texels.left, height = texels.bottom - texels.top;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    device->BindForRead(*this);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(texels.left, texels.top, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// MIXED is also the answer when the texels cannot be examined. Reading back makes the CPU wait for
// the GPU, so the result is remembered for the rectangle.
TexelCoverage::Kind GlSurface::CoverageOf(const Rect& texels) {
    if (!CoverageKnowable(texels)) return TexelCoverage::MIXED;
    if (const TexelCoverage::Kind* known = coverage.Known(texels)) return *known;
    const std::vector<uint8_t> pixels = ReadTexels(texels);
    // The count is in texels: 16 by 8 gives 512 bytes and 128 texels.
    const TexelCoverage::Kind kind = TexelCoverage::OfPixels(pixels.data(), pixels.size() / 4);
    coverage.Remember(texels, kind);
    return kind;
}

const TexelCoverage::RowRuns* GlSurface::RowCoverageOf(const Rect& texels) {
    if (!CoverageKnowable(texels)) return nullptr;
    if (const TexelCoverage::RowRuns* known = coverage.KnownRows(texels)) return known;
    const std::vector<uint8_t> pixels = ReadTexels(texels);
    coverage.RememberRows(texels, TexelCoverage::OfRows(pixels.data(), size_t(texels.right - texels.left),
                                                        size_t(texels.bottom - texels.top), texels.top));
    // Looks the rows up again so that the pointer refers to the remembered copy and not to a local
    // one.
    return coverage.KnownRows(texels);
}

// The level is marked as not lockable, yet LockRect and Write accept it, because having a
// container is enough for them.
GlTexture::GlTexture(GlDevice* device, const SurfaceDesc& desc) : level(device, desc, false, this) {}

GlTexture::~GlTexture() = default;

Result GlTexture::GetLevelDesc(uint32_t index, SurfaceDesc& out) {
    if (index != 0) return INVALIDCALL;
    return level.GetDesc(out);
}

Result GlTexture::GetSurfaceLevel(uint32_t index, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    if (index != 0) return INVALIDCALL;
    // This counts on the texture, so the caller's Release on the surface gives back a reference to
    // the texture.
    level.AddRef();
    *out = &level;
    return OK;
}

Result GlTexture::LockRect(uint32_t index, LockedRect& out, const Rect* rect, uint32_t flags) {
    if (index != 0) return INVALIDCALL;
    return level.LockRect(out, rect, flags);
}

Result GlTexture::UnlockRect(uint32_t index) {
    if (index != 0) return INVALIDCALL;
    return level.UnlockRect();
}

Result GlTexture::WriteRect(uint32_t index, const Rect* rect, const void* pixels, int32_t pitch) {
    if (index != 0) return INVALIDCALL;
    return level.Write(rect, pixels, pitch);
}

uint32_t GlTexture::SetPriority(uint32_t value) {
    uint32_t previous = priority;
    priority = value;
    return previous;
}

GlVertexBuffer::GlVertexBuffer(GlDevice* owner, const VertexBufferDesc& bufferDesc)
    : device(owner), desc(bufferDesc) {
    device->Track(this);
}

// GL may hand out a deleted name again, so the device forgets it before the deletion.
GlVertexBuffer::~GlVertexBuffer() {
    if (!device) return;
    device->Untrack(this);
    device->ForgetBuffer(name);
    glDeleteBuffers(1, &name);
}

void GlVertexBuffer::Forget() {
    device = nullptr;
    name = 0;
}

// The shadow is the memory that locks hand out, so a lock never has to read from GL.
bool GlVertexBuffer::Create() {
    NoGlError();
    shadow.assign(desc.length, 0);
    glGenBuffers(1, &name);
    device->BindArrayBuffer(name);
    glBufferData(GL_ARRAY_BUFFER, desc.length, nullptr,
                 (desc.usage & USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    return NoGlError();
}

Result GlVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (!data) return INVALIDCALL;
    *data = nullptr;
    if (!device || locked || offset > desc.length) return INVALIDCALL;
    // A size of 0 means up to the end. At an offset equal to the length that leaves nothing, and
    // the next check refuses it.
    if (size == 0) size = desc.length - offset;
    // Comparing with what is left avoids adding offset and size, which could overflow.
    if (size > desc.length - offset || size == 0) return INVALIDCALL;
    // The waiting bytes this lock spans go over with its own at its unlock.
    Send(waitingStart, std::min(waitingEnd, offset));
    // With 100 to 300 waiting and a lock of 50 bytes at 150, the first call sends 100 to 150, this
    // one sends 200 to 300, and 150 to 200 stays waiting.
    Send(std::max(waitingStart, offset + size), waitingEnd);
    locked = true;
    lockOffset = offset;
    lockSize = size;
    lockFlags = flags;
    *data = shadow.data() + offset;
    return OK;
}

// Makes no GL call, only notes the range to send. After a read-only lock the waiting range stays
// as Lock left it.
Result GlVertexBuffer::Unlock() {
    if (!locked) return INVALIDCALL;
    locked = false;
    if (!device || (lockFlags & LOCK_READONLY)) return OK;
    // Replacing the range loses nothing: Lock has sent all that waited outside this area.
    waitingStart = lockOffset;
    waitingEnd = lockOffset + lockSize;
    // A discard not yet done still stands: nothing went over since, and this lock spans all that waited.
    waitingDiscard = waitingDiscard || (lockFlags & LOCK_DISCARD) != 0;
    return OK;
}

// With 0 to 1000 waiting and an end of 400, the first 400 bytes go over and 400 to 1000 stay
// waiting.
void GlVertexBuffer::SendUpTo(uint32_t end) {
    Send(waitingStart, std::min(waitingEnd, end));
}

// The range must touch an end of the waiting range, or its bytes would stay marked as waiting. An
// empty or reversed one is ignored, which lets callers pass the results of min and max unchecked.
void GlVertexBuffer::Send(uint32_t from, uint32_t to) {
    if (!device || from >= to) return;
    device->BindArrayBuffer(name);
    // A discarding lock lets the driver hand out fresh storage instead of waiting for earlier draws.
    if (waitingDiscard) glBufferData(GL_ARRAY_BUFFER, desc.length, nullptr, GL_STREAM_DRAW);
    // Cleared at the first send, as a second fresh storage would throw away the bytes just sent.
    waitingDiscard = false;
    glBufferSubData(GL_ARRAY_BUFFER, from, to - from, shadow.data() + from);
    if (from == waitingStart) waitingStart = to;
    if (to == waitingEnd) waitingEnd = from;
    // When the whole range was sent, the two lines above have swapped its ends, so start lies past
    // end and both go back to 0.
    if (waitingStart >= waitingEnd) waitingStart = waitingEnd = 0;
}

Result GlVertexBuffer::GetDesc(VertexBufferDesc& out) {
    out = desc;
    return OK;
}

} // namespace host::gpu
