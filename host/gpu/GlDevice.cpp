#include "host/gpu/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

namespace host::gpu {
namespace {

bool RasteriserIsSoftware() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer && std::strstr(renderer, "llvmpipe");
}

// Its threads need the device's scenes to end through kept fences (SceneFences).
bool RasteriserHasThreads() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    return RasteriserIsSoftware() && !(threads && std::strcmp(threads, "0") == 0);
}

// The packed colour of a vertex.
uint32_t VertexColour(const uint8_t* vertices, uint32_t at, uint32_t stride, const VertexElement& diffuse) {
    uint32_t colour;
    std::memcpy(&colour, vertices + size_t(at) * stride + diffuse.offset, sizeof colour);
    return colour;
}

constexpr std::array<float, 16> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Vertices drawn from user memory go through one buffer, refilled from the start when full.
constexpr uint32_t USER_BUFFER_BYTES = 4u << 20;

std::array<float, 16> Multiply(const std::array<float, 16>& a, const std::array<float, 16>& b) {
    std::array<float, 16> out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + column];
            out[row * 4 + column] = sum;
        }
    return out;
}

GLenum PrimitiveMode(uint32_t type) {
    static const GLenum modes[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                                   GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return modes[type - PT_POINTLIST];
}

GLenum BlendFactor(uint32_t value) {
    switch (value) {
    case BLEND_ONE:
        return GL_ONE;
    case BLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    // No second colour output exists, so the second source colour is the first.
    case BLEND_SRCCOLOR2:
        return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR2:
        return GL_ONE_MINUS_SRC_COLOR;
    default:
        return GL_ZERO;
    }
}

GLenum CompareFunction(uint32_t value) {
    return value >= CMP_NEVER && value <= CMP_ALWAYS ? GL_NEVER + (value - CMP_NEVER) : GL_ALWAYS;
}

GLenum StencilOperation(uint32_t value) {
    switch (value) {
    case STENCILOP_ZERO:
        return GL_ZERO;
    case STENCILOP_REPLACE:
        return GL_REPLACE;
    case STENCILOP_INCRSAT:
        return GL_INCR;
    case STENCILOP_DECRSAT:
        return GL_DECR;
    case STENCILOP_INVERT:
        return GL_INVERT;
    case STENCILOP_INCR:
        return GL_INCR_WRAP;
    case STENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLint AddressMode(uint32_t value) {
    switch (value) {
    case TADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case 4:
        return GL_CLAMP_TO_BORDER;
    case 5:
        return GL_CLAMP_TO_EDGE; // mirror once
    default:
        return GL_REPEAT;
    }
}

// Where a declared element is fed; -1 for usages no program reads.
int AttributeLocation(const VertexElement& element) {
    switch (element.usage) {
    case DECLUSAGE_POSITION:
    case DECLUSAGE_POSITIONT:
        return element.usageIndex == 0 ? 0 : -1;
    case DECLUSAGE_COLOR:
        return element.usageIndex == 0 ? 1 : element.usageIndex == 1 ? 4 : -1;
    case DECLUSAGE_TEXCOORD:
        return element.usageIndex == 0 ? 2 : element.usageIndex < 8 ? 4 + element.usageIndex : -1;
    case DECLUSAGE_NORMAL:
        return element.usageIndex == 0 ? 3 : -1;
    case DECLUSAGE_BLENDWEIGHT:
        return 12;
    case DECLUSAGE_BLENDINDICES:
        return 13;
    case DECLUSAGE_TANGENT:
        return 14;
    case DECLUSAGE_BINORMAL:
        return 15;
    default:
        return -1;
    }
}

std::atomic<uint64_t> s_DebugErrors{0};
std::atomic<uint64_t> s_DirectPresents{0};
std::atomic<uint64_t> s_WindowCopies{0};
std::atomic<uint64_t> s_FramebufferBlits{0};
std::atomic<bool> s_Rasterising{true};

// A blit is a scene of the driver's own.
void CountedBlit(SceneFences& sceneFences, GLint fromLeft, GLint fromTop, GLint fromRight, GLint fromBottom,
                 GLint toLeft, GLint toTop, GLint toRight, GLint toBottom, GLenum filter) {
    ++s_FramebufferBlits;
    glBlitFramebuffer(fromLeft, fromTop, fromRight, fromBottom, toLeft, toTop, toRight, toBottom,
                      GL_COLOR_BUFFER_BIT, filter);
    sceneFences.EndScene();
}

void GlDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    ++s_DebugErrors;
    std::string line = std::string("GL error: ") + message + "\n";
    ReportMessage(line.c_str());
}

bool HasClipControl() {
    GLint major = 0, minor = 0, count = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 5)) return true;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_ARB_clip_control") == 0) return true;
    }
    return false;
}

// How many times its extent the GL viewport spans: four where that fits and the extent is even, so
// that the viewport keeps its centre on whole pixels and positions shrink by a power of two, exactly.
GLsizei ViewportReach(uint32_t extent, GLint most) {
    return extent % 2 == 0 && int64_t(extent) * 4 <= most ? 4 : 1;
}

std::array<float, 4> ClearColour(uint32_t argb) {
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
            (argb >> 24) / 255.0f};
}

// Within a sixteenth of a pixel: the rasteriser's pixel centres lie half a pixel from any edge or texel
// bound this is asked of, so such a difference changes no pixel.
bool Near(double a, double b) {
    return std::abs(a - b) <= 1.0 / 16;
}

// Whether two triangles of rectangle corners (0 top left, 1 top right, 2 bottom left, 3 bottom right) fill
// the rectangle: each leaves out one corner, and the two left out are opposite.
bool TrianglesFillRectangle(uint32_t type, const std::array<int, 6>& corners) {
    const auto leftOut = [](int a, int b, int c) { return a == b || b == c || a == c ? -1 : 6 - a - b - c; };
    const int first = leftOut(corners[0], corners[1], corners[2]);
    const int second = type == PT_TRIANGLELIST    ? leftOut(corners[3], corners[4], corners[5])
                       : type == PT_TRIANGLESTRIP ? leftOut(corners[1], corners[2], corners[3])
                                                  : leftOut(corners[0], corners[2], corners[3]);
    return first >= 0 && second >= 0 && first + second == 3;
}

// Whether the window's framebuffer stores what the back buffer does: 8-bit colour channels with alpha, one
// sample. The back buffer's depth and stencil always live in its own surface.
bool WindowMatchesBackBuffer() {
    glGetError();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLenum channels[] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                               GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    bool match = true;
    for (GLenum channel : channels) {
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, channel, &bits);
        match = match && bits == 8;
    }
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return glGetError() == GL_NO_ERROR && match && sampleBuffers == 0;
}

bool WindowHasDepthStencil() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depthType = GL_NONE, stencilType = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &depthType);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &stencilType);
    return depthType != GL_NONE && stencilType != GL_NONE;
}

} // namespace

uint64_t DebugErrorCount() {
    return s_DebugErrors.load();
}

uint64_t DirectPresentCount() {
    return s_DirectPresents.load();
}

uint64_t WindowCopyCount() {
    return s_WindowCopies.load();
}

uint64_t FramebufferBlitCount() {
    return s_FramebufferBlits.load();
}

void SetRasterising(bool on) {
    s_Rasterising = on;
}

GlDevice::GlDevice(std::unique_ptr<GlContext> glContext, const Caps& deviceCaps, const DisplayMode& mode)
    : DeviceBase(deviceCaps, mode), context(std::move(glContext)) {
    world = view = projection = IDENTITY;
    // A device drawn by the next test of the same process draws, whatever the last run turned off.
    s_Rasterising = true;
}

GlDevice::~GlDevice() {
    for (auto& texture : textures)
        texture.Reset();
    for (auto& target : targets)
        target.Reset();
    depthStencil.Reset();
    backBuffer.Reset();
    autoDepthStencil.Reset();
    declaration.Reset();
    stream.buffer.Reset();
    packageProgram.Reset();
    pendingDepthClears.clear();
    waitingClears.clear();
    GLuint names[] = {drawFramebuffer, readFramebuffer, depthFramebuffer, clearFramebuffer};
    glDeleteFramebuffers(4, names);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteTextures(1, &whiteTexture);
    glDeleteBuffers(1, &userBuffer);
    glDeleteBuffers(1, &bandBuffer);
    glDeleteSamplers(SAMPLER_STAGES, samplers.data());
    ForgetResources();
    glFinish();
    sceneFences.ReleaseAll();
}

void GlDevice::ForgetResources() {
    ForgetWindowSurface(nullptr);
    // Objects the renderer still holds outlive the context: their GL names die with it.
    for (GlSurface* surface : surfaces)
        surface->Forget();
    for (GlVertexBuffer* buffer : buffers)
        buffer->Forget();
    for (GlPackageProgram* program : packagePrograms)
        program->Forget();
    surfaces.clear();
    buffers.clear();
    packagePrograms.clear();
    waitingClears.clear();
}

void GlDevice::Untrack(GlSurface* surface) {
    surfaces.erase(surface);
    // A clear still waiting for a surface that is gone has nothing left to clear.
    std::erase_if(pendingDepthClears, [&](const PendingDepthClear& each) { return each.surface == surface; });
    std::erase_if(waitingClears, [&](const WaitingClear& each) { return each.surface == surface; });
    ForgetWindowSurface(surface);
}

void GlDevice::Untrack(GlVertexBuffer* buffer) {
    buffers.erase(buffer);
}

bool GlDevice::Init(PresentParameters& params) {
    if (!HasClipControl()) {
        ReportMessage("OpenGL context lacks clip control (GL 4.5 or ARB_clip_control)\n");
        return false;
    }
    InitGlState();
    blendedDrawsLeaveDepthStencil = RasteriserIsSoftware();
    sceneFences.Keep(RasteriserHasThreads());
    windowMatchesBackBuffer = context->HasWindow() && WindowMatchesBackBuffer();
    windowHasDepthStencil = context->HasWindow() && WindowHasDepthStencil();
    present = params;
    if (!MakeBackBuffer(params)) return false;
    context->SetSwapInterval(params.presentationInterval != PRESENT_INTERVAL_IMMEDIATE);
    if (context->HasWindow()) context->SetFullscreen(!params.windowed);
    return true;
}

void GlDevice::InitGlState() {
    if (DebugContextWanted()) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(GlDebugMessage, nullptr);
    }
    // Depth 0 to 1 as in Direct3D. The vertex stage turns y over itself (row 0 is still the top):
    // an upper-left clip origin would do the same but turn GL's tie rule for edges upside down too.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Flat shading takes the first vertex's colour, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    GLint viewportDims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportDims);
    mostViewport = std::min(viewportDims[0], viewportDims[1]);
    // GL's window y runs down the screen here, so what winds clockwise on the screen is counter-clockwise
    // to GL: a back face.
    glFrontFace(GL_CW);
    glGenFramebuffers(1, &drawFramebuffer);
    glGenFramebuffers(1, &readFramebuffer);
    glGenFramebuffers(1, &depthFramebuffer);
    glGenFramebuffers(1, &clearFramebuffer);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    // A vertex without a colour is white.
    glVertexAttrib4f(ATTRIBUTE_COLOUR, 1, 1, 1, 1);
    glGenSamplers(SAMPLER_STAGES, samplers.data());
    for (uint32_t stage = 0; stage < SAMPLER_STAGES; ++stage)
        glBindSampler(stage, samplers[stage]);
    // Stage 0 without a texture reads white.
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Its storage is made by the first draw from user memory, as a full buffer's would be: the driver
    // fills new storage with zeros, and drawing through vertex buffers never needs it.
    glGenBuffers(1, &userBuffer);
    glGenBuffers(1, &bandBuffer);
    userBufferOffset = USER_BUFFER_BYTES;
    for (auto& stage : appliedSamplers)
        stage.fill(~0u);
    boundTextures.fill(~0u);
    dirty = DIRTY_ALL;
}

