/*
 * Gives scripts their built-ins for sprites: queries, collision and origin settings, creation from
 * files, the screen or surfaces, saving, copying and deleting. A handler finds its sprite by
 * index, turns away kinds it cannot work on with a script error, and leaves the real work to the
 * sprite object or the Sprite_ functions. Several creation handlers serve two argument layouts and
 * choose by the number of arguments, so they depend on the counts in the row tables. Images
 * grabbed on the way are owned by the handler and freed when it returns. The registration at the
 * end picks tables by package header and version, which must be known by then.
 */
#include "Function/Function_Resource_Rows.h"

#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Platform/TBitmap.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// An image grabbed from the screen or a surface, deleted with its holder.
using Image = std::unique_ptr<IBitmap>;

// Reads the argument as an integer, so 1 counts as set while 0 and negative numbers do not. The
// handlers use this for some flags and GivenBool for others, and the two need not agree on a
// negative value.
bool IsPositive(ScriptValue* args, int32_t argc, int32_t index) {
    return GivenInt32(args, argc, index) > 0;
}

// ---- queries -----------------------------------------------------------------------------------------

// A field of the sprite of argument 0, or -1 for a missing sprite.
template <typename Field>
void SpriteField(ScriptValue* result, ScriptValue* args, int32_t argc, Field field) {
    // The field is read only when the sprite exists. The cast lets one template serve integer
    // fields and 0 or 1 flags.
    const CSprite* sprite = Sprite_Data(GivenInt32(args, argc, 0));
    ValueSetReal(result, sprite ? double(field(*sprite)) : -1.0);
}

// Writes a whole handler from one expression, which must name the sprite as s because that is the
// lambda's parameter. The macro is undefined after the list so that it does not leak further.
#define VEL_SPRITE_FIELD(name, expression)                                                                   \
    VEL_BUILTIN(name) {                                                                                      \
        SpriteField(result, args, argc, [](const CSprite& s) { return expression; });                        \
    }

// A result of -1 marks a missing sprite, but it can also be a real value: after sprite_set_offset
// with an x of -1, sprite_get_xoffset returns -1 for a sprite that exists. sprite_exists tells the
// two cases apart.
VEL_SPRITE_FIELD(F_SpriteGetNumber, s.frameCount)
VEL_SPRITE_FIELD(F_SpriteGetWidth, s.width)
VEL_SPRITE_FIELD(F_SpriteGetHeight, s.height)
VEL_SPRITE_FIELD(F_SpriteGetTransparent, s.transparent ? 1 : 0)
VEL_SPRITE_FIELD(F_SpriteGetSmooth, s.smooth ? 1 : 0)
VEL_SPRITE_FIELD(F_SpriteGetPreload, s.preload ? 1 : 0)
VEL_SPRITE_FIELD(F_SpriteGetXOffset, s.originX)
VEL_SPRITE_FIELD(F_SpriteGetYOffset, s.originY)
VEL_SPRITE_FIELD(F_SpriteGetBBoxMode, s.bboxMode)
VEL_SPRITE_FIELD(F_SpriteGetBBoxLeft, s.bboxLeft)
VEL_SPRITE_FIELD(F_SpriteGetBBoxRight, s.bboxRight)
VEL_SPRITE_FIELD(F_SpriteGetBBoxTop, s.bboxTop)
VEL_SPRITE_FIELD(F_SpriteGetBBoxBottom, s.bboxBottom)
VEL_SPRITE_FIELD(F_SpriteGetPrecise, s.precise ? 1 : 0)

#undef VEL_SPRITE_FIELD

VEL_BUILTIN(F_SpriteExists) {
    ValueSetReal(result, Sprite_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_SpriteName) {
    ValueSetString(result, Sprite_Name(GivenInt32(args, argc, 0)));
}

// The speed rows of version-2 packages.
CSprite* SpriteOrNote(int32_t index) {
    // A missing sprite is only noted on the debug console, not raised as a script error, so
    // callers must still handle the null.
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) DebugConsole->Output("Sprite id %d not found\n", index);
    return sprite;
}

VEL_BUILTIN(F_SpriteGetSpeed) {
    const CSprite* sprite = SpriteOrNote(GivenInt32(args, argc, 0));
    ValueSetReal(result, sprite ? double(sprite->playbackSpeed) : -1.0);
}

