/*
 * Turns script calls that draw sprites and backgrounds into calls on the sprite and background
 * objects. A built-in first resolves its number through a look-up that reports a miss, then
 * converts the remaining arguments by position and passes them on. Plain and _ext variants mostly
 * share one helper, with the plain one supplying white, the current draw alpha and a scale of 1
 * where these apply. The results depend on shared state: the draw colour, the running room and the
 * package version, which decides whether a background number means a sprite. Registration is split
 * in two so that draw_self can go in between, and the last three functions offer the same drawing
 * to C++ callers.
 */
#include "Function/Function_Graphics_Sprite.h"

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Draw.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>
#include <cstring>

float CurrentAlpha() {
    // The alpha is the top byte of the draw colour, scaled to the range 0 to 1. A top byte of 128
    // gives 128 / 255, about 0.502, and 255 gives exactly 1.
    return float(Draw_GetColour() >> 24) / 255.0f;
}

void CornerColours(ScriptValue* args, int32_t argc, int32_t index, uint32_t colours[4]) {
    // Reads four arguments in a row, so an index of 11 uses 11 to 14 and the caller continues at
    // 15. The array must have room for four entries; the 4 in the parameter is not enforced by the
    // language.
    for (int32_t i = 0; i < 4; ++i)
        colours[i] = GivenUInt32(args, argc, index + i);
}

float RoomWidth() {
    // Without a running room the size is 0 instead of a null access. The tiled drawing below
    // passes this as the extent to cover, and asks again on each call, so a change of room takes
    // effect at once.
    return Run_Room ? float(Run_Room->width) : 0.0f;
}
float RoomHeight() {
    return Run_Room ? float(Run_Room->height) : 0.0f;
}

