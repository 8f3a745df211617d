// A render target drawn in the window itself: the application surface of the common frame, which the
// frame ends by putting over the whole window texel for texel, then costs no copy at all. Its texture is
// brought up to date (one copy out of the window) only when something needs it there.
#include "host/gpu/GlDevice.h"

namespace host::gpu {

bool GlDevice::SurfaceCanTakeWindow(const GlSurface& surface) const {
    const SurfaceDesc &desc = surface.Desc(), &window = backBuffer->Desc();
    // The back buffer not used yet: the frame before, which covered it whole at its start, is predicted
    // not to be looked at again.
    return &surface == surfaceForWindow && !backBufferUsed && desc.format == window.format &&
           desc.width == window.width && desc.height == window.height && WindowFitsBackBuffer() &&
           WindowServesTargets(false);
}

void GlDevice::TakeWindowForSurface(GlSurface& surface, const std::array<float, 4>& rgba) {
    surfaceInWindow = &surface;
    backBufferInWindow = backBufferShowsSurface = false;
    waitingBackBufferClear.reset();
    DropWaitingClear(surface);
    waitingWindowClear = rgba;
    dirty |= DIRTY_FRAMEBUFFER;
}

bool GlDevice::KeepBackBufferClearBesideSurface(uint32_t flags, const std::array<float, 4>& rgba, float z,
                                                uint32_t stencil, bool coversTarget) {
    if (!coversTarget || !(flags & CLEAR_TARGET)) return false;
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !DeferDepthClear(flags, z, stencil)) return false;
    if (!backBufferUsed) {
        backBufferUsed = true;
        windowCouldHoldFrame = true;
        frameCoveredFirst = true;
    }
    backBufferShowsSurface = false;
    surfaceShownLast = nullptr;
    waitingBackBufferClear = rgba;
    return true;
}

bool GlDevice::ShowsSurfaceInWindow(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices,
                                    uint32_t stride) const {
    if (!surfaceInWindow || targets[0].Get() != backBuffer.Get() || !textures[0] ||
        &textures[0]->Level() != surfaceInWindow || !DrawCopiesTexelsAsTheyAre())
        return false;
    Rect texels;
    return TexelsCopiedOverWindow(type, primitiveCount, vertices, stride, texels) && texels.left == 0 &&
           texels.top == 0;
}

void GlDevice::PlaceWindowSurface(bool withDepthStencil) {
    if (!surfaceInWindow) return;
    const GlSurface* target = targets[0].Get();
    if (target == surfaceInWindow && !backBufferShowsSurface && WindowServesTargets(withDepthStencil) &&
        WindowFitsBackBuffer())
        return;
    bool bound = target == backBuffer.Get();
    for (const Ref<GlSurface>& each : targets)
        bound = bound || each.Get() == surfaceInWindow;
    if (bound) ReleaseWindowSurface();
}

void GlDevice::ReleaseWindowSurface() {
    GlSurface* surface = surfaceInWindow;
    if (!surface) return;
    surfaceInWindow = nullptr;
    // A surface that holds nothing but its clear keeps the clear waiting instead of being copied.
    if (waitingWindowClear) {
        KeepClearWaiting(*surface, *waitingWindowClear);
        if (!backBufferShowsSurface) waitingWindowClear.reset();
    } else {
        CopyWindowInto(*surface);
    }
    // The window is the back buffer's again: its own whole clear, when one waits, is done there later.
    if (!backBufferShowsSurface && waitingBackBufferClear) waitingWindowClear = waitingBackBufferClear;
    waitingBackBufferClear.reset();
    backBufferShowsSurface = false;
    backBufferInWindow = true;
    dirty |= DIRTY_FRAMEBUFFER;
}

bool GlDevice::DrawSamples(const GlSurface& surface) const {
    for (const Ref<GlTexture>& texture : textures)
        if (texture && &texture->Level() == &surface) return true;
    return false;
}

void GlDevice::ChooseSurfaceForWindow() {
    surfaceForWindow = frameCoveredFirst && windowMatchesBackBuffer ? surfaceShownLast : nullptr;
    surfaceShownLast = nullptr;
    frameCoveredFirst = false;
}

void GlDevice::ForgetWindowSurface(const GlSurface* surface) {
    if (surfaceInWindow && (!surface || surface == surfaceInWindow)) {
        if (!backBufferShowsSurface) waitingWindowClear = waitingBackBufferClear;
        surfaceInWindow = nullptr;
        backBufferShowsSurface = false;
        backBufferInWindow = true;
        waitingBackBufferClear.reset();
    }
    if (!surface || surface == surfaceForWindow) surfaceForWindow = nullptr;
    if (!surface || surface == surfaceShownLast) surfaceShownLast = nullptr;
}

} // namespace host::gpu
