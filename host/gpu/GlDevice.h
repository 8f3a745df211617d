#pragma once
// The device over OpenGL 3.3 core. Every target is a texture in a framebuffer object whose row 0 is the
// top (y turned over in the vertex stage, depth 0 to 1). The back buffer is one too, except from a frame
// that begins by clearing it whole while the window's buffers match it: such frames draw straight into
// the window with an upper-left clip origin, which puts every pixel where the texture would have it, so
// Present only swaps; a frame that begins without a clear draws over the last one where it is (the window
// keeps its back buffer over a swap). Anything the window cannot serve (several targets, another depth
// surface, a read, a program reading window positions, a resized window) first copies the window into the
// texture, where the frame then goes on. In the window, the frame's whole clear waits for the first thing
// that reads or draws there: a texture drawn texel for texel over the whole window (the application
// surface put on the screen) is copied there instead, and the clear under it is never done. A whole colour
// clear of any other target waits likewise for the first draw into it or use of its pixels; a texture that
// holds nothing but such a clear, copied over the window, becomes the window's clear.

#include "host/gpu/GlContext.h"
#include "host/gpu/GlHeaders.h"
#include "host/gpu/GlPackageProgram.h"
#include "host/gpu/GlProgram.h"
#include "host/gpu/GpuCommon.h"
#include "host/gpu/SceneFences.h"
#include "host/gpu/TexelCoverage.h"

#include <optional>
#include <set>

namespace host::gpu {

class GlDevice;
class GlTexture;

// How a format lives in GL.
struct GlFormat {
    GLenum internalFormat = 0, format = 0, type = 0;
    bool onesForMissingChannels = false; // read missing green, blue and alpha as 1
    bool opaque = false;                 // alpha reads 1
};
bool GlFormatOf(uint32_t format, GlFormat& out);

// A colour target or texture level (a GL texture) or a depth-stencil surface (a renderbuffer).
class GlSurface : public Surface {
  public:
    GlSurface(GlDevice* device, const SurfaceDesc& desc, bool lockable, GlTexture* container);
    ~GlSurface() override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    Result GetDesc(SurfaceDesc& out) override;
    Result LockRect(LockedRect& out, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;
    // A rectangle (the whole surface when null) from rows `pitch` bytes apart; INVALIDCALL where a lock
    // of it would be refused.
    Result Write(const Rect* rect, const void* pixels, int32_t pitch);

    // Makes the GL object; false when GL refused the size or format.
    bool Create();
    // A texture's level has no storage until its first pixels come (Write) or something else needs it; a
    // depth-stencil surface none until a draw or clear attaches it.
    void EnsureStorage();
    void Resize(uint32_t width, uint32_t height);
    void Forget(); // the device is going away: the GL object goes with its context
    GLuint Name() const { return name; }
    // Whether a rectangle of texels is all clear or all opaque; always MIXED for a target, which draws
    // change, and for formats other than 32-bit colour with alpha.
    TexelCoverage::Kind CoverageOf(const Rect& texels);
    // The runs of rows of one coverage in the rectangle, top first, worked out once; null where they cannot
    // be known.
    const TexelCoverage::RowRuns* RowCoverageOf(const Rect& texels);
    void PixelsChanged() { coverage.Forget(); }
    bool IsDepth() const { return IsDepthFormat(desc.format) && !container; }
    const SurfaceDesc& Desc() const { return desc; }

  private:
    void MakeStorage(const void* pixels);
    bool CoverageKnowable(const Rect& texels) const;
    std::vector<uint8_t> ReadTexels(const Rect& texels);

    GlDevice* device;
    SurfaceDesc desc;
    bool lockable;
    bool hasStorage = true;
    GlTexture* container;
    GLuint name = 0;
    uint32_t references = 1;
    bool locked = false;
    Rect lockRect;
    uint32_t lockFlags = 0;
    std::vector<uint8_t> lockBuffer;
    TexelCoverage coverage;
};

class GlTexture : public RefCounted<Texture> {
  public:
    GlTexture(GlDevice* device, const SurfaceDesc& desc);
    ~GlTexture() override;
    uint32_t GetLevelCount() override { return 1; }
    Result GetLevelDesc(uint32_t level, SurfaceDesc& out) override;
    Result GetSurfaceLevel(uint32_t level, Surface** out) override;
    Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;
    Result WriteRect(uint32_t level, const Rect* rect, const void* pixels, int32_t pitch) override;
    Result AddDirtyRect(const Rect*) override { return OK; }
    void PreLoad() override {}
    uint32_t SetPriority(uint32_t value) override;
    GlSurface& Level() { return level; }