namespace {

// A sub-image below 0 follows the instance's animation.
int32_t SubImage(CInstance* self, int32_t subImage) {
    // Numbers from 0 up pass through unchanged and are not limited to the sprite's frame count
    // here. A value of -1 is replaced by the frame for the instance's image index, but stays -1 if
    // there is no instance to follow.
    if (subImage >= 0 || !self) return subImage;
    return Sprite_FrameOfImageIndex(self->imageIndex);
}

// The sprite of a drawing built-in; a missing one is reported and nothing is drawn.
CSprite* SpriteToDraw(int32_t index) {
    CSprite* sprite = Sprite_Data(index);
    // The report does not replace the null return: callers still have to test the pointer and
    // leave.
    if (!sprite) ReportScriptError("Trying to draw non-existing sprite.", false);
    return sprite;
}

// Sprites that can only be drawn whole: the built-in's own message names the kind it refuses.
CSprite* BitmapSpriteToDraw(int32_t index, const char* builtin) {
    CSprite* sprite = SpriteToDraw(index);
    // SpriteToDraw has already reported the missing sprite, so returning quietly avoids a second
    // message for the same call.
    if (!sprite) return nullptr;
    // snprintf cuts the text to fit instead of overrunning the buffer. The longest case here,
    // "draw_sprite_part_ext" with the skeleton text, needs 62 characters and the terminator.
    char message[128];
    if (sprite->kind == SPRITE_KIND_VECTOR) {
        snprintf(message, sizeof message, "%s: not supported for vector sprites", builtin);
        ReportScriptError(message, false);
        return nullptr;
    }
    if (sprite->kind == SPRITE_KIND_SKELETON) {
        snprintf(message, sizeof message, "%s: not supported for skeleton based sprites", builtin);
        ReportScriptError(message, false);
        return nullptr;
    }
    return sprite;
}

// The sub-image argument of the shape built-ins names the shape.
VEL_BUILTIN(F_CollisionShape) {
    // Set before the look-up so that a missing sprite reads as no collision.
    ValueSetReal(result, 0);
    const CSprite* sprite = SpriteToDraw(GivenInt32(args, argc, 0));
    if (!sprite) return;
    float values[7];
    // Argument 1 is the shape, so the seven floats start at argument 2 and end at argument 8. That
    // makes nine arguments in all, matching the 9 in the table row.
    for (int32_t i = 0; i < 7; ++i)
        values[i] = GivenFloat(args, argc, 2 + i);
    ResultBool(result, sprite->CollisionShape(GivenInt32(args, argc, 1), values[0], values[1], values[2],
                                              values[3], values[4], values[5], values[6]));
}

VEL_BUILTIN(F_DrawShape) {
    CSprite* sprite = SpriteToDraw(GivenInt32(args, argc, 0));
    if (!sprite) return;
    // Argument 1 goes through unchanged instead of through SubImage, because it names a shape: a
    // negative value must not turn into an animation frame.
    sprite->DrawShape(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                      GivenFloat(args, argc, 4), GivenFloat(args, argc, 5), GivenFloat(args, argc, 6),
                      GivenFloat(args, argc, 7), GivenFloat(args, argc, 8), GivenUInt32(args, argc, 9),
                      GivenUInt32(args, argc, 10), GivenFloat(args, argc, 11));
}

// Text drawn from a vector sprite's glyph shapes: the characters are looked up, and nothing is drawn.
VEL_BUILTIN(F_DrawShapeString) {
    if (!SpriteToDraw(GivenInt32(args, argc, 0))) return;
    static const char kGlyphs[] = " %,./0123456789=?ACDEGILMNOPQRSTUVY";
    for (const char* c = GivenString(args, argc, 2); c && *c; ++c)
        (void)strchr(kGlyphs, *c);
}

VEL_BUILTIN(F_DrawSprite) {
    CSprite* sprite = SpriteToDraw(GivenInt32(args, argc, 0));
    if (!sprite) return;
    // The instance is needed only for a negative sub-image; with a sub-image of 0 or more the
    // drawing is the same for whichever instance calls.
    SpriteDrawSimple(sprite, SubImage(self, GivenInt32(args, argc, 1)), GivenFloat(args, argc, 2),
                     GivenFloat(args, argc, 3));
}

VEL_BUILTIN(F_DrawSpriteExt) {
    CSprite* sprite = SpriteToDraw(GivenInt32(args, argc, 0));
    if (!sprite) return;
    // Colour and alpha come from arguments 7 and 8, so the current draw alpha plays no part here,
    // unlike in the plain stretched, part and tiled variants.
    SpriteDraw(sprite, SubImage(self, GivenInt32(args, argc, 1)), GivenFloat(args, argc, 2),
               GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
               GivenFloat(args, argc, 6), GivenUInt32(args, argc, 7), GivenFloat(args, argc, 8));
}

VEL_BUILTIN(F_DrawSpritePos) {
    CSprite* sprite = BitmapSpriteToDraw(GivenInt32(args, argc, 0), "draw_sprite_pos");
    if (!sprite) return;
    float points[8];
    // Arguments 2 to 9 are gathered into one array because DrawPos takes the eight coordinates
    // together. Argument 10 follows them, and the colour is fixed.
    for (int32_t i = 0; i < 8; ++i)
        points[i] = GivenFloat(args, argc, 2 + i);
    sprite->DrawPos(GivenInt32(args, argc, 1), points, 0xFFFFFFFFu, GivenFloat(args, argc, 10));
}

// Common part of both stretched built-ins, whose arguments 0 to 5 have the same meaning. Colour
// and alpha are parameters because only the _ext variant has arguments for them. It uses
// SpriteToDraw, so vector and skeleton sprites are not refused here.
void DrawStretched(CInstance* self, ScriptValue* args, int32_t argc, uint32_t colour, float alpha) {
    CSprite* sprite = SpriteToDraw(GivenInt32(args, argc, 0));
    if (!sprite) return;
    sprite->DrawStretched(SubImage(self, GivenInt32(args, argc, 1)), GivenFloat(args, argc, 2),
                          GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                          colour, alpha);
}

VEL_BUILTIN(F_DrawSpriteStretched) {
    // White leaves the sprite's own colours as they are, so only the alpha part of the current
    // draw colour has an effect.
    DrawStretched(self, args, argc, WHITE, CurrentAlpha());
}

VEL_BUILTIN(F_DrawSpriteStretchedExt) {
    DrawStretched(self, args, argc, GivenUInt32(args, argc, 6), GivenFloat(args, argc, 7));
}

void DrawPart(CInstance* self, ScriptValue* args, int32_t argc, const char* builtin, float xscale,
              float yscale, uint32_t colour, float alpha) {
    // The builtin text is used only in the refusal message, so that the script's author sees the
    // name that was actually called. Arguments 0 to 7 are the same for both variants; scale,
    // colour and alpha come from the caller.
    CSprite* sprite = BitmapSpriteToDraw(GivenInt32(args, argc, 0), builtin);
    if (!sprite) return;
    sprite->DrawPart(SubImage(self, GivenInt32(args, argc, 1)), GivenFloat(args, argc, 2),
                     GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                     GivenFloat(args, argc, 6), GivenFloat(args, argc, 7), xscale, yscale, colour, alpha);
}

VEL_BUILTIN(F_DrawSpritePart) {
    DrawPart(self, args, argc, "draw_sprite_part", 1, 1, WHITE, CurrentAlpha());
}

VEL_BUILTIN(F_DrawSpritePartExt) {
    // The four extra arguments follow the shared ones at 8 to 11. They are converted before
    // DrawPart looks up the sprite, so this happens even when the sprite turns out to be missing.
    DrawPart(self, args, argc, "draw_sprite_part_ext", GivenFloat(args, argc, 8), GivenFloat(args, argc, 9),
             GivenUInt32(args, argc, 10), GivenFloat(args, argc, 11));
}

VEL_BUILTIN(F_DrawSpriteGeneral) {
    CSprite* sprite = BitmapSpriteToDraw(GivenInt32(args, argc, 0), "draw_sprite_general");
    if (!sprite) return;
    uint32_t colours[4];
    // The corner colours take arguments 11 to 14, between the nine floats at 2 to 10 and the alpha
    // at 15. Moving any of these positions means changing the others with it.
    CornerColours(args, argc, 11, colours);
    sprite->DrawGeneral(SubImage(self, GivenInt32(args, argc, 1)), GivenFloat(args, argc, 2),
                        GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                        GivenFloat(args, argc, 6), GivenFloat(args, argc, 7), GivenFloat(args, argc, 8),
                        GivenFloat(args, argc, 9), GivenFloat(args, argc, 10), colours,
                        GivenFloat(args, argc, 15));
}

void DrawTiled(CInstance* self, ScriptValue* args, int32_t argc, float xscale, float yscale, uint32_t colour,
               float alpha) {
    CSprite* sprite = SpriteToDraw(GivenInt32(args, argc, 0));
    if (!sprite) return;
    // The position comes from the script, while the area runs from 0, 0 to the room's width and
    // height. The tiling therefore follows the size of the room and not that of a view or window.
    sprite->DrawTiled(SubImage(self, GivenInt32(args, argc, 1)), GivenFloat(args, argc, 2),
                      GivenFloat(args, argc, 3), xscale, yscale, true, true, 0, 0, RoomWidth(), RoomHeight(),
                      colour, alpha);
}

VEL_BUILTIN(F_DrawSpriteTiled) {
    DrawTiled(self, args, argc, 1, 1, WHITE, CurrentAlpha());
}

VEL_BUILTIN(F_DrawSpriteTiledExt) {
    // The scales, colour and alpha continue at argument 4, directly after the position that
    // DrawTiled reads from arguments 2 and 3.
    DrawTiled(self, args, argc, GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
              GivenUInt32(args, argc, 6), GivenFloat(args, argc, 7));
}

// ---- backgrounds: in version-2 packages a background number names a sprite, drawn at frame 0 ----

// Exactly one of the two is set when the number names something; otherwise the miss is reported.
struct BackgroundTarget {
    // Both pointers start as null, which is what makes an unsuccessful look-up test as false. They
    // only refer to objects held elsewhere, and nothing here frees them.
    CSprite* sprite = nullptr;
    CBackground* background = nullptr;
    // Being explicit, this works in conditions such as !target but does not let a target turn
    // silently into a number.
    explicit operator bool() const { return sprite || background; }
};

BackgroundTarget BackgroundToDraw(int32_t index) {
    BackgroundTarget target;
    // Only one of the two look-ups runs, so the same number can never draw both a sprite and a
    // background. In a version-2 package, number 3 is sprite 3 even if a background 3 would exist.
    if (PackageIsVersion2)
        target.sprite = Sprite_Data(index);
    else
        target.background = Background_Data(index);
    // After a miss the empty target is still returned. Callers need no early exit, since both of
    // their pointer tests then fail and nothing is drawn.
    if (!target) ReportScriptError("Trying to draw non-existing background.", false);
    return target;
}

VEL_BUILTIN(F_DrawBackground) {
    const BackgroundTarget target = BackgroundToDraw(GivenInt32(args, argc, 0));
    const float x = GivenFloat(args, argc, 1), y = GivenFloat(args, argc, 2);
    // At most one of these two lines acts. The sprite path needs the extra 0 for the frame, which
    // a background does not have.
    if (target.sprite) SpriteDrawSimple(target.sprite, 0, x, y);
    if (target.background) target.background->Draw(x, y);
}

VEL_BUILTIN(F_DrawBackgroundExt) {
    const BackgroundTarget target = BackgroundToDraw(GivenInt32(args, argc, 0));
    const float x = GivenFloat(args, argc, 1), y = GivenFloat(args, argc, 2);
    // The floats are declared together, so alpha at argument 7 is read before the colour at
    // argument 6. The order the script uses is angle, colour, alpha.
    const float xscale = GivenFloat(args, argc, 3), yscale = GivenFloat(args, argc, 4),
                angle = GivenFloat(args, argc, 5), alpha = GivenFloat(args, argc, 7);
    const uint32_t colour = GivenUInt32(args, argc, 6);
    if (target.sprite) SpriteDraw(target.sprite, 0, x, y, xscale, yscale, angle, colour, alpha);
    if (target.background) target.background->DrawExt(x, y, xscale, yscale, angle, colour, alpha);
}

// Takes converted values instead of the argument array, so both stretched variants reduce to one
// call and the choice between sprite and background is made in one place.
void DrawBackgroundStretched(int32_t index, float x, float y, float w, float h, uint32_t colour,
                             float alpha) {
    const BackgroundTarget target = BackgroundToDraw(index);
    if (target.sprite) target.sprite->DrawStretched(0, x, y, w, h, colour, alpha);
    if (target.background) target.background->DrawStretched(x, y, w, h, colour, alpha);
}

VEL_BUILTIN(F_DrawBackgroundStretched) {
    DrawBackgroundStretched(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                            GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), WHITE, CurrentAlpha());
}

