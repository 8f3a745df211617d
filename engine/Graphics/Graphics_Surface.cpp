/*
 * Owns the drawing surfaces by id, each a CSurface naming a texture slot, and keeps the stack of
 * render targets. Setting target slot 0 saves the viewport, the 2D view and all target ids on the
 * stack before switching; Surface_ResetTarget takes the top entry and puts them back, so the two
 * calls must be paired. Releasing a surface frees its texture but keeps its object, which lets
 * Surface_Resize give the same id a new texture. The drawing functions look the id up and pass its
 * texture on, answering false for an unknown id.
 */
#include "Graphics/Graphics_Surface.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"

#include <algorithm>
#include <cstring>
#include <map>

int32_t ApplicationSurfaceId = SURFACE_NONE;
bool Surface_CreatingApplication = false;

namespace {

// What was in force before a switch of target slot 0: the state Surface_ResetTarget goes back to.
struct StackEntry {
    int32_t viewport[4];
    float view[5];
    uint8_t ortho;
    int32_t targets[RENDER_TARGET_SLOTS];
};

// Owns the objects: Remove and Surface_ReleaseAll delete them.
std::map<int32_t, CSurface*> g_Surfaces;
int32_t g_NextId = 0;
// The application surface's size is kept apart from its object, so it can still be asked for while
// the surface is being rebuilt or after that failed.
int32_t g_ApplicationWidth = -1, g_ApplicationHeight = -1;
// Surface ids, not textures; -1 stands for no surface in that slot.
int32_t g_Targets[RENDER_TARGET_SLOTS] = {-1, -1, -1, -1};
StackEntry g_Stack[SURFACE_STACK_SIZE];
int g_StackTop = 0;

void KeepApplicationSize(int32_t id, int32_t width, int32_t height) {
    if (id == ApplicationSurfaceId) g_ApplicationWidth = width, g_ApplicationHeight = height;
}

// Deletes the object only. Its texture slot must have been freed before, as Surface_Release does.
void Remove(int32_t id) {
    auto found = g_Surfaces.find(id);
    if (found == g_Surfaces.end()) return;
    delete found->second;
    g_Surfaces.erase(found);
}

CNativeTexture* TextureOf(const CSurface* surface) {
    return surface ? Texture_GetTexture(surface->texture) : nullptr;
}

} // namespace

bool SurfaceDepthBuffers = true;

int32_t Surface_Create(int32_t width, int32_t height, int32_t id) {
    return Surface_CreateWithFormat(width, height, id, 4);
}

// A negative id makes a new surface; any other must name an existing one, whose texture the caller
// has already released, because the slot number is overwritten here. On failure the result is -1
// and the surface no longer exists, even if it did before the call.
int32_t Surface_CreateWithFormat(int32_t width, int32_t height, int32_t id, int kind) {
    // Sizes no texture can have fail before anything is made.
    const int32_t largest = Texture_MaxSize();
    if (width < 1 || height < 1 || width > largest || height > largest) {
        if (id >= 0) {
            KeepApplicationSize(id, 1, 1);
            Remove(id);
        }
        return -1;
    }
    if (id < 0) {
        // The counter only moves forward, so the id of a freed surface isn't handed out again by
        // it; the loop skips ids still in use.
        while (g_Surfaces.count(g_NextId))
            ++g_NextId;
        id = g_NextId++;
        auto* surface = new CSurface;
        surface->id = id;
        g_Surfaces[id] = surface;
        // The id must be known before KeepApplicationSize runs below, or the new size would not be
        // recorded.
        if (Surface_CreatingApplication) ApplicationSurfaceId = id;
    } else if (!Surface_Get(id)) {
        return -1;
    }
    CSurface* surface = g_Surfaces[id];
    const int32_t texture = Texture_CreateSurface(width, height, true, kind != 4, kind);
    if (texture < 0 || !Texture_GetTexture(texture)) {
        if (texture >= 0) Texture_FreeSlot(texture);
        KeepApplicationSize(id, 1, 1);
        Remove(id);
        return -1;
    }
    surface->texture = texture, surface->width = width, surface->height = height;
    KeepApplicationSize(id, width, height);
    return id;
}

// A copy in ascending order, so the caller may free surfaces while walking through it.
std::vector<int32_t> Surface_Ids() {
    std::vector<int32_t> ids;
    for (const auto& [id, surface] : g_Surfaces)
        if (surface) ids.push_back(id);
    return ids;
}

bool Surface_Exists(int32_t id) {
    return Surface_Get(id) != nullptr;
}

CSurface* Surface_Get(int32_t id) {
    auto found = g_Surfaces.find(id);
    return found == g_Surfaces.end() ? nullptr : found->second;
}

