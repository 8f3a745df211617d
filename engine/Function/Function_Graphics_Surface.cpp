// The surface built-ins of the graphics family: making, resizing and freeing surfaces, drawing into them
// and drawing them, saving them as PNG files, reading their pixels and copying between them.
#include "Value/RuntimeError.h"
#include "Base/GameTags.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_PNG.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_ApplicationSurface.h"
#include "Base/ErrorReport.h"

#include <algorithm>

namespace {

// Largest width or height surface_resize accepts, inclusive: 8192 passes and 8193 is reported as
// invalid.
constexpr int32_t kLargestSurface = 8192;

// The surface of a drawing, saving, pixel or copy built-in; a missing one is reported.
bool SurfaceToUse(int32_t id) {
    // Callers return at once on false, so a missing surface gives one report and no drawing,
    // reading or copying follows.
    if (Surface_Exists(id)) return true;
    ReportScriptError("Trying to use non-existing surface.", false);
    return false;
}

// The shared body of surface_create and surface_create_special, which differ only in where kind
// comes from. A width or height of 0 raises the error and gives -1 before anything is made;
// otherwise the id from Surface_CreateWithFormat goes back to the script.
int32_t CreateSurface(ScriptValue* args, int32_t argc, int kind) {
    const int32_t width = GivenInt32(args, argc, 0), height = GivenInt32(args, argc, 1);
    if (width == 0 || height == 0) {
        RuntimeError("Can't create a surface with either a width or height of 0");
        return -1;
    }
    const int32_t id = Surface_CreateWithFormat(width, height, -1, kind);
    // Written after the creation because the tag carries the new id.
    Debug_AddGameTagf(DEBUG_TAG_SURFACE, "Create %ix%i surface (id %i)", width, height, id);
    return id;
}

VEL_BUILTIN(F_SurfaceCreate) {
    // The plain form fixes the kind at 4; surface_create_special passes its third argument on
    // instead.
    ValueSetReal(result, CreateSurface(args, argc, 4));
}
VEL_BUILTIN(F_SurfaceCreateSpecial) {
    ValueSetReal(result, CreateSurface(args, argc, GivenInt32(args, argc, 2)));
}
// The name stays registered, so a script that calls it gets the report and -1, the same answer
// CreateSurface gives for a size of 0.
VEL_BUILTIN(F_SurfaceCreateExt) {
    ReportScriptError("surface_create_ext() not supported", false);
    ValueSetReal(result, -1);
}

// Two ways to resize: the application surface only has its new size noted here, while another
// surface is resized at once. The result becomes 1 on those two successes; the error exits leave
// it as it came in.
VEL_BUILTIN(F_SurfaceResize) {
    const int32_t id = GivenInt32(args, argc, 0);
    const int32_t width = GivenInt32(args, argc, 1), height = GivenInt32(args, argc, 2);
    // Checked before the id is looked at, so the limits hold for the application surface too. 0 x
    // 100 and 8193 x 100 are both refused, 1 x 8192 passes.
    if (width < 1 || height < 1 || width > kLargestSurface || height > kLargestSurface) {
        ReportScriptError("Invalid surface dimensions", false);
        return;
    }
    // This test comes ahead of Surface_Exists, so a resize of the application surface is accepted
    // without asking whether it exists at this moment.
    if (id == ApplicationSurfaceId) {
        // Room drawing makes it again at the new size.
        g_ApplicationSurfaceNewWidth = width;
        g_ApplicationSurfaceNewHeight = height;
        // Raised once both sizes are stored. A second call while the flag is still up overwrites
        // the sizes, so the last one asked for wins.
        g_ApplicationSurfaceResizePending = 1;
        ValueSetReal(result, 1);
        return;
    }
    if (!Surface_Exists(id)) {
        ReportScriptError("Surface does not exist", false);
        return;
    }
    // A failed resize leaves the result alone and writes no tag.
    if (!Surface_Resize(id, width, height)) return;
    ValueSetReal(result, 1);
    Debug_AddGameTagf(DEBUG_TAG_SURFACE, "Resize surface to %ix%i (id %i)", width, height, id);
}

VEL_BUILTIN(F_SurfaceExists) {
    ResultBool(result, Surface_Exists(GivenInt32(args, argc, 0)));
}
// The id goes to Surface_Free without SurfaceToUse, so nothing is reported from here for an
// unknown id, and the tag is written either way.
VEL_BUILTIN(F_SurfaceFree) {
    const int32_t id = GivenInt32(args, argc, 0);
    Surface_Free(id, false);
    Debug_AddGameTagf(DEBUG_TAG_SURFACE, "Free surface (id %i)", id);
}
// No existence check or report here: for an id without a surface the script gets whatever
// Surface_GetWidth answers. The height form works the same way.
VEL_BUILTIN(F_SurfaceGetWidth) {
    ValueSetReal(result, Surface_GetWidth(GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_SurfaceGetHeight) {
    ValueSetReal(result, Surface_GetHeight(GivenInt32(args, argc, 0)));
}
// The script receives a pointer value that carries the integer handle, not an address to follow.
// Widening to intptr_t first keeps the sign, so -1 stays -1 in 64 bits.
VEL_BUILTIN(F_SurfaceGetTexture) {
    ResultPointer(result, reinterpret_cast<void*>(
                              static_cast<intptr_t>(Surface_GetTexture(GivenInt32(args, argc, 0)))));
}
// Passes 0 where the ext form passes the script's first argument; in the ext form the surface id
// therefore moves to argument 1.
VEL_BUILTIN(F_SurfaceSetTarget) {
    ResultBool(result, Surface_SetTarget(0, GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_SurfaceSetTargetExt) {
    ResultBool(result, Surface_SetTarget(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)));
}
VEL_BUILTIN(F_SurfaceResetTarget) {
    ResultBool(result, Surface_ResetTarget());
}
// The script speaks of disabling while the global holds whether depth buffers are on, so the value
// is turned round here and again in the getter: surface_depth_disable(true) stores false, and
// surface_get_depth_disable then answers true.
VEL_BUILTIN(F_SurfaceDepthDisable) {
    SurfaceDepthBuffers = !GivenBool(args, argc, 0);
}
VEL_BUILTIN(F_SurfaceGetDepthDisable) {
    ResultBool(result, !SurfaceDepthBuffers);
}

VEL_BUILTIN(F_DrawSurface) {
    const int32_t id = GivenInt32(args, argc, 0);
    // The position is read only once the surface is known to exist.
    if (SurfaceToUse(id)) Surface_Draw(id, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2));
}
VEL_BUILTIN(F_DrawSurfaceExt) {
    const int32_t id = GivenInt32(args, argc, 0);
    if (!SurfaceToUse(id)) return;
    Surface_DrawExt(id, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                    GivenFloat(args, argc, 4), GivenFloat(args, argc, 5), GivenUInt32(args, argc, 6),
                    GivenFloat(args, argc, 7));
}
// This form has no colour or alpha argument, so WHITE and the current drawing alpha fill those
// places. The ext form takes both from arguments 5 and 6 and does not consult CurrentAlpha.
VEL_BUILTIN(F_DrawSurfaceStretched) {
    const int32_t id = GivenInt32(args, argc, 0);
    if (!SurfaceToUse(id)) return;
    Surface_DrawStretched(id, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                          GivenFloat(args, argc, 4), WHITE, CurrentAlpha());
}
VEL_BUILTIN(F_DrawSurfaceStretchedExt) {
    const int32_t id = GivenInt32(args, argc, 0);
    if (!SurfaceToUse(id)) return;
    Surface_DrawStretched(id, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                          GivenFloat(args, argc, 4), GivenUInt32(args, argc, 5), GivenFloat(args, argc, 6));
}
// The part forms take their existence check from the drawing itself.
VEL_BUILTIN(F_DrawSurfacePart) {
    // The two 1s stand where the ext form passes arguments 7 and 8, and WHITE with the current
    // alpha where it passes 9 and 10. The first seven arguments are the same in both forms, so a
    // change to their order must be made in both.
    Surface_DrawPart(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                     GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                     GivenFloat(args, argc, 6), 1, 1, WHITE, CurrentAlpha());
}
VEL_BUILTIN(F_DrawSurfacePartExt) {
    Surface_DrawPart(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                     GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                     GivenFloat(args, argc, 6), GivenFloat(args, argc, 7), GivenFloat(args, argc, 8),
                     GivenUInt32(args, argc, 9), GivenFloat(args, argc, 10));
}
VEL_BUILTIN(F_DrawSurfaceGeneral) {
    const int32_t id = GivenInt32(args, argc, 0);
    if (!SurfaceToUse(id)) return;
    // Arguments 10 to 13 fill the four corner colours and the alpha follows at 14, which makes the
    // 15 arguments of the table row.
    uint32_t colours[4];
    CornerColours(args, argc, 10, colours);
    Surface_DrawGeneral(id, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                        GivenFloat(args, argc, 4), GivenFloat(args, argc, 5), GivenFloat(args, argc, 6),
                        GivenFloat(args, argc, 7), GivenFloat(args, argc, 8), GivenFloat(args, argc, 9),
                        colours, GivenFloat(args, argc, 14));
}
// The shared body of both tiled forms: it reads the id and position itself, while scale, colour
// and alpha come from the caller.
void DrawSurfaceTiled(ScriptValue* args, int32_t argc, float xScale, float yScale, uint32_t colour,
                      float alpha) {
    const int32_t id = GivenInt32(args, argc, 0);
    if (!SurfaceToUse(id)) return;
    // The area handed over is the whole room, from 0,0 to the room's width and height, not the
    // current view.
    Surface_DrawTiled(id, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), xScale, yScale, true, true, 0,
                      0, RoomWidth(), RoomHeight(), colour, alpha);
}
VEL_BUILTIN(F_DrawSurfaceTiled) {
    DrawSurfaceTiled(args, argc, 1, 1, WHITE, CurrentAlpha());
}
VEL_BUILTIN(F_DrawSurfaceTiledExt) {
    // These arguments are read before the surface check in DrawSurfaceTiled, but are not used if
    // that check fails.
    DrawSurfaceTiled(args, argc, GivenFloat(args, argc, 3), GivenFloat(args, argc, 4),
                     GivenUInt32(args, argc, 5), GivenFloat(args, argc, 6));
}

// The rectangle cut to the surface and written with its alpha as it is; nothing left writes no file.
void SaveSurfaceRect(int32_t id, const char* file, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Has to come first, as the cutting below asks for the size of this surface.
    if (!SurfaceToUse(id)) return;
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    // The sum is made in 64 bits so that a large x plus a large width cannot overflow, and the
    // minimum brings it back to the surface's width at most. With x = -10 and width = 50 on a
    // surface 32 wide, left is 0 and right is min(40, 32) = 32, so 32 columns are saved.
    const int32_t right = std::min<int64_t>(int64_t{x} + width, Surface_GetWidth(id));
    const int32_t bottom = std::min<int64_t>(int64_t{y} + height, Surface_GetHeight(id));
    // Catches a rectangle wholly outside the surface as well as a width or height of 0, before any
    // flush or read.
    if (right <= left || bottom <= top) return;
    CNativeTexture* texture = Texture_GetTexture(Surface_GetTexture(id));
    if (!texture) return;
    // Drawing still waiting in the batch has to reach the surface before its pixels are read, or
    // the file would lack it.
    GraphicsFlush();
    uint8_t* pixels = NativeTexture_ReadPixels(texture, left, top, right - left, bottom - top);
    if (!pixels) return;
    // Swaps red and blue in place, since the pixels are read with blue first and the PNG is
    // written with red first.
    Pixels_SwapRB(pixels, right - left, bottom - top);
    write_png_file(file, pixels, right - left, bottom - top);
    // The buffer from NativeTexture_ReadPixels belongs to this function, so a new exit added after
    // the read must free it too.
    MemoryManager_Free(pixels);
}

VEL_BUILTIN(F_SurfaceSave) {
    const int32_t id = GivenInt32(args, argc, 0);
    // The size is asked for before SaveSurfaceRect checks the id; for a missing surface the
    // numbers go unused, because the check there returns first.
    SaveSurfaceRect(id, GivenString(args, argc, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}
VEL_BUILTIN(F_SurfaceSavePart) {
    SaveSurfaceRect(GivenInt32(args, argc, 0), GivenString(args, argc, 1), GivenInt32(args, argc, 2),
                    GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), GivenInt32(args, argc, 5));
}

// The pixel in the script's colour order with alpha on top; 0 outside the surface, which reads nothing.
uint32_t SurfacePixel(ScriptValue* args, int32_t argc) {
    const int32_t id = GivenInt32(args, argc, 0);
    // A missing surface gives 0, the same value as a fully transparent black pixel, so only the
    // report tells the two apart.
    if (!SurfaceToUse(id)) return 0;
    const int32_t x = GivenInt32(args, argc, 1), y = GivenInt32(args, argc, 2);
    // Valid positions run from 0 to size - 1: on a surface 64 wide, x = 63 is read and x = 64
    // gives 0.
    if (x < 0 || y < 0 || x >= Surface_GetWidth(id) || y >= Surface_GetHeight(id)) return 0;
    CNativeTexture* texture = Texture_GetTexture(Surface_GetTexture(id));
    if (!texture) return 0;
    // Each pixel asked for inside the surface costs a flush and a read of its own, so a script
    // that loops over many pixels pays for both every time.
    GraphicsFlush();
    uint8_t* pixel = NativeTexture_ReadPixels(texture, x, y, 1, 1);
    if (!pixel) return 0;
    // Byte 3, the alpha, goes on top and byte 2 goes lowest, where script colours hold red. The
    // bytes 10, 20, 30, FF in hex give 0xFF102030.
    const uint32_t value =
        uint32_t(pixel[3]) << 24 | uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
    MemoryManager_Free(pixel);
    return value;
}

VEL_BUILTIN(F_SurfaceGetPixel) {
    // The mask drops the alpha: 0xFF102030 becomes 0x102030. The ext form keeps all 32 bits.
    ValueSetReal(result, SurfacePixel(args, argc) & 0xFFFFFFu);
}
VEL_BUILTIN(F_SurfaceGetPixelExt) {
    ValueSetReal(result, SurfacePixel(args, argc));
}

void CopySurfaceRect(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy,
                     int32_t width, int32_t height) {
    // Both ids are checked before the target changes, so a missing surface leaves the current
    // target as it was.
    if (!SurfaceToUse(destination) || !SurfaceToUse(source)) return;
    // A refused target returns before the push. Past this line both the target and the pushed
    // state must be undone, so no early exit may be put between here and the reset.
    if (!Surface_SetTarget(0, destination)) return;
    GPUState.Push();
    NativeTexture_CopyRect(Texture_GetTexture(Surface_GetTexture(destination)), x, y,
                           Texture_GetTexture(Surface_GetTexture(source)), sx, sy, width, height);
    // Undone in reverse order: the state pushed after the target was set is popped before the
    // target is reset.
    GPUState.Pop();
    Surface_ResetTarget();
}

VEL_BUILTIN(F_SurfaceCopy) {
    // Read ahead of the call because its size gives the width and height of the copy, which starts
    // at 0,0 of the source.
    const int32_t source = GivenInt32(args, argc, 3);
    CopySurfaceRect(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), source,
                    0, 0, Surface_GetWidth(source), Surface_GetHeight(source));
}
VEL_BUILTIN(F_SurfaceCopyPart) {
    // The destination and its position come first, then the source, its corner and the size, as in
    // CopySurfaceRect's own parameters.
    CopySurfaceRect(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2),
                    GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), GivenInt32(args, argc, 5),
                    GivenInt32(args, argc, 6), GivenInt32(args, argc, 7));
}