bool GlDevice::MakeBackBuffer(const PresentParameters& params) {
    // A surface drawn in the window keeps its pixels through a reset that leaves the window's size.
    if (backBuffer && surfaceInWindow && WindowFitsBackBuffer()) ReleaseWindowSurface();
    uint32_t width = params.backBufferWidth, height = params.backBufferHeight;
    if (width == 0 || height == 0) {
        int w = 0, h = 0;
        context->DrawableSize(w, h);
        width = w > 0 ? w : displayMode.width;
        height = h > 0 ? h : displayMode.height;
    }
    SurfaceDesc desc;
    desc.format = FMT_A8R8G8B8;
    desc.usage = USAGE_RENDERTARGET;
    desc.width = width;
    desc.height = height;
    backBuffer = Ref<GlSurface>(new GlSurface(this, desc, true, nullptr));
    if (!backBuffer->Create()) {
        ReportMessage("OpenGL refused the back buffer's size\n");
        return false;
    }
    autoDepthStencil.Reset();
    if (params.enableAutoDepthStencil) {
        desc.format = params.autoDepthStencilFormat;
        desc.usage = USAGE_DEPTHSTENCIL;
        autoDepthStencil = Ref<GlSurface>(new GlSurface(this, desc, false, nullptr));
        if (!autoDepthStencil->Create()) {
            ReportMessage("OpenGL refused the depth-stencil buffer\n");
            return false;
        }
    }
    present.backBufferWidth = width;
    present.backBufferHeight = height;
    for (auto& target : targets)
        target.Reset();
    targets[0] = backBuffer;
    depthStencil = autoDepthStencil;
    ForgetWindowSurface(nullptr);
    backBufferInWindow = backBufferUsed = frameStartsInTexture = false;
    waitingWindowClear.reset();
    shadow.render[RS_ZENABLE] = params.enableAutoDepthStencil ? 1 : 0;
    viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    dirty |= DIRTY_FRAMEBUFFER | DIRTY_VIEWPORT | DIRTY_DEPTH;
    return true;
}

Result GlDevice::Reset(PresentParameters& params) {
    ResetStates();
    if (!MakeBackBuffer(params)) return INVALIDCALL;
    present = params;
    present.backBufferWidth = backBuffer->Desc().width;
    present.backBufferHeight = backBuffer->Desc().height;
    params.backBufferWidth = present.backBufferWidth;
    params.backBufferHeight = present.backBufferHeight;
    context->SetSwapInterval(params.presentationInterval != PRESENT_INTERVAL_IMMEDIATE);
    if (context->HasWindow()) context->SetFullscreen(!params.windowed);
    return OK;
}

void GlDevice::ResetStates() {
    // A reset device starts over with a new device's states; resources survive.
    shadow = StateShadow();
    for (auto& texture : textures)
        texture.Reset();
    declaration.Reset();
    fvf = 0;
    fvfElements.clear();
    stream = StreamSource{};
    world = view = projection = IDENTITY;
    lights.fill(Light{});
    lightEnabled.fill(false);
    material = Material{};
    SetTransform(TS_WORLD, IDENTITY.data());
    MarkRenderState(RS_ALPHAREF);
    MarkRenderState(RS_FOGCOLOR);
    dirty = DIRTY_ALL;
}

Result GlDevice::BeginScene() {
    if (inScene) return INVALIDCALL;
    inScene = true;
    return OK;
}

Result GlDevice::EndScene() {
    if (!inScene) return INVALIDCALL;
    inScene = false;
    glFlush();
    sceneFences.EndScene();
    return OK;
}

Result GlDevice::Present() {
    if (!context->HasWindow()) return OK;
    // A frame the window could not hold copied itself out of it half-way; the next one, most likely drawn
    // the same way, starts in the texture instead.
    frameStartsInTexture = !windowCouldHoldFrame;
    if (surfaceInWindow && !backBufferShowsSurface) ReleaseWindowSurface();
    ChooseSurfaceForWindow();
    if (!backBufferInWindow && !backBufferShowsSurface) {
        int width = 0, height = 0;
        context->DrawableSize(width, height);
        const SurfaceDesc& desc = backBuffer->Desc();
        BindForRead(*backBuffer.Get());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        WriteEveryPixel();
        // Row 0 of every target is the top; row 0 of the window is its bottom.
        bool sameSize =
            static_cast<uint32_t>(width) == desc.width && static_cast<uint32_t>(height) == desc.height;
        CountedBlit(sceneFences, 0, 0, GLint(desc.width), GLint(desc.height), 0, height, width, 0,
                    sameSize ? GL_NEAREST : GL_LINEAR);
    } else {
        ClearWaitingWindow();
        ++s_DirectPresents;
    }
    sceneFences.EndScene();
    context->Swap();
    backBufferUsed = false;
    dirty |= DIRTY_FRAMEBUFFER | DIRTY_RASTER;
    return OK;
}

void GlDevice::PlaceBackBuffer(bool clearsWholeTarget, bool withDepthStencil) {
    if (targets[0].Get() != backBuffer.Get()) return;
    const bool served = WindowServesTargets(withDepthStencil);
    if (!backBufferUsed) {
        backBufferUsed = true;
        windowCouldHoldFrame = true;
        frameCoveredFirst = clearsWholeTarget;
        const bool fits = WindowFitsBackBuffer();
        // A whole clear leaves nothing of the frame before, so the frame can start in the window. A frame
        // that keeps the one before goes on where that one is, unless the window was resized since.
        if (clearsWholeTarget && fits && served && !frameStartsInTexture)
            backBufferInWindow = true;
        else if (!fits)
            MoveBackBufferToTexture();
    }
    if (backBufferInWindow && !served) MoveBackBufferToTexture();
}

bool GlDevice::WindowFitsBackBuffer() const {
    if (!windowMatchesBackBuffer) return false;
    int width = 0, height = 0;
    context->DrawableSize(width, height);
    const SurfaceDesc& desc = backBuffer->Desc();
    return static_cast<uint32_t>(width) == desc.width && static_cast<uint32_t>(height) == desc.height;
}

bool GlDevice::WindowServesTargets(bool withDepthStencil) const {
    if (withDepthStencil) return false;
    for (size_t slot = 1; slot < targets.size(); ++slot)
        if (targets[slot]) return false;
    return !(packageProgram && packageProgram->ReadsWindowPosition());
}

void GlDevice::MoveBackBufferToTexture() {
    if (!backBufferInWindow) return;
    ClearWaitingWindow();
    backBufferInWindow = false;
    surfaceShownLast = nullptr;
    CopyWindowInto(*backBuffer.Get());
}

void GlDevice::CopyWindowInto(GlSurface& surface) {
    surface.EnsureStorage();
    const GLint width = static_cast<GLint>(surface.Desc().width);
    const GLint height = static_cast<GLint>(surface.Desc().height);
    sceneFences.EndScene();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    for (GLenum slot = 1; slot < 4; ++slot)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.Name(), 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    GLenum first = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &first);
    WriteEveryPixel();
    // The window's row 0 is its bottom.
    CountedBlit(sceneFences, 0, 0, width, height, 0, height, width, 0, GL_NEAREST);
    dirty |= DIRTY_FRAMEBUFFER | DIRTY_VIEWPORT | DIRTY_RASTER;
}

void GlDevice::KeepBackBufferInTexture() {
    MoveBackBufferToTexture();
    windowCouldHoldFrame = false;
}

GLint GlDevice::FramebufferY(int64_t top, int64_t height) const {
    if (!drawingToWindow) return static_cast<GLint>(top);
    return static_cast<GLint>(int64_t(backBuffer->Desc().height) - top - height);
}

Result GlDevice::ReadWindow(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) {
    if (!context->HasWindow()) return INVALIDCALL;
    int w = 0, h = 0;
    context->DrawableSize(w, h);
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    sceneFences.EndScene();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads the window bottom row first.
    size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < height / 2; ++y) {
        uint8_t* top = pixels.data() + y * rowBytes;
        uint8_t* bottom = pixels.data() + (height - 1 - y) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    dirty |= DIRTY_FRAMEBUFFER;
    return OK;
}

Result GlDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !depthStencil) return INVALIDCALL;
    const SurfaceDesc& target = targets[0]->Desc();
    const bool coversTarget = viewport.x == 0 && viewport.y == 0 && viewport.width >= target.width &&
                              viewport.height >= target.height;
    const bool whole = (flags & (CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL)) ==
                           (CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL) &&
                       coversTarget;
    const bool toBackBuffer = targets[0].Get() == backBuffer.Get();
    if (toBackBuffer && surfaceInWindow) {
        if (KeepBackBufferClearBesideSurface(flags, ClearColour(colour), z, stencil, coversTarget)) return OK;
        ReleaseWindowSurface();
    }
    if (toBackBuffer) surfaceShownLast = nullptr;
    // The window holds the back buffer's colour alone: its depth and stencil clear waits in their surface.
    if (toBackBuffer) PlaceBackBuffer(whole, false);
    if (toBackBuffer && backBufferInWindow != drawingToWindow) dirty |= DIRTY_FRAMEBUFFER;
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && DeferDepthClear(flags, z, stencil))
        flags &= ~(CLEAR_ZBUFFER | CLEAR_STENCIL);
    // A whole clear of the window's colour waits too: a copy over the whole window may take its place.
    if (toBackBuffer && backBufferInWindow && coversTarget && (flags & CLEAR_TARGET)) {
        waitingWindowClear = ClearColour(colour);
        flags &= ~CLEAR_TARGET;
    }
    // So does a whole colour clear of any other lone target: a target that is only ever copied onto the
    // window then costs no pass of its own. Without a window the back buffer is such a target too, and
    // its clear then waits for the copy that covers it rather than take the depth surface along.
    const bool loneTarget = !toBackBuffer || !context->HasWindow();
    if (loneTarget && coversTarget && (flags & CLEAR_TARGET) && !targets[1] && !targets[2] && !targets[3]) {
        if (targets[0].Get() == surfaceInWindow && !backBufferShowsSurface)
            waitingWindowClear = ClearColour(colour);
        else if (SurfaceCanTakeWindow(*targets[0].Get()))
            TakeWindowForSurface(*targets[0].Get(), ClearColour(colour));
        else {
            if (targets[0].Get() == surfaceInWindow) ReleaseWindowSurface();
            KeepClearWaiting(*targets[0].Get(), ClearColour(colour));
        }
        flags &= ~CLEAR_TARGET;
        if (!(flags & (CLEAR_ZBUFFER | CLEAR_STENCIL))) return OK;
    }
    // A colour clear keeps whatever depth is attached: changing the attachments ends the driver's batch.
    // The window has none to keep.
    const bool withDepthStencil = (flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) ||
                                  (!DrawsToWindow() && (depthStencilAttached || DepthStencilWanted()));
    if (withDepthStencil != depthStencilAttached) dirty |= DIRTY_FRAMEBUFFER;
    ApplyFramebuffer(whole, withDepthStencil, withDepthStencil);
    // A clear that could not wait goes over the one still waiting.
    if (flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) ClearPendingDepth();
    if (drawingToWindow && (flags & CLEAR_TARGET)) ClearWaitingWindow();
    if (flags & CLEAR_TARGET) ClearWaitingTargets();
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        const std::array<float, 4> rgba = ClearColour(colour);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & CLEAR_STENCIL) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0) return OK;
    // Only the viewport's rectangle is cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, FramebufferY(viewport.y, viewport.height), viewport.width, viewport.height);
    glClear(mask);
    EndScissor();
    dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
    return OK;
}

