/*
 * Draws sprite frames by the kind of sprite: vector and skeleton sprites go to their own drawing,
 * and bitmap frames go to the texture functions. A bitmap sprite with page entries uses the TPE
 * variant of a call, one without uses its own frame textures, and a failed bitmap call ends in a
 * console message. SpriteDraw, SpriteDrawSimple and DrawGeneral first test the frame against the
 * shared view bounds, each under its own conditions; the other methods draw without that test.
 * Angles come in as degrees and are turned into radians just for the bitmap calls.
 */
#include "Sprite/Sprite_Draw.h"

#include "Animation/SkeletonAnimation_Class.h"
#include "Base/Profiler.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames outside the view are skipped unless culling is bypassed (skeleton sprites never cull).
bool CullingApplies(const CSprite& sprite) {
    return !g_Ortho2DProjection && sprite.kind != SPRITE_KIND_SKELETON;
}

// A perspective camera of a version-2 package sees more than the 2D view rectangle: nothing is culled.
bool PerspectiveCameraSees() {
    // With no active camera the answer is false, and the view rectangle alone decides.
    if (!PackageIsVersion2) return false;
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    return camera && !camera->IsOrthographic();
}

bool InView(double x, double y, double extent) {
    // The shared bounds are refreshed before they are read; otherwise the test could use those of
    // an earlier view.
    Graphics_UpdateViewBounds();
    const ViewBounds& view = g_WorldCullBounds;
    // The sprite counts as a square of the given extent around the point, and touching an edge is
    // enough. With a view from 0 to 640 and x = -20, an extent of 32 reaches 12 and is drawn,
    // while 16 reaches -4 and is skipped.
    const bool inside = y + extent >= view.top && y - extent <= view.bottom && x + extent >= view.left &&
                        x - extent <= view.right;
    return inside || PerspectiveCameraSees();
}

void ReportFailure(const CSprite& sprite, bool drawn) {
    // A missing name is replaced because %s must not be given a null pointer.
    if (!drawn) DebugConsole->Output("Error attempting to draw sprite %s\n", sprite.name ? sprite.name : "");
}

bool HasFrames(const CSprite* sprite) {
    return sprite && sprite->frameCount > 0;
}

bool IsBitmap(const CSprite& sprite) {
    return sprite.kind == SPRITE_KIND_BITMAP;
}

} // namespace

float WrapFloat(float value, float modulus) {
    // The negated test catches NaN along with zero and negative moduli, before the division.
    if (!(modulus > 0)) return value;
    // The floor keeps negative values in range: -3 with modulus 10 gives -3 + 10 = 7, where fmod
    // would give -3.
    return value - std::floor(value / modulus) * modulus;
}

void SpriteDraw(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_SPRITE_DRAW);
    if (!HasFrames(sprite)) return;
    // The larger of the two scaled radii covers the sprite at any angle, and the absolute values
    // allow for mirroring. A radius of 20 with scales -2 and 1 gives 40.
    const float extent =
        std::max(std::fabs(float(sprite->radius) * xscale), std::fabs(float(sprite->radius) * yscale));
    if (CullingApplies(*sprite) && !g_3DMode && !InView(x, y, extent)) return;
    if (sprite->kind == SPRITE_KIND_VECTOR)
        return sprite->DrawVectorFrame(frame, float(sprite->originX), float(sprite->originY), x, y, xscale,
                                       yscale, angle, colour, alpha);
    // There is no return here; the bitmap test below ends the call. A skeleton sprite without its
    // skeleton object draws nothing and reports nothing.
    if (sprite->kind == SPRITE_KIND_SKELETON && sprite->skeleton)
        sprite->skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
    if (!IsBitmap(*sprite)) return; // vector and skeleton frames have their own drawing
    // Only the texture calls take radians; the vector and skeleton calls above were given degrees.
    const float radians = angle * DegreesToRadians;
    const float ox = float(sprite->originX), oy = float(sprite->originY);
    const bool drawn = sprite->pageEntries.empty()
                           ? Texture_DrawExt(sprite->GetFrameTexture(frame), ox, oy, x, y, xscale, yscale,
                                             radians, colour, alpha)
                           : Texture_DrawExtTPE(sprite->GetPageEntry(frame), ox, oy, x, y, xscale, yscale,
                                                radians, colour, alpha);
    ReportFailure(*sprite, drawn);
}