// The number after each function is its argument count. It has to agree with the highest index the
// function reads: draw_surface_part_ext reads up to argument 10 and is listed with 11.
const BuiltinRow SurfaceBuiltins[] = {
    {"surface_create", F_SurfaceCreate, 2, 1},
    {"surface_create_ext", F_SurfaceCreateExt, 3, 1},
    {"surface_create_special", F_SurfaceCreateSpecial, 3, 1},
    {"surface_resize", F_SurfaceResize, 3, 1},
    {"surface_free", F_SurfaceFree, 1, 1},
    {"surface_exists", F_SurfaceExists, 1, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2, 1},
    {"surface_reset_target", F_SurfaceResetTarget, 0, 1},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0, 1},
    {"draw_surface", F_DrawSurface, 3, 1},
    {"draw_surface_ext", F_DrawSurfaceExt, 8, 1},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5, 1},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, 1},
    {"draw_surface_part", F_DrawSurfacePart, 7, 1},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11, 1},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15, 1},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3, 1},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, 1},
    {"surface_save", F_SurfaceSave, 2, 1},
    {"surface_save_part", F_SurfaceSavePart, 6, 1},
    {"surface_getpixel", F_SurfaceGetPixel, 3, 1},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3, 1},
    {"surface_copy", F_SurfaceCopy, 4, 1},
    {"surface_copy_part", F_SurfaceCopyPart, 8, 1},
};

} // namespace

// The one function here visible to other sources; the built-ins reach scripts only through the
// table it registers.
void Function_Graphics_AddSurfaces() {
    BuiltinRows_Add(SurfaceBuiltins);
}