bool GlDevice::DeferDepthClear(uint32_t flags, float z, uint32_t stencil) {
    PendingDepthClear wanted;
    wanted.surface = depthStencil.Get();
    wanted.mask = ((flags & CLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0) |
                  ((flags & CLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0);
    wanted.depth = z;
    wanted.stencil = static_cast<GLint>(stencil & 0xFF);
    // What GL would clear: the viewport within every attachment.
    uint64_t right = uint64_t(viewport.x) + viewport.width, bottom = uint64_t(viewport.y) + viewport.height;
    for (const Ref<GlSurface>& target : targets)
        if (target)
            right = std::min<uint64_t>(right, target->Desc().width),
            bottom = std::min<uint64_t>(bottom, target->Desc().height);
    right = std::min<uint64_t>(right, depthStencil->Desc().width);
    bottom = std::min<uint64_t>(bottom, depthStencil->Desc().height);
    if (right <= viewport.x || bottom <= viewport.y) return true; // nothing to clear
    wanted.x = static_cast<GLint>(viewport.x);
    wanted.y = static_cast<GLint>(viewport.y);
    wanted.width = static_cast<GLsizei>(right - viewport.x);
    wanted.height = static_cast<GLsizei>(bottom - viewport.y);
    auto pending =
        std::find_if(pendingDepthClears.begin(), pendingDepthClears.end(),
                     [&](const PendingDepthClear& each) { return each.surface == wanted.surface; });
    if (pending == pendingDepthClears.end()) {
        pendingDepthClears.push_back(wanted);
        return true;
    }
    // A later clear replaces an earlier one only where it clears all the earlier did.
    const bool covers = (wanted.mask & pending->mask) == pending->mask && wanted.x <= pending->x &&
                        wanted.y <= pending->y && wanted.x + wanted.width >= pending->x + pending->width &&
                        wanted.y + wanted.height >= pending->y + pending->height;
    if (!covers) return false;
    *pending = wanted;
    return true;
}

void GlDevice::ClearWaitingWindow() {
    if (!waitingWindowClear) return;
    const std::array<float, 4> rgba = *waitingWindowClear;
    waitingWindowClear.reset();
    sceneFences.EndScene();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    WriteEveryPixel();
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    sceneFences.EndScene();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawingToWindow ? 0 : drawFramebuffer);
    dirty |= DIRTY_RASTER;
}

void GlDevice::KeepClearWaiting(GlSurface& surface, const std::array<float, 4>& rgba) {
    for (WaitingClear& each : waitingClears)
        if (each.surface == &surface) {
            each.rgba = rgba;
            return;
        }
    waitingClears.push_back(WaitingClear{&surface, rgba});
}

const std::array<float, 4>* GlDevice::WaitingClearOf(const GlSurface& surface) const {
    for (const WaitingClear& each : waitingClears)
        if (each.surface == &surface) return &each.rgba;
    return nullptr;
}

void GlDevice::DropWaitingClear(const GlSurface& surface) {
    std::erase_if(waitingClears, [&](const WaitingClear& each) { return each.surface == &surface; });
}

void GlDevice::ClearWaiting(const GlSurface& surface) {
    const std::array<float, 4>* rgba = WaitingClearOf(surface);
    if (!rgba) return;
    // A framebuffer of its own: the draw framebuffer may hold other targets.
    sceneFences.EndScene();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, clearFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.Name(), 0);
    WriteEveryPixel();
    glClearBufferfv(GL_COLOR, 0, rgba->data());
    sceneFences.EndScene();
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawingToWindow ? 0 : drawFramebuffer);
    dirty |= DIRTY_RASTER;
    DropWaitingClear(surface);
}

void GlDevice::ClearWaitingTargets() {
    if (drawingToWindow) return; // the back buffer's clear waits on its own
    for (uint32_t slot = 0; slot < targets.size(); ++slot) {
        const std::array<float, 4>* rgba = targets[slot] ? WaitingClearOf(*targets[slot].Get()) : nullptr;
        if (!rgba) continue;
        // In the draw's own framebuffer, so that the driver does it with the draws that follow.
        WriteEveryPixel();
        glClearBufferfv(GL_COLOR, GLint(slot), rgba->data());
        dirty |= DIRTY_RASTER;
        DropWaitingClear(*targets[slot].Get());
    }
}

void GlDevice::ClearWaitingOfDraw() {
    for (const Ref<GlTexture>& texture : textures)
        if (texture) ClearWaiting(texture->Level());
    ClearWaitingTargets();
}

void GlDevice::ClearPendingDepth() {
    auto pending =
        std::find_if(pendingDepthClears.begin(), pendingDepthClears.end(),
                     [&](const PendingDepthClear& each) { return each.surface == depthStencil.Get(); });
    if (pending == pendingDepthClears.end()) return;
    const PendingDepthClear clear = *pending;
    pendingDepthClears.erase(pending);
    // The colour targets bound may be smaller than what is to be cleared: then the surface is cleared on
    // its own.
    bool covered = true;
    for (const Ref<GlSurface>& target : targets)
        if (target && (target->Desc().width < uint32_t(clear.x + clear.width) ||
                       target->Desc().height < uint32_t(clear.y + clear.height)))
            covered = false;
    if (!covered) {
        clear.surface->EnsureStorage();
        sceneFences.EndScene();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFramebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                                  clear.surface->Desc().format == FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                            : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, clear.surface->Name());
        glDrawBuffer(GL_NONE);
    }
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(clear.depth);
    glClearStencil(clear.stencil);
    glEnable(GL_SCISSOR_TEST);
    glScissor(clear.x, clear.y, clear.width, clear.height);
    glClear(clear.mask);
    EndScissor();
    if (!covered) {
        sceneFences.EndScene();
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    }
    dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
}

Result GlDevice::SetViewport(const Viewport& value) {
    if (value.width == 0 || value.height == 0) return INVALIDCALL;
    viewport = value;
    dirty |= DIRTY_VIEWPORT;
    return OK;
}

Result GlDevice::GetViewport(Viewport& out) {
    out = viewport;
    return OK;
}

void GlDevice::MarkRenderState(uint32_t state) {
    switch (state) {
    case RS_SRCBLEND:
    case RS_DESTBLEND:
    case RS_ALPHABLENDENABLE:
        dirty |= DIRTY_BLEND;
        break;
    case RS_ZENABLE:
    case RS_ZWRITEENABLE:
    case RS_ZFUNC:
        dirty |= DIRTY_DEPTH;
        break;
    case RS_FILLMODE:
    case RS_CULLMODE:
    case RS_COLORWRITEENABLE:
        dirty |= DIRTY_RASTER;
        break;
    case RS_AMBIENT:
        UpdateLighting();
        break;
    case RS_ALPHAREF:
        uniforms.alphaRef = static_cast<float>(shadow.render[RS_ALPHAREF] & 0xFF);
        ++uniforms.alphaVersion;
        break;
    case RS_FOGCOLOR:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY: {
        uint32_t colour = shadow.render[RS_FOGCOLOR];
        uniforms.fogColour[0] = ((colour >> 16) & 0xFF) / 255.0f;
        uniforms.fogColour[1] = ((colour >> 8) & 0xFF) / 255.0f;
        uniforms.fogColour[2] = (colour & 0xFF) / 255.0f;
        uniforms.fog[0] = BitsFloat(shadow.render[RS_FOGSTART]);
        uniforms.fog[1] = BitsFloat(shadow.render[RS_FOGEND]);
        uniforms.fog[2] = BitsFloat(shadow.render[RS_FOGDENSITY]);
        ++uniforms.fogVersion;
        break;
    }
    default:
        if (state >= RS_STENCILENABLE && state <= RS_STENCILWRITEMASK) dirty |= DIRTY_STENCIL;
        break;
    }
}

Result GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= RENDER_STATE_COUNT) return INVALIDCALL;
    if (shadow.render[state] == value) return OK;
    shadow.render[state] = value;
    MarkRenderState(state);
    return OK;
}

Result GlDevice::GetRenderState(uint32_t state, uint32_t& value) {
    if (state >= RENDER_STATE_COUNT) return INVALIDCALL;
    value = shadow.render[state];
    return OK;
}

Result GlDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= SAMPLER_STAGES || type >= SAMPLER_STATE_COUNT) return INVALIDCALL;
    if (shadow.sampler[stage][type] != value) {
        shadow.sampler[stage][type] = value;
        dirty |= DIRTY_SAMPLERS;
    }
    return OK;
}

Result GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= TEXTURE_STAGES || type >= STAGE_STATE_COUNT) return INVALIDCALL;
    shadow.stage[stage][type] = value;
    return OK;
}

Result GlDevice::SetTransform(uint32_t slot, const float* matrix) {
    if (!matrix) return INVALIDCALL;
    std::array<float, 16>* target = slot == TS_VIEW         ? &view
                                    : slot == TS_PROJECTION ? &projection
                                    : slot == TS_WORLD      ? &world
                                                            : nullptr;
    if (!target) return OK; // slots the fixed-function programs do not read
    std::copy(matrix, matrix + 16, target->begin());
    uniforms.worldView = Multiply(world, view);
    uniforms.projection = projection;
    // Table fog reads eye depth (w) under a perspective projection, device depth otherwise.
    uniforms.fog[3] = projection[11] != 0.0f ? 1.0f : 0.0f;
    ++uniforms.transformVersion;
    ++uniforms.fogVersion;
    if (slot == TS_VIEW) UpdateLighting();
    return OK;
}

Result GlDevice::SetLight(uint32_t index, const Light& light) {
    if (index >= MAX_LIGHTS) return INVALIDCALL;
    lights[index] = light;
    UpdateLighting();
    return OK;
}

Result GlDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= MAX_LIGHTS) return INVALIDCALL;
    lightEnabled[index] = enable;
    UpdateLighting();
    return OK;
}

Result GlDevice::SetMaterial(const Material& value) {
    material = value;
    UpdateLighting();
    return OK;
}

namespace {

void PutColour(float* out, const ColourValue& colour) {
    out[0] = colour.r, out[1] = colour.g, out[2] = colour.b, out[3] = colour.a;
}

// (x, y, z, w) times a row-major matrix, as a row vector.
void TransformRow(const std::array<float, 16>& m, const float in[4], float* out) {
    for (int column = 0; column < 4; ++column)
        out[column] =
            in[0] * m[column] + in[1] * m[4 + column] + in[2] * m[8 + column] + in[3] * m[12 + column];
}

} // namespace

void GlDevice::UpdateLighting() {
    int32_t count = 0;
    for (uint32_t index = 0; index < MAX_LIGHTS; ++index) {
        if (!lightEnabled[index]) continue;
        const Light& light = lights[index];
        const int slot = count++;
        PutColour(uniforms.lightDiffuse[slot], light.diffuse);
        PutColour(uniforms.lightAmbient[slot], light.ambient);
        const bool directional = light.type == LIGHT_DIRECTIONAL;
        const float position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
        TransformRow(view, position, uniforms.lightPosition[slot]);
        uniforms.lightPosition[slot][3] = directional ? 0.0f : 1.0f;
        const float direction[4] = {light.direction.x, light.direction.y, light.direction.z, 0.0f};
        float* towards = uniforms.lightDirection[slot];
        TransformRow(view, direction, towards);
        const float length =
            std::sqrt(towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2]);
        for (int i = 0; i < 3; ++i)
            towards[i] = length > 0.0f ? -towards[i] / length : 0.0f;
        float* attenuation = uniforms.lightAttenuation[slot];
        attenuation[0] = light.attenuation0, attenuation[1] = light.attenuation1;
        attenuation[2] = light.attenuation2, attenuation[3] = light.range;
    }
    uniforms.lightCount = count;
    PutColour(uniforms.materialDiffuse, material.diffuse);
    PutColour(uniforms.materialAmbient, material.ambient);
    PutColour(uniforms.materialEmissive, material.emissive);
    const uint32_t ambient = shadow.render[RS_AMBIENT];
    uniforms.ambient[0] = ((ambient >> 16) & 0xFF) / 255.0f;
    uniforms.ambient[1] = ((ambient >> 8) & 0xFF) / 255.0f;
    uniforms.ambient[2] = (ambient & 0xFF) / 255.0f;
    uniforms.ambient[3] = (ambient >> 24) / 255.0f;
    ++uniforms.lightingVersion;
}

