// The colour, blend, clear and shape built-ins of the graphics family, and user primitives.
#include "Function/Function_Builtin.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Base/ErrorReport.h"

// Stands outside the unnamed namespace because the header declares it for direct calls by the
// compiled game; the table below binds four script names to it as well.
VEL_BUILTIN(MakeColourRGB) {
    // Held in 64 bits because the channels are not limited: a blue of 40000 gives 2621440000, more
    // than a signed 32-bit integer can hold.
    const int64_t red = GivenInt32(args, argc, 0), green = GivenInt32(args, argc, 1),
                  blue = GivenInt32(args, argc, 2);
    // Red 255, green 128 and blue 0 give 255 + 32768 = 33023. A channel above 255 runs over into
    // the next one: red 256 alone gives the same colour as green 1.
    ValueSetReal(result, double(red + green * 256 + blue * 65536));
}

namespace {

// Reads the argument as a signed integer and then reinterprets it, so -1 becomes 0xFFFFFFFF. The
// blend factors and the alpha test reference below use it too, simply as a way to get an unsigned
// value.
uint32_t GivenColour(ScriptValue* args, int32_t argc, int32_t index) {
    return static_cast<uint32_t>(GivenInt32(args, argc, index));
}

// Turns the script's truth value into the 0 or 1 byte that the Draw_ shape functions take as their
// outline argument.
uint8_t GivenOutline(ScriptValue* args, int32_t argc, int32_t index) {
    return GivenBool(args, argc, index) ? 1 : 0;
}

// ---- colour state and colour values ----

VEL_BUILTIN(F_DrawSetColour) {
    Draw_SetColour(GivenColour(args, argc, 0));
}

VEL_BUILTIN(F_DrawSetAlpha) {
    Draw_SetAlpha(GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_DrawGetColour) {
    // Drops the top byte, so the script sees a plain 24-bit colour whatever the drawing state
    // holds above it.
    ValueSetReal(result, Draw_GetColour() & 0xFFFFFF);
}

VEL_BUILTIN(F_DrawGetAlpha) {
    ValueSetReal(result, Draw_GetAlpha());
}

VEL_BUILTIN(F_MakeColourHSV) {
    // Each component is cut to its low byte, not limited to the range: 256 becomes 0, 300 becomes
    // 44 and -1 becomes 255.
    const HSVBytes hsv{uint8_t(GivenInt32(args, argc, 0)), uint8_t(GivenInt32(args, argc, 1)),
                       uint8_t(GivenInt32(args, argc, 2))};
    ValueSetReal(result, HSVToColour(hsv));
}

// Truncating division and remainder, so a negative colour gives negative or zero channels.
VEL_BUILTIN(F_ColourGetRed) {
    // The lowest byte is red: 33023 gives 255. For the negative colour -300 the remainder is -44.
    ValueSetReal(result, GivenInt32(args, argc, 0) % 256);
}

VEL_BUILTIN(F_ColourGetGreen) {
    // The division moves the second byte down and the remainder cuts off what lies above it: 33023
    // / 256 is 128. For -300 the result is -1.
    ValueSetReal(result, (GivenInt32(args, argc, 0) / 256) % 256);
}

VEL_BUILTIN(F_ColourGetBlue) {
    // The last remainder is needed for values above 24 bits: 16777216 / 65536 is 256, which
    // becomes 0. For -300 the division already gives 0.
    ValueSetReal(result, (GivenInt32(args, argc, 0) / 65536) % 256);
}

VEL_BUILTIN(F_ColourGetHue) {
    // The three HSV getters each convert the whole colour and hand out one field, so reading all
    // three converts it three times.
    ValueSetReal(result, ColourToHSV(GivenColour(args, argc, 0)).h);
}

VEL_BUILTIN(F_ColourGetSaturation) {
    ValueSetReal(result, ColourToHSV(GivenColour(args, argc, 0)).s);
}

VEL_BUILTIN(F_ColourGetValue) {
    ValueSetReal(result, ColourToHSV(GivenColour(args, argc, 0)).v);
}

VEL_BUILTIN(F_MergeColour) {
    // The third argument is the share of the blend and goes on as given, with no limit applied
    // here. The health bar uses the same function with 0.5 for its middle colour.
    ValueSetReal(result, MergeColour(GivenColour(args, argc, 0), GivenColour(args, argc, 1),
                                     GivenFloat(args, argc, 2)));
}

// ---- GPU state ----

VEL_BUILTIN(F_DrawSetBlendMode) {
    GPU_SetBlendMode(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_DrawSetBlendModeExt) {
    // The two factors are passed as unsigned numbers; GivenColour does nothing to them beyond that
    // conversion.
    GPU_SetBlendModeExt(GivenColour(args, argc, 0), GivenColour(args, argc, 1));
}

VEL_BUILTIN(F_DrawSetColourWriteEnable) {
    // Each of the four switches is read on its own and passed on in argument order, so a script
    // has to give all four even to change one.
    GPU_SetColourWriteEnable(GivenBool(args, argc, 0), GivenBool(args, argc, 1), GivenBool(args, argc, 2),
                             GivenBool(args, argc, 3));
}

VEL_BUILTIN(F_DrawSetAlphaTest) {
    GPU_SetAlphaTestEnable(GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_DrawSetAlphaTestRefValue) {
    GPU_SetAlphaTestRef(GivenColour(args, argc, 0));
}

VEL_BUILTIN(F_DrawGetAlphaTest) {
    // The flag is turned into the number 1 or 0, since the result is stored as a real.
    ValueSetReal(result, GPU_GetAlphaTestEnable() ? 1 : 0);
}

VEL_BUILTIN(F_DrawGetAlphaTestRefValue) {
    ValueSetReal(result, GPU_GetAlphaTestRef());
}

// ---- clearing and shapes ----

VEL_BUILTIN(F_DrawClear) {
    Draw_Clear(GivenColour(args, argc, 0));
}

VEL_BUILTIN(F_DrawClearAlpha) {
    // Differs from draw_clear in that the float in argument 1 goes along with the colour.
    Draw_ClearAlpha(GivenColour(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_DrawPoint) {
    Draw_Point(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_DrawPointColour) {
    Draw_PointColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenColour(args, argc, 2));
}

VEL_BUILTIN(F_DrawLine) {
    Draw_Line(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
              GivenFloat(args, argc, 3));
}

VEL_BUILTIN(F_DrawLineWidth) {
    Draw_LineWidth(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                   GivenFloat(args, argc, 3), GivenFloat(args, argc, 4));
}

VEL_BUILTIN(F_DrawLineColour) {
    Draw_LineColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                    GivenFloat(args, argc, 3), GivenColour(args, argc, 4), GivenColour(args, argc, 5));
}

VEL_BUILTIN(F_DrawLineWidthColour) {
    Draw_LineWidthColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                         GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenColour(args, argc, 5),
                         GivenColour(args, argc, 6));
}

VEL_BUILTIN(F_DrawRectangle) {
    Draw_Rectangle(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                   GivenFloat(args, argc, 3), GivenOutline(args, argc, 4));
}

VEL_BUILTIN(F_DrawRectangleColour) {
    // Four corner colours sit in arguments 4 to 7, which puts the outline flag at 8; in the plain
    // draw_rectangle it is argument 4.
    Draw_RectangleColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                         GivenFloat(args, argc, 3), GivenColour(args, argc, 4), GivenColour(args, argc, 5),
                         GivenColour(args, argc, 6), GivenColour(args, argc, 7), GivenOutline(args, argc, 8));
}

// The corner radius for the round rectangle built-ins that take none from the script; it is used
// for both directions, so their corners are equally wide and high.
constexpr float kRoundRectRadius = 10.0f;

// Calls the same Draw_RoundRect as the _ext form, with the fixed radius where that one reads
// arguments 4 and 5.
VEL_BUILTIN(F_DrawRoundRect) {
    Draw_RoundRect(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                   GivenFloat(args, argc, 3), kRoundRectRadius, kRoundRectRadius,
                   GivenOutline(args, argc, 4));
}

VEL_BUILTIN(F_DrawRoundRectExt) {
    // The outline argument is read as a number here, not through GivenOutline: anything above 0
    // counts, so 0.25 gives an outline and -1 does not.
    Draw_RoundRect(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                   GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                   GivenFloat(args, argc, 6) > 0.0f ? 1 : 0);
}

VEL_BUILTIN(F_DrawRoundRectColour) {
    // Two colours follow the rectangle directly, as the radii are fixed, and the outline flag is
    // argument 6.
    Draw_RoundRectColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                         GivenFloat(args, argc, 3), kRoundRectRadius, kRoundRectRadius,
                         GivenColour(args, argc, 4), GivenColour(args, argc, 5), GivenOutline(args, argc, 6));
}

VEL_BUILTIN(F_DrawRoundRectColourExt) {
    // The two radii come before the colours, which moves those to arguments 6 and 7 and the
    // outline flag to 8. Unlike draw_roundrect_ext, this one reads the flag with GivenOutline.
    Draw_RoundRectColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                         GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                         GivenColour(args, argc, 6), GivenColour(args, argc, 7), GivenOutline(args, argc, 8));
}

VEL_BUILTIN(F_DrawTriangle) {
    Draw_Triangle(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                  GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                  GivenOutline(args, argc, 6));
}

VEL_BUILTIN(F_DrawTriangleColour) {
    // One colour for each corner, in the order of the three points: argument 6 belongs with the
    // point in 0 and 1, 7 with 2 and 3, and 8 with 4 and 5.
    Draw_TriangleColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                        GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                        GivenColour(args, argc, 6), GivenColour(args, argc, 7), GivenColour(args, argc, 8),
                        GivenOutline(args, argc, 9));
}