VEL_BUILTIN(F_SpriteGetSpeedType) {
    const CSprite* sprite = SpriteOrNote(GivenInt32(args, argc, 0));
    ValueSetReal(result, sprite ? sprite->playbackSpeedType : -1);
}

// Speed and speed type are always stored as a pair, and neither is checked here.
VEL_BUILTIN(F_SpriteSetSpeed) {
    if (CSprite* sprite = SpriteOrNote(GivenInt32(args, argc, 0))) {
        sprite->playbackSpeed = GivenFloat(args, argc, 1);
        sprite->playbackSpeedType = GivenInt32(args, argc, 2);
    }
}

// The texture cache built-ins have nothing to size here.
VEL_BUILTIN(F_CacheSizeStub) {
    // Always answers 0 and reads no argument, which is why rows with different argument counts can
    // share it.
    ValueSetReal(result, 0);
}

// ---- settings ----------------------------------------------------------------------------------------

// The sprite of argument 0 when it is a bitmap sprite; a sprite of another kind is reported with the
// message; null for both and for a missing sprite.
CSprite* BitmapSprite(ScriptValue* args, int32_t argc, const char* otherKind) {
    // A missing sprite returns quietly, while a sprite of another kind is reported. Callers get
    // null in both cases and need only one test.
    CSprite* sprite = Sprite_Data(GivenInt32(args, argc, 0));
    if (!sprite) return nullptr;
    if (sprite->kind == SPRITE_KIND_BITMAP) return sprite;
    ReportScriptError(otherKind, false);
    return nullptr;
}

VEL_BUILTIN(F_SpriteCollisionMask) {
    CSprite* sprite = Sprite_Data(GivenInt32(args, argc, 0));
    // Tested before the kind, so a sprite without frames is skipped silently even when it is a
    // vector sprite.
    if (!sprite || sprite->frameCount <= 0) return;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        ReportScriptError("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // The flag is written directly rather than through SetPrecise, and before the masks are made,
    // so CollisionMask already sees a precise sprite.
    sprite->precise = true;
    // Arguments 3 to 6 fill the box in the order in which CollisionBox declares its members, so
    // reordering that type would change what scripts set here.
    const CollisionBox box{GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), GivenInt32(args, argc, 5),
                           GivenInt32(args, argc, 6)};
    sprite->CollisionMask(IsPositive(args, argc, 1), GivenInt32(args, argc, 2), box,
                          GivenInt32(args, argc, 7), GivenInt32(args, argc, 8));
}