Result GlDevice::GetTransform(uint32_t slot, float* matrix) {
    if (!matrix) return INVALIDCALL;
    const std::array<float, 16>& source = slot == TS_VIEW         ? view
                                          : slot == TS_PROJECTION ? projection
                                          : slot == TS_WORLD      ? world
                                                                  : IDENTITY;
    std::copy(source.begin(), source.end(), matrix);
    return OK;
}

Result GlDevice::SetFVF(uint32_t value) {
    if (value == fvf && !declaration) return OK;
    fvf = value;
    fvfElements = FvfElements(value);
    declaration.Reset();
    dirty |= DIRTY_VERTEX_INPUT;
    return OK;
}

Result GlDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    std::vector<VertexElement> list;
    if (!ReadDeclaration(elements, list)) return INVALIDCALL;
    *out = new DeclarationRecord(std::move(list));
    return OK;
}

Result GlDevice::SetVertexDeclaration(VertexDeclaration* value) {
    if (value) value->AddRef();
    declaration = Ref<VertexDeclaration>(value);
    if (value) fvf = 0;
    dirty |= DIRTY_VERTEX_INPUT;
    return OK;
}

Result GlDevice::SetStreamSource(uint32_t index, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    if (index != 0) return INVALIDCALL;
    auto* glBuffer = static_cast<GlVertexBuffer*>(buffer);
    if (glBuffer) glBuffer->AddRef();
    stream.buffer = Ref<GlVertexBuffer>(glBuffer);
    stream.offset = offset;
    stream.stride = stride;
    return OK;
}

const std::vector<VertexElement>& GlDevice::CurrentElements() const {
    return declaration ? declaration->Elements() : fvfElements;
}

Result GlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    uint32_t count = VertexCount(type, primitiveCount);
    if (count == 0 || !stream.buffer || stream.stride == 0) return INVALIDCALL;
    uint64_t end = stream.offset + static_cast<uint64_t>(startVertex + count) * stream.stride;
    if (end > stream.buffer->Length()) return INVALIDCALL;
    stream.buffer->SendUpTo(static_cast<uint32_t>(end));
    return Draw(type, primitiveCount, stream.buffer->Name(), stream.offset, stream.stride, startVertex,
                stream.buffer->Contents() + stream.offset + size_t(startVertex) * stream.stride);
}

uint32_t GlDevice::UploadUserVertices(const void* vertices, uint32_t bytes, uint32_t stride) {
    // Aligned to the stride so that consecutive draws keep one attribute set-up and differ in the
    // first vertex only.
    uint32_t offset = (userBufferOffset + stride - 1) / stride * stride;
    BindArrayBuffer(userBuffer);
    if (offset + bytes > USER_BUFFER_BYTES) {
        glBufferData(GL_ARRAY_BUFFER, USER_BUFFER_BYTES, nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, vertices);
    userBufferOffset = offset + bytes;
    return offset;
}

Result GlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) {
    uint32_t count = VertexCount(type, primitiveCount);
    if (count == 0 || !vertices || stride == 0) return INVALIDCALL;
    uint64_t bytes = static_cast<uint64_t>(count) * stride;
    if (bytes > USER_BUFFER_BYTES) return INVALIDCALL;
    uint32_t offset = UploadUserVertices(vertices, static_cast<uint32_t>(bytes), stride);
    Result result = Draw(type, primitiveCount, userBuffer, 0, stride, offset / stride,
                         static_cast<const uint8_t*>(vertices));
    // Drawing from user memory leaves no stream bound.
    stream = StreamSource{};
    return result;
}

bool GlDevice::DiffuseAllWhite(const uint8_t* vertices, uint32_t count, uint32_t stride) const {
    const VertexElement* diffuse = DiffuseElement();
    if (!diffuse) return false;
    for (uint32_t at = 0; at < count; ++at)
        if (VertexColour(vertices, at, stride, *diffuse) != 0xFFFFFFFFu) return false;
    return true;
}

Result GlDevice::Draw(uint32_t type, uint32_t primitiveCount, GLuint buffer, uint32_t offset, uint32_t stride,
                      uint32_t firstVertex, const uint8_t* vertices) {
    diffuseWhite = DiffuseAllWhite(vertices, VertexCount(type, primitiveCount), stride);
    tintsExactly = TintsExactly(type, primitiveCount, vertices, stride);
    if (ShowsSurfaceInWindow(type, primitiveCount, vertices, stride)) {
        ShowSurfaceAsBackBuffer();
        return OK;
    }
    Rect texels;
    drawCopiesOverWindow = targets[0].Get() == backBuffer.Get() && DrawCopiesTexelsAsTheyAre() &&
                           TexelsCopiedOverWindow(type, primitiveCount, vertices, stride, texels);
    if (drawCopiesOverWindow && backBufferUsed && DrawsToWindow()) {
        CopyOverWindow(texels);
        return OK;
    }
    ApplyDrawState();
    drawCopiesOverWindow = false;
    bool lines = type == PT_LINELIST || type == PT_LINESTRIP;
    if (lines != linesDrawn) SetFixup(lines);
    runColours = diffuseWhite ? RunColours::White : RunColours::Interpolated;
    if (!UseDrawProgram()) return INVALIDCALL;
    ApplyVertexInput(buffer, offset, stride);
    if (!s_Rasterising) return OK;
    if (type == PT_TRIANGLELIST && primitiveCount > 1 &&
        (!diffuseWhite || shadow.render[RS_ALPHABLENDENABLE]))
        return DrawTrianglesInRuns(primitiveCount, buffer, offset, firstVertex, vertices, stride);
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(firstVertex),
                 static_cast<GLsizei>(VertexCount(type, primitiveCount)));
    return OK;
}

const VertexElement* GlDevice::DiffuseElement() const {
    for (const VertexElement& element : CurrentElements())
        if (element.usage == DECLUSAGE_COLOR && element.usageIndex == 0)
            return element.stream == 0 && element.type == DECLTYPE_D3DCOLOR ? &element : nullptr;
    return nullptr;
}

GlDevice::RunColours GlDevice::TriangleColours(const uint8_t* triangle, uint32_t stride,
                                               const VertexElement& diffuse) const {
    for (uint32_t corner = 0; corner < 3; ++corner)
        if (VertexColour(triangle, corner, stride, diffuse) != 0xFFFFFFFFu) return RunColours::Interpolated;
    return RunColours::White;
}

Result GlDevice::DrawTrianglesInRuns(uint32_t triangles, GLuint buffer, uint32_t offset, uint32_t firstVertex,
                                     const uint8_t* vertices, uint32_t stride) {
    // A batch of pictures mixes those drawn in white, which need only their texels, with tinted or faded
    // ones, and blended pictures whose texels are all opaque, which need not blend, or all clear, which
    // change nothing: each run of triangles is drawn the leanest way that gives its very pixels.
    const VertexElement* diffuse = packageProgram ? nullptr : DiffuseElement();
    uint64_t keys[2] = {};
    if (diffuse) {
        for (RunColours colours : {RunColours::Interpolated, RunColours::White})
            keys[static_cast<int>(colours)] = ProgramKey(colours).Packed();
    }
    QuadBlending blending;
    const bool byQuad = triangles % 2 == 0 && QuadBlendingOfDraw(blending);
    const auto runOf = [&](uint32_t triangle) {
        const uint8_t* first = vertices + size_t(triangle) * 3 * stride;
        const RunColours colours =
            diffuse ? TriangleColours(first, stride, *diffuse) : RunColours::Interpolated;
        QuadBlend blend = QuadBlend::Blend;
        if (byQuad) blend = BlendOfQuad(blending, first - (triangle % 2) * 3 * stride, stride);
        return std::pair{colours, blend};
    };
    uint32_t start = 0;
    auto [startColours, startBlend] = runOf(0);
    for (uint32_t at = 1; at <= triangles; ++at) {
        RunColours colours = startColours;
        QuadBlend blend = startBlend;
        if (at < triangles) std::tie(colours, blend) = runOf(at);
        if (at < triangles && blend == startBlend &&
            keys[static_cast<int>(colours)] == keys[static_cast<int>(startColours)])
            continue;
        if (startBlend == QuadBlend::Bands) {
            runColours = startColours;
            for (uint32_t quad = start; quad < at; quad += 2)
                if (!DrawQuadInBands(blending, vertices + size_t(quad) * 3 * stride, stride))
                    return INVALIDCALL;
            ApplyVertexInput(buffer, offset, stride);
        } else if (startBlend != QuadBlend::Skip) {
            runColours = startColours;
            if (blendLeftOff != (startBlend == QuadBlend::Replace)) {
                blendLeftOff = startBlend == QuadBlend::Replace;
                ApplyBlend();
            }
            if (!UseDrawProgram()) return INVALIDCALL;
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(firstVertex + start * 3),
                         static_cast<GLsizei>((at - start) * 3));
        }
        start = at;
        startColours = colours;
        startBlend = blend;
    }
    if (blendLeftOff) {
        blendLeftOff = false;
        ApplyBlend();
    }
    return OK;
}

namespace {

// The alpha of a fragment is the product of the arguments its operation takes: the texture's, the
// diffuse colour's or both.
void AlphaArguments(const FixedFunctionKey& key, bool& texture, bool& diffuse) {
    const auto take = [&](uint8_t argument) { (argument == TA_TEXTURE ? texture : diffuse) = true; };
    texture = diffuse = false;
    if (key.alphaOp == TOP_DISABLE)
        diffuse = true;
    else if (key.alphaOp == TOP_SELECTARG1)
        take(key.alphaArg1);
    else if (key.alphaOp == TOP_SELECTARG2)
        take(key.alphaArg2);
    else
        take(key.alphaArg1), take(key.alphaArg2);
}

TexelCoverage::Kind AlphaKind(const uint8_t* vertices, uint32_t count, uint32_t stride,
                              const VertexElement& diffuse) {
    uint32_t any = 0, all = 0xFF;
    for (uint32_t at = 0; at < count; ++at) {
        const uint32_t alpha = VertexColour(vertices, at, stride, diffuse) >> 24;
        any |= alpha, all &= alpha;
    }
    return any == 0 ? TexelCoverage::CLEAR : all == 0xFF ? TexelCoverage::OPAQUE : TexelCoverage::MIXED;
}

// The nearest texels sampled at the pixel centres between two edges of a quad, where the texture
// coordinate runs from `from` to `to`; false where they may reach past the texture and the address mode
// would wrap them.
bool SampledTexels(double edge0, double edge1, double from, double to, uint32_t size, uint32_t address,
                   int32_t& first, int32_t& end) {
    // Pixel centres lie at halves. A centre on an edge, or within the rasteriser's snapping of it, may go
    // either way: it is counted in, and its coordinate given the margin of the interpolation's error.
    constexpr double EDGE = 1.0 / 64;
    const double firstCentre = std::ceil(edge0 - 0.5 - EDGE) + 0.5,
                 lastCentre = std::floor(edge1 - 0.5 + EDGE) + 0.5;
    if (firstCentre > lastCentre) return false;
    const double perPixel = (to - from) / (edge1 - edge0);
    const double a = (from + (firstCentre - edge0) * perPixel) * size,
                 b = (from + (lastCentre - edge0) * perPixel) * size;
    const double margin = 1.0 / 64 + std::abs(perPixel) * size / 128;
    double low = std::floor(std::min(a, b) - margin), high = std::floor(std::max(a, b) + margin) + 1;
    if (address == TADDRESS_CLAMP) {
        low = std::clamp(low, 0.0, double(size) - 1), high = std::clamp(high, 1.0, double(size));
    } else if (low < 0 || high > size) {
        return false;
    }
    first = static_cast<int32_t>(low), end = static_cast<int32_t>(high);
    return true;
}

} // namespace