VEL_BUILTIN(F_DrawCircle) {
    Draw_Circle(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                GivenOutline(args, argc, 3));
}

VEL_BUILTIN(F_DrawCircleColour) {
    // The two colours sit between the radius and the outline flag, so the flag moves from argument
    // 3 in draw_circle to 5 here.
    Draw_CircleColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                      GivenColour(args, argc, 3), GivenColour(args, argc, 4), GivenOutline(args, argc, 5));
}

VEL_BUILTIN(F_DrawEllipse) {
    Draw_Ellipse(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                 GivenFloat(args, argc, 3), GivenOutline(args, argc, 4));
}

VEL_BUILTIN(F_DrawEllipseColour) {
    Draw_EllipseColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                       GivenFloat(args, argc, 3), GivenColour(args, argc, 4), GivenColour(args, argc, 5),
                       GivenOutline(args, argc, 6));
}

VEL_BUILTIN(F_DrawArrow) {
    Draw_Arrow(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
               GivenFloat(args, argc, 3), GivenFloat(args, argc, 4));
}

VEL_BUILTIN(F_DrawButton) {
    // The last argument is a plain truth value for Draw_Button, not an outline byte, so it does
    // not go through GivenOutline.
    Draw_Button(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                GivenFloat(args, argc, 3), GivenBool(args, argc, 4));
}