// The application surface answers with its kept size, without looking for the object; an unknown
// id gives -1.
int32_t Surface_GetWidth(int32_t id) {
    if (id == ApplicationSurfaceId) return g_ApplicationWidth;
    const CSurface* surface = Surface_Get(id);
    return surface ? surface->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
    if (id == ApplicationSurfaceId) return g_ApplicationHeight;
    const CSurface* surface = Surface_Get(id);
    return surface ? surface->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
    const CSurface* surface = Surface_Get(id);
    return surface ? surface->texture : -1;
}

// Frees the texture and returns the object, which stays in the map with its old slot number: the
// caller must either remove it or refill it.
CSurface* Surface_Release(int32_t id) {
    CSurface* surface = Surface_Get(id);
    if (!surface) return nullptr;
    // A surface that is a current target is taken off before its texture goes.
    if (std::find(std::begin(g_Targets), std::end(g_Targets), id) != std::end(g_Targets))
        Surface_ResetTarget();
    Texture_FreeSlot(surface->texture);
    return surface;
}

// The application surface stays unless force is set.
void Surface_Free(int32_t id, bool force) {
    if (id == ApplicationSurfaceId && !force) return;
    GraphicsFlush();
    Surface_Release(id);
    Remove(id);
}

// Gives the surface a new, default-format texture under the same id; the old contents are lost. If
// the new one can't be made, the id is gone too.
bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
    GraphicsFlush();
    CSurface* surface = Surface_Release(id);
    if (!surface) return false;
    surface->texture = -1, surface->width = surface->height = 0;
    KeepApplicationSize(id, 1, 1);
    return Surface_Create(width, height, id) >= 0;
}

// Slot 0 pushes a stack entry, even when the id is already the target, so that each successful
// call can be matched by one reset. Higher slots only change their target and are put back by the
// reset of slot 0.
bool Surface_SetTarget(int slot, int32_t id) {
    if (slot < 0 || slot >= RENDER_TARGET_SLOTS) return false;
    const bool change = id != g_Targets[slot];
    if (change) {
        if (!GraphicsDevice) return false;
        GraphicsFlush();
    }
    const CSurface* surface = Surface_Get(id);
    CNativeTexture* texture = TextureOf(surface);
    if (!texture) return false;
    if (g_StackTop == SURFACE_STACK_SIZE) return false;
    if (slot > 0) {
        if (!change) return true;
        g_Targets[slot] = id;
        return RenderTarget_Set(slot, texture);
    }
    StackEntry& entry = g_Stack[g_StackTop++];
    Graphics_GetViewport(entry.viewport[0], entry.viewport[1], entry.viewport[2], entry.viewport[3]);
    // The view as whoever set it last left it (room drawing sets views of its own).
    Graphics_GetView2D(entry.view);
    entry.ortho = g_Ortho2DProjection;
    std::copy(std::begin(g_Targets), std::end(g_Targets), entry.targets);
    // The same target again needs the entry but no push on the device; Surface_ResetTarget leaves
    // the device alone in the same case.
    if (!change) return true;
    if (!RenderTarget_Push()) {
        ReportError(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
            false);
        // The device took no push, so the entry made above is dropped to keep both stacks level.
        --g_StackTop;
        return false;
    }
    if (!RenderTarget_Set(0, texture)) return false;
    // The viewport precedes the view because the projection's half-pixel shift is worked out from
    // the viewport size.
    Graphics_SetViewport(0, 0, surface->width, surface->height);
    Graphics_SetupView2D(0.0f, 0.0f, float(surface->width), float(surface->height), 0.0f);
    g_Targets[0] = id;
    Graphics_MarkViewBoundsDirty();
    return true;
}

// With nothing on the stack it only clears slot 0 and answers false.
bool Surface_ResetTarget() {
    if (g_StackTop == 0) {
        g_Targets[0] = -1;
        return false;
    }
    const StackEntry& entry = g_Stack[g_StackTop - 1];
    // Equal targets mean nothing was switched since the entry was saved, so there is nothing to
    // pop on the device and the viewport and view are left as they are.
    const bool changed = !std::equal(std::begin(g_Targets), std::end(g_Targets), entry.targets);
    if (changed) {
        if (!GraphicsDevice) return false;
        GraphicsFlush();
        if (!RenderTarget_Pop()) return false;
    }
    // Lowering the top doesn't erase the entry, so the reference stays readable for the restoring
    // below.
    --g_StackTop;
    std::copy(std::begin(entry.targets), std::end(entry.targets), g_Targets);
    g_Ortho2DProjection = entry.ortho;
    if (changed) {
        Graphics_SetViewport(entry.viewport[0], entry.viewport[1], entry.viewport[2], entry.viewport[3]);
        // The view is rebuilt from its five saved numbers, not from saved matrices; the world
        // transform isn't part of the entry.
        Graphics_SetupView2D(entry.view[0], entry.view[1], entry.view[2], entry.view[3], entry.view[4]);
        Graphics_MarkViewBoundsDirty();
    }
    return true;
}

