#include "Function/Function_Resource.h"

#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Resource_Sprite.h"
#include "Runner/Vellmark.h"
#include "Sprite/Sprite_Main.h"

namespace {

VEL_BUILTIN(F_FontSetCacheSize) {
    ValueSetReal(result, 0);
}

VEL_BUILTIN(F_FontExists) {
    ValueSetReal(result, Font_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_FontName) {
    ValueSetString(result, Font_Name(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_FontGetFontname) {
    const CFontKJ* font = Font_Data(GivenInt32(args, argc, 0));
    // A missing font gives a string value without text.
    ValueSetString(result, font ? font->faceName.c_str() : nullptr);
}

// A field of the font of argument 0, or the value for a missing font.
template <typename Field>
void FontField(ScriptValue* result, ScriptValue* args, int32_t argc, double missing, Field field) {
    const CFontKJ* font = Font_Data(GivenInt32(args, argc, 0));
    ValueSetReal(result, font ? double(field(*font)) : missing);
}

VEL_BUILTIN(F_FontGetSize) {
    FontField(result, args, argc, 0, [](const CFontKJ& f) { return f.size; });
}

VEL_BUILTIN(F_FontGetBold) {
    FontField(result, args, argc, 0, [](const CFontKJ& f) { return f.bold ? 1 : 0; });
}

VEL_BUILTIN(F_FontGetItalic) {
    FontField(result, args, argc, 0, [](const CFontKJ& f) { return f.italic ? 1 : 0; });
}

VEL_BUILTIN(F_FontGetFirst) {
    FontField(result, args, argc, -1, [](const CFontKJ& f) { return f.first; });
}

VEL_BUILTIN(F_FontGetLast) {
    FontField(result, args, argc, -1, [](const CFontKJ& f) { return f.last; });
}

VEL_BUILTIN(F_FontAddEnableAA) {
    FontAddAntialias = GivenBool(args, argc, 0);
}

VEL_BUILTIN(F_FontAddGetEnableAA) {
    ValueSetReal(result, FontAddAntialias ? 1 : 0);
}

VEL_BUILTIN(F_FontAdd) {
    ValueSetReal(result,
                 Font_Add(GivenString(args, argc, 0), GivenInt32(args, argc, 1), GivenBool(args, argc, 2),
                          GivenBool(args, argc, 3), GivenInt32(args, argc, 4), GivenInt32(args, argc, 5)));
}

bool SpriteForFont(int32_t sprite, ScriptValue* result) {
    if (Sprite_Exists(sprite)) return true;
    ReportScriptError("Trying to create font from non-existing sprite.", false);
    ValueSetReal(result, -1);
    return false;
}

VEL_BUILTIN(F_FontAddSprite) {
    const int32_t sprite = GivenInt32(args, argc, 0);
    if (!SpriteForFont(sprite, result)) return;
    ValueSetReal(result, Font_AddSprite(sprite, GivenInt32(args, argc, 1), GivenBool(args, argc, 2),
                                        GivenInt32(args, argc, 3)));
}

VEL_BUILTIN(F_FontAddSpriteExt) {
    const int32_t sprite = GivenInt32(args, argc, 0);
    if (!SpriteForFont(sprite, result)) return;
    ValueSetReal(result, Font_AddSpriteExt(sprite, GivenString(args, argc, 1), GivenBool(args, argc, 2),
                                           GivenInt32(args, argc, 3)));
}

// A missing font is reported and the call goes on; the replacement itself refuses it.
bool CheckReplacement(int32_t font, int32_t sprite, ScriptValue* result) {
    if (!Font_Exists(font)) ReportScriptError("Trying to replace non-existing font.", false);
    if (Sprite_Exists(sprite)) return true;
    ReportScriptError("Trying to replace font from non-existing sprite.", false);
    ValueSetReal(result, 0);
    return false;
}

VEL_BUILTIN(F_FontReplaceSprite) {
    const int32_t font = GivenInt32(args, argc, 0), sprite = GivenInt32(args, argc, 1);
    if (!CheckReplacement(font, sprite, result)) return;
    ValueSetReal(result, Font_ReplaceSprite(font, sprite, GivenInt32(args, argc, 2), GivenBool(args, argc, 3),
                                            GivenInt32(args, argc, 4))
                             ? 1
                             : 0);
}

VEL_BUILTIN(F_FontReplaceSpriteExt) {
    const int32_t font = GivenInt32(args, argc, 0), sprite = GivenInt32(args, argc, 1);
    if (!CheckReplacement(font, sprite, result)) return;
    ValueSetReal(result, Font_ReplaceSpriteExt(font, sprite, GivenString(args, argc, 2),
                                               GivenBool(args, argc, 3), GivenInt32(args, argc, 4))
                             ? 1
                             : 0);
}

VEL_BUILTIN(F_FontDelete) {
    const int32_t font = GivenInt32(args, argc, 0);
    if (!Font_Exists(font)) {
        ReportScriptError("Trying to delete non-existing font.", false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, Font_Delete(font) ? 1 : 0);
}

VEL_BUILTIN(F_FontSetDynamicTextureSize) {
    FontDynamicTextureSize = GivenInt32(args, argc, 0);
}

VEL_BUILTIN(F_FontGetDynamicTextureSize) {
    ValueSetReal(result, FontDynamicTextureSize);
}

// The font built-ins; the sprite, background, sound, script, path, time line, object and room
// built-ins take their places around them in the family's order.
const BuiltinRow ResourceFontCacheBuiltins[] = {
    {"font_set_cache_size", F_FontSetCacheSize, 2, 1},
};

const BuiltinRow ResourceFontBuiltins[] = {
    {"font_name", F_FontName, 1, 1},
    {"font_exists", F_FontExists, 1, 1},
    {"font_get_name", F_FontName, 1, 1},
    {"font_get_fontname", F_FontGetFontname, 1, 1},
    {"font_get_size", F_FontGetSize, 1, 1},
    {"font_get_bold", F_FontGetBold, 1, 1},
    {"font_get_italic", F_FontGetItalic, 1, 1},
    {"font_get_first", F_FontGetFirst, 1, 1},
    {"font_get_last", F_FontGetLast, 1, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0, 1},
    {"font_add", F_FontAdd, 6, 1},
    {"font_add_sprite", F_FontAddSprite, 4, 1},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4, 1},
    {"font_replace_sprite", F_FontReplaceSprite, 5, 1},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, 1},
    {"font_delete", F_FontDelete, 1, 1},
    {"font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1, 1},
    {"font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0, 1},
};

} // namespace

void Function_Resource_Init() {
    BuiltinRows_Add(ResourceFontCacheBuiltins);
    Function_Resource_Sprite_AddCopies();
    Function_Resource_Background_AddCopies();
    BuiltinRows_Add(ResourceFontBuiltins);
}
