/*
 * Implements the script built-ins for backgrounds: reading their properties, making them from
 * colours, files, the screen or a surface, and replacing, copying, deleting and saving them.
 * Several functions serve two argument layouts, an older one with a preload argument and a newer
 * one without it, and tell them apart by the argument count. Function_Resource_AddBackgroundRows
 * picks the table that fits the package, so the counts listed there and the counts tested in the
 * functions must be changed together. Functions that make a background from pixels first add an
 * empty entry, then fill it and give its index to the script.
 */
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Resource_Rows.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Platform/TBitmap.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

#include <memory>

namespace {

using Image = std::unique_ptr<IBitmap>;

// A field of the background of argument 0, or -1 for a missing background.
template <typename Field>
void BackgroundField(ScriptValue* result, ScriptValue* args, int32_t argc, Field field) {
    const CBackground* background = Background_Data(GivenInt32(args, argc, 0));
    // The -1 also serves the yes or no fields, so a script can tell a missing background (-1) from
    // a property that is off (0).
    ValueSetReal(result, background ? double(field(*background)) : -1.0);
}

VEL_BUILTIN(F_BackgroundExists) {
    ValueSetReal(result, Background_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_BackgroundName) {
    ValueSetString(result, Background_Name(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_BackgroundGetWidth) {
    BackgroundField(result, args, argc, [](const CBackground& b) { return b.width; });
}

VEL_BUILTIN(F_BackgroundGetHeight) {
    BackgroundField(result, args, argc, [](const CBackground& b) { return b.height; });
}

VEL_BUILTIN(F_BackgroundGetTransparent) {
    BackgroundField(result, args, argc, [](const CBackground& b) { return b.transparent ? 1 : 0; });
}

VEL_BUILTIN(F_BackgroundGetSmooth) {
    BackgroundField(result, args, argc, [](const CBackground& b) { return b.smooth ? 1 : 0; });
}

VEL_BUILTIN(F_BackgroundGetPreload) {
    BackgroundField(result, args, argc, [](const CBackground& b) { return b.preload ? 1 : 0; });
}

VEL_BUILTIN(F_BackgroundSetAlphaFromBackground) {
    CBackground* destination = Background_Data(GivenInt32(args, argc, 0));
    const CBackground* source = Background_Data(GivenInt32(args, argc, 1));
    // Both backgrounds must exist; otherwise the destination stays as it is and nothing is
    // reported. No result is written in either case.
    if (destination && source) destination->SetAlphaFromBackground(*source);
}

// The count tells the layouts apart: the older one has a preload argument at `preloadAt`.
bool PreloadOfLayout(ScriptValue* args, int32_t argc, int32_t olderCount, int32_t preloadAt) {
    // background_replace is listed with 5 arguments in the older table and 4 in the newer one.
    // With 5, argument 4 is read as the preload flag; with 4, there is no such argument and
    // preload is true.
    return argc == olderCount ? GivenBool(args, argc, preloadAt) : true;
}

VEL_BUILTIN(F_BackgroundCreateColour) {
    // The entry has to exist before it can be filled. The next statement relies on this index
    // being the one just added and uses its record without a null test.
    const int32_t index = Background_AddEmpty();
    Background_Data(index)->CreateColour(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                         GivenInt32(args, argc, 2), PreloadOfLayout(args, argc, 4, 3));
    ValueSetReal(result, index);
}

VEL_BUILTIN(F_BackgroundCreateGradient) {
    const int32_t index = Background_AddEmpty();
    // Five values describe the gradient, so the older layout has its preload flag at position 5
    // and a count of 6.
    Background_Data(index)->CreateGradient(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                           GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                                           GivenInt32(args, argc, 4), PreloadOfLayout(args, argc, 6, 5));
    ValueSetReal(result, index);
}

VEL_BUILTIN(F_BackgroundAdd) {
    // Tests for the newer count, where PreloadOfLayout tests for the older one. For the two counts
    // listed in the tables the outcome follows the same rule: 3 arguments give true, 4 read
    // argument 3.
    const bool preload = argc == 3 ? true : GivenBool(args, argc, 3);
    ValueSetReal(result, Background_Add(GivenString(args, argc, 0), GivenBool(args, argc, 1),
                                        GivenBool(args, argc, 2), preload));
}

// Guard for the two replacing built-ins. When it returns false, the error is reported and result
// already holds 0, so the caller has only to return.
bool BackgroundToReplace(int32_t index, ScriptValue* result) {
    if (Background_Exists(index)) return true;
    ReportScriptError("Trying to replace non-existing background.", false);
    ValueSetReal(result, 0);
    return false;
}

VEL_BUILTIN(F_BackgroundReplace) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!BackgroundToReplace(index, result)) return;
    const bool replaced = Background_Replace(index, GivenString(args, argc, 1), GivenBool(args, argc, 2),
                                             GivenBool(args, argc, 3), PreloadOfLayout(args, argc, 5, 4));
    ValueSetReal(result, replaced ? 1 : 0);
}

VEL_BUILTIN(F_BackgroundAddAlpha) {
    ValueSetReal(result, Background_AddAlpha(GivenString(args, argc, 0), GivenBool(args, argc, 1)));
}

VEL_BUILTIN(F_BackgroundReplaceAlpha) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!BackgroundToReplace(index, result)) return;
    ValueSetReal(
        result, Background_ReplaceAlpha(index, GivenString(args, argc, 1), GivenBool(args, argc, 2)) ? 1 : 0);
}