VEL_BUILTIN(F_DrawBackgroundStretchedExt) {
    // Background calls have no sub-image argument, so position and size start at 1, and colour and
    // alpha sit at 5 and 6 instead of 6 and 7 as in draw_sprite_stretched_ext.
    DrawBackgroundStretched(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                            GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenUInt32(args, argc, 5),
                            GivenFloat(args, argc, 6));
}

void DrawBackgroundPart(ScriptValue* args, int32_t argc, float xscale, float yscale, uint32_t colour,
                        float alpha) {
    const BackgroundTarget target = BackgroundToDraw(GivenInt32(args, argc, 0));
    // Arguments 1 to 6 are common to both part variants: the piece to cut out first, then the
    // place to draw it. The _ext variant continues at argument 7 with its scales.
    const float left = GivenFloat(args, argc, 1), top = GivenFloat(args, argc, 2),
                w = GivenFloat(args, argc, 3), h = GivenFloat(args, argc, 4), x = GivenFloat(args, argc, 5),
                y = GivenFloat(args, argc, 6);
    if (target.sprite) target.sprite->DrawPart(0, left, top, w, h, x, y, xscale, yscale, colour, alpha);
    if (target.background) target.background->DrawPart(left, top, w, h, x, y, xscale, yscale, colour, alpha);
}

