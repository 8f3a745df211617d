// The texture-handle and texture-coordinate built-ins of the graphics family, and texture sampling.
#include "Background/Background_Main.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Object/Instance.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>

namespace {

// Four texture edges (left, top, right, bottom), then the x and y offset, then the share of the
// frame's width and height the image takes up.
constexpr int32_t kUvCount = 8;
// Fonts hand the script just the four edges, the first half of the same layout.
constexpr int32_t kFontUvCount = 4;

// Hands the integer handle out as a pointer value. GivenHandle is the way back in, taking a
// pointer or a plain number.
void SetTextureResult(ScriptValue* result, int32_t handle) {
    ResultPointer(result, reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
}

// Where a page entry's image lies on its texture, in the texture's own size; a handle that names no
// entry covers the whole texture.
void UvsOfHandle(int32_t handle, double (&uvs)[kUvCount]) {
    // Filled in before the lookup, so the early return below already has a full answer: edges 0 to
    // 1, no offset, and the whole frame covered.
    const double whole[kUvCount] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::copy(whole, whole + kUvCount, uvs);
    TexturePageEntry entry;
    if (!TextureHandle_Entry(handle, entry)) return;
    const CNativeTexture* texture = Texture_GetTexture(entry.texture);
    // A missing texture or a size of 0 divides by 1, which keeps the divisions below from dividing
    // by zero. The frame size gets the same guard.
    const float width = texture && texture->width > 0 ? float(texture->width) : 1.0f;
    const float height = texture && texture->height > 0 ? float(texture->height) : 1.0f;
    const float frameWidth = entry.frameWidth > 0 ? float(entry.frameWidth) : 1.0f;
    const float frameHeight = entry.frameHeight > 0 ? float(entry.frameHeight) : 1.0f;
    // Edges are fractions of the texture: an entry at x = 64 with a cropWidth of 32 on a texture
    // 256 wide gives 0.25 and 0.375.
    uvs[0] = float(entry.x) / width;
    uvs[1] = float(entry.y) / height;
    uvs[2] = float(entry.x + entry.cropWidth) / width;
    uvs[3] = float(entry.y + entry.cropHeight) / height;
    // The offsets are passed on as the entry holds them, not divided by any size.
    uvs[4] = entry.xOffset;
    uvs[5] = entry.yOffset;
    // An image 48 wide in a frame 64 wide gives 0.75.
    uvs[6] = float(entry.width) / frameWidth;
    uvs[7] = float(entry.height) / frameHeight;
}

// The eight values are worked out whatever the count, and the first count of them go to the
// script, so count must not exceed kUvCount.
void SetUvResult(ScriptValue* result, int32_t handle, int32_t count) {
    double uvs[kUvCount];
    UvsOfHandle(handle, uvs);
    ResultArrayOfReals(result, uvs, count);
}

} // namespace

// Kept out of the unnamed namespace because texture_get_uvs, in Function_Graphics_Tile.cpp, calls
// it.
void PageEntryUvsResult(ScriptValue* result, int32_t handle) {
    SetUvResult(result, handle, kUvCount);
}

namespace {

// The sprite, or null after reporting that it is missing.
CSprite* TextureSprite(ScriptValue* args, int32_t argc) {
    // The sprite is taken from argument 0. A null has already been reported, so callers just
    // return and leave their result untouched.
    CSprite* sprite = Sprite_Data(GivenInt32(args, argc, 0));
    if (!sprite) ReportScriptError("Trying to get texture from non-existing sprite.", false);
    return sprite;
}

// As TextureSprite, for fonts: null comes back after the report, and the callers then set no
// result.
CFontKJ* TextureFont(ScriptValue* args, int32_t argc) {
    CFontKJ* font = Font_Data(GivenInt32(args, argc, 0));
    if (!font) ReportScriptError("trying to get texture from non-existing font", false);
    return font;
}

// The callers declare handle without a value, so it may be read only after true.
bool TextureOfBackground(ScriptValue* args, int32_t argc, int32_t& handle) {
    if (Background_GetTexture(GivenInt32(args, argc, 0), handle)) return true;
    ReportScriptError("Trying to get texture from non-existing background.", false);
    return false;
}

int32_t GivenHandle(ScriptValue* args, int32_t argc, int32_t index) {
    // An argument left out counts as -1. A given one may be a number or a pointer, as the
    // get_texture built-ins hand out pointers.
    return index < argc ? ArgNumberOrPointer(args, index) : -1;
}

VEL_BUILTIN(F_SpriteGetUVs) {
    const CSprite* sprite = TextureSprite(args, argc);
    if (!sprite) return;
    // Accepts bitmap sprites alone, so a skeleton sprite is turned away here as well, under the
    // same message.
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        ReportScriptError("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    // The sub-image goes on as given; the change of a negative one to the instance's frame belongs
    // to sprite_get_texture.
    SetUvResult(result, sprite->GetTexture(GivenInt32(args, argc, 1)), kUvCount);
}

VEL_BUILTIN(F_BackgroundGetUVs) {
    int32_t handle;
    if (TextureOfBackground(args, argc, handle)) SetUvResult(result, handle, kUvCount);
}

VEL_BUILTIN(F_FontGetUVs) {
    if (const CFontKJ* font = TextureFont(args, argc)) SetUvResult(result, font->GetTexture(), kFontUvCount);
}

VEL_BUILTIN(F_SpriteGetTexture) {
    const CSprite* sprite = TextureSprite(args, argc);
    if (!sprite) return;
    // Refuses these two kinds by name, with a message for each. The result is set to -1 here,
    // unlike the missing-sprite exit above, which leaves it alone.
    if (sprite->kind == SPRITE_KIND_VECTOR || sprite->kind == SPRITE_KIND_SKELETON) {
        ReportScriptError(sprite->kind == SPRITE_KIND_VECTOR
                              ? "sprite_get_texture: not supported for vector sprites"
                              : "sprite_get_texture: not supported for skeleton based sprites",
                          false);
        ValueSetReal(result, -1);
        return;
    }
    int32_t frame = GivenInt32(args, argc, 1);
    // A negative sub-image means the frame the calling instance is showing. With no instance to
    // ask, the negative number is passed on.
    if (frame < 0 && self) frame = Sprite_FrameOfImageIndex(self->imageIndex);
    SetTextureResult(result, sprite->GetTexture(frame));
}

VEL_BUILTIN(F_BackgroundGetTexture) {
    int32_t handle;
    if (TextureOfBackground(args, argc, handle)) SetTextureResult(result, handle);
}

VEL_BUILTIN(F_FontGetTexture) {
    if (const CFontKJ* font = TextureFont(args, argc)) SetTextureResult(result, font->GetTexture());
}

VEL_BUILTIN(F_TextureExists) {
    ValueSetReal(result, Texture_Exists(GivenHandle(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_TextureSetInterpolation) {
    // Sets the filter through the call for all stages at once; the ext form takes a stage as
    // argument 0, which moves the switch to argument 1. The repeat pair below is built the same
    // way.
    GPU_SetTexInterpolationAll(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_TextureSetInterpolationExt) {
    GPU_SetTexInterpolation(static_cast<uint32_t>(GivenInt32(args, argc, 0)), GivenBool(args, argc, 1));
}

VEL_BUILTIN(F_TextureSetBlending) {
    GPU_SetTexBlending(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_TextureSetRepeat) {
    GPU_SetTexRepeatAll(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_TextureSetRepeatExt) {
    GPU_SetTexRepeat(static_cast<uint32_t>(GivenInt32(args, argc, 0)), GivenBool(args, argc, 1));
}

VEL_BUILTIN(F_TextureGetWidth) {
    // The answer is the texture's largest u coordinate, not a width in pixels; the height form
    // gives the largest v in the same way.
    ValueSetReal(result, Texture_GetUMax(GivenHandle(args, argc, 0)));
}

VEL_BUILTIN(F_TextureGetHeight) {
    ValueSetReal(result, Texture_GetVMax(GivenHandle(args, argc, 0)));
}

VEL_BUILTIN(F_TexturePreload) {
    Texture_Preload(GivenHandle(args, argc, 0));
}

// The device has no texture priorities to set.
VEL_BUILTIN(F_TextureSetPriority) {}

// texture_set_priority keeps its row although its body is empty, so scripts that call it still
// find the name and carry on.
const BuiltinRow GraphicsTextureBuiltins[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2, 1},
    {"background_get_uvs", F_BackgroundGetUVs, 2, 1},
    {"font_get_uvs", F_FontGetUVs, 2, 1},
    {"sprite_get_texture", F_SpriteGetTexture, 2, 1},
    {"background_get_texture", F_BackgroundGetTexture, 1, 1},
    {"font_get_texture", F_FontGetTexture, 1, 1},
    {"texture_exists", F_TextureExists, 1, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2, 1},
    {"texture_set_blending", F_TextureSetBlending, 1, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2, 1},
    {"texture_get_width", F_TextureGetWidth, 1, 1},
    {"texture_get_height", F_TextureGetHeight, 1, 1},
    {"texture_preload", F_TexturePreload, 1, 1},
    {"texture_set_priority", F_TextureSetPriority, 2, 1},
};

} // namespace

// The built-ins above have internal linkage, so this call is what makes them reachable by name.
void Function_Graphics_AddTextures() {
    BuiltinRows_Add(GraphicsTextureBuiltins);
}