bool GlDevice::QuadBlendingOfDraw(QuadBlending& out) {
    const auto& render = shadow.render;
    const auto& stage0 = shadow.sampler[0];
    if (packageProgram || !textures[0] || !render[RS_ALPHABLENDENABLE] || !OrthographicW() ||
        stage0[SAMP_MAGFILTER] > TEXF_POINT || stage0[SAMP_MINFILTER] > TEXF_POINT)
        return false;
    for (size_t slot = 1; slot < targets.size(); ++slot)
        if (targets[slot]) return false;
    const FixedFunctionKey key = CurrentKey(false);
    if (key.lighting || key.pretransformed) return false;
    // Source alpha of one keeps the source whole and none of the destination; of nought, the reverse.
    const uint32_t source = render[RS_SRCBLEND], destination = render[RS_DESTBLEND];
    const bool overAlpha =
        source == BLEND_BOTHSRCALPHA || (source == BLEND_SRCALPHA && destination == BLEND_INVSRCALPHA);
    out.replace = overAlpha || (source == BLEND_ONE && destination == BLEND_INVSRCALPHA);
    // A left out quad writes no depth or stencil either.
    out.skip = overAlpha && !render[RS_ZENABLE] && !render[RS_STENCILENABLE];
    if (!out.replace && !out.skip) return false;
    AlphaArguments(key, out.textureAlpha, out.diffuseAlpha);
    out.diffuse = DiffuseElement();
    if (out.diffuseAlpha && !out.diffuse) return false;
    for (const VertexElement& element : CurrentElements()) {
        if (element.usageIndex != 0 || element.stream != 0) continue;
        if (element.usage == DECLUSAGE_POSITION && element.type == DECLTYPE_FLOAT3) out.position = &element;
        if (element.usage == DECLUSAGE_TEXCOORD && element.type == DECLTYPE_FLOAT2)
            out.coordinates = &element;
    }
    if (!out.position || !out.coordinates) return false;
    out.texture = &textures[0]->Level();
    out.transform = Multiply(Multiply(world, view), projection);
    return true;
}

bool GlDevice::PlaceOfQuad(const QuadBlending& blending, const uint8_t* quad, uint32_t stride,
                           QuadPlace& place) const {
    // Only corners where the edge is (as far as the rasteriser can tell) keep the margins below.
    const auto OnEdge = [](double a, double b) { return std::abs(a - b) <= 1e-3; };
    // Six corners at the four of one rectangle on the target, each side with one texture coordinate.
    double x[6], y[6], u[6], v[6];
    for (int at = 0; at < 6; ++at) {
        float xyz[3], uv[2];
        std::memcpy(xyz, quad + size_t(at) * stride + blending.position->offset, sizeof xyz);
        std::memcpy(uv, quad + size_t(at) * stride + blending.coordinates->offset, sizeof uv);
        const auto& m = blending.transform;
        double clip[4];
        for (int j = 0; j < 4; ++j)
            clip[j] =
                double(xyz[0]) * m[j] + double(xyz[1]) * m[4 + j] + double(xyz[2]) * m[8 + j] + m[12 + j];
        if (std::abs(clip[3] - 1) > 1e-6) return false;
        // In pixels from the target's top left, pixel centres at halves (the draw's half-pixel shift).
        x[at] = (clip[0] + 1) / 2 * viewport.width + 0.5;
        y[at] = (1 - clip[1]) / 2 * viewport.height + 0.5;
        u[at] = uv[0], v[at] = uv[1];
    }
    place.left = *std::min_element(x, x + 6), place.right = *std::max_element(x, x + 6);
    place.top = *std::min_element(y, y + 6), place.bottom = *std::max_element(y, y + 6);
    if (place.right - place.left < 1e-3 || place.bottom - place.top < 1e-3) return false;
    const double unset = std::nan("");
    double uLeft = unset, uRight = unset, vTop = unset, vBottom = unset;
    for (int at = 0; at < 6; ++at) {
        const bool onLeft = OnEdge(x[at], place.left), onTop = OnEdge(y[at], place.top);
        if (!(onLeft || OnEdge(x[at], place.right)) || !(onTop || OnEdge(y[at], place.bottom))) return false;
        double& uSide = onLeft ? uLeft : uRight;
        double& vSide = onTop ? vTop : vBottom;
        if (std::isnan(uSide)) uSide = u[at];
        if (std::isnan(vSide)) vSide = v[at];
        if (uSide != u[at] || vSide != v[at]) return false;
        place.onLeft[at] = onLeft, place.onTop[at] = onTop;
    }
    if (std::isnan(uLeft) || std::isnan(uRight) || std::isnan(vTop) || std::isnan(vBottom)) return false;
    place.uLeft = uLeft, place.uRight = uRight, place.vTop = vTop, place.vBottom = vBottom;
    return true;
}

bool GlDevice::QuadTexels(const QuadBlending& blending, const QuadPlace& place, Rect& texels) const {
    const SurfaceDesc& texture = blending.texture->Desc();
    const auto& stage0 = shadow.sampler[0];
    return SampledTexels(place.left, place.right, place.uLeft, place.uRight, texture.width,
                         stage0[SAMP_ADDRESSU], texels.left, texels.right) &&
           SampledTexels(place.top, place.bottom, place.vTop, place.vBottom, texture.height,
                         stage0[SAMP_ADDRESSV], texels.top, texels.bottom);
}

GlDevice::QuadBlend GlDevice::BlendOfKinds(TexelCoverage::Kind diffuse, TexelCoverage::Kind texture,
                                           const QuadBlending& blending) {
    if (diffuse == TexelCoverage::CLEAR || texture == TexelCoverage::CLEAR)
        return blending.skip ? QuadBlend::Skip : QuadBlend::Blend;
    if (TexelCoverage::Opaque(diffuse) && TexelCoverage::Opaque(texture) && blending.replace)
        return QuadBlend::Replace;
    return QuadBlend::Blend;
}

namespace {

// Whether the six corners differ in nothing but their place and texture coordinate.
bool CornersAlikeButPlace(const uint8_t* quad, uint32_t stride, uint32_t position, uint32_t coordinates) {
    for (uint32_t byte = 0; byte < stride; ++byte) {
        if ((byte >= position && byte < position + 12) || (byte >= coordinates && byte < coordinates + 8))
            continue;
        for (uint32_t corner = 1; corner < 6; ++corner)
            if (quad[size_t(corner) * stride + byte] != quad[byte]) return false;
    }
    return true;
}

// Each pixel centre's texture coordinate well inside one texel row: the bands' edges then lie between
// centres, and each band's own interpolation samples the rows the whole quad's does.
constexpr double ROW_EDGE = 1.0 / 64;

// A quad cut into bands is drawn on its own, with vertices of its own: that pays only where the bands
// spare the rasteriser more than a tile of its blending. A glyph or a small sprite stays in its batch.
constexpr double LEAST_BANDED_AREA = 64 * 64;

// Whether the texel rows start + n * step, n from 0 to count - 1, all lie well inside a row.
bool CentresInsideRows(double start, double step, int64_t count) {
    const auto inside = [](double texel) {
        const double within = texel - std::floor(texel);
        return within >= ROW_EDGE && 1 - within >= ROW_EDGE;
    };
    // A whole number of rows a pixel (a texel a pixel, most often) keeps every centre as far inside its
    // row as the first, give or take the step's rounding.
    const double drift = std::abs(step - std::round(step)) * double(count - 1);
    const double within = start - std::floor(start);
    if (within - drift >= ROW_EDGE && 1 - within - drift >= ROW_EDGE) return true;
    for (int64_t n = 0; n < count; ++n)
        if (!inside(start + double(n) * step)) return false;
    return true;
}

} // namespace

bool GlDevice::BandsOfQuad(const QuadBlending& blending, const uint8_t* quad, uint32_t stride,
                           const QuadPlace& place, const Rect& texels, TexelCoverage::Kind diffuse,
                           std::vector<QuadBand>& out) const {
    out.clear();
    if (!CornersAlikeButPlace(quad, stride, blending.position->offset, blending.coordinates->offset))
        return false;
    // Pixel centres well inside the quad's top and bottom edges; centre first + n samples texel row
    // start + n * step.
    const double first = std::ceil(place.top - 0.5) + 0.5, last = std::floor(place.bottom - 0.5) + 0.5;
    if (first > last || first - place.top < ROW_EDGE || place.bottom - last < ROW_EDGE) return false;
    const double height = blending.texture->Desc().height;
    const double perPixel = (place.vBottom - place.vTop) / (place.bottom - place.top);
    const double start = (place.vTop + (first - place.top) * perPixel) * height, step = perPixel * height;
    const int64_t count = int64_t(last - first) + 1;
    const double end = start + double(count - 1) * step;
    if (std::floor(std::min(start, end)) < texels.top || std::floor(std::max(start, end)) >= texels.bottom ||
        !CentresInsideRows(start, step, count))
        return false;
    const TexelCoverage::RowRuns* runs = blending.texture->RowCoverageOf(texels);
    if (!runs) return false;
    for (int64_t n = 0; n < count;) {
        const int32_t row = int32_t(std::floor(start + double(n) * step));
        const auto run = std::prev(
            std::upper_bound(runs->begin(), runs->end(), row,
                             [](int32_t at, const TexelCoverage::RowRun& each) { return at < each.first; }));
        // The first centre past the run: no centre lies near a row's edge, so none near where it ends.
        int64_t next = count;
        if (step > 0 && std::next(run) != runs->end())
            next = int64_t(std::ceil((std::next(run)->first - start) / step));
        else if (step < 0)
            next = int64_t(std::floor((run->first - start) / step)) + 1;
        next = std::clamp(next, n + 1, count);
        const QuadBlend blend = BlendOfKinds(diffuse, run->kind, blending);
        const double bottom = first + double(next - 1) + 0.5;
        if (!out.empty() && out.back().blend == blend)
            out.back().bottom = bottom;
        else
            out.push_back(QuadBand{out.empty() ? place.top : first + double(n) - 0.5, bottom, blend});
        n = next;
    }
    out.back().bottom = place.bottom;
    for (const QuadBand& band : out)
        if (band.blend != QuadBlend::Blend) return out.size() > 1;
    return false;
}

GlDevice::QuadBlend GlDevice::BlendOfQuad(const QuadBlending& blending, const uint8_t* quad,
                                          uint32_t stride) const {
    TexelCoverage::Kind diffuse = TexelCoverage::OPAQUE, texture = TexelCoverage::OPAQUE;
    if (blending.diffuseAlpha) diffuse = AlphaKind(quad, 6, stride, *blending.diffuse);
    if (blending.textureAlpha && diffuse != TexelCoverage::CLEAR) {
        QuadPlace place;
        Rect texels;
        if (!PlaceOfQuad(blending, quad, stride, place) || !QuadTexels(blending, place, texels))
            return QuadBlend::Blend;
        texture = blending.texture->CoverageOf(texels);
        if (texture == TexelCoverage::MIXED &&
            (place.right - place.left) * (place.bottom - place.top) >= LEAST_BANDED_AREA &&
            BandsOfQuad(blending, quad, stride, place, texels, diffuse, bands))
            return QuadBlend::Bands;
    }
    return BlendOfKinds(diffuse, texture, blending);
}

