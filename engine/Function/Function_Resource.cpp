/*
 * Implements script built-ins that query and change sounds and fonts, run scripts, look assets up
 * by name, and move sprite and background textures onto or off the device. Each built-in reads its
 * arguments by position, hands them to the module that owns the asset table, and turns the outcome
 * into a script value. The row tables bind script names to these functions together with an
 * argument count. Function_Resource_Init registers most of the tables, interleaved with rows
 * contributed by sibling sources. The two texture tables have their own registering functions, so
 * that they can be placed among the sprite and background rows.
 */
#include "Function/Function_Resource.h"

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_Constant.h"
#include "Value/ValueConversion.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/TexturesM.h"
#include "Javascript/JS_Function.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Base/Console.h"
#include "Function/Function_Resource_Rows.h"
#include "Path/Path_Main.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Room/Room_Main.h"
#include "Script/Script_Main.h"
#include "Base/ErrorReport.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Timeline/Timeline_Main.h"
#include <algorithm>

namespace {

// Only sound_exists and sound_name serve the newer audio system; the rest act on the legacy table and
// do nothing while the package uses the newer system.
VEL_BUILTIN(F_SoundExists) {
    const int32_t sound = GivenInt32(args, argc, 0);
    // The index is resolved in one system only. With newAudio set, the legacy table is not asked,
    // even if it holds a sound with that index.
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
    // A missing sound gives 0 here, the same as a sound that does not preload. sound_get_kind
    // above gives -1 for a missing sound, and sound_exists answers the question directly.
    ValueSetReal(result, sound && sound->preload ? 1 : 0);
}

VEL_BUILTIN(F_SoundDiscard) {
    if (Options.newAudio) return;
    // Works on the sound's record and leaves the table alone, unlike sound_delete. sound_restore
    // is the counterpart that calls Load on the same record. An index without a sound is ignored
    // without a message.
    if (CSound* sound = Sound_Data(GivenInt32(args, argc, 0))) sound->ReleaseHandle();
}

VEL_BUILTIN(F_SoundRestore) {
    if (Options.newAudio) return;
    if (CSound* sound = Sound_Data(GivenInt32(args, argc, 0))) sound->Load();
}

VEL_BUILTIN(F_SoundAdd) {
    // This return comes before result is written, so under the newer audio system the script value
    // keeps whatever it held on entry.
    if (Options.newAudio) return;
    ValueSetReal(result,
                 Sound_Add(GivenString(args, argc, 0), GivenInt32(args, argc, 1), GivenBool(args, argc, 2)));
}

VEL_BUILTIN(F_SoundReplace) {
    if (Options.newAudio) return;
    const int32_t sound = GivenInt32(args, argc, 0);
    // The short circuit keeps Sound_Replace from being called for an index without a sound. That
    // case gives 0 just like a failed replacement, and neither is reported.
    const bool replaced =
        Sound_Exists(sound) &&
        Sound_Replace(sound, GivenString(args, argc, 1), GivenInt32(args, argc, 2), GivenBool(args, argc, 3));
    ValueSetReal(result, replaced ? 1 : 0);
}

// Deletes the resource of argument 0: 1, or 0 with the report when there is none.
void DeleteResource(ScriptValue* result, ScriptValue* args, int32_t argc, bool (*exists)(int32_t),
                    bool (*remove)(int32_t), const char* missing) {
    const int32_t index = GivenInt32(args, argc, 0);
    // The existence test is separate from the removal because both failures end as 0: only a
    // missing resource is reported, while a removal that returns false gives 0 without a message.
    if (!exists(index)) {
        ReportScriptError(missing, false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, remove(index) ? 1 : 0);
}

VEL_BUILTIN(F_SoundDelete) {
    if (Options.newAudio) return;
    // Passing the table's own functions as pointers lets sounds and fonts share one deletion path;
    // only the message and the newAudio test differ between them.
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
    // The record is looked up again on each call and not kept, so a deleted font is noticed at
    // once. The field function runs only on a record that exists, and its value is widened to
    // double whatever type it has.
    const CFontKJ* font = Font_Data(GivenInt32(args, argc, 0));
    ValueSetReal(result, font ? double(field(*font)) : missing);
}

VEL_BUILTIN(F_FontGetSize) {
    // Size, bold and italic read as 0 for a missing font, so a script that must tell the cases
    // apart needs font_exists.
    FontField(result, args, argc, 0, [](const CFontKJ& f) { return f.size; });
}

VEL_BUILTIN(F_FontGetBold) {
    FontField(result, args, argc, 0, [](const CFontKJ& f) { return f.bold ? 1 : 0; });
}

VEL_BUILTIN(F_FontGetItalic) {
    FontField(result, args, argc, 0, [](const CFontKJ& f) { return f.italic ? 1 : 0; });
}

VEL_BUILTIN(F_FontGetFirst) {
    // First and last use -1 for a missing font instead of the 0 used for size, bold and italic.
    FontField(result, args, argc, -1, [](const CFontKJ& f) { return f.first; });
}

VEL_BUILTIN(F_FontGetLast) {
    FontField(result, args, argc, -1, [](const CFontKJ& f) { return f.last; });
}

VEL_BUILTIN(F_FontAddEnableAA) {
    // A global setting that outlives the call. font_add takes no argument for it, and no existing
    // font is touched here.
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

// Guard for the two built-ins that make a font from a sprite. When it returns false, the error is
// already reported and result already holds -1, so the caller has only to return.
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
    // Differs from font_add_sprite in argument 1, which is a string here and an integer there. The
    // other argument positions are the same.
    ValueSetReal(result, Font_AddSpriteExt(sprite, GivenString(args, argc, 1), GivenBool(args, argc, 2),
                                           GivenInt32(args, argc, 3)));
}

// A missing font is reported and the call goes on; the replacement itself refuses it.
bool CheckReplacement(int32_t font, int32_t sprite, ScriptValue* result) {
    if (!Font_Exists(font)) ReportScriptError("Trying to replace non-existing font.", false);
    // Only the sprite decides whether the caller goes on. With both the font and the sprite
    // missing, both messages are reported and result becomes 0; with only the font missing, the
    // first message is reported and the function still returns true.
    if (Sprite_Exists(sprite)) return true;
    ReportScriptError("Trying to replace font from non-existing sprite.", false);
    ValueSetReal(result, 0);
    return false;
}

VEL_BUILTIN(F_FontReplaceSprite) {
    const int32_t font = GivenInt32(args, argc, 0), sprite = GivenInt32(args, argc, 1);
    if (!CheckReplacement(font, sprite, result)) return;
    // A refused replacement ends as 0, the same value CheckReplacement writes for a missing
    // sprite, so the script sees one failure value for both.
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
    // Uses the same path as sound_delete, but without a newAudio test, since fonts have a single
    // table.
    DeleteResource(result, args, argc, Font_Exists, Font_Delete, "Trying to delete non-existing font.");
}

VEL_BUILTIN(F_FontSetDynamicTextureSize) {
    // Stored as given in a global that font_get_dynamic_texture_size reads back. No font is
    // rebuilt by this call.
    FontDynamicTextureSize = GivenInt32(args, argc, 0);
}

VEL_BUILTIN(F_FontGetDynamicTextureSize) {
    ValueSetReal(result, FontDynamicTextureSize);
}

VEL_BUILTIN(F_ScriptExecute) {
    // This built-in is registered with a count of -1 instead of a fixed one, so args[0] must not
    // be read before the count is known. The return leaves result unwritten.
    if (argc < 1) {
        ReportScriptError("Trying to execute non-existing script.", false);
        return;
    }
    // With script objects a function object is called in place of a script index.
    if (ObjectStyleMode && ValueKind(&args[0]) == VALUE_OBJECT && args[0].obj && JS_IsFunction(args[0].obj)) {
        // args[0] is the function being called, so it is taken out of the argument list.
        // script_execute(f, 5, 6) has an argc of 3 and calls f with the 2 arguments that start at
        // args + 1.
        JS_Call(JS_ThisObject(self), result, &args[0], argc - 1, args + 1);
        return;
    }
    // Whatever is not a callable function object under ObjectStyleMode is read as a script index,
    // even when it is an object of another sort.
    const int32_t script = ArgInt32(args, 0);
    ScriptValue* arguments[SCRIPT_EXECUTE_MAX_ARGUMENTS];
    // Argument 0 names the script, so at most argc - 1 values are passed on. The cap keeps the
    // loop inside the fixed array, and arguments beyond it are dropped without a message. With an
    // argc of 4 and a cap of at least 3, arguments[0] to arguments[2] point at args[1] to args[3].
    const int32_t count = std::min(argc - 1, SCRIPT_EXECUTE_MAX_ARGUMENTS);
    for (int32_t i = 0; i < count; ++i)
        arguments[i] = &args[i + 1];
    // The array holds addresses into args and not copies, so args must stay in place until this
    // call returns.
    Script_Execute(self, other, result, script, count, arguments);
}

// ---- textures onto and off the device ----------------------------------------------------------------

// The texture record of a texture reference (a page entry's texture or an own texture id); null for none.
CNativeTexture* TextureRecord(const TexturePageEntry* entry, int32_t textureId) {
    // A page entry takes precedence, and the asset's own texture id is used only without one. The
    // lookup can give null, which is why the two functions below test for it.
    return Texture_GetTexture(entry ? entry->texture : textureId);
}

void EnsureTexture(CNativeTexture* texture) {
    // The wrapper gives the call the signature that TextureAction::apply needs. A null texture is
    // skipped, so an asset without a texture record still counts as handled.
    if (texture) NativeTexture_EnsureCreated(texture);
}

void FlushTexture(CNativeTexture* texture) {
    if (texture) NativeTexture_Flush(texture);
}

// What one of the four forms does to one asset, and its messages.
struct TextureAction {
    // Called once for each texture of the asset, and must accept null.
    void (*apply)(CNativeTexture*);
    bool flushBatch; // the vertex batch is drawn first
    // Chooses the table the index refers to: sprites when true, backgrounds when false.
    bool sprites;
    const char* notFound;     // "%d": the index
    const char* vectorSprite; // "%d": the index; sprites only
};

// The initialisers follow the field order: apply, flushBatch, sprites, then the messages.
// Prefetching only creates textures, so it leaves the vertex batch alone.
const TextureAction SpritePrefetch{EnsureTexture, false, true, "sprite_prefetch: Sprite id %d not found\n",
                                   "sprite_prefetch: not supported for vector sprites (sprite id %d)\n"};
// Vertices waiting in the batch may still refer to a texture, so they have to be drawn before that
// texture is flushed from the device.
const TextureAction SpriteFlush{FlushTexture, true, true, "sprite_flush: Sprite id %d not found\n",
                                "sprite_flush: not supported for vector sprites (sprite id %d)\n"};
// The vector message can be null because ApplyToAsset returns Vector only on its sprite branch,
// which is not reached when sprites is false. Setting sprites to true would require a message
// here.
const TextureAction BackgroundPrefetch{EnsureTexture, false, false,
                                       "background_prefetch: Background id %d not found\n", nullptr};
const TextureAction BackgroundFlush{FlushTexture, true, false,
                                    "background_flush: Background id %d not found\n", nullptr};

// Tells the callers what ApplyToAsset found. They choose the message and the script value, so the
// single and the array forms can treat the same outcome differently.
enum class TextureOutcome { Done, NotFound, Vector };

// Applies the action to every texture of the asset, drawing the vertex batch first when asked.
TextureOutcome ApplyToAsset(const TextureAction& action, int32_t index, bool flushBatch) {
    if (!action.sprites) {
        const CBackground* background = Background_Data(index);
        if (!background) return TextureOutcome::NotFound;
        // The batch is drawn only once the asset is known to exist. The flag is a parameter
        // besides action.flushBatch so that the array form can draw the batch once itself and pass
        // false for each entry.
        if (flushBatch) GraphicsFlush();
        action.apply(TextureRecord(background->GetPageEntry(), background->GetTextureId()));
        return TextureOutcome::Done;
    }
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite) return TextureOutcome::NotFound;
    // Only bitmap sprites have their frames visited. The other kinds leave before the batch is
    // drawn or a texture is touched.
    if (sprite->kind != SPRITE_KIND_BITMAP) return TextureOutcome::Vector;
    if (flushBatch) GraphicsFlush();
    // Frames may share a texture page, in which case the action runs on the same record once per
    // frame and must tolerate repetition. A sprite with zero frames does nothing here and still
    // counts as Done.
    for (int32_t frame = 0; frame < sprite->frameCount; ++frame)
        action.apply(TextureRecord(sprite->GetPageEntry(frame), sprite->GetFrameTexture(frame)));
    return TextureOutcome::Done;
}

void ApplyToOne(ScriptValue* result, ScriptValue* args, int32_t argc, const TextureAction& action) {
    const int32_t index = GivenInt32(args, argc, 0);
    // The -1 survives only in the vector case. A missing asset prints its message but gives 0, the
    // same value as success, so a script cannot tell those two apart from the result.
    ValueSetReal(result, -1);
    switch (ApplyToAsset(action, index, action.flushBatch)) {
    case TextureOutcome::NotFound:
        DebugConsole->Output(action.notFound, index);
        ValueSetReal(result, 0);
        return;
    case TextureOutcome::Vector:
        DebugConsole->Output(action.vectorSprite, index);
        return;
    case TextureOutcome::Done:
        ValueSetReal(result, 0);
        return;
    }
}

// The messages of a _multi form.
struct MultiMessages {
    // Printed when the argument is absent or is not an array.
    const char* parameter;
    // Printed when the array has no row storage or does not consist of exactly one row.
    const char* invalidArray;
    const char* wrongType; // "%d": the entry's position
    const char* notFound;  // "%d": the index
    // Null for backgrounds, whose outcome cannot be Vector.
    const char* vectorSprite;
};

// Visits the entries in order. Entries of the wrong type and unknown indices are reported and
// skipped, and the result still ends as 0, while a vector sprite stops the walk and leaves -1. For
// the array 3, "a", 9000, where sprite 3 is a bitmap and 9000 does not exist, sprite 3 is handled,
// two messages are printed and the result is 0.
void ApplyToArray(ScriptValue* result, ScriptValue* args, int32_t argc, const TextureAction& action,
                  const MultiMessages& messages) {
    // Set first so that each early return below leaves -1 behind.
    ValueSetReal(result, -1);
    const ScriptValue* list = argc > 0 ? &args[0] : nullptr;
    if (!list || ValueKind(list) != VALUE_ARRAY) {
        // This text and the next take no number, so they are printed through "%s"; the remaining
        // messages are themselves the format and receive a position or an index.
        DebugConsole->Output("%s", messages.parameter);
        return;
    }
    const ArrayRecord* record = list->arr;
    // A one-dimensional array is held as a single row, so arrays with more rows are refused. One
    // row of length 0 is accepted and gives 0 without touching a texture.
    if (!record || !record->rows || record->rowCount != 1) {
        DebugConsole->Output("%s", messages.invalidArray);
        return;
    }
    // Done once for the whole array and before the first texture is touched, even if no entry
    // turns out to be usable. This is why ApplyToAsset receives false below.
    if (action.flushBatch) GraphicsFlush();
    const ArrayRow& row = record->rows[0];
    // The storage pointer is part of the loop condition, so a row without storage ends the walk
    // before an entry is read.
    for (int32_t i = 0; i < row.length && row.values; ++i) {
        const ScriptValue& entry = row.values[i];
        // No conversion from other kinds is tried. The message gives the entry's position in the
        // array, while the messages for unknown or vector assets give the asset index.
        if (ValueKind(&entry) != VALUE_REAL) {
            DebugConsole->Output(messages.wrongType, i);
            continue;
        }
        const int32_t index = TruncateToInt32(entry.real);
        const TextureOutcome outcome = ApplyToAsset(action, index, false);
        if (outcome == TextureOutcome::NotFound) DebugConsole->Output(messages.notFound, index);
        if (outcome == TextureOutcome::Vector) {
            DebugConsole->Output(messages.vectorSprite, index);
            // Entries before this one keep the effect they had, later ones are not visited, and
            // result stays at -1.
            return;
        }
    }
    ValueSetReal(result, 0);
}

const MultiMessages SpritePrefetchMulti{
    "sprite_prefetch_multi: parameter should be array of sprite indices\n",
    "sprite_prefetch_multi: array parameter invalid\n",
    "sprite_prefetch_multi: array entry %d has wrong type\n",
    "sprite_prefetch_multi: Sprite id %d not found\n",
    "sprite_prefetch_multi: not supported for vector sprites (sprite id %d)\n"};
const MultiMessages SpriteFlushMulti{"sprite_flush_multi: parameter should be array of sprite indices\n",
                                     "sprite_flush_multi: array parameter invalid\n",
                                     "sprite_flush_multi: array entry %d has wrong type\n",
                                     "sprite_flush_multi: Sprite id %d not found\n",
                                     "sprite_flush_multi: not supported for vector sprites (sprite id %d)\n"};
const MultiMessages BackgroundPrefetchMulti{
    "background_prefetch_multi: parameter should be array of sprite indices\n",
    "background_prefetch_multi: array parameter invalid\n",
    "background_prefetch_multi: array entry %d has wrong type\n",
    "background_prefetch_multi: Background id %d not found\n", nullptr};
const MultiMessages BackgroundFlushMulti{
    "background_flush_multi: parameter should be array of sprite indices\n",
    "background_flush_multi: array parameter invalid\n",
    "background_flush_multi: array entry %d has wrong type\n",
    "background_flush_multi: Background id %d not found\n", nullptr};

VEL_BUILTIN(F_SpritePrefetch) {
    ApplyToOne(result, args, argc, SpritePrefetch);
}
VEL_BUILTIN(F_SpriteFlush) {
    ApplyToOne(result, args, argc, SpriteFlush);
}
VEL_BUILTIN(F_SpritePrefetchMulti) {
    // The array form reuses the action of the single form, so both treat a texture alike; only the
    // messages name the _multi function.
    ApplyToArray(result, args, argc, SpritePrefetch, SpritePrefetchMulti);
}
VEL_BUILTIN(F_SpriteFlushMulti) {
    ApplyToArray(result, args, argc, SpriteFlush, SpriteFlushMulti);
}
VEL_BUILTIN(F_BackgroundPrefetch) {
    ApplyToOne(result, args, argc, BackgroundPrefetch);
}
VEL_BUILTIN(F_BackgroundFlush) {
    ApplyToOne(result, args, argc, BackgroundFlush);
}
VEL_BUILTIN(F_BackgroundPrefetchMulti) {
    ApplyToArray(result, args, argc, BackgroundPrefetch, BackgroundPrefetchMulti);
}
VEL_BUILTIN(F_BackgroundFlushMulti) {
    ApplyToArray(result, args, argc, BackgroundFlush, BackgroundFlushMulti);
}

// The third column is the argument count. Each form takes one argument: an index for the single
// forms, an array for the _multi forms.
const BuiltinRow SpriteTextureBuiltins[] = {
    {"sprite_prefetch", F_SpritePrefetch, 1, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1, 1},
    {"sprite_flush", F_SpriteFlush, 1, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1, 1},
};

const BuiltinRow BackgroundTextureBuiltins[] = {
    {"background_prefetch", F_BackgroundPrefetch, 1, 1},
    {"background_prefetch_multi", F_BackgroundPrefetchMulti, 1, 1},
    {"background_flush", F_BackgroundFlush, 1, 1},
    {"background_flush_multi", F_BackgroundFlushMulti, 1, 1},
};

// ---- names -----------------------------------------------------------------------------------------------

VEL_BUILTIN(F_AssetGetIndex) {
    // FindAssetIndex receives result and fills it itself; nothing is written here before or after
    // the call.
    FindAssetIndex(GivenString(args, argc, 0), result);
}

// Each asset table with the kind number asset_get_type gives it, in the order it asks them.
struct AssetKind {
    // Gives the index for a name; a negative value counts as not found.
    int32_t (*find)(const char*);
    int32_t kind;
};
// The order matters when assets of different kinds share a name: an object and a sprite with the
// same name give 0, because objects are asked first. Both sound systems map to kind 2, and both
// are asked whatever Options.newAudio says. The order does not follow the kind numbers, so moving
// a row can change the answer for a shared name.
const AssetKind AssetKinds[] = {
    {Object_Find, 0}, {Sprite_Find, 1}, {Sound_Find, 2},    {Audio_Find, 2},  {Background_Find, 4},
    {Path_Find, 5},   {Font_Find, 7},   {TimeLine_Find, 8}, {Script_Find, 6}, {Room_Find, 3},
    /* shaders (10) join here */
};

VEL_BUILTIN(F_AssetGetType) {
    const char* name = GivenString(args, argc, 0);
    // The answer when no table knows the name.
    ValueSetReal(result, -1);
    for (const AssetKind& table : AssetKinds) {
        // Index 0 is a valid asset, so the test must include it.
        if (table.find(name) >= 0) {
            ValueSetReal(result, table.kind);
            return;
        }
    }
}

// Several names may share one function, as sound_name and sound_get_name do, so a change to such a
// function reaches each of its names.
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

// The count of -1 stands for a variable number of arguments: the script and whatever is passed on
// to it. F_ScriptExecute therefore looks at argc itself.
const BuiltinRow ResourceScriptBuiltins[] = {
    {"script_execute", F_ScriptExecute, -1, 1},
};

const BuiltinRow ResourceAssetBuiltins[] = {
    {"asset_get_index", F_AssetGetIndex, 1, 1},
    {"asset_get_type", F_AssetGetType, 1, 1},
};

// The counts match the positions the functions read: font_add reads arguments 0 to 5 and is listed
// with 6, and font_replace_sprite reads 0 to 4 and is listed with 5. Reading a further argument
// means raising the count here.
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

// The table is local to this source, so this function is how the code that adds the sprite rows
// can place these after its own.
void Function_Resource_AddSpriteTextureRows() {
    BuiltinRows_Add(SpriteTextureBuiltins);
}

void Function_Resource_AddBackgroundTextureRows() {
    BuiltinRows_Add(BackgroundTextureBuiltins);
}

// Kept outside the unnamed namespace because the background tables refer to it as well. It ignores
// its arguments, so it can be listed under any count.
VEL_BUILTIN(F_ResourceUnsupported) {
    DebugConsole->Output("unsupported function");
    ValueSetReal(result, -1);
}

void Function_Resource_Init() {
    // The order of these calls is the order in which the rows are added. Neither texture table is
    // added directly here; the background step, for one, adds its own as its last action.
    Function_Resource_AddSpriteRows();
    Function_Resource_AddBackgroundRows();
    BuiltinRows_Add(ResourceSoundBuiltins);
    BuiltinRows_Add(ResourceFontBuiltins);
    Function_Resource_AddScriptRows();
    // script_execute comes right after the other script rows, although it is defined in this
    // source and they are not.
    BuiltinRows_Add(ResourceScriptBuiltins);
    Function_Resource_AddPathRows();
    Function_Resource_AddTimeLineAndObjectRows();
    Function_Resource_AddRoomRows();
    BuiltinRows_Add(ResourceAssetBuiltins);
}