int Surface_StackDepth() {
    return g_StackTop;
}

int32_t Surface_CurrentTarget(int slot) {
    return slot >= 0 && slot < RENDER_TARGET_SLOTS ? g_Targets[slot] : -1;
}

bool Surface_Draw(int32_t id, float x, float y) {
    const CSurface* surface = Surface_Get(id);
    return surface && Texture_Draw(surface->texture, x, y);
}

bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha) {
    const CSurface* surface = Surface_Get(id);
    return surface && Texture_DrawExt(surface->texture, 0, 0, x, y, xScale, yScale, angle * DegreesToRadians,
                                      colour, alpha);
}

// Turns the wanted size into scales: a surface 100 wide drawn 250 wide gets 2.5. Empty sizes are
// refused, which also keeps the divisions from meeting zero.
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                           float alpha) {
    const CSurface* surface = Surface_Get(id);
    if (!surface || width <= 0 || height <= 0 || surface->width < 1 || surface->height < 1) return false;
    return Texture_DrawExt(surface->texture, 0, 0, x, y, width / float(surface->width),
                           height / float(surface->height), 0, colour, alpha);
}

bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xScale, float yScale, uint32_t colour, float alpha) {
    const CSurface* surface = Surface_Get(id);
    if (!surface) {
        ReportScriptError("Trying to use non-existing surface.", false);
        return false;
    }
    return Texture_DrawPart(surface->texture, left, top, width, height, x, y, xScale, yScale, 0, colour,
                            alpha);
}

bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, const uint32_t colours[4], float alpha) {
    const CSurface* surface = Surface_Get(id);
    return surface && Texture_DrawGeneral(surface->texture, left, top, width, height, x, y, xScale, yScale,
                                          angle * DegreesToRadians, colours, alpha);
}

bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool horizontal,
                       bool vertical, float left, float top, float width, float height, uint32_t colour,
                       float alpha) {
    const CSurface* surface = Surface_Get(id);
    return surface && Texture_DrawTiled(surface->texture, 0, 0, x, y, xScale, yScale, horizontal, vertical,
                                        left, top, width, height, colour, alpha);
}

// Returns a new block of width x height x 4 bytes that the caller frees with MemoryManager_Free,
// or null without a device, a texture or a positive size. A request reaching outside the surface
// still gets a block of the full size, with only the overlapping part copied in.
uint8_t* Surface_GrabPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    const CSurface* surface = Surface_Get(id);
    CNativeTexture* texture = TextureOf(surface);
    if (!GraphicsDevice || !texture || width <= 0 || height <= 0) return nullptr;
    GraphicsFlush();
    if (x >= 0 && y >= 0 && x + width <= texture->width && y + height <= texture->height)
        return NativeTexture_ReadPixels(texture, x, y, width, height);
    DebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n",
                         x, y, width, height);
    auto* block = static_cast<uint8_t*>(VEL_ALLOC(size_t(width) * size_t(height) * 4, true));
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = std::min(x + width, texture->width), bottom = std::min(y + height, texture->height);
    if (right <= left || bottom <= top) return block;
    const int32_t copyWidth = right - left, copyHeight = bottom - top;
    uint8_t* part = NativeTexture_ReadPixels(texture, left, top, copyWidth, copyHeight);
    if (!part) return block;
    // Each row lands at its offset in the request: for x = -2 and width 10, columns 0 to 7 of the
    // surface go to columns 2 to 9 of the block.
    for (int32_t row = 0; row < copyHeight; ++row)
        memcpy(block + (size_t(top - y + row) * size_t(width) + size_t(left - x)) * 4,
               part + size_t(row) * size_t(copyWidth) * 4, size_t(copyWidth) * 4);
    MemoryManager_Free(part);
    return block;
}

void Surface_ReleaseAll() {
    // Surface_Release leaves the map's entries in place, so this loop's iterators stay valid; the
    // objects are deleted only in the next pass.
    for (auto& [id, surface] : g_Surfaces)
        Surface_Release(id);
    for (auto& [id, surface] : g_Surfaces)
        delete surface;
    g_Surfaces.clear();
    // The device pops its render targets with the surfaces: entries left would never pop again.
    g_StackTop = 0;
    std::fill(std::begin(g_Targets), std::end(g_Targets), -1);
    ApplicationSurfaceId = SURFACE_NONE;
    g_ApplicationWidth = g_ApplicationHeight = -1;
}

// The bitmap holds its own copy and belongs to the caller; the grabbed block is freed here. Null
// when no pixels could be grabbed.
IBitmap* Surface_GrabBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint8_t* pixels = Surface_GrabPixels(id, x, y, width, height);
    if (!pixels) return nullptr;
    IBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    memcpy(bitmap->Lock(0, nullptr, nullptr), pixels, size_t(width) * size_t(height) * 4);
    MemoryManager_Free(pixels);
    return bitmap;
}