VEL_BUILTIN(F_DrawBackgroundPart) {
    // A scale of 1 in both directions draws the piece at its own size.
    DrawBackgroundPart(args, argc, 1, 1, WHITE, CurrentAlpha());
}

VEL_BUILTIN(F_DrawBackgroundPartExt) {
    DrawBackgroundPart(args, argc, GivenFloat(args, argc, 7), GivenFloat(args, argc, 8),
                       GivenUInt32(args, argc, 9), GivenFloat(args, argc, 10));
}

VEL_BUILTIN(F_DrawBackgroundGeneral) {
    const BackgroundTarget target = BackgroundToDraw(GivenInt32(args, argc, 0));
    float values[10];
    for (int32_t i = 0; i < 10; ++i)
        values[i] = GivenFloat(args, argc, 1 + i);
    // DrawGeneral receives arguments 1 to 9 as values[0] to values[8], the corner colours from
    // arguments 10 to 13 and the alpha from 14. Each position is one lower than in
    // draw_sprite_general, which has a sub-image at argument 1.
    uint32_t colours[4];
    CornerColours(args, argc, 10, colours);
    const float alpha = GivenFloat(args, argc, 14);
    if (target.sprite)
        target.sprite->DrawGeneral(0, values[0], values[1], values[2], values[3], values[4], values[5],
                                   values[6], values[7], values[8], colours, alpha);
    if (target.background)
        target.background->DrawGeneral(values[0], values[1], values[2], values[3], values[4], values[5],
                                       values[6], values[7], values[8], colours, alpha);
}

