/*
 * Binds the script functions for drawn text to the Text_ functions and puts the whole graphics
 * family into the built-in table. A built-in reads its arguments by position, with argc passed
 * along, and hands them on in the order the Text_ call wants. The drawing ones first turn argument
 * 2 into printed text that lives just as long as the call, and the coloured ones also gather four
 * corner colours. Font and alignment are not kept here but set through Text_SetFont,
 * Text_SetHAlign and Text_SetVAlign. Function_Graphics_Init runs the family's Add functions in a
 * fixed order, with the text rows in the middle.
 */
#include "Function/Function_Graphics.h"

#include "Function/Function_Builtin.h"
#include "Function/Function_Graphics_Sprite.h"
#include "Function/Function_Math.h"
#include "Graphics/Graphics_Text.h"
#include "Platform/MemoryManager.h"

#include <memory>

// Does the same as the built-in draw_set_font, but takes a plain integer, so compiled code needs
// no ScriptValue array.
void DrawSetFont(int32_t font) {
    Text_SetFont(font);
}

void DrawSetHAlign(int32_t value) {
    Text_SetHAlign(value);
}

void DrawSetVAlign(int32_t value) {
    Text_SetVAlign(value);
}

namespace {

// Any value is drawn as the script prints it; a missing argument draws as nothing.
struct PrintedText {
    // The index is tested against argc before the argument is touched, so a short call never reads
    // past the given arguments; text is then null.
    explicit PrintedText(ScriptValue* args, int32_t argc, int32_t index)
        : text(index < argc ? Value_PrintToText(&args[index]) : nullptr) {}
    // The printed text belongs to this object. It is released when the built-in's scope ends,
    // which is after the Text_ call has used it.
    ~PrintedText() { MemoryManager_Free(text); }
    // A copy would hold the same pointer and free it a second time, so copying is ruled out.
    PrintedText(const PrintedText&) = delete;
    PrintedText& operator=(const PrintedText&) = delete;
    char* text;
};

VEL_BUILTIN(F_DrawSetFont) {
    Text_SetFont(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_DrawSetHAlign) {
    Text_SetHAlign(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_DrawSetVAlign) {
    Text_SetVAlign(GivenInt32(args, argc, 0));
}

// Passes -1 for the two values that string_width_ext takes from arguments 1 and 2, so both
// built-ins share one measuring function. The text is read with GivenString here, not through
// PrintedText as in the drawing built-ins.
VEL_BUILTIN(F_StringWidth) {
    ValueSetReal(result, Text_StringWidth(GivenString(args, argc, 0), -1, -1));
}

VEL_BUILTIN(F_StringHeight) {
    ValueSetReal(result, Text_StringHeight(GivenString(args, argc, 0), -1, -1));
}

VEL_BUILTIN(F_StringWidthExt) {
    ValueSetReal(result, Text_StringWidth(GivenString(args, argc, 0), GivenInt32(args, argc, 1),
                                          GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_StringHeightExt) {
    ValueSetReal(result, Text_StringHeight(GivenString(args, argc, 0), GivenInt32(args, argc, 1),
                                           GivenInt32(args, argc, 2)));
}

// The position comes from arguments 0 and 1 and the text from argument 2. The two -1 values stand
// where draw_text_ext passes arguments 3 and 4.
VEL_BUILTIN(F_DrawText) {
    PrintedText text(args, argc, 2);
    Text_Draw(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text, -1, -1);
}

VEL_BUILTIN(F_DrawTextExt) {
    PrintedText text(args, argc, 2);
    Text_Draw(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text, GivenInt32(args, argc, 3),
              GivenInt32(args, argc, 4));
}

// Arguments 3 to 5 move up against draw_text_ext_transformed, where the same three floats are
// arguments 5 to 7 because two integers come before them.
VEL_BUILTIN(F_DrawTextTransformed) {
    PrintedText text(args, argc, 2);
    Text_DrawTransformed(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text, -1, -1,
                         GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5));
}

VEL_BUILTIN(F_DrawTextExtTransformed) {
    PrintedText text(args, argc, 2);
    Text_DrawTransformed(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text,
                         GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), GivenFloat(args, argc, 5),
                         GivenFloat(args, argc, 6), GivenFloat(args, argc, 7));
}

// The corner colours take arguments 3 to 6, so the last float is argument 7, which agrees with the
// 8 in the table row.
VEL_BUILTIN(F_DrawTextColour) {
    PrintedText text(args, argc, 2);
    uint32_t colours[4];
    CornerColours(args, argc, 3, colours);
    Text_DrawColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text, -1, -1, colours,
                    GivenFloat(args, argc, 7));
}

// Two integers come before the colours here, so these start at argument 5 and fill 5 to 8; the
// last float is argument 9.
VEL_BUILTIN(F_DrawTextExtColour) {
    PrintedText text(args, argc, 2);
    uint32_t colours[4];
    CornerColours(args, argc, 5, colours);
    Text_DrawColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text,
                    GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), colours, GivenFloat(args, argc, 9));
}