bool GlDevice::DrawQuadInBands(const QuadBlending& blending, const uint8_t* quad, uint32_t stride) {
    TexelCoverage::Kind diffuse = TexelCoverage::OPAQUE;
    if (blending.diffuseAlpha) diffuse = AlphaKind(quad, 6, stride, *blending.diffuse);
    QuadPlace place;
    Rect texels;
    if (!PlaceOfQuad(blending, quad, stride, place) || !QuadTexels(blending, place, texels) ||
        !BandsOfQuad(blending, quad, stride, place, texels, diffuse, bands))
        return false;
    // Each band's corners lie on the quad's sides, between its top and bottom corners.
    int topOf[2] = {-1, -1}, bottomOf[2] = {-1, -1};
    for (int at = 0; at < 6; ++at)
        (place.onTop[at] ? topOf : bottomOf)[place.onLeft[at]] = at;
    const auto cornerAt = [&](uint8_t* out, int at, double y) {
        const int from = topOf[place.onLeft[at]], to = bottomOf[place.onLeft[at]];
        const double t = (y - place.top) / (place.bottom - place.top);
        std::memcpy(out, quad + size_t(at) * stride, stride);
        if (y == place.top || y == place.bottom) {
            const int same = y == place.top ? from : to;
            std::memcpy(out + blending.position->offset,
                        quad + size_t(same) * stride + blending.position->offset, 12);
            std::memcpy(out + blending.coordinates->offset,
                        quad + size_t(same) * stride + blending.coordinates->offset, 8);
            return;
        }
        float a[5], b[5], c[5];
        std::memcpy(a, quad + size_t(from) * stride + blending.position->offset, 12);
        std::memcpy(a + 3, quad + size_t(from) * stride + blending.coordinates->offset, 8);
        std::memcpy(b, quad + size_t(to) * stride + blending.position->offset, 12);
        std::memcpy(b + 3, quad + size_t(to) * stride + blending.coordinates->offset, 8);
        for (int k = 0; k < 5; ++k)
            c[k] = float(double(a[k]) + (double(b[k]) - double(a[k])) * t);
        std::memcpy(out + blending.position->offset, c, 12);
        std::memcpy(out + blending.coordinates->offset, c + 3, 8);
    };
    bandVertices.clear();
    for (const QuadBand& band : bands) {
        if (band.blend == QuadBlend::Skip) continue;
        const size_t at = bandVertices.size();
        bandVertices.resize(at + 6 * size_t(stride));
        for (int corner = 0; corner < 6; ++corner)
            cornerAt(bandVertices.data() + at + size_t(corner) * stride, corner,
                     place.onTop[corner] ? band.top : band.bottom);
    }
    if (bandVertices.empty()) return true;
    BindArrayBuffer(bandBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bandVertices.size()), bandVertices.data(), GL_STREAM_DRAW);
    ApplyVertexInput(bandBuffer, 0, stride);
    GLint first = 0;
    for (const QuadBand& band : bands) {
        if (band.blend == QuadBlend::Skip) continue;
        if (blendLeftOff != (band.blend == QuadBlend::Replace)) {
            blendLeftOff = band.blend == QuadBlend::Replace;
            ApplyBlend();
        }
        if (!UseDrawProgram()) return false;
        glDrawArrays(GL_TRIANGLES, first, 6);
        first += 6;
    }
    return true;
}

bool GlDevice::DrawCopiesTexelsAsTheyAre() const {
    const auto& render = shadow.render;
    const auto& stage0 = shadow.sampler[0];
    if (packageProgram || !textures[0] || render[RS_ALPHABLENDENABLE] || render[RS_ZENABLE] ||
        render[RS_STENCILENABLE] || render[RS_COLORWRITEENABLE] != 15 || render[RS_CULLMODE] == CULL_CW ||
        render[RS_CULLMODE] == CULL_CCW || render[RS_FILLMODE] != FILL_SOLID ||
        stage0[SAMP_MAGFILTER] > TEXF_POINT || stage0[SAMP_MINFILTER] > TEXF_POINT)
        return false;
    for (size_t slot = 1; slot < targets.size(); ++slot)
        if (targets[slot]) return false;
    const FixedFunctionKey key = CurrentKey();
    return !key.pretransformed && !key.lighting && !key.alphaFunc && !key.fogMode &&
           key.colourOp == TOP_SELECTARG1 && key.colourArg1 == TA_TEXTURE && key.alphaOp == TOP_SELECTARG1 &&
           key.alphaArg1 == TA_TEXTURE;
}

bool GlDevice::TexelsCopiedOverWindow(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices,
                                      uint32_t stride, Rect& texels) const {
    if (primitiveCount != 2 ||
        (type != PT_TRIANGLELIST && type != PT_TRIANGLESTRIP && type != PT_TRIANGLEFAN))
        return false;
    const VertexElement *position = nullptr, *coordinates = nullptr;
    for (const VertexElement& element : CurrentElements()) {
        if (element.usageIndex != 0) continue;
        if (element.usage == DECLUSAGE_POSITION) position = &element;
        if (element.usage == DECLUSAGE_TEXCOORD) coordinates = &element;
    }
    if (!position || !coordinates || position->stream != 0 || position->type != DECLTYPE_FLOAT3 ||
        coordinates->stream != 0 || coordinates->type != DECLTYPE_FLOAT2)
        return false;
    const SurfaceDesc& window = backBuffer->Desc();
    const SurfaceDesc& texture = textures[0]->Level().Desc();
    if (texture.format != window.format || viewport.x != 0 || viewport.y != 0 ||
        viewport.width < window.width || viewport.height < window.height)
        return false;
    const std::array<float, 16> transform = Multiply(Multiply(world, view), projection);
    std::array<int, 6> corners{};
    double offsetX = 0, offsetY = 0;
    for (uint32_t at = 0; at < VertexCount(type, primitiveCount); ++at) {
        float xyz[3], uv[2];
        std::memcpy(xyz, vertices + size_t(at) * stride + position->offset, sizeof xyz);
        std::memcpy(uv, vertices + size_t(at) * stride + coordinates->offset, sizeof uv);
        double clip[4];
        for (int j = 0; j < 4; ++j)
            clip[j] = double(xyz[0]) * transform[j] + double(xyz[1]) * transform[4 + j] +
                      double(xyz[2]) * transform[8 + j] + transform[12 + j];
        if (std::abs(clip[3] - 1) > 1e-6 || !(clip[2] >= 0 && clip[2] <= 1)) return false;
        // In pixels from the window's top left, pixel centres at halves (the draw's half-pixel shift).
        const double x = (clip[0] + 1) / 2 * viewport.width + 0.5;
        const double y = (1 - clip[1]) / 2 * viewport.height + 0.5;
        const bool right = Near(x, window.width), bottom = Near(y, window.height);
        if (!(right || Near(x, 0)) || !(bottom || Near(y, 0))) return false;
        corners[at] = (right ? 1 : 0) + (bottom ? 2 : 0);
        const double texelX = double(uv[0]) * texture.width - x, texelY = double(uv[1]) * texture.height - y;
        if (at == 0) offsetX = std::round(texelX), offsetY = std::round(texelY);
        if (!Near(texelX, offsetX) || !Near(texelY, offsetY)) return false;
    }
    if (!TrianglesFillRectangle(type, corners) || offsetX < 0 || offsetY < 0 ||
        offsetX + window.width > texture.width || offsetY + window.height > texture.height)
        return false;
    texels = Rect{int32_t(offsetX), int32_t(offsetY), int32_t(offsetX + window.width),
                  int32_t(offsetY + window.height)};
    return true;
}

void GlDevice::CopyOverWindow(const Rect& texels) {
    ++s_WindowCopies;
    // A texture that holds nothing but a clear puts that clear on the window.
    if (const std::array<float, 4>* rgba = WaitingClearOf(textures[0]->Level())) {
        waitingWindowClear = *rgba;
        return;
    }
    waitingWindowClear.reset(); // nothing of it would show
    const auto width = static_cast<GLint>(backBuffer->Desc().width);
    const auto height = static_cast<GLint>(backBuffer->Desc().height);
    BindForRead(textures[0]->Level());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    WriteEveryPixel();
    // The window's row 0 is its bottom.
    CountedBlit(sceneFences, texels.left, texels.top, texels.right, texels.bottom, 0, height, width, 0,
                GL_NEAREST);
    // The whole surface over the whole window: the next frame may draw the surface there.
    const SurfaceDesc& shown = textures[0]->Level().Desc();
    if (texels.left == 0 && texels.top == 0 && shown.width == backBuffer->Desc().width &&
        shown.height == backBuffer->Desc().height)
        surfaceShownLast = &textures[0]->Level();
    dirty |= DIRTY_FRAMEBUFFER | DIRTY_RASTER;
}

void GlDevice::ShowSurfaceAsBackBuffer() {
    ++s_WindowCopies;
    if (!backBufferUsed) {
        backBufferUsed = true;
        windowCouldHoldFrame = true;
        frameCoveredFirst = true;
    }
    waitingBackBufferClear.reset(); // nothing of it would show
    backBufferShowsSurface = true;
    surfaceShownLast = surfaceInWindow;
}

namespace {

bool DiffuseArgument(uint8_t argument) {
    return argument == TA_DIFFUSE || argument == TA_CURRENT; // at stage 0 the current colour is the diffuse
}

// A modulation of the texture by an opaque white diffuse colour becomes the texture alone.
void SelectTextureForWhite(uint8_t& op, uint8_t& arg1, uint8_t& arg2) {
    if (op != TOP_MODULATE) return;
    const bool textureAndDiffuse =
        (arg1 == TA_TEXTURE && DiffuseArgument(arg2)) || (arg2 == TA_TEXTURE && DiffuseArgument(arg1));
    if (!textureAndDiffuse) return;
    op = TOP_SELECTARG1;
    arg1 = TA_TEXTURE;
    arg2 = TA_TEXTURE;
}

} // namespace

bool GlDevice::OrthographicW() const {
    // A w of one at every vertex interpolates a constant colour to that very constant; a perspective
    // divide may round it.
    return projection[3] == 0.0f && projection[7] == 0.0f && projection[11] == 0.0f && projection[15] == 1.0f;
}

uint8_t GlDevice::AlphaTestFunction() const {
    const uint32_t function = shadow.render[RS_ALPHAFUNC];
    if (!shadow.render[RS_ALPHATESTENABLE] || function < CMP_NEVER || function >= CMP_ALWAYS) return 0;
    return static_cast<uint8_t>(function);
}

FixedFunctionKey GlDevice::ProgramKey(RunColours colours) const {
    // A tinted or faded picture keeps its colour interpolated, though it is one colour: the software
    // rasteriser takes two triangles for one rectangle only when no input is flat.
    return CurrentKey(colours == RunColours::White);
}

FixedFunctionKey GlDevice::CurrentKey() const {
    return CurrentKey(diffuseWhite);
}

FixedFunctionKey GlDevice::CurrentKey(bool white) const {
    FixedFunctionKey key;
    for (const VertexElement& element : CurrentElements()) {
        if (element.usage == DECLUSAGE_POSITIONT) key.pretransformed = true;
        if (element.usage == DECLUSAGE_COLOR && element.usageIndex == 0) key.vertexDiffuse = true;
    }
    const auto& render = shadow.render;
    key.lighting = render[RS_LIGHTING] != 0 && !key.pretransformed;
    if (!key.lighting) key.vertexDiffuse = false; // the same program serves both without lighting
    key.flatShading = render[RS_SHADEMODE] == SHADE_FLAT;
    const auto& stage = shadow.stage[0];
    key.colourOp = static_cast<uint8_t>(stage[TSS_COLOROP]);
    key.colourArg1 = static_cast<uint8_t>(stage[TSS_COLORARG1] & 0xF);
    key.colourArg2 = static_cast<uint8_t>(stage[TSS_COLORARG2] & 0xF);
    key.alphaOp = static_cast<uint8_t>(stage[TSS_ALPHAOP]);
    key.alphaArg1 = static_cast<uint8_t>(stage[TSS_ALPHAARG1] & 0xF);
    key.alphaArg2 = static_cast<uint8_t>(stage[TSS_ALPHAARG2] & 0xF);
    key.alphaFunc = AlphaTestFunction();
    if (white && !key.lighting && !key.pretransformed && OrthographicW()) {
        // Texture times a diffuse colour of exactly one is the texture: the program that only samples is
        // the one the software rasteriser runs as a plain copy.
        SelectTextureForWhite(key.colourOp, key.colourArg1, key.colourArg2);
        SelectTextureForWhite(key.alphaOp, key.alphaArg1, key.alphaArg2);
    }
    if (render[RS_FOGENABLE]) {
        uint32_t table = render[RS_FOGTABLEMODE], vertex = render[RS_FOGVERTEXMODE];
        if (table >= FOG_EXP && table <= FOG_LINEAR) {
            key.fogMode = static_cast<uint8_t>(table);
            key.fogSource = 1;
        } else if (vertex >= FOG_EXP && vertex <= FOG_LINEAR) {
            key.fogMode = static_cast<uint8_t>(vertex);
            key.fogSource = render[RS_RANGEFOGENABLE] ? 3 : 2;
        }
    }
    return key;
}

