/*
 * Makes OpenGL 3.3 core contexts in two ways, through EGL with no surface at all or on an existing
 * SDL window, and wraps each in a GlContext that destroys it. Both creators go step by step, and a
 * step that fails puts its reason in error and returns null. The two share the debug switch read
 * from the environment. Only the surfaceless path sets the rasteriser's thread count itself.
 */
#include "host/gpu/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host::gpu {
namespace {

// The driver's own limit.
constexpr int MOST_RASTERISER_THREADS = 16;

// How many threads the software rasteriser draws on for a process that may use this many cores: none
// but the calling one on a single core, one a core up to four, and past that one fewer than the cores,
// which leaves the calling thread, binning the next scene, a core of its own. Measured on 2, 4 and 8
// cores: up to four, a thread a core ties the whole game with one fewer and draws a frame of many small
// pictures a tenth faster; on eight, one fewer gives the game its best wall time a frame.
int RasteriserThreadsFor(int cores) {
    // One core gives 0, four give 4, eight give 7, and from 17 cores on the answer stays 16.
    if (cores <= 1) return 0;
    if (cores <= 4) return cores;
    return std::min(cores - 1, MOST_RASTERISER_THREADS);
}

// Reading the EGL error also resets it, so this must run straight after the failing call, before
// any other EGL call.
std::string EglError(const char* step) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", step,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

// Matches whole names in a space-separated list; a null list has none. Looking for "EGL_KHR_image"
// in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and passed over, and the
// second ends the string and counts.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// Owns the context but not the display, which is left initialised when this goes.
class SurfacelessContext : public GlContext {
  public:
    SurfacelessContext(EGLDisplay display, EGLContext context) : display(display), context(context) {}
    ~SurfacelessContext() override {
        // EGL puts off destroying a context while it is current, so it is released first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    bool HasWindow() const override { return false; }
    void DrawableSize(int& width, int& height) override { width = height = 0; }
    void Swap() override {}
    void SetSwapInterval(bool) override {}
    void SetFullscreen(bool) override {}

  private:
    EGLDisplay display;
    EGLContext context;
};

EGLDisplay SurfacelessDisplay(std::string& error) {
    // Without a display this asks for the client extensions, which can be read before any display
    // exists.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = EglError("eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    if (!eglInitialize(display, nullptr, nullptr)) {
        error = EglError("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    return display;
}

} // namespace

void ChooseRasteriserThreads() {
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    // Counts the cores this process is allowed, not those of the machine: held to 6 of 8, it gets
    // 5 threads. If the mask cannot be read, one core is assumed, which gives 0 threads.
    const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
    setenv("LP_NUM_THREADS", std::to_string(RasteriserThreadsFor(cores)).c_str(), 0);
}

bool DebugContextWanted() {
    const char* flag = std::getenv("VEL_GL_DEBUG");
    return flag && std::strcmp(flag, "1") == 0;
}

std::unique_ptr<GlContext> CreateSurfacelessContext(std::string& error) {
    // Must come before the display is initialised, since the driver may read the variable as it
    // loads.
    ChooseRasteriserThreads();
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // The first extension lets a context be made without a config, the second lets it be current
    // without a surface; the calls below rely on both.
    if (!HasExtension(extensions, "EGL_KHR_no_config_context") ||
        !HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        error = "EGL display cannot make a context without a surface";
        return nullptr;
    }
    // EGL starts out bound to OpenGL ES, and eglCreateContext makes a context for whichever API is
    // bound.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglError("eglBindAPI(OpenGL)");
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_CONTEXT_OPENGL_DEBUG,
                                 DebugContextWanted() ? EGL_TRUE : EGL_FALSE,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = EglError("eglCreateContext(OpenGL 3.3 core)");
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // The error is read before the context is destroyed, as that call would overwrite it. No
        // wrapper owns the context yet, so it is destroyed by hand.
        error = EglError("eglMakeCurrent");
        eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<SurfacelessContext>(display, context);
}

namespace {

// Owns the context and only borrows the window, which must outlive this object.
class WindowContext : public GlContext {
  public:
    WindowContext(SDL_Window* window, SDL_GLContext context) : window(window), context(context) {}
    ~WindowContext() override { SDL_GL_DeleteContext(context); }
    bool HasWindow() const override { return true; }
    void DrawableSize(int& width, int& height) override { SDL_GL_GetDrawableSize(window, &width, &height); }
    void Swap() override { SDL_GL_SwapWindow(window); }
    void SetSwapInterval(bool vsync) override { SDL_GL_SetSwapInterval(vsync ? 1 : 0); }
    void SetFullscreen(bool fullscreen) override {
        // Desktop fullscreen covers the screen at its present resolution without switching the
        // display mode.
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

  private:
    SDL_Window* window;
    SDL_GLContext context;
};

} // namespace

std::unique_ptr<GlContext> CreateWindowContext(void* handle, std::string& error) {
    // The cast is unchecked: handle must be an SDL_Window pointer or null.
    auto* window = static_cast<SDL_Window*>(handle);
    if (!window) {
        error = "no window to draw into";
        return nullptr;
    }
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        error = "the window was not made for OpenGL";
        return nullptr;
    }
    // SDL keeps these attributes globally and reads them when a context is created, so they must
    // be set before that call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, DebugContextWanted() ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("SDL_GL_CreateContext(OpenGL 3.3 core) failed: ") + SDL_GetError();
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        error = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return std::make_unique<WindowContext>(window, context);
}

} // namespace host::gpu
