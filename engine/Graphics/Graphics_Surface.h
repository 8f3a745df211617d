#pragma once
// Surfaces: render-target textures that scripts draw into, held by integer ids, and the stack that
// switches drawing to a surface and back.

#include <cstdint>
#include <vector>

constexpr int32_t SURFACE_NONE = -17899859;
constexpr int SURFACE_STACK_SIZE = 36;

struct CSurface {
    int32_t id = 0;
    int32_t texture = -1; // texture id
    int32_t width = 0, height = 0;
};

extern int32_t ApplicationSurfaceId;
// Set by room drawing around the creation of the application surface: the new id becomes its id.
extern bool Surface_CreatingApplication;

// id < 0 makes a new surface; id >= 0 gives that surface a new texture. The id, or -1.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
// The same with a texture kind of surface_create_special (4: 32-bit colour).
int32_t Surface_CreateWithFormat(int32_t width, int32_t height, int32_t id, int kind);
// Newly made surfaces get a depth buffer (surface_depth_disable clears it); set at start-up.
extern bool SurfaceDepthBuffers;
bool Surface_Exists(int32_t id);
// The ids of the surfaces in the table's order.
std::vector<int32_t> Surface_Ids();
CSurface* Surface_Get(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
void Surface_Free(int32_t id, bool force);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
// Frees the texture; the record stays registered.
CSurface* Surface_Release(int32_t id);
bool Surface_SetTarget(int slot, int32_t id);
bool Surface_ResetTarget();
int Surface_StackDepth();
int32_t Surface_CurrentTarget(int slot);
bool Surface_Draw(int32_t id, float x, float y);
bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha);
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                           float alpha);
// A part of the surface, scaled, at (x, y); a missing surface is reported.
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xScale, float yScale, uint32_t colour, float alpha);
// Colours per corner: top-left, top-right, bottom-right, bottom-left. The angle in degrees.
bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, const uint32_t colours[4], float alpha);
// The surface repeated from (x, y) over the area along the flagged axes.
bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool horizontal,
                       bool vertical, float left, float top, float width, float height, uint32_t colour,
                       float alpha);
// A width x height block of B, G, R, A pixels read from the surface; pixels outside it are 0. Null when
// there is nothing to read. Freed with MemoryManager_Free.
uint8_t* Surface_GrabPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
class IBitmap;
// The same as a 32-bit bitmap the caller destroys.
IBitmap* Surface_GrabBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// Every surface goes (device reset and shutdown).
void Surface_ReleaseAll();