void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_SPRITE_DRAW_SIMPLE);
    if (!HasFrames(sprite)) return;
    // The scale is 1 here, so the plain radius is the extent.
    if (CullingApplies(*sprite) && !InView(x, y, float(sprite->radius))) return;
    if (sprite->kind == SPRITE_KIND_VECTOR)
        return sprite->DrawVectorFrame(frame, float(sprite->originX), float(sprite->originY), x, y, 1, 1, 0,
                                       0xFFFFFFFFu, 1);
    if (sprite->kind == SPRITE_KIND_SKELETON && sprite->skeleton)
        sprite->skeleton->Draw(frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
    if (!IsBitmap(*sprite)) return;
    // The plain texture calls take the top left corner and no origin, so the origin is subtracted
    // here.
    const float left = x - float(sprite->originX), top = y - float(sprite->originY);
    const bool drawn = sprite->pageEntries.empty() ? Texture_Draw(sprite->GetFrameTexture(frame), left, top)
                                                   : Texture_DrawTPE(sprite->GetPageEntry(frame), left, top);
    ReportFailure(*sprite, drawn);
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
    // The negated tests also turn away NaN sizes, and the check of the sprite's own size protects
    // the divisions below.
    if (frameCount <= 0 || !(w > 0) || !(h > 0) || width <= 0 || height <= 0) return;
    // The size asked for becomes a scale: 96 over a width of 32 gives 3. The origin is passed as
    // 0, so (x, y) is the top left corner whatever the sprite's origin is.
    const float xscale = w / float(width), yscale = h / float(height);
    if (kind == SPRITE_KIND_VECTOR)
        return DrawVectorFrame(frame, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (!IsBitmap(*this)) return;
    const bool drawn =
        pageEntries.empty()
            ? Texture_DrawExt(GetFrameTexture(frame), 0, 0, x, y, xscale, yscale, 0, colour, alpha)
            : Texture_DrawExtTPE(GetPageEntry(frame), 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) {
    // Parts exist for bitmap frames only; other kinds return without a message.
    if (frameCount <= 0 || !IsBitmap(*this)) return;
    const bool drawn = pageEntries.empty() ? Texture_DrawPart(GetFrameTexture(frame), left, top, w, h, x, y,
                                                              xscale, yscale, 0, colour, alpha)
                                           : Texture_DrawPartTPE(GetPageEntry(frame), left, top, w, h, x, y,
                                                                 xscale, yscale, 0, colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y,
                          float xscale, float yscale, float angle, const uint32_t colours[4], float alpha) {
    if (frameCount <= 0 || !IsBitmap(*this)) return;
    const float radians = angle * DegreesToRadians;
    // The kind need not be tested as in CullingApplies, since only bitmap sprites get this far.
    if (!g_Ortho2DProjection) {
        // The part is culled as a circle around its turned centre, with half its diagonal as the
        // radius, both scaled by the larger scale. For w = 30, h = 40, angle 0 and scales of 2 the
        // centre is (x + 30, y + 40) and the radius 50 * 2 / 2 = 50.
        const float c = std::cos(radians), s = std::sin(radians), m = std::max(xscale, yscale);
        const float cx = x + (c * w / 2 + s * h / 2) * m, cy = y - (s * w / 2 - c * h / 2) * m;
        if (!InView(cx, cy, std::sqrt(w * w + h * h) * m / 2)) return;
    }
    const bool drawn = pageEntries.empty()
                           ? Texture_DrawGeneral(GetFrameTexture(frame), left, top, w, h, x, y, xscale,
                                                 yscale, radians, colours, alpha)
                           : Texture_DrawGeneralTPE(GetPageEntry(frame), left, top, w, h, x, y, xscale,
                                                    yscale, radians, colours, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawPos(int32_t frame, const float points[8], uint32_t colour, float alpha) {
    // There is no variant for a sprite's own textures here, so a sprite without page entries draws
    // nothing.
    if (frameCount <= 0 || pageEntries.empty()) return;
    ReportFailure(*this, Texture_DrawPosTPE(GetPageEntry(frame), points, colour, alpha));
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileHorizontal,
                        bool tileVertical, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                        uint32_t colour, float alpha) {
    if (frameCount <= 0) return;
    if (kind == SPRITE_KIND_VECTOR)
        return DrawVectorTiled(frame, x, y, xscale, yscale, tileHorizontal, tileVertical, areaLeft, areaTop,
                               areaWidth, areaHeight, colour, alpha);
    if (!IsBitmap(*this)) return;
    const float ox = float(originX), oy = float(originY);
    // The page entry call takes no area, so the area arguments have an effect only for vector
    // sprites and for frames with their own textures.
    const bool drawn =
        pageEntries.empty()
            ? Texture_DrawTiled(GetFrameTexture(frame), ox, oy, x, y, xscale, yscale, tileHorizontal,
                                tileVertical, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha)
            : Texture_DrawTiledTPE(GetPageEntry(frame), ox, oy, x, y, xscale, yscale, tileHorizontal,
                                   tileVertical, colour, alpha);
    ReportFailure(*this, drawn);
}