  private:
    GlSurface level;
    uint32_t priority = 0;
};

class GlVertexBuffer : public RefCounted<VertexBuffer> {
  public:
    GlVertexBuffer(GlDevice* device, const VertexBufferDesc& desc);
    ~GlVertexBuffer() override;
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;
    Result GetDesc(VertexBufferDesc& out) override;
    bool Create();
    void Forget();
    GLuint Name() const { return name; }
    uint32_t Length() const { return desc.length; }
    const uint8_t* Contents() const { return shadow.data(); }
    // Sends the unlocked bytes before `end` that GL does not have yet, for a draw that reads up to there.
    void SendUpTo(uint32_t end);

  private:
    // Sends [from, to) of the waiting bytes; the waiting range keeps what lies outside.
    void Send(uint32_t from, uint32_t to);

    GlDevice* device;
    VertexBufferDesc desc;
    GLuint name = 0;
    std::vector<uint8_t> shadow;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0, lockFlags = 0;
    // Unlocked bytes GL has not had yet: a lock spans the rest of a batch's buffer while only its start
    // gets written, so the bytes go over when a draw reads them, never further than it reads.
    uint32_t waitingStart = 0, waitingEnd = 0;
    bool waitingDiscard = false;
};

class GlDevice : public DeviceBase {
  public:
    GlDevice(std::unique_ptr<GlContext> context, const Caps& caps, const DisplayMode& mode);
    ~GlDevice() override;
    // Sets up GL and the back buffer; false with the reason on the message sink.
    bool Init(PresentParameters& params);