// A new background is the result; an image that could not be read leaves it empty.
void CreateBackgroundFromImage(ScriptValue* result, IBitmap* image, bool transparent, bool smooth,
                               bool preload, bool keepAlpha) {
    const int32_t index = Background_AddEmpty();
    ValueSetReal(result, index);
    // The image is only borrowed. The calling built-in holds it in an Image, which deletes the
    // bitmap when that built-in returns, so FromImage must not keep the pointer.
    if (image) Background_Data(index)->FromImage(image, transparent, smooth, preload, keepAlpha);
}

VEL_BUILTIN(F_BackgroundCreateFromScreen) {
    // A count that fits neither layout still gives the script the index of a new, empty
    // background, and the screen is not read.
    if (argc != 6 && argc != 7) {
        ValueSetReal(result, Background_AddEmpty());
        return;
    }
    Image image(Graphics_ScreenToBitmap(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                        GivenInt32(args, argc, 2), GivenInt32(args, argc, 3)));
    const bool transparent = GivenBool(args, argc, 4), smooth = GivenBool(args, argc, 5);
    // The two layouts differ in more than the preload flag. With 6 arguments, preload is false and
    // alpha is kept unless the background is transparent; with 7, preload comes from argument 6
    // and alpha is not kept. PreloadOfLayout does not fit here, because its default is true.
    if (argc == 6)
        CreateBackgroundFromImage(result, image.get(), transparent, smooth, false, !transparent);
    else
        CreateBackgroundFromImage(result, image.get(), transparent, smooth, GivenBool(args, argc, 6), false);
}

VEL_BUILTIN(F_BackgroundCreateFromSurface) {
    // There is one more leading argument than in the screen form, which moves the transparent and
    // smooth flags to positions 5 and 6.
    Image image(Surface_GrabBitmap(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                   GivenInt32(args, argc, 2), GivenInt32(args, argc, 3),
                                   GivenInt32(args, argc, 4)));
    const bool transparent = GivenBool(args, argc, 5);
    // Keeping alpha depends on the transparent flag in both layouts here, unlike in the screen
    // form, where the longer layout turns it off.
    CreateBackgroundFromImage(result, image.get(), transparent, GivenBool(args, argc, 6),
                              PreloadOfLayout(args, argc, 8, 7), !transparent);
}