void DrawBackgroundTiled(int32_t index, float x, float y, float xscale, float yscale, uint32_t colour,
                         float alpha) {
    // Mirrors DrawTiled for sprites: the area is again the whole room from 0, 0, and both branches
    // pass the same extent, so the covered area does not depend on the package version.
    const BackgroundTarget target = BackgroundToDraw(index);
    if (target.sprite)
        target.sprite->DrawTiled(0, x, y, xscale, yscale, true, true, 0, 0, RoomWidth(), RoomHeight(), colour,
                                 alpha);
    if (target.background)
        target.background->DrawTiled(x, y, xscale, yscale, true, true, 0, 0, RoomWidth(), RoomHeight(),
                                     colour, alpha);
}

VEL_BUILTIN(F_DrawBackgroundTiled) {
    // With scale 1, white and the current alpha, this is the _ext variant with its last four
    // arguments filled in.
    DrawBackgroundTiled(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), 1, 1,
                        WHITE, CurrentAlpha());
}

VEL_BUILTIN(F_DrawBackgroundTiledExt) {
    DrawBackgroundTiled(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                        GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenUInt32(args, argc, 5),
                        GivenFloat(args, argc, 6));
}

// A table of its own for a single row, because rows of one table are added together and draw_self
// has to be registered after this one and before the next table.
const BuiltinRow CollisionShapeBuiltins[] = {
    {"collision_shape", F_CollisionShape, 9, 1},
};

// draw_self takes its place between collision_shape and these.
const BuiltinRow SpriteDrawingBuiltins[] = {
    {"draw_sprite", F_DrawSprite, 4, 1},
    {"draw_shape", F_DrawShape, 11, 1},
    {"draw_shape_string", F_DrawShapeString, 10, 1},
    {"draw_sprite_ext", F_DrawSpriteExt, 9, 1},
    {"draw_sprite_pos", F_DrawSpritePos, 11, 1},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6, 1},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, 1},
    {"draw_sprite_part", F_DrawSpritePart, 8, 1},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12, 1},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16, 1},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4, 1},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, 1},
    {"draw_background", F_DrawBackground, 3, 1},
    {"draw_background_ext", F_DrawBackgroundExt, 8, 1},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5, 1},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7, 1},
    {"draw_background_part", F_DrawBackgroundPart, 7, 1},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11, 1},
    {"draw_background_general", F_DrawBackgroundGeneral, 15, 1},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3, 1},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7, 1},
};

} // namespace

// Call this first, then register draw_self, then call Function_Graphics_Sprite_AddDrawing. Merging
// the two functions would lose the place for draw_self.
void Function_Graphics_Sprite_AddCollisionShape() {
    BuiltinRows_Add(CollisionShapeBuiltins);
}

// The second half of the registration; it adds the sprite, shape and background rows in one go.
void Function_Graphics_Sprite_AddDrawing() {
    BuiltinRows_Add(SpriteDrawingBuiltins);
}

void DrawSprite(CInstance* self, int32_t sprite, int32_t subImage, float x, float y) {
    // For C++ callers. Unlike the built-in draw_sprite, a sprite number that names nothing is
    // skipped without a report. A negative sub-image still follows self, which may be null.
    if (CSprite* data = Sprite_Data(sprite)) SpriteDrawSimple(data, SubImage(self, subImage), x, y);
}

void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subImage, float x, float y, float xscale,
                   float yscale, float angle, uint32_t colour, float alpha) {
    // The same silent skip as in DrawSprite. The colour and alpha are used as given, without
    // mixing in the current draw colour.
    if (CSprite* data = Sprite_Data(sprite))
        SpriteDraw(data, SubImage(self, subImage), x, y, xscale, yscale, angle, colour, alpha);
}

void DrawSpritePart(CInstance* self, int32_t sprite, int32_t subImage, float left, float top, float width,
                    float height, float x, float y) {
    // Uses the defaults of draw_sprite_part: scale 1, white and the alpha of the current draw
    // colour. Set that colour before calling if the piece should be translucent.
    if (CSprite* data = Sprite_Data(sprite))
        data->DrawPart(SubImage(self, subImage), left, top, width, height, x, y, 1, 1, WHITE, CurrentAlpha());
}