// Three floats at 3 to 5 push the colours to arguments 6 to 9 and the last float to 10.
VEL_BUILTIN(F_DrawTextTransformedColour) {
    PrintedText text(args, argc, 2);
    uint32_t colours[4];
    CornerColours(args, argc, 6, colours);
    Text_DrawTransformedColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text, -1, -1,
                               GivenFloat(args, argc, 3), GivenFloat(args, argc, 4),
                               GivenFloat(args, argc, 5), colours, GivenFloat(args, argc, 10));
}

// Has both the two integers (3 and 4) and the three floats (5 to 7), so the colours are arguments
// 8 to 11 and the last float is 12. A change to the argument layout has to move the start index of
// CornerColours and the last index together.
VEL_BUILTIN(F_DrawTextExtTransformedColour) {
    PrintedText text(args, argc, 2);
    uint32_t colours[4];
    CornerColours(args, argc, 8, colours);
    Text_DrawTransformedColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), text.text,
                               GivenInt32(args, argc, 3), GivenInt32(args, argc, 4),
                               GivenFloat(args, argc, 5), GivenFloat(args, argc, 6),
                               GivenFloat(args, argc, 7), colours, GivenFloat(args, argc, 12));
}

// The text built-ins; the display, window, colour, shape, texture, sprite, tile, surface and skeleton
// built-ins take their places around them in the family's order.
const BuiltinRow GraphicsTextBuiltins[] = {
    {"draw_set_font", F_DrawSetFont, 1, 1},
    {"draw_set_halign", F_DrawSetHAlign, 1, 1},
    {"draw_set_valign", F_DrawSetVAlign, 1, 1},
    {"string_width", F_StringWidth, 1, 1},
    {"string_height", F_StringHeight, 1, 1},
    {"string_width_ext", F_StringWidthExt, 3, 1},
    {"string_height_ext", F_StringHeightExt, 3, 1},
    {"draw_text", F_DrawText, 3, 1},
    {"draw_text_ext", F_DrawTextExt, 5, 1},
    {"draw_text_transformed", F_DrawTextTransformed, 6, 1},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8, 1},
    {"draw_text_color", F_DrawTextColour, 8, 1},
    {"draw_text_colour", F_DrawTextColour, 8, 1},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11, 1},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11, 1},
    {"draw_text_ext_color", F_DrawTextExtColour, 10, 1},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10, 1},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, 1},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, 1},
};

} // namespace

// The order of these calls is the order of the family in the built-in table: display rows first,
// text rows after the texture globals, vector sprite settings last. Moving a call moves the places
// of the rows behind it.
void Function_Graphics_Init() {
    Function_Graphics_AddDisplay();
    Function_Graphics_AddShapes();
    Function_Graphics_AddTextures();
    Function_Graphics_AddTextureGlobals();
    BuiltinRows_Add(GraphicsTextBuiltins);
    Function_Graphics_Sprite_AddCollisionShape();
    Function_Graphics_AddDrawSelf();
    Function_Graphics_Sprite_AddDrawing();
    Function_Graphics_AddTiles();
    Function_Graphics_AddSurfaces();
    Function_Graphics_AddSkeletons();
    Function_Graphics_AddVectorSpriteSettings();
}