VEL_BUILTIN(F_DrawHealthbar) {
    // The script gives only the colours for the two ends of the range. They are read up front
    // because each is used twice, once by itself and once for the blend.
    const uint32_t minColour = GivenColour(args, argc, 6), maxColour = GivenColour(args, argc, 7);
    // Draw_Healthbar wants three colours, so the middle one is made here as an even mix of the two
    // ends. Argument 5 is a separate colour placed before them, and 8 to 10 follow as one integer
    // and two truth values.
    Draw_Healthbar(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                   GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenColour(args, argc, 5),
                   minColour, MergeColour(minColour, maxColour, 0.5f), maxColour, GivenInt32(args, argc, 8),
                   GivenBool(args, argc, 9), GivenBool(args, argc, 10));
}

VEL_BUILTIN(F_DrawPath) {
    // The path is looked up anew by its index on each call, so a path deleted in the meantime is
    // noticed here.
    CPath* path = Path_Data(GivenInt32(args, argc, 0));
    // An index without a path is reported as a script error and nothing is drawn; path must not be
    // used past this point when it is null.
    if (!path) {
        ReportScriptError("Trying to drawn non-existing path.", false);
        return;
    }
    // With the flag in argument 3 set, arguments 1 and 2 are not read and the path is drawn with
    // an offset of 0; otherwise they go on as the position.
    if (GivenBool(args, argc, 3))
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), false);
}

VEL_BUILTIN(F_DrawSetCirclePrecision) {
    Draw_SetCirclePrecision(GivenInt32(args, argc, 0));
}

// ---- user primitives ----

VEL_BUILTIN(F_DrawPrimitiveBegin) {
    // Opens a user primitive. The script is expected to add its points with the draw_vertex
    // built-ins and to close it with draw_primitive_end. The -1 is the same value that the
    // textured form falls back to when it gets no texture.
    Prim_Begin(GivenInt32(args, argc, 0), -1);
}

VEL_BUILTIN(F_DrawPrimitiveBeginTexture) {
    // ArgNumberOrPointer is not given argc, so the count has to be tested here before argument 1
    // is read. A call without a texture then begins the primitive just as draw_primitive_begin
    // does.
    Prim_Begin(GivenInt32(args, argc, 0), argc > 1 ? ArgNumberOrPointer(args, 1) : -1);
}

VEL_BUILTIN(F_DrawPrimitiveEnd) {
    // Takes no arguments; the kind of primitive and its points are held on the Prim_ side between
    // the calls.
    Prim_End();
}

// The four vertex built-ins each add one point and start with the same position in arguments 0 and
// 1. They differ in what follows: nothing, a colour with a float, two texture floats, or both.
VEL_BUILTIN(F_DrawVertex) {
    Prim_Vertex(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_DrawVertexColour) {
    Prim_VertexColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenColour(args, argc, 2),
                      GivenFloat(args, argc, 3));
}

VEL_BUILTIN(F_DrawVertexTexture) {
    Prim_VertexTexture(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                       GivenFloat(args, argc, 3));
}