VEL_BUILTIN(F_BackgroundDelete) {
    const int32_t background = GivenInt32(args, argc, 0);
    if (!Background_Exists(background)) {
        ReportScriptError("Trying to delete non-existing background.", false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, Background_Delete(background) ? 1 : 0);
}

VEL_BUILTIN(F_BackgroundDuplicate) {
    const int32_t background = GivenInt32(args, argc, 0);
    if (!Background_Exists(background)) {
        ReportScriptError("Trying to duplicate non-existing background.", false);
        // Failure is -1 and not the 0 used by background_delete, because the result is an index on
        // success and 0 can be one.
        ValueSetReal(result, -1);
        return;
    }
    ValueSetReal(result, Background_Duplicate(background));
}

VEL_BUILTIN(F_BackgroundAssign) {
    // Existence is not tested beforehand; a false return from Background_Assign is what leads to
    // the report. No result is written.
    if (!Background_Assign(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)))
        ReportScriptError("Error assigning a background.", false);
}

VEL_BUILTIN(F_BackgroundSave) {
    const CBackground* background = Background_Data(GivenInt32(args, argc, 0));
    const char* file = GivenString(args, argc, 1);
    // An empty file name is treated like a missing background and reported with the same message.
    if (!background || !*file) {
        ReportScriptError("Trying to save non-existing background bitmap.", false);
        return;
    }
    const CBitmap32* bitmap = background->GetBitmap();
    // A background can exist without usable pixel data. That goes to the console and not through
    // the script error report, and no file is written.
    if (!bitmap || !bitmap->IsValid()) {
        DebugConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    bitmap->SavePNG(file);
}

// These rows do not depend on the package kind and are added for each package.
const BuiltinRow BackgroundQueryBuiltins[] = {
    {"background_name", F_BackgroundName, 1, 1},
    {"background_exists", F_BackgroundExists, 1, 1},
    {"background_get_name", F_BackgroundName, 1, 1},
    {"background_get_width", F_BackgroundGetWidth, 1, 1},
    {"background_get_height", F_BackgroundGetHeight, 1, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, 1},
};

// Here the counts include the trailing preload argument. background_add_alpha and
// background_replace_alpha appear only in this table, so packages that get the newer one do not
// have them.
const BuiltinRow BackgroundMakingOlderBuiltins[] = {
    {"background_create_color", F_BackgroundCreateColour, 4, 1},
    {"background_create_colour", F_BackgroundCreateColour, 4, 1},
    {"background_replace", F_BackgroundReplace, 5, 1},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 7, 1},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 8, 1},
    {"background_create_gradient", F_BackgroundCreateGradient, 6, 1},
    {"background_add", F_BackgroundAdd, 4, 1},
    {"background_add_alpha", F_BackgroundAddAlpha, 2, 1},
    {"background_replace_alpha", F_BackgroundReplaceAlpha, 3, 1},
};

// Each shared name has a count one lower than in the older table, which is how the functions
// recognise the newer layout. The two names bound to F_ResourceUnsupported only print a message
// and give -1.
const BuiltinRow BackgroundMakingBuiltins[] = {
    {"background_create_color", F_BackgroundCreateColour, 3, 1},
    {"background_create_colour", F_BackgroundCreateColour, 3, 1},
    {"background_replace", F_BackgroundReplace, 4, 1},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6, 1},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7, 1},
    {"background_create_gradient", F_BackgroundCreateGradient, 5, 1},
    {"background_add", F_BackgroundAdd, 3, 1},
    {"background_add_background", F_ResourceUnsupported, 1, 1},
    {"background_replace_background", F_ResourceUnsupported, 2, 1},
};

const BuiltinRow BackgroundCopyBuiltins[] = {
    {"background_delete", F_BackgroundDelete, 1, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1, 1},
    {"background_assign", F_BackgroundAssign, 2, 1},
    {"background_save", F_BackgroundSave, 2, 1},
};

} // namespace

void Function_Resource_AddBackgroundRows() {
    BuiltinRows_Add(BackgroundQueryBuiltins);
    // Exactly one of the two tables is added, since both hold the same names with different
    // counts. A kind of 799 gets the older table, and 800 itself gets the newer one.
    if (PackageHeader.kind < 800)
        BuiltinRows_Add(BackgroundMakingOlderBuiltins);
    else
        BuiltinRows_Add(BackgroundMakingBuiltins);
    BuiltinRows_Add(BackgroundCopyBuiltins);
    // The prefetch and flush rows are kept in another source and follow here, so that all
    // background names are added in one step.
    Function_Resource_AddBackgroundTextureRows();
}