// The origin is stored unchecked, so it may be negative or lie outside the image.
VEL_BUILTIN(F_SpriteSetOffset) {
    const int32_t index = GivenInt32(args, argc, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->originX = GivenInt32(args, argc, 1);
    sprite->originY = GivenInt32(args, argc, 2);
    // Has to follow the edit: instances that use this sprite get their boxes refreshed from the
    // new origin. Without it they would go on with boxes worked out from the old one. The next
    // three setters end the same way.
    Sprite_RefreshInstanceBBoxes(index);
}

VEL_BUILTIN(F_SpriteSetBBoxMode) {
    const int32_t index = GivenInt32(args, argc, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->SetBoundingBoxMode(GivenInt32(args, argc, 1));
    Sprite_RefreshInstanceBBoxes(index);
}

// The four sides are passed on in script order, arguments 1 to 4, and SetBoundingBox decides how
// they are read.
VEL_BUILTIN(F_SpriteSetBBox) {
    const int32_t index = GivenInt32(args, argc, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->SetBoundingBox(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                           GivenInt32(args, argc, 4));
    Sprite_RefreshInstanceBBoxes(index);
}

VEL_BUILTIN(F_SpriteSetPrecise) {
    const int32_t index = GivenInt32(args, argc, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    const bool precise = IsPositive(args, argc, 1);
    // Only switching precise collision on can be refused, and only for a sprite that is not a
    // bitmap and has no masks. Switching it off is accepted for every kind, and a bitmap sprite is
    // never refused.
    if (precise && sprite->kind != SPRITE_KIND_BITMAP && !sprite->HasMasks()) {
        ReportScriptError(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision "
            "masks generated",
            false);
        // Returns before SetPrecise and the refresh, so a refused call leaves sprite and instances
        // as they were.
        return;
    }
    sprite->SetPrecise(precise);
    Sprite_RefreshInstanceBBoxes(index);
}

VEL_BUILTIN(F_SpriteSetAlphaFromSprite) {
    CSprite* destination = Sprite_Data(GivenInt32(args, argc, 0));
    const CSprite* source = Sprite_Data(GivenInt32(args, argc, 1));
    // A missing sprite on either side ends the call without a report; only a wrong kind is
    // reported.
    if (!destination || !source) return;
    // The destination is tested first, so when both sprites are of the wrong kind the script hears
    // only about the one it wanted to change.
    if (destination->kind != SPRITE_KIND_BITMAP) {
        ReportScriptError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is "
            "a vector sprite",
            false);
        return;
    }
    if (source->kind != SPRITE_KIND_BITMAP) {
        ReportScriptError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
            "transparency from is a vector sprite",
            false);
        return;
    }
    // The source is read through a const reference and stays as it is; only the destination
    // changes.
    destination->SetAlphaFromSprite(*source);
}

// ---- sprites made from files and images --------------------------------------------------------------

// Six arguments are this header's layout; any other count is read as the older eight.
VEL_BUILTIN(F_SpriteAdd) {
    const char* file = GivenString(args, argc, 0);
    const int32_t frames = GivenInt32(args, argc, 1);
    // In the short layout the script's two flags go to the middle two of the four flags of
    // Sprite_Add, and the outer two are fixed at false. The last two arguments then move from 6
    // and 7 to 4 and 5.
    if (argc == 6) {
        ValueSetReal(result,
                     Sprite_Add(file, frames, false, GivenBool(args, argc, 2), GivenBool(args, argc, 3),
                                false, GivenInt32(args, argc, 4), GivenInt32(args, argc, 5)));
        return;
    }
    ValueSetReal(result, Sprite_Add(file, frames, GivenBool(args, argc, 2), GivenBool(args, argc, 3),
                                    GivenBool(args, argc, 4), GivenBool(args, argc, 5),
                                    GivenInt32(args, argc, 6), GivenInt32(args, argc, 7)));
}

VEL_BUILTIN(F_SpriteReplace) {
    const int32_t index = GivenInt32(args, argc, 0);
    // Stands as the answer for a missing sprite or an argument count other than 7 or 9. Once a
    // replacement is tried the result is 1 or 0, so -1 means that nothing was attempted.
    ValueSetReal(result, -1);
    if (!Sprite_Exists(index) || (argc != 7 && argc != 9)) return;
    const char* file = GivenString(args, argc, 1);
    const int32_t frames = GivenInt32(args, argc, 2);
    bool replaced;
    // The short layout fixes the outer two flags at true here, while sprite_add fixes them at
    // false, so the two calls cannot be merged without passing that difference along.
    if (argc == 7)
        replaced =
            Sprite_Replace(index, file, frames, true, GivenBool(args, argc, 3), GivenBool(args, argc, 4),
                           true, GivenInt32(args, argc, 5), GivenInt32(args, argc, 6));
    else
        replaced = Sprite_Replace(index, file, frames, GivenBool(args, argc, 3), GivenBool(args, argc, 4),
                                  GivenBool(args, argc, 5), GivenBool(args, argc, 6),
                                  GivenInt32(args, argc, 7), GivenInt32(args, argc, 8));
    ValueSetReal(result, replaced ? 1 : 0);
}

// The third argument is read with IsPositive and the fourth with GivenBool, so a negative number
// in the third counts as not set.
VEL_BUILTIN(F_SpriteAddAlpha) {
    ValueSetReal(result, Sprite_AddAlpha(GivenString(args, argc, 0), GivenInt32(args, argc, 1),
                                         IsPositive(args, argc, 2), GivenBool(args, argc, 3),
                                         GivenInt32(args, argc, 4), GivenInt32(args, argc, 5)));
}

VEL_BUILTIN(F_SpriteReplaceAlpha) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (Sprite_Exists(index))
        Sprite_ReplaceAlpha(index, GivenString(args, argc, 1), GivenInt32(args, argc, 2),
                            IsPositive(args, argc, 3), IsPositive(args, argc, 4), GivenInt32(args, argc, 5),
                            GivenInt32(args, argc, 6));
    ValueSetReal(result, -1);
}

// How an image becomes a sprite's frame.
struct ImageFlags {
    // The two layout functions below fill this by position, so a change to the order of the
    // members must be made in both of them as well.
    bool precise, transparent, smooth, preload, keepAlpha;
    int32_t xorig, yorig;
};

// The layout whose flags are one removeback argument at `at`: smooth after it, then the origin.
ImageFlags RemovebackLayout(ScriptValue* args, int32_t argc, int32_t at, bool preload) {
    // One argument drives two opposite fields: removing the background makes the sprite
    // transparent and drops the image's own alpha, and keeping it does the reverse. With `at` 4
    // this reads arguments 4 to 7, which makes the 8 arguments of the newer
    // sprite_create_from_screen.
    const bool removeback = GivenBool(args, argc, at);
    return ImageFlags{true,
                      removeback,
                      GivenBool(args, argc, at + 1),
                      preload,
                      !removeback,
                      GivenInt32(args, argc, at + 2),
                      GivenInt32(args, argc, at + 3)};
}

// The older layout at `at`: precise, transparent, smooth, preload, then the origin.
ImageFlags OlderLayout(ScriptValue* args, int32_t argc, int32_t at, bool keepAlpha) {
    // Takes six arguments from `at` on. With `at` 4 it reads 4 to 9, the 10 arguments of the older
    // screen call; with `at` 5 it reads 5 to 10, the 11 of the older surface call. keepAlpha is
    // not in the script's list, so the caller supplies it.
    return ImageFlags{GivenBool(args, argc, at),
                      GivenBool(args, argc, at + 1),
                      GivenBool(args, argc, at + 2),
                      GivenBool(args, argc, at + 3),
                      keepAlpha,
                      GivenInt32(args, argc, at + 4),
                      GivenInt32(args, argc, at + 5)};
}

// A new sprite is the result even when nothing could be read: it then stays empty.
void CreateSpriteFromImage(ScriptValue* result, IBitmap* image, const ImageFlags& flags) {
    const int32_t index = Sprite_AddEmpty();
    // Stored before the image is looked at, so the script gets the new index in either case and
    // has to delete the sprite itself if it does not want an empty one.
    ValueSetReal(result, index);
    if (!image) return;
    // The image is only lent: the handler that grabbed it deletes it right after this call, so the
    // sprite must not hold on to the pointer.
    Sprite_Data(index)->CreateFromImage(image, flags.precise, flags.transparent, flags.smooth, flags.preload,
                                        flags.xorig, flags.yorig, flags.keepAlpha);
}

VEL_BUILTIN(F_SpriteCreateFromScreen) {
    // Exactly 8 arguments select the newer layout, and any other count is read as the older one.
    // The newer layout preloads; the older one leaves that to the script and never keeps the
    // image's alpha.
    const ImageFlags flags =
        argc == 8 ? RemovebackLayout(args, argc, 4, true) : OlderLayout(args, argc, 4, false);
    Image image(Graphics_ScreenToBitmap(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                        GivenInt32(args, argc, 2), GivenInt32(args, argc, 3)));
    CreateSpriteFromImage(result, image.get(), flags);
}

// The test is the other way round from the screen version: 11 arguments mean the older layout and
// any other count the newer. The fixed values differ too: no preload in the newer layout, and
// alpha kept in the older.
VEL_BUILTIN(F_SpriteCreateFromSurface) {
    const ImageFlags flags =
        argc == 11 ? OlderLayout(args, argc, 5, true) : RemovebackLayout(args, argc, 5, false);
    // Argument 0 names the surface, so the grabbed area starts at argument 1 and the flags at 5,
    // one later than in the screen version.
    Image image(Surface_GrabBitmap(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                   GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                                   GivenInt32(args, argc, 4)));
    CreateSpriteFromImage(result, image.get(), flags);
}

// The sprite that gets one more frame: a bitmap sprite with frame images of its own, else reported.
CSprite* FrameReceiver(int32_t index, const char* otherKind, const char* notDuplicated) {
    // A missing sprite gives null without a report. Callers ask here before they grab an image, so
    // a refused call does not read any pixels.
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return nullptr;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        ReportScriptError(otherKind, false);
        return nullptr;
    }
    // Without frame images of its own the sprite draws from the package's pages, which a new frame
    // would replace.
    if (!sprite->HasFrameBitmaps() && sprite->frameCount > 0) {
        // A null message makes this refusal silent: sprite_add_from_screen passes null, while
        // sprite_add_from_surface passes a text.
        if (notDuplicated) ReportScriptError(notDuplicated, false);
        return nullptr;
    }
    return sprite;
}