    Result TestCooperativeLevel() override { return OK; }
    Result Reset(PresentParameters& params) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport& out) override;

    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t& value) override;
    Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetTransform(uint32_t slot, const float* matrix) override;
    Result GetTransform(uint32_t slot, float* matrix) override;
    Result SetLight(uint32_t index, const Light& light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result SetMaterial(const Material& value) override;

    Result SetFVF(uint32_t fvf) override;
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override;
    Result SetVertexDeclaration(VertexDeclaration* declaration) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                              VertexBuffer** out) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool, Texture** out) override;
    Result UpdateTexture(Texture* source, Texture* destination) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                              uint32_t quality, bool lockable, Surface** out) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                     uint32_t quality, bool discard, Surface** out) override;
    Result SetRenderTarget(uint32_t slot, Surface* surface) override;
    Result GetRenderTarget(uint32_t slot, Surface** out) override;
    Result SetDepthStencilSurface(Surface* surface) override;
    Result GetDepthStencilSurface(Surface** out) override;
    Result GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** out) override;
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                       const Rect* destinationRect, uint32_t filter) override;

    Result CreateProgram(const char* vertex, const char* fragment, const std::vector<std::string>& attributes,
                         Program** out, ProgramError& error) override;
    Result SetProgram(Program* program) override;
    Result SetProgramConstantF(bool vertexStage, uint32_t start, const float* data, uint32_t count) override;
    Result SetProgramConstantI(bool vertexStage, uint32_t start, const int32_t* data,
                               uint32_t count) override;
    Result SetProgramConstantB(bool vertexStage, uint32_t start, const int32_t* data,
                               uint32_t count) override;

    // For the resources: what they need of the device's GL state.
    void Track(GlSurface* surface) { surfaces.insert(surface); }
    void Untrack(GlSurface* surface);
    void Track(GlVertexBuffer* buffer) { buffers.insert(buffer); }
    void Untrack(GlVertexBuffer* buffer);
    void Track(GlPackageProgram* program) { packagePrograms.insert(program); }
    // The program is going: it is no longer tracked nor current.
    void ForgetProgram(GlPackageProgram* program);
    // A program was made current behind the device's back (while one was being made).
    void ProgramInUse(GLuint name);
    // Binds a colour surface to the read framebuffer for glReadPixels and blits.
    void BindForRead(const GlSurface& surface);
    // The surface's pixels are about to be read or written from memory or by a copy, which reaches the
    // back buffer's texture only: a frame drawn in the window moves there first, and a clear still
    // waiting is done.
    void MakePixelsCurrent(const GlSurface& surface);
    void BindArrayBuffer(GLuint name);
    // A deleted name can come back for a new object: nothing may still count as bound to it.
    void ForgetTexture(GLuint name);
    // Deletes a surface's texture or renderbuffer. The driver detaches a deleted image only from the
    // framebuffers bound at that moment, and one still attached to another keeps its storage alive:
    // the device's own framebuffers are bound for the deletion and the bindings put back after.
    void DeleteSurfaceObject(const GlSurface& surface);
    void ForgetBuffer(GLuint name);
    void BindTextureForUpload(GLuint name);
    Result ReadWindow(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height);

  private:
    enum DirtyBits : uint32_t {
        DIRTY_FRAMEBUFFER = 1 << 0,
        DIRTY_VIEWPORT = 1 << 1,
        DIRTY_BLEND = 1 << 2,
        DIRTY_DEPTH = 1 << 3,
        DIRTY_STENCIL = 1 << 4,
        DIRTY_RASTER = 1 << 5,
        DIRTY_SAMPLERS = 1 << 6,
        DIRTY_TEXTURES = 1 << 7,
        DIRTY_VERTEX_INPUT = 1 << 8,
        DIRTY_ALL = 0x1FF,
    };
    struct StreamSource {
        Ref<GlVertexBuffer> buffer;
        uint32_t offset = 0, stride = 0;
    };
    // What the bound vertex array currently points at.
    struct AppliedInput {
        GLuint buffer = 0;
        uint32_t offset = 0, stride = 0;
        const std::vector<VertexElement>* elements = nullptr;
    };

    bool MakeBackBuffer(const PresentParameters& params);
    void ResetStates();
    void InitGlState();
    void MarkRenderState(uint32_t state);
    void ApplyDrawState();
    // withDepthStencil: the surface is attached when drawing into a texture; placedWithDepthStencil: what
    // is drawn needs the surface itself, which the window cannot stand in for.
    void ApplyFramebuffer(bool clearsWholeTarget, bool withDepthStencil, bool placedWithDepthStencil);
    // The depth-stencil surface is attached only while a draw could tell: an unfiltered draw that neither
    // tests nor writes depth or stencil, and blends only texels as they are or exactly tinted (where the
    // rasteriser allows it), then goes to a target with colour alone, which the software rasteriser fills
    // on its fast path for plain rectangles.
    bool DepthStencilWanted() const;
    // The draw's colour is its texel, untouched (the generated program that only samples the texture).
    bool SamplesTextureOnly() const;
    // Texels times the diffuse colour, in colour and alpha, and nothing else.
    bool TintsTexture() const;
    // Whether a blended list of quads tints its texels where every product is exact.
    bool TintsExactly(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride);
    bool DepthOrStencilTested() const;
    // The draw reads or writes the depth-stencil surface, or is limited by its size: attaching it is more
    // than a way to keep the software rasteriser off its fast path.
    bool DepthStencilNeeded() const;
    // Where the back buffer's pixels live this frame; decided at its first use after Present.
    void PlaceBackBuffer(bool clearsWholeTarget, bool withDepthStencil);
    bool WindowFitsBackBuffer() const;
    // Whether the window can hold the back buffer for a draw to the targets: it has no depth or stencil.
    bool WindowServesTargets(bool withDepthStencil) const;
    bool DrawsToWindow() const {
        return targets[0].Get() == backBuffer.Get() ? backBufferInWindow && !surfaceInWindow
                                                    : surfaceInWindow && targets[0].Get() == surfaceInWindow;
    }
    // Copies the window into the back buffer's texture, where the frame goes on.
    void MoveBackBufferToTexture();
    // Copies the window, row 0 at the top, into the surface's texture.
    void CopyWindowInto(GlSurface& surface);
    // A surface the frame before put over the whole window, texel for texel and last (the application
    // surface of the common frame), is drawn in the window itself from its next whole clear on, so that
    // putting it there again costs nothing. The rest live in GlWindowSurface.cpp.
    bool SurfaceCanTakeWindow(const GlSurface& surface) const;
    void TakeWindowForSurface(GlSurface& surface, const std::array<float, 4>& rgba);
    // Whether a clear of the back buffer can wait beside the surface in the window: a whole one, whose
    // depth and stencil part can wait too.
    bool KeepBackBufferClearBesideSurface(uint32_t flags, const std::array<float, 4>& rgba, float z,
                                          uint32_t stencil, bool coversTarget);
    // The draw under way puts the surface in the window over the whole window, texel for texel.
    bool ShowsSurfaceInWindow(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices,
                              uint32_t stride) const;
    void ShowSurfaceAsBackBuffer();
    // What the window holds stays there only while what comes next can be drawn there.
    void PlaceWindowSurface(bool withDepthStencil);
    // The surface's pixels go back to its texture, and the window is the back buffer's again.
    void ReleaseWindowSurface();
    bool DrawSamples(const GlSurface& surface) const;
    // At Present: what the next frame may draw in the window.
    void ChooseSurfaceForWindow();
    void ForgetWindowSurface(const GlSurface* surface);
    // For what only the texture serves (a read, a copy into it): the next frame starts there too.
    void KeepBackBufferInTexture();
    // A depth-stencil clear waits until a draw tests depth or stencil in the surface: a frame that never
    // does costs no pass over it. False when the clear must be done now.
    bool DeferDepthClear(uint32_t flags, float z, uint32_t stencil);
    // Does the waiting clear of the depth-stencil surface attached.
    void ClearPendingDepth();
    // Does the waiting clear of the window's colour, before anything else reads or draws there.
    void ClearWaitingWindow();
    // A whole colour clear of a target other than the back buffer waits until the target is drawn into,
    // sampled, read or copied; a later whole clear replaces it.
    void KeepClearWaiting(GlSurface& surface, const std::array<float, 4>& rgba);
    const std::array<float, 4>* WaitingClearOf(const GlSurface& surface) const;
    void DropWaitingClear(const GlSurface& surface);
    // Does the surface's waiting clear, if it has one.
    void ClearWaiting(const GlSurface& surface);
    // Does the waiting clears of the targets bound, in the draw framebuffer.
    void ClearWaitingTargets();
    // Does the waiting clears of what the draw about to be made samples or draws into.
    void ClearWaitingOfDraw();
    // A rectangle's y from the top of a target, as GL's framebuffer of the current draw counts it.
    GLint FramebufferY(int64_t top, int64_t height) const;
    void ApplyViewport();
    void SetFixup(bool lines);
    // Blits and clears write every pixel asked, whatever the colour mask or the draws' scissor say.
    void WriteEveryPixel();
    // Leaves the scissor test off; the next draw sets its own again.
    void EndScissor();
    void ApplyBlend();
    void ApplyDepth();
    void ApplyStencil();
    void ApplyRaster();
    void ApplySamplers();
    void ApplyTextures();
    void ApplyProgram();
    void ApplyVertexInput(GLuint buffer, uint32_t offset, uint32_t stride);
    // Makes the program that draws current: the package program when one is set, else the generated one.
    bool UseDrawProgram();
    void UseProgramName(GLuint name);
    Result WriteConstants(bool vertexStage, uint32_t start, GlPackageProgram::Registers kind,
                          const void* data, uint32_t count);
    const std::vector<VertexElement>& CurrentElements() const;
    // The fixed-function state as a program key, taking the draw's diffuse colour as given (white: opaque
    // white at every vertex).
    FixedFunctionKey CurrentKey() const;
    FixedFunctionKey CurrentKey(bool white) const;
    // How a run of triangles has its diffuse colour: any colours, or opaque white everywhere.
    enum class RunColours : uint8_t { Interpolated = 0, White = 1 };
    // The key of the program that draws a run of triangles with such colours.
    FixedFunctionKey ProgramKey(RunColours colours) const;
    const VertexElement* DiffuseElement() const; // null where it is not a packed colour of stream 0
    RunColours TriangleColours(const uint8_t* triangle, uint32_t stride, const VertexElement& diffuse) const;
    // How a quad of a blended list meets what lies under it: blended, put over it as it is (its every
    // fragment opaque) or left out (its every fragment clear).
    // A quad over texels of each kind in bands of rows is drawn band by band.
    enum class QuadBlend : uint8_t { Blend = 0, Replace = 1, Skip = 2, Bands = 3 };
    struct QuadBlending {
        bool replace = false, skip = false; // what the blend state lets an opaque or a clear quad do
        bool textureAlpha = false, diffuseAlpha = false; // what the fragment's alpha is the product of
        GlSurface* texture = nullptr;
        const VertexElement *position = nullptr, *coordinates = nullptr, *diffuse = nullptr;
        std::array<float, 16> transform{};
    };
    bool QuadBlendingOfDraw(QuadBlending& out);
    // A quad as it lands on the target: a rectangle in pixels (centres at halves), each side with one
    // texture coordinate, and the sides each corner lies on.
    struct QuadPlace {
        double left = 0, right = 0, top = 0, bottom = 0;
        double uLeft = 0, uRight = 0, vTop = 0, vBottom = 0;
        std::array<bool, 6> onLeft{}, onTop{};
    };
    bool PlaceOfQuad(const QuadBlending& blending, const uint8_t* quad, uint32_t stride,
                     QuadPlace& place) const;
    bool QuadTexels(const QuadBlending& blending, const QuadPlace& place, Rect& texels) const;
    // Rows of a quad's pixels, from top to bottom edge, drawn one way.
    struct QuadBand {
        double top = 0, bottom = 0;
        QuadBlend blend = QuadBlend::Blend;
    };
    // The quad cut across where the rows of texels it samples change kind; false unless that gives a
    // band drawn other than blended, each pixel row samples one texel row, and its corners differ only in
    // place and texture coordinate.
    bool BandsOfQuad(const QuadBlending& blending, const uint8_t* quad, uint32_t stride,
                     const QuadPlace& place, const Rect& texels, TexelCoverage::Kind diffuse,
                     std::vector<QuadBand>& bands) const;
    static QuadBlend BlendOfKinds(TexelCoverage::Kind diffuse, TexelCoverage::Kind texture,
                                  const QuadBlending& blending);
    QuadBlend BlendOfQuad(const QuadBlending& blending, const uint8_t* quad, uint32_t stride) const;
    bool DrawQuadInBands(const QuadBlending& blending, const uint8_t* quad, uint32_t stride);
    Result DrawTrianglesInRuns(uint32_t triangles, GLuint buffer, uint32_t offset, uint32_t firstVertex,
                               const uint8_t* vertices, uint32_t stride);
    // The alpha test's comparison while it can fail a fragment; 0 when it is off or always passes.
    uint8_t AlphaTestFunction() const;
    // The lighting uniforms from the lights, the material, the ambient colour and the view.
    void UpdateLighting();
    Result Draw(uint32_t type, uint32_t primitiveCount, GLuint buffer, uint32_t offset, uint32_t stride,
                uint32_t firstVertex, const uint8_t* vertices);
    // Whether a draw's pixels would be the texels of stage 0 as they are (sampled unfiltered, no blending,
    // tests or colour mask): then the draw can be a copy.
    bool DrawCopiesTexelsAsTheyAre() const;
    // The texels a draw of two triangles puts one for one over the whole window; false for any other draw.
    bool TexelsCopiedOverWindow(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices,
                                uint32_t stride, Rect& texels) const;
    // Copies the texels over the window without a pass of the rasteriser (the application surface put on
    // the screen pixel for pixel), which leaves nothing of a waiting clear.
    void CopyOverWindow(const Rect& texels);
    // Whether every vertex of a draw has an opaque white diffuse colour.
    bool DiffuseAllWhite(const uint8_t* vertices, uint32_t count, uint32_t stride) const;
    // Whether the projection leaves w at one, as a 2D one does.
    bool OrthographicW() const;
    uint32_t UploadUserVertices(const void* vertices, uint32_t bytes, uint32_t stride);
    GlSurface* TargetSurface(Surface* surface) const;
    Result MakeSurface(const SurfaceDesc& desc, bool lockable, Surface** out);
    void ForgetResources();

    std::unique_ptr<GlContext> context;
    PresentParameters present;
    StateShadow shadow;
    uint32_t dirty = DIRTY_ALL;
    std::array<Ref<GlTexture>, TEXTURE_STAGES> textures;
    std::array<GLuint, TEXTURE_STAGES> boundTextures{};
    std::array<GLuint, SAMPLER_STAGES> samplers{};
    std::array<std::array<uint32_t, SAMPLER_STATE_COUNT>, SAMPLER_STAGES> appliedSamplers{};
    std::array<Ref<GlSurface>, 4> targets;
    Ref<GlSurface> depthStencil;
    Ref<GlSurface> backBuffer;
    Ref<GlSurface> autoDepthStencil;
    Viewport viewport;
    std::array<float, 16> world{}, view{}, projection{};
    std::array<Light, MAX_LIGHTS> lights{};
    std::array<bool, MAX_LIGHTS> lightEnabled{};
    Material material;
    Ref<VertexDeclaration> declaration;
    uint32_t fvf = 0;
    std::vector<VertexElement> fvfElements;
    StreamSource stream;
    AppliedInput appliedInput;
    FixedFunctionPrograms programs;
    FixedFunctionUniforms uniforms;
    struct PendingDepthClear {
        GlSurface* surface = nullptr; // dropped with the surface
        GLbitfield mask = 0;
        float depth = 1;
        GLint stencil = 0, x = 0, y = 0;
        GLsizei width = 0, height = 0;
    };
    std::vector<PendingDepthClear> pendingDepthClears;
    std::optional<std::array<float, 4>> waitingWindowClear; // a whole clear of the window, not yet done
    struct WaitingClear {
        GlSurface* surface = nullptr; // dropped with the surface
        std::array<float, 4> rgba{};
    };
    std::vector<WaitingClear> waitingClears; // whole colour clears of other targets, not yet done
    GLuint drawFramebuffer = 0, readFramebuffer = 0, depthFramebuffer = 0, clearFramebuffer = 0;
    GLuint vertexArray = 0, whiteTexture = 0;
    GLuint userBuffer = 0;
    uint32_t userBufferOffset = 0;
    GLuint bandBuffer = 0; // the vertices of a quad's bands
    mutable std::vector<QuadBand> bands;
    std::vector<uint8_t> bandVertices;
    GLuint arrayBufferBinding = 0;
    bool inScene = false;
    bool linesDrawn = false;
    // The window's colour, depth and stencil formats are the back buffer's.
    bool windowMatchesBackBuffer = false;
    // The window has depth and stencil of its own, which keep the software rasteriser off its fast path
    // there as an attached depth-stencil surface does in a texture.
    bool windowHasDepthStencil = false;
    bool backBufferInWindow = false;  // the back buffer's pixels are the window's
    bool backBufferUsed = false;      // since the last Present
    bool windowCouldHoldFrame = true; // no draw of the frame so far needed the back buffer in the texture
    bool frameStartsInTexture = false;
    bool drawingToWindow = false;          // what the bound draw framebuffer and clip origin are set for
    GlSurface* surfaceInWindow = nullptr;  // a render target whose pixels are the window's, not its texture's
    GlSurface* surfaceForWindow = nullptr; // the one the frame under way may draw in the window
    GlSurface* surfaceShownLast = nullptr; // this frame's back buffer is its whole copy, nothing drawn since
    bool frameCoveredFirst = false;        // this frame's first use of the back buffer covered it whole
    bool backBufferShowsSurface = false;   // the back buffer's pixels are those of the surface in the window
    // A whole clear of the back buffer while the window holds the surface, not yet done.
    std::optional<std::array<float, 4>> waitingBackBufferClear;
    bool depthStencilAttached = false;
    bool drawScissor = false;                   // the scissor test is on, keeping draws inside the viewport
    GLint mostViewport = 0;                     // the widest and tallest GL viewport
    bool blendedDrawsLeaveDepthStencil = false; // the software rasteriser has a fast path without it
    SceneFences sceneFences;
    bool diffuseWhite = false; // the draw under way has an opaque white diffuse colour at every vertex
    bool tintsExactly = false; // the draw under way tints its texels where every product is exact
    RunColours runColours = RunColours::Interpolated;
    bool blendLeftOff = false; // the run under way covers with opaque fragments only
    // The draw under way puts texels one for one over the whole back buffer: in the window a copy.
    bool drawCopiesOverWindow = false;
    std::set<GlSurface*> surfaces;
    std::set<GlVertexBuffer*> buffers;
    std::set<GlPackageProgram*> packagePrograms;
    Ref<GlPackageProgram> packageProgram; // the program set, null for fixed-function drawing
    GLuint programInUse = 0;
};

} // namespace host::gpu