void GlDevice::ApplyDrawState() {
    if (surfaceInWindow && DrawSamples(*surfaceInWindow)) ReleaseWindowSurface();
    if (targets[0].Get() == backBuffer.Get()) surfaceShownLast = nullptr;
    const bool depthStencilWanted = DepthStencilWanted();
    // The window's own depth and stencil stand in for the surface's only where nothing reads or writes them;
    // a window with them draws as a target with the surface attached, one without as a target without.
    const bool placedWithDepthStencil = DepthStencilNeeded() || depthStencilWanted != windowHasDepthStencil;
    if (windowCouldHoldFrame && targets[0].Get() == backBuffer.Get() && !drawCopiesOverWindow &&
        !WindowServesTargets(placedWithDepthStencil))
        windowCouldHoldFrame = false;
    if (depthStencilWanted != depthStencilAttached) dirty |= DIRTY_FRAMEBUFFER;
    if (dirty & DIRTY_FRAMEBUFFER) ApplyFramebuffer(false, depthStencilWanted, placedWithDepthStencil);
    if (depthStencilAttached && DepthOrStencilTested()) ClearPendingDepth();
    if (drawingToWindow) ClearWaitingWindow();
    if (!waitingClears.empty()) ClearWaitingOfDraw();
    if (dirty == 0) return;
    if (dirty & DIRTY_VIEWPORT) ApplyViewport();
    if (dirty & DIRTY_BLEND) ApplyBlend();
    if (dirty & DIRTY_DEPTH) ApplyDepth();
    if (dirty & DIRTY_STENCIL) ApplyStencil();
    if (dirty & DIRTY_RASTER) ApplyRaster();
    if (dirty & DIRTY_SAMPLERS) ApplySamplers();
    if (dirty & DIRTY_TEXTURES) ApplyTextures();
    dirty &= DIRTY_VERTEX_INPUT;
}

bool GlDevice::DepthOrStencilTested() const {
    return shadow.render[RS_ZENABLE] || shadow.render[RS_STENCILENABLE];
}

bool GlDevice::DepthStencilNeeded() const {
    if (!depthStencil) return false;
    if (DepthOrStencilTested()) return true;
    const SurfaceDesc& depth = depthStencil->Desc();
    for (const Ref<GlSurface>& target : targets)
        if (target && (target->Desc().width > depth.width || target->Desc().height > depth.height))
            return true;
    return false;
}

bool GlDevice::DepthStencilWanted() const {
    if (!depthStencil) return false;
    const auto& render = shadow.render;
    if (DepthStencilNeeded()) return true;
    // The fast path filters, tests alpha and colours texels in its own way: only unfiltered texels give the
    // very pixels the full path gives, and blended only as they are (a picture drawn in white) or tinted
    // where the products are exact, since its blend is the full path's but its colour products are not.
    const auto& stage0 = shadow.sampler[0];
    if (render[RS_ALPHATESTENABLE] || stage0[SAMP_MAGFILTER] > TEXF_POINT ||
        stage0[SAMP_MINFILTER] > TEXF_POINT)
        return true;
    return render[RS_ALPHABLENDENABLE] &&
           !(blendedDrawsLeaveDepthStencil && (SamplesTextureOnly() || tintsExactly));
}

bool GlDevice::TintsTexture() const {
    if (packageProgram) return false;
    const FixedFunctionKey key = CurrentKey(false);
    const auto textureTimesDiffuse = [](uint8_t op, uint8_t a, uint8_t b) {
        return op == TOP_MODULATE &&
               ((a == TA_TEXTURE && b == TA_DIFFUSE) || (a == TA_DIFFUSE && b == TA_TEXTURE));
    };
    return textureTimesDiffuse(key.colourOp, key.colourArg1, key.colourArg2) &&
           textureTimesDiffuse(key.alphaOp, key.alphaArg1, key.alphaArg2) && key.alphaFunc == 0 &&
           key.fogMode == 0 && !key.lighting;
}

bool GlDevice::TintsExactly(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices,
                            uint32_t stride) {
    // Either path multiplies a texel by a colour in its own way, but alike where one factor is nought or
    // one: in colour, white texels or a tint of channels nought or full; in alpha, opaque texels or a tint
    // clear or opaque. A fade, a faded picture or a coloured rectangle then draws on the fast path the
    // very pixels of the full one.
    if (!blendedDrawsLeaveDepthStencil || diffuseWhite || !vertices || type != PT_TRIANGLELIST ||
        primitiveCount % 2 != 0 || !shadow.render[RS_ALPHABLENDENABLE] || !TintsTexture())
        return false;
    QuadBlending blending;
    if (!QuadBlendingOfDraw(blending) || !blending.diffuse) return false;
    for (uint32_t triangle = 0; triangle < primitiveCount; triangle += 2) {
        const uint8_t* quad = vertices + size_t(triangle) * 3 * stride;
        QuadPlace place;
        Rect texels;
        // One colour over the quad: an interpolated one is the paths' own again.
        if (!CornersAlikeButPlace(quad, stride, blending.position->offset, blending.coordinates->offset) ||
            !PlaceOfQuad(blending, quad, stride, place) || !QuadTexels(blending, place, texels))
            return false;
        const uint32_t colour = VertexColour(quad, 0, stride, *blending.diffuse);
        const auto noughtOrOne = [colour](int shift) {
            const uint32_t channel = (colour >> shift) & 0xFFu;
            return channel == 0 || channel == 0xFFu;
        };
        const bool colourAlone = noughtOrOne(0) && noughtOrOne(8) && noughtOrOne(16);
        // The texels are read only where the tint alone leaves a product inexact.
        if (colourAlone && noughtOrOne(24)) continue;
        const TexelCoverage::Kind kind = blending.texture->CoverageOf(texels);
        if (!(colourAlone || kind == TexelCoverage::WHITE) ||
            !(noughtOrOne(24) || TexelCoverage::Opaque(kind)))
            return false;
    }
    return true;
}

bool GlDevice::SamplesTextureOnly() const {
    if (packageProgram) return false;
    const FixedFunctionKey key = CurrentKey();
    return key.colourOp == TOP_SELECTARG1 && key.colourArg1 == TA_TEXTURE && key.alphaOp == TOP_SELECTARG1 &&
           key.alphaArg1 == TA_TEXTURE && key.alphaFunc == 0 && key.fogMode == 0 && !key.lighting;
}

void GlDevice::ApplyFramebuffer(bool clearsWholeTarget, bool withDepthStencil, bool placedWithDepthStencil) {
    if (dirty & DIRTY_FRAMEBUFFER) {
        sceneFences.EndScene();
        PlaceWindowSurface(placedWithDepthStencil);
        PlaceBackBuffer(clearsWholeTarget, placedWithDepthStencil);
        if (DrawsToWindow() != drawingToWindow) {
            drawingToWindow = DrawsToWindow();
            // The window counts rows from its bottom: with the upper-left origin the image lands with its
            // top row on top and GL's edge rule falls on the same pixels as in a texture.
            glClipControl(drawingToWindow ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
            dirty |= DIRTY_VIEWPORT;
        }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawingToWindow ? 0 : drawFramebuffer);
    if (!(dirty & DIRTY_FRAMEBUFFER)) return;
    dirty &= ~DIRTY_FRAMEBUFFER;
    if (depthStencilAttached != (withDepthStencil && !drawingToWindow)) dirty |= DIRTY_VIEWPORT;
    depthStencilAttached = withDepthStencil && !drawingToWindow;
    if (drawingToWindow) return;
    GLenum drawBuffers[4];
    for (uint32_t slot = 0; slot < targets.size(); ++slot) {
        GLuint name = targets[slot] ? targets[slot]->Name() : 0;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, GL_TEXTURE_2D, name, 0);
        drawBuffers[slot] = name ? GL_COLOR_ATTACHMENT0 + slot : GL_NONE;
    }
    glDrawBuffers(4, drawBuffers);
    if (depthStencil && withDepthStencil) depthStencil->EnsureStorage();
    GLuint depth = depthStencil && withDepthStencil ? depthStencil->Name() : 0;
    bool hasStencil = depthStencil && depthStencil->Desc().format == FMT_D24S8;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                              hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depth);
}

void GlDevice::ApplyViewport() {
    // The driver takes every draw with a corner outside the viewport down its clipping path, where two
    // triangles are no longer drawn as one rectangle, and a scrolling room has pictures across the edges
    // in every frame. The GL viewport reaches further about the same centre and the vertex stage shrinks
    // positions as much, exactly, so each lands on the very pixel it did; a scissor keeps the draws
    // inside the viewport. With depth and stencil attached there is no fast path to gain, and the
    // driver's clipping at the viewport's own edges keeps the texels it has always sampled there.
    const bool depthStencilInPlace = depthStencilAttached || (drawingToWindow && windowHasDepthStencil);
    const GLint most = depthStencilInPlace ? 0 : mostViewport;
    const GLsizei reachX = ViewportReach(viewport.width, most);
    const GLsizei reachY = ViewportReach(viewport.height, most);
    const GLint y = FramebufferY(viewport.y, viewport.height);
    glViewport(GLint(int64_t(viewport.x) - int64_t(reachX - 1) * viewport.width / 2),
               GLint(y - int64_t(reachY - 1) * viewport.height / 2), GLsizei(reachX * viewport.width),
               GLsizei(reachY * viewport.height));
    glDepthRange(viewport.minZ, viewport.maxZ);
    drawScissor = reachX > 1 || reachY > 1;
    if (drawScissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport.x, y, viewport.width, viewport.height);
    } else {
        glDisable(GL_SCISSOR_TEST); // a scissor left from an earlier viewport would cut this one's draws
    }
    uniforms.fixup[2] = 1.0f / float(reachX);
    uniforms.fixup[3] = -1.0f / float(reachY);
    SetFixup(linesDrawn);
    uniforms.viewport[0] = static_cast<float>(viewport.x);
    uniforms.viewport[1] = static_cast<float>(viewport.y);
    uniforms.viewport[2] = static_cast<float>(viewport.width);
    uniforms.viewport[3] = static_cast<float>(viewport.height);
    ++uniforms.viewportVersion;
}

void GlDevice::WriteEveryPixel() {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (drawScissor) EndScissor();
}

void GlDevice::EndScissor() {
    glDisable(GL_SCISSOR_TEST);
    if (drawScissor) dirty |= DIRTY_VIEWPORT;
    drawScissor = false;
}

void GlDevice::SetFixup(bool lines) {
    // Half a pixel right and down, in clip units. With the y flip done here rather than by the clip
    // origin, GL's own tie rule for centres on an edge is Direct3D's top-left one, for points too.
    // Lines go 1/256 pixel (one sub-pixel step) higher: a line from a pixel centre upwards then keeps
    // its first pixel, and one lying between two rows lights the upper row.
    float right = 0.5f, down = lines ? 0.5f - 1.0f / 256 : 0.5f;
    uniforms.fixup[0] = 2.0f * right / viewport.width;
    uniforms.fixup[1] = -2.0f * down / viewport.height;
    linesDrawn = lines;
    ++uniforms.viewportVersion;
}