void AddFrame(CSprite* sprite, IBitmap* image, bool removeback, bool smooth) {
    // A grab that gave no image adds nothing. As in RemovebackLayout, the image's alpha is kept
    // exactly when the background is not removed.
    if (sprite && image) sprite->AddFrameFromImage(image, removeback, smooth, !removeback);
}

VEL_BUILTIN(F_SpriteAddFromScreen) {
    CSprite* sprite = FrameReceiver(GivenInt32(args, argc, 0),
                                    "sprite_add_from_screen: not supported with vector sprites", nullptr);
    if (!sprite) return;
    Image image(Graphics_ScreenToBitmap(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2),
                                        GivenInt32(args, argc, 3), GivenInt32(args, argc, 4)));
    // The image is lent for this call only, since its holder frees it when the handler ends.
    AddFrame(sprite, image.get(), GivenBool(args, argc, 5), GivenBool(args, argc, 6));
}

VEL_BUILTIN(F_SpriteAddFromSurface) {
    CSprite* sprite =
        FrameReceiver(GivenInt32(args, argc, 0), "sprite_add_from_surface: not supported with vector sprites",
                      "sprite_add_from_surface() requires the destination sprite to have been duplicated");
    if (!sprite) return;
    Image image(Surface_GrabBitmap(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2),
                                   GivenInt32(args, argc, 3), GivenInt32(args, argc, 4),
                                   GivenInt32(args, argc, 5)));
    AddFrame(sprite, image.get(), GivenBool(args, argc, 6), GivenBool(args, argc, 7));
}

