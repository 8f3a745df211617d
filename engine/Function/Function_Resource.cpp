#include "Function/Function_Resource.h"

#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Resource_Sprite.h"
#include "Option/Option_Main.h"
#include "Runner/Vellmark.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"

namespace {

VEL_BUILTIN(F_FontSetCacheSize) {
    ValueSetReal(result, 0);
}

// Only sound_exists and sound_name serve the newer audio system; the rest act on the legacy table and
// do nothing while the package uses the newer system.
VEL_BUILTIN(F_SoundExists) {
    const int32_t sound = GivenInt32(args, argc, 0);
    ValueSetReal(result, (Options.newAudio ? Audio_Exists(sound) : Sound_Exists(sound)) ? 1 : 0);
}

VEL_BUILTIN(F_SoundName) {
    const int32_t sound = GivenInt32(args, argc, 0);
    ValueSetString(result, Options.newAudio ? Audio_GetName(sound) : Sound_GetName(sound));
}

VEL_BUILTIN(F_SoundGetKind) {
    const CSound* sound = Sound_Data(GivenInt32(args, argc, 0));
    ValueSetReal(result, sound ? sound->kind : -1);
}

VEL_BUILTIN(F_SoundGetPreload) {
    const CSound* sound = Sound_Data(GivenInt32(args, argc, 0));
    ValueSetReal(result, sound && sound->preload ? 1 : 0);
}

VEL_BUILTIN(F_SoundDiscard) {
    if (Options.newAudio) return;
    if (CSound* sound = Sound_Data(GivenInt32(args, argc, 0))) sound->ReleaseHandle();
}

VEL_BUILTIN(F_SoundRestore) {
    if (Options.newAudio) return;
    if (CSound* sound = Sound_Data(GivenInt32(args, argc, 0))) sound->Load();
}

VEL_BUILTIN(F_SoundAdd) {
    if (Options.newAudio) return;
    ValueSetReal(result,
                 Sound_Add(GivenString(args, argc, 0), GivenInt32(args, argc, 1), GivenBool(args, argc, 2)));
}

VEL_BUILTIN(F_SoundReplace) {
    if (Options.newAudio) return;
    const int32_t sound = GivenInt32(args, argc, 0);
    const bool replaced =
        Sound_Exists(sound) &&
        Sound_Replace(sound, GivenString(args, argc, 1), GivenInt32(args, argc, 2), GivenBool(args, argc, 3));
    ValueSetReal(result, replaced ? 1 : 0);
}

// Deletes the resource of argument 0: 1, or 0 with the report when there is none.
void DeleteResource(ScriptValue* result, ScriptValue* args, int32_t argc, bool (*exists)(int32_t),
                    bool (*remove)(int32_t), const char* missing) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!exists(index)) {
        ReportScriptError(missing, false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, remove(index) ? 1 : 0);
}

VEL_BUILTIN(F_SoundDelete) {
    if (Options.newAudio) return;
    DeleteResource(result, args, argc, Sound_Exists, Sound_Delete, "Trying to delete non-existing sound.");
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
    DeleteResource(result, args, argc, Font_Exists, Font_Delete, "Trying to delete non-existing font.");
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

const BuiltinRow ResourceSoundBuiltins[] = {
    {"sound_name", F_SoundName, 1, 1},
    {"sound_exists", F_SoundExists, 1, 1},
    {"sound_get_name", F_SoundName, 1, 1},
    {"sound_get_kind", F_SoundGetKind, 1, 1},
    {"sound_get_preload", F_SoundGetPreload, 1, 1},
    {"sound_discard", F_SoundDiscard, 1, 1},
    {"sound_restore", F_SoundRestore, 1, 1},
    {"sound_add", F_SoundAdd, 3, 1},
    {"sound_replace", F_SoundReplace, 4, 1},
    {"sound_delete", F_SoundDelete, 1, 1},
    {"audio_delete", F_SoundDelete, 1, 1},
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

void Function_Resource_AddPathRows();

void Function_Resource_Init() {
    BuiltinRows_Add(ResourceFontCacheBuiltins);
    Function_Resource_Sprite_AddCopies();
    Function_Resource_Background_AddCopies();
    BuiltinRows_Add(ResourceSoundBuiltins);
    BuiltinRows_Add(ResourceFontBuiltins);
    Function_Resource_AddPathRows();
}