VEL_BUILTIN(F_DrawVertexTextureColour) {
    // The texture floats come first, in arguments 2 and 3, so the colour moves from 2 in
    // draw_vertex_colour to 4 here, and its float from 3 to 5.
    Prim_VertexTextureColour(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                             GivenFloat(args, argc, 3), GivenColour(args, argc, 4),
                             GivenFloat(args, argc, 5));
}

// Names containing colour are listed in both spellings with the same function and numbers, so a
// change to one row has to be made to its twin. The four make_color names all lead to
// MakeColourRGB.
const BuiltinRow GraphicsShapeBuiltins[] = {
    {"draw_set_color", F_DrawSetColour, 1, 1},
    {"draw_set_colour", F_DrawSetColour, 1, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1, 1},
    {"draw_get_color", F_DrawGetColour, 0, 1},
    {"draw_get_colour", F_DrawGetColour, 0, 1},
    {"draw_get_alpha", F_DrawGetAlpha, 0, 1},
    {"make_color", MakeColourRGB, 3, 1},
    {"make_colour", MakeColourRGB, 3, 1},
    {"make_color_rgb", MakeColourRGB, 3, 1},
    {"make_colour_rgb", MakeColourRGB, 3, 1},
    {"make_color_hsv", F_MakeColourHSV, 3, 1},
    {"make_colour_hsv", F_MakeColourHSV, 3, 1},
    {"color_get_red", F_ColourGetRed, 1, 1},
    {"colour_get_red", F_ColourGetRed, 1, 1},
    {"color_get_green", F_ColourGetGreen, 1, 1},
    {"colour_get_green", F_ColourGetGreen, 1, 1},
    {"color_get_blue", F_ColourGetBlue, 1, 1},
    {"colour_get_blue", F_ColourGetBlue, 1, 1},
    {"color_get_hue", F_ColourGetHue, 1, 1},
    {"colour_get_hue", F_ColourGetHue, 1, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1, 1},
    {"color_get_value", F_ColourGetValue, 1, 1},
    {"colour_get_value", F_ColourGetValue, 1, 1},
    {"merge_color", F_MergeColour, 3, 1},
    {"merge_colour", F_MergeColour, 3, 1},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2, 1},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4, 1},
    {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4, 1},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1, 1},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1, 1},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0, 1},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0, 1},
    {"draw_clear", F_DrawClear, 1, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2, 1},
    {"draw_point", F_DrawPoint, 2, 1},
    {"draw_line", F_DrawLine, 4, 1},
    {"draw_line_width", F_DrawLineWidth, 5, 1},
    {"draw_rectangle", F_DrawRectangle, 5, 1},
    {"draw_roundrect", F_DrawRoundRect, 5, 1},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 5, 1},
    {"draw_triangle", F_DrawTriangle, 7, 1},
    {"draw_circle", F_DrawCircle, 4, 1},
    {"draw_ellipse", F_DrawEllipse, 5, 1},
    {"draw_arrow", F_DrawArrow, 5, 1},
    {"draw_button", F_DrawButton, 5, 1},
    {"draw_healthbar", F_DrawHealthbar, 11, 1},
    {"draw_path", F_DrawPath, 4, 1},
    {"draw_point_color", F_DrawPointColour, 3, 1},
    {"draw_point_colour", F_DrawPointColour, 3, 1},
    {"draw_line_color", F_DrawLineColour, 6, 1},
    {"draw_line_colour", F_DrawLineColour, 6, 1},
    {"draw_line_width_color", F_DrawLineWidthColour, 7, 1},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7, 1},
    {"draw_rectangle_color", F_DrawRectangleColour, 9, 1},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9, 1},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7, 1},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7, 1},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 7, 1},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 7, 1},
    {"draw_triangle_color", F_DrawTriangleColour, 10, 1},
    {"draw_triangle_colour", F_DrawTriangleColour, 10, 1},
    {"draw_circle_color", F_DrawCircleColour, 6, 1},
    {"draw_circle_colour", F_DrawCircleColour, 6, 1},
    {"draw_ellipse_color", F_DrawEllipseColour, 7, 1},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7, 1},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, 1},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0, 1},
    {"draw_vertex", F_DrawVertex, 2, 1},
    {"draw_vertex_color", F_DrawVertexColour, 4, 1},
    {"draw_vertex_colour", F_DrawVertexColour, 4, 1},
    {"draw_vertex_texture", F_DrawVertexTexture, 4, 1},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6, 1},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6, 1},
};

} // namespace

// Called second by Function_Graphics_Init, so these rows come after the display rows and before
// the texture ones.
void Function_Graphics_AddShapes() {
    BuiltinRows_Add(GraphicsShapeBuiltins);
}