VEL_BUILTIN(F_SpriteSaveStrip) {
    const int32_t index = GivenInt32(args, argc, 0);
    const char* file = GivenString(args, argc, 1);
    // An empty file name is turned away here, before any work on the strip and without a report.
    if (!Sprite_Exists(index) || !*file) return;
    // Sprite_Exists has already passed, so a null from here comes from the kind test, which has
    // made its report.
    const CSprite* sprite = BitmapSprite(args, argc, "sprite_save_strip: not supported for vector sprites");
    if (!sprite || sprite->frameCount <= 0) return;
    const int32_t w = sprite->width, h = sprite->height;
    // The width is multiplied in 64 bits and then cut to 32. With 65536 frames of width 65536 the
    // product is 4294967296, which is cut to 0, and the comparison below sees that the two differ
    // and stops.
    CBitmap32 strip(int32_t(int64_t(w) * sprite->frameCount), h, 0);
    if (int64_t(w) * sprite->frameCount != strip.GetWidth()) return; // wider than a bitmap can be
    for (int32_t frame = 0; frame < sprite->frameCount; ++frame) {
        const CBitmap32* bitmap = sprite->FrameBitmap(frame);
        // A single missing frame ends the whole save. The file is written only after the loop, so
        // no partial strip is left behind.
        if (!bitmap || !bitmap->IsValid()) {
            DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // A frame's bitmap may differ in size from the sprite. Taking the smaller of each size
        // keeps the copy inside both bitmaps: a larger frame is cropped, and a smaller one leaves
        // the rest of its cell as it was.
        const int32_t columns = std::min(w, bitmap->GetWidth()), rows = std::min(h, bitmap->GetHeight());
        // Copies row by row, because source and strip have different row lengths. With three
        // frames of width 32 the strip is 96 wide, so row 1 of frame 2 starts at pixel 96 + 64 =
        // 160. The offsets are multiplied as size_t so that a large strip does not overflow an
        // int32_t.
        for (int32_t y = 0; y < rows; ++y)
            std::copy_n(bitmap->Pixels() + size_t(y) * size_t(bitmap->GetWidth()), columns,
                        strip.Pixels() + size_t(y) * size_t(strip.GetWidth()) + size_t(frame) * size_t(w));
    }
    strip.SavePNG(file);
}

VEL_BUILTIN(F_SpriteSave) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!Sprite_Exists(index)) return;
    const CSprite* sprite = BitmapSprite(args, argc, "sprite_save: not supported for vector sprites");
    if (!sprite) return;
    const int32_t frame = GivenInt32(args, argc, 1);
    // The frame number is not wrapped: one below 0 or past the last frame gives null and ends in
    // the same console note as a frame without pixel data.
    const CBitmap32* bitmap = frame >= 0 && frame < sprite->frameCount ? sprite->FrameBitmap(frame) : nullptr;
    if (!bitmap || !bitmap->IsValid()) {
        DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The file name is read only once there is a bitmap to write.
    bitmap->SavePNG(GivenString(args, argc, 2));
}

