#pragma once
// The GL context a device draws with: EGL without any surface, or the SDL2 window's own context.

#include <memory>
#include <string>

namespace host::gpu {

class GlContext {
  public:
    virtual ~GlContext() = default;
    virtual bool HasWindow() const = 0;
    // The window's drawable size in pixels; 0 by 0 without a window.
    virtual void DrawableSize(int& width, int& height) = 0;
    // Shows the default framebuffer; nothing without a window.
    virtual void Swap() = 0;
    virtual void SetSwapInterval(bool vsync) = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
};

// Both make the new context current; null with the EGL or SDL reason in error.
std::unique_ptr<GlContext> CreateSurfacelessContext(std::string& error);
std::unique_ptr<GlContext> CreateWindowContext(void* window, std::string& error);

// Unless the user chose a count (LP_NUM_THREADS), the software rasteriser draws on the threads the cores
// this process may use call for. Called before the GL library is loaded.
void ChooseRasteriserThreads();

// Whether contexts are made with debug output (VEL_GL_DEBUG=1).
bool DebugContextWanted();

} // namespace host::gpu