void GlDevice::ApplyBlend() {
    const auto& render = shadow.render;
    if (!render[RS_ALPHABLENDENABLE] || blendLeftOff) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    uint32_t source = render[RS_SRCBLEND], destination = render[RS_DESTBLEND];
    if (source == BLEND_BOTHSRCALPHA || source == BLEND_BOTHINVSRCALPHA) {
        bool inverse = source == BLEND_BOTHINVSRCALPHA;
        glBlendFunc(inverse ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA,
                    inverse ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
        return;
    }
    glBlendFunc(BlendFactor(source), BlendFactor(destination));
}

void GlDevice::ApplyDepth() {
    const auto& render = shadow.render;
    if (render[RS_ZENABLE] && depthStencil)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(render[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunction(render[RS_ZFUNC]));
}

void GlDevice::ApplyStencil() {
    const auto& render = shadow.render;
    if (render[RS_STENCILENABLE])
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunction(render[RS_STENCILFUNC]), static_cast<GLint>(render[RS_STENCILREF]),
                  render[RS_STENCILMASK]);
    glStencilOp(StencilOperation(render[RS_STENCILFAIL]), StencilOperation(render[RS_STENCILZFAIL]),
                StencilOperation(render[RS_STENCILPASS]));
    glStencilMask(render[RS_STENCILWRITEMASK]);
}

void GlDevice::ApplyRaster() {
    const auto& render = shadow.render;
    GLenum fill = render[RS_FILLMODE] == FILL_POINT       ? GL_POINT
                  : render[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                                          : GL_FILL;
    glPolygonMode(GL_FRONT_AND_BACK, fill);
    // A triangle clockwise on the screen is a GL back face (see InitGlState).
    switch (render[RS_CULLMODE]) {
    case CULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    case CULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    uint32_t mask = render[RS_COLORWRITEENABLE];
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
}

void GlDevice::ApplySamplers() {
    for (uint32_t stage = 0; stage < SAMPLER_STAGES; ++stage) {
        const auto& states = shadow.sampler[stage];
        auto& applied = appliedSamplers[stage];
        if (states == applied) continue;
        GLuint sampler = samplers[stage];
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            states[SAMP_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            states[SAMP_MINFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(states[SAMP_ADDRESSU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(states[SAMP_ADDRESSV]));
        applied = states;
    }
}

void GlDevice::ApplyTextures() {
    for (uint32_t stage = 0; stage < TEXTURE_STAGES; ++stage) {
        GLuint name = textures[stage] ? textures[stage]->Level().Name() : 0;
        if (stage == 0 && name == 0) name = whiteTexture;
        if (boundTextures[stage] == name) continue;
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, name);
        boundTextures[stage] = name;
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlDevice::BindTextureForUpload(GLuint name) {
    // The texture may be drawn from in the scene under way.
    sceneFences.EndScene();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    boundTextures[0] = name;
    dirty |= DIRTY_TEXTURES;
}

void GlDevice::ForgetTexture(GLuint name) {
    for (GLuint& bound : boundTextures)
        if (bound == name) bound = ~0u;
}

void GlDevice::DeleteSurfaceObject(const GlSurface& surface) {
    GLint drawn = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    GLuint name = surface.Name();
    if (surface.IsDepth()) {
        glDeleteRenderbuffers(1, &name);
    } else {
        ForgetTexture(name);
        glDeleteTextures(1, &name);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    // What was attached beside it is attached again at the next draw.
    dirty |= DIRTY_FRAMEBUFFER;
}

void GlDevice::ForgetBuffer(GLuint name) {
    if (arrayBufferBinding == name) arrayBufferBinding = ~0u;
    if (appliedInput.buffer == name) appliedInput = AppliedInput{};
}

void GlDevice::BindArrayBuffer(GLuint name) {
    if (arrayBufferBinding == name) return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    arrayBufferBinding = name;
}

void GlDevice::ApplyVertexInput(GLuint buffer, uint32_t offset, uint32_t stride) {
    const std::vector<VertexElement>& elements = CurrentElements();
    bool same = !(dirty & DIRTY_VERTEX_INPUT) && appliedInput.buffer == buffer &&
                appliedInput.offset == offset && appliedInput.stride == stride &&
                appliedInput.elements == &elements;
    if (same) return;
    BindArrayBuffer(buffer);
    uint32_t enabled = 0;
    for (const VertexElement& element : elements) {
        int location = AttributeLocation(element);
        if (location < 0 || element.stream != 0) continue;
        const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + element.offset));
        switch (element.type) {
        case DECLTYPE_D3DCOLOR:
            // Colours are stored B, G, R, A; the program receives red first.
            glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
            break;
        case DECLTYPE_UBYTE4:
            glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, pointer);
            break;
        default:
            glVertexAttribPointer(location, static_cast<GLint>(element.type - DECLTYPE_FLOAT1 + 1), GL_FLOAT,
                                  GL_FALSE, stride, pointer);
            break;
        }
        enabled |= 1u << location;
    }
    for (GLuint location = 0; location < 16; ++location) {
        if (enabled & (1u << location))
            glEnableVertexAttribArray(location);
        else
            glDisableVertexAttribArray(location);
    }
    appliedInput = AppliedInput{buffer, offset, stride, &elements};
    dirty &= ~DIRTY_VERTEX_INPUT;
}

Result GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t value, uint32_t pool,
                                    VertexBuffer** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    if (length == 0) return INVALIDCALL;
    auto* buffer = new GlVertexBuffer(this, VertexBufferDesc{length, usage, value, pool});
    if (!buffer->Create()) {
        buffer->Release();
        return OUTOFVIDEOMEMORY;
    }
    *out = buffer;
    return OK;
}

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               uint32_t format, uint32_t pool, Texture** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    GlFormat glFormat;
    if (width == 0 || height == 0 || !GlFormatOf(format, glFormat)) return INVALIDCALL;
    if (width > caps.maxTextureWidth || height > caps.maxTextureHeight) return INVALIDCALL;
    SurfaceDesc desc{format, usage, pool, width, height, 0};
    auto* texture = new GlTexture(this, desc);
    if (!texture->Level().Create()) {
        texture->Release();
        return OUTOFVIDEOMEMORY;
    }
    *out = texture;
    return OK;
}

Result GlDevice::UpdateTexture(Texture* source, Texture* destination) {
    auto* from = static_cast<GlTexture*>(source);
    auto* to = static_cast<GlTexture*>(destination);
    if (!from || !to || from == to) return INVALIDCALL;
    const SurfaceDesc &a = from->Level().Desc(), &b = to->Level().Desc();
    if (a.width != b.width || a.height != b.height || a.format != b.format) return INVALIDCALL;
    return StretchRect(&from->Level(), nullptr, &to->Level(), nullptr, TEXF_POINT);
}

Result GlDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (stage >= TEXTURE_STAGES) return INVALIDCALL;
    auto* glTexture = static_cast<GlTexture*>(texture);
    if (textures[stage].Get() == glTexture) return OK;
    if (glTexture) {
        glTexture->Level().EnsureStorage();
        glTexture->AddRef();
    }
    textures[stage] = Ref<GlTexture>(glTexture);
    dirty |= DIRTY_TEXTURES;
    return OK;
}

Result GlDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                    uint32_t, bool lockable, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    GlFormat glFormat;
    if (width == 0 || height == 0 || IsDepthFormat(format) || !GlFormatOf(format, glFormat))
        return INVALIDCALL;
    if (multiSample > 1) return NOTAVAILABLE;
    return MakeSurface(SurfaceDesc{format, USAGE_RENDERTARGET, POOL_DEFAULT, width, height, 0}, lockable,
                       out);
}

Result GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                           uint32_t multiSample, uint32_t, bool, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    if (width == 0 || height == 0 || !IsDepthFormat(format)) return INVALIDCALL;
    if (multiSample > 1) return NOTAVAILABLE;
    return MakeSurface(SurfaceDesc{format, USAGE_DEPTHSTENCIL, POOL_DEFAULT, width, height, 0}, false, out);
}

Result GlDevice::MakeSurface(const SurfaceDesc& desc, bool lockable, Surface** out) {
    auto* surface = new GlSurface(this, desc, lockable, nullptr);
    if (!surface->Create()) {
        surface->Release();
        return OUTOFVIDEOMEMORY;
    }
    *out = surface;
    return OK;
}

GlSurface* GlDevice::TargetSurface(Surface* surface) const {
    return static_cast<GlSurface*>(surface);
}

Result GlDevice::SetRenderTarget(uint32_t slot, Surface* surface) {
    if (slot >= caps.simultaneousRenderTargets || slot >= targets.size()) return INVALIDCALL;
    GlSurface* target = TargetSurface(surface);
    if (!target && slot == 0) return INVALIDCALL;
    if (target && (target->IsDepth() || !(target->Desc().usage & USAGE_RENDERTARGET))) return INVALIDCALL;
    if (target) target->AddRef();
    targets[slot] = Ref<GlSurface>(target);
    dirty |= DIRTY_FRAMEBUFFER;
    if (slot == 0) {
        viewport = Viewport{0, 0, target->Desc().width, target->Desc().height, 0.0f, 1.0f};
        dirty |= DIRTY_VIEWPORT;
    }
    return OK;
}

Result GlDevice::GetRenderTarget(uint32_t slot, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    return HandOut<Surface>(slot < targets.size() ? targets[slot].Get() : nullptr, out);
}

Result GlDevice::SetDepthStencilSurface(Surface* surface) {
    GlSurface* depth = TargetSurface(surface);
    if (depth && !depth->IsDepth()) return INVALIDCALL;
    if (depth) depth->AddRef();
    depthStencil = Ref<GlSurface>(depth);
    dirty |= DIRTY_FRAMEBUFFER | DIRTY_DEPTH;
    return OK;
}

Result GlDevice::GetDepthStencilSurface(Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    return HandOut<Surface>(depthStencil.Get(), out);
}

Result GlDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t, Surface** out) {
    if (!out) return INVALIDCALL;
    *out = nullptr;
    if (swapChain != 0 || index != 0) return INVALIDCALL;
    return HandOut<Surface>(backBuffer.Get(), out);
}

void GlDevice::MakePixelsCurrent(const GlSurface& surface) {
    if (surfaceInWindow && (&surface == surfaceInWindow || &surface == backBuffer.Get()))
        ReleaseWindowSurface();
    if (&surface == backBuffer.Get()) KeepBackBufferInTexture();
    ClearWaiting(surface);
}

void GlDevice::BindForRead(const GlSurface& surface) {
    MakePixelsCurrent(surface);
    sceneFences.EndScene();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.Name(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

Result GlDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                             const Rect* destinationRect, uint32_t filter) {
    GlSurface* from = TargetSurface(source);
    GlSurface* to = TargetSurface(destination);
    if (!from || !to || from == to || from->IsDepth() || to->IsDepth()) return INVALIDCALL;
    Rect a, b;
    if (!ResolveRect(sourceRect, from->Desc().width, from->Desc().height, a) ||
        !ResolveRect(destinationRect, to->Desc().width, to->Desc().height, b))
        return INVALIDCALL;
    MakePixelsCurrent(*to);
    from->EnsureStorage();
    to->EnsureStorage();
    to->PixelsChanged();
    BindForRead(*from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    // The draw framebuffer is borrowed: its attachments are put back at the next draw.
    for (GLenum slot = 1; slot < 4; ++slot)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to->Name(), 0);
    GLenum first = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &first);
    bool sameSize = a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
    GLenum glFilter = !sameSize && filter == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    WriteEveryPixel();
    CountedBlit(sceneFences, a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom, glFilter);
    dirty |= DIRTY_FRAMEBUFFER | DIRTY_RASTER;
    return OK;
}

} // namespace host::gpu