// ---- copies --------------------------------------------------------------------------------------------

VEL_BUILTIN(F_SpriteDelete) {
    // Three answers are possible: -1 for a missing sprite, 1 when Sprite_Delete succeeds and 0
    // when it returns false.
    const int32_t sprite = GivenInt32(args, argc, 0);
    if (!Sprite_Exists(sprite)) {
        ValueSetReal(result, -1);
        return;
    }
    ValueSetReal(result, Sprite_Delete(sprite) ? 1 : 0);
}

VEL_BUILTIN(F_SpriteDuplicate) {
    const int32_t index = GivenInt32(args, argc, 0);
    const CSprite* sprite = Sprite_Data(index);
    // A missing sprite answers -1 without a script error, unlike sprite_assign and sprite_merge,
    // which report it.
    if (!sprite) {
        ValueSetReal(result, -1);
        return;
    }
    // The two kinds are tested apart so that each gets its own message.
    if (sprite->kind == SPRITE_KIND_VECTOR) {
        ReportScriptError("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    if (sprite->kind == SPRITE_KIND_SKELETON) {
        ReportScriptError("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    ValueSetReal(result, Sprite_Duplicate(index));
}

// The first refusal of a copy between kinds that cannot be copied, in the order they are tested.
std::string KindRefusal(const char* operation, const CSprite& destination, const CSprite& source) {
    // Vector is tested on both sides before skeleton, so a skeleton destination with a vector
    // source is refused because of its source. An empty string means that the copy is allowed.
    const char* refusal = nullptr;
    if (destination.kind == SPRITE_KIND_VECTOR)
        refusal = "not supported for vector sprites - destination sprite is a vector sprite";
    else if (source.kind == SPRITE_KIND_VECTOR)
        refusal = "not supported for vector sprites - source sprite is a vector sprite";
    else if (destination.kind == SPRITE_KIND_SKELETON)
        refusal = "not supported for skeleton based sprites - destination sprite is a skeleton sprite";
    else if (source.kind == SPRITE_KIND_SKELETON)
        refusal = "not supported for skeleton based sprites - source sprite is a skeleton sprite";
    // Starting from a std::string makes each + join text, since two plain C strings cannot be
    // added.
    return refusal ? std::string(operation) + ": " + refusal : std::string();
}

// Both sprites of a copy when they exist and their kinds allow it; null after the report otherwise.
CSprite* CopyPartners(ScriptValue* args, int32_t argc, const char* operation, const char* missing,
                      const CSprite** source) {
    // Argument 0 is the sprite that changes and argument 1 the one it is copied from. One message
    // covers either being missing.
    CSprite* to = Sprite_Data(GivenInt32(args, argc, 0));
    const CSprite* from = Sprite_Data(GivenInt32(args, argc, 1));
    if (!to || !from) {
        ReportScriptError(missing, false);
        return nullptr;
    }
    // Kept in a local so that the text behind c_str() is still alive while it is being reported.
    const std::string refusal = KindRefusal(operation, *to, *from);
    if (!refusal.empty()) {
        ReportScriptError(refusal.c_str(), false);
        return nullptr;
    }
    *source = from;
    // The source pointer is written only on this path, so callers may use it only when the
    // returned destination is not null.
    return to;
}

VEL_BUILTIN(F_SpriteAssign) {
    // Needed only because CopyPartners fills it in; the assignment itself goes by index. The call
    // serves to check both sprites, and Sprite_Assign can still fail after that with a message of
    // its own.
    const CSprite* source = nullptr;
    if (!CopyPartners(args, argc, "sprite_assign", "Cannot assign to or from non-existing sprite", &source))
        return;
    if (!Sprite_Assign(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)))
        ReportScriptError("Error assigning a sprite.", false);
}

VEL_BUILTIN(F_SpriteMerge) {
    const CSprite* source = nullptr;
    CSprite* destination =
        CopyPartners(args, argc, "sprite_merge", "Cannot merge to or from non-existing sprite", &source);
    // A null destination has already been reported, and source is set whenever destination is not
    // null. The same index twice is not filtered out, so Merge may be handed its own sprite.
    if (destination) destination->Merge(*source);
}

// ---- rows ------------------------------------------------------------------------------------------------

const BuiltinRow SpriteQueryBuiltins[] = {
    {"sprite_name", F_SpriteName, 1, 1},
    {"sprite_exists", F_SpriteExists, 1, 1},
    {"sprite_get_name", F_SpriteName, 1, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1, 1},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1, 1},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1, 1},
    {"sprite_get_preload", F_SpriteGetPreload, 1, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, 1},
    {"sprite_get_precise", F_SpriteGetPrecise, 1, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9, 1},
    {"sprite_set_cache_size", F_CacheSizeStub, 2, 1},
    {"sprite_set_cache_size_ext", F_CacheSizeStub, 3, 1},
    {"font_set_cache_size", F_CacheSizeStub, 2, 1},
    {"sprite_get_tpe", F_CacheSizeStub, 2, 1},
    {"sprite_set_offset", F_SpriteSetOffset, 3, 1},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, 1},
    {"sprite_set_bbox", F_SpriteSetBBox, 5, 1},
    {"sprite_set_precise", F_SpriteSetPrecise, 2, 1},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 1},
};

// Rows for packages whose header kind is below 800. The two alpha built-ins appear in this table
// only. The counts for sprite_add, sprite_replace and both create calls are the ones that make
// their handlers choose the older layout.
const BuiltinRow SpriteMakingOlderBuiltins[] = {
    {"sprite_add", F_SpriteAdd, 8, 1},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 10, 1},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 5, 1},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 11, 1},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 6, 1},
    {"sprite_replace", F_SpriteReplace, 9, 1},
    {"sprite_add_alpha", F_SpriteAddAlpha, 6, 1},
    {"sprite_replace_alpha", F_SpriteReplaceAlpha, 7, 1},
};

// The shorter counts select the newer layouts: sprite_add with 6, sprite_create_from_screen with
// 8, sprite_create_from_surface with 9 and sprite_replace with 7. A count changed here without its
// handler would make the arguments be read in the wrong layout. sprite_save_strip exists only in
// this table, and the two names that take a sprite share the unsupported answer.
const BuiltinRow SpriteMakingBuiltins[] = {
    {"sprite_add", F_SpriteAdd, 6, 1},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8, 1},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7, 1},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9, 1},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8, 1},
    {"sprite_replace", F_SpriteReplace, 7, 1},
    {"sprite_add_sprite", F_ResourceUnsupported, 1, 1},
    {"sprite_replace_sprite", F_ResourceUnsupported, 2, 1},
    {"sprite_save_strip", F_SpriteSaveStrip, 2, 1},
};

// Registered for all packages, whichever table of making rows was chosen.
const BuiltinRow SpriteCopyBuiltins[] = {
    {"sprite_delete", F_SpriteDelete, 1, 1}, {"sprite_duplicate", F_SpriteDuplicate, 1, 1},
    {"sprite_assign", F_SpriteAssign, 2, 1}, {"sprite_merge", F_SpriteMerge, 2, 1},
    {"sprite_save", F_SpriteSave, 3, 1},
};

// Registered for version-2 packages only. These handlers note a missing sprite on the debug
// console.
const BuiltinRow SpriteSpeedBuiltins[] = {
    {"sprite_set_speed", F_SpriteSetSpeed, 3, 1},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1, 1},
};

} // namespace

// Registers the sprite rows in a fixed order: queries, making, copies, textures, speed.
void Function_Resource_AddSpriteRows() {
    BuiltinRows_Add(SpriteQueryBuiltins);
    // Exactly one of the two making tables is added, since they share names such as sprite_add
    // with different counts. A header kind of 799 takes the older table and 800 the newer.
    if (PackageHeader.kind < 800)
        BuiltinRows_Add(SpriteMakingOlderBuiltins);
    else
        BuiltinRows_Add(SpriteMakingBuiltins);
    BuiltinRows_Add(SpriteCopyBuiltins);
    // The texture rows are added from here so that they fall after sprite_save and before the
    // speed rows.
    Function_Resource_AddSpriteTextureRows();
    if (PackageIsVersion2) BuiltinRows_Add(SpriteSpeedBuiltins);
}
