// The display, window and screen built-ins of the graphics family: display modes and settings, the main
// window, the mouse in screen, window and view coordinates, screen capture and screen pixels.
#include "Function/Function_Builtin.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_PNG.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Draw.h"
#include "Base/Console.h"
#include "Support/Support_Various.h"

#include <algorithm>
#include <vector>

// Holds 0 or 1 only as far as the built-in is concerned, since display_set_timing_method drops
// other values.
int32_t DisplayTimingMethod = 0;
bool VectorSpriteAntiAlias = false;
// Starts at the top of its range; draw_set_swf_aa_level keeps it between 0 and 1.
float VectorSpriteAALevel = 1.0f;

namespace {

// The reset applies what the setters asked for, whether or not the system took the mode.
void ResultAfterModeChange(ScriptValue* result, bool changed) {
    // The mode change has already run when this is entered, because its outcome is passed in as an
    // argument. The script gets that outcome, and the reset follows in either case.
    ResultBool(result, changed);
    Display_Reset();
}

VEL_BUILTIN(F_DisplayGetWidth) {
    ValueSetReal(result, Display_GetWidth());
}
VEL_BUILTIN(F_DisplayGetHeight) {
    ValueSetReal(result, Display_GetHeight());
}
VEL_BUILTIN(F_DisplayGetColourDepth) {
    ValueSetReal(result, Display_GetColourDepth());
}
VEL_BUILTIN(F_DisplayGetFrequency) {
    ValueSetReal(result, Display_GetFrequency());
}
// The orientation is a constant 0; nothing is asked of the display.
VEL_BUILTIN(F_DisplayGetOrientation) {
    ValueSetReal(result, 0);
}
// Shares its ending with the other mode setters: the Display_ call is made first, then
// ResultAfterModeChange stores its outcome and resets.
VEL_BUILTIN(F_DisplaySetSize) {
    ResultAfterModeChange(result, Display_SetSize(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)));
}
VEL_BUILTIN(F_DisplaySetColourDepth) {
    ResultAfterModeChange(result, Display_SetColourDepth(GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_DisplaySetFrequency) {
    ResultAfterModeChange(result, Display_SetFrequency(GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_DisplaySetAll) {
    ResultAfterModeChange(result, Display_SetMode(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                                  GivenInt32(args, argc, 2), GivenInt32(args, argc, 3)));
}
// Takes the same four arguments as display_set_all but only reports the outcome of the test; no
// reset follows.
VEL_BUILTIN(F_DisplayTestAll) {
    ResultBool(result, Display_TestMode(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                        GivenInt32(args, argc, 2), GivenInt32(args, argc, 3)));
}
// Stores the two settings and then sets the countdown to 1 instead of calling Display_Reset on the
// spot as the mode setters do. The level keeps only its low byte: 256 becomes 0 and -1 becomes
// 255.
VEL_BUILTIN(F_DisplayReset) {
    Display_SetAA(GivenInt32(args, argc, 0) & 255);
    Display_SetVSync(GivenBool(args, argc, 1));
    DisplayResetCountdown = 1;
}
VEL_BUILTIN(F_DisplayMouseGetX) {
    ValueSetReal(result, Display_MouseGetX());
}
VEL_BUILTIN(F_DisplayMouseGetY) {
    ValueSetReal(result, Display_MouseGetY());
}
VEL_BUILTIN(F_DisplayMouseSet) {
    Display_MouseSet(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}
VEL_BUILTIN(F_DrawEnableDrawEvent) {
    DrawEventEnabled = GivenBool(args, argc, 0);
}
VEL_BUILTIN(F_DisplayGetVertexBufferMethod) {
    ValueSetReal(result, Graphics_VertexBufferMethod());
}
VEL_BUILTIN(F_DisplayGetAlternateSync) {
    ResultBool(result, DisplayFlags.alternateSync);
}
VEL_BUILTIN(F_DisplaySetVertexBufferMethod) {
    // The flush comes before the switch, so drawing that is still batched is sent out before the
    // vertex buffer method changes.
    GraphicsFlush();
    Graphics_SetVertexBufferMethod(GivenInt32(args, argc, 0));
    ValueSetReal(result, 0);
}
// The device never runs with the compositor's interface here, so the alternate method is refused as on
// systems without it.
VEL_BUILTIN(F_DisplaySetAlternateSync) {
    // Asking for the alternate method only prints the message and leaves the flag and the
    // countdown as they are. Turning it off clears the flag and requests a reset through the
    // countdown, as display_reset does. The script reads 0 in both cases.
    if (GivenBool(args, argc, 0)) {
        DebugConsole->Output("Alternate Vsync not supported on Windows XP\n");
    } else {
        DisplayFlags.alternateSync = false;
        DisplayResetCountdown = 1;
    }
    ValueSetReal(result, 0);
}
VEL_BUILTIN(F_DisplaySetUIVisibility) {
    ValueSetReal(result, 0);
}
VEL_BUILTIN(F_DisplaySetTimingMethod) {
    // A value other than 0 or 1 is ignored without a message, and the earlier choice stays in
    // force.
    const int32_t method = GivenInt32(args, argc, 0);
    if (method == 0 || method == 1) DisplayTimingMethod = method;
}
VEL_BUILTIN(F_DisplayGetTimingMethod) {
    ValueSetReal(result, DisplayTimingMethod);
}
VEL_BUILTIN(F_DisplaySetSleepMargin) {
    // Stored as given, with no range check; see display_get_sleep_margin for how a negative value
    // reads back.
    SleepMargin = GivenInt32(args, argc, 0);
}
VEL_BUILTIN(F_DisplayGetSleepMargin) {
    // The margin is read back as unsigned, so a stored -1 comes back to the script as 4294967295,
    // while values from 0 up come back unchanged.
    ValueSetReal(result, static_cast<uint32_t>(SleepMargin));
}

VEL_BUILTIN(F_WindowGetVisible) {
    ResultBool(result, WindowVisibleFlag);
}
VEL_BUILTIN(F_WindowSetFullscreen) {
    Window_SetFullscreen(GivenBool(args, argc, 0));
}
VEL_BUILTIN(F_WindowGetFullscreen) {
    ResultBool(result, Window_GetFullscreen());
}
VEL_BUILTIN(F_WindowSetCaption) {
    Window_SetCaption(GivenString(args, argc, 0));
}
VEL_BUILTIN(F_WindowGetCaption) {
    ValueSetString(result, Window_GetCaption());
}
VEL_BUILTIN(F_WindowSetMinWidth) {
    Window_SetMinWidth(GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_WindowSetMaxWidth) {
    Window_SetMaxWidth(GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_WindowSetMinHeight) {
    Window_SetMinHeight(GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_WindowSetMaxHeight) {
    Window_SetMaxHeight(GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_WindowSetCursor) {
    Window_SetCursor(GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_WindowGetCursor) {
    ValueSetReal(result, Window_GetCursor());
}
VEL_BUILTIN(F_WindowSetColour) {
    Window_SetColour(GivenUInt32(args, argc, 0));
}
VEL_BUILTIN(F_WindowGetColour) {
    ValueSetReal(result, Window_GetColour());
}
VEL_BUILTIN(F_WindowSetPosition) {
    Window_SetPosition(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}
VEL_BUILTIN(F_WindowSetSize) {
    Window_SetSize(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}
VEL_BUILTIN(F_WindowSetRectangle) {
    Window_SetRectangle(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2),
                        GivenInt32(args, argc, 3));
}
VEL_BUILTIN(F_WindowCenter) {
    Window_Center();
}
VEL_BUILTIN(F_WindowGetX) {
    ValueSetReal(result, Window_GetX());
}
VEL_BUILTIN(F_WindowGetY) {
    ValueSetReal(result, Window_GetY());
}
VEL_BUILTIN(F_WindowGetWidth) {
    ValueSetReal(result, Window_GetClientWidth());
}
VEL_BUILTIN(F_WindowGetHeight) {
    ValueSetReal(result, Window_GetClientHeight());
}

// Sets the size of the buffer in window_get_visible_rects: 8 numbers for each display, so 16
// displays need 128 doubles.
constexpr int32_t kMostDisplays = 16;

VEL_BUILTIN(F_WindowGetVisibleRects) {
    // The buffer lives on the stack and its capacity is passed along counted in doubles, not in
    // displays. Both uses of 8 * kMostDisplays must stay equal, or the callee could be told of
    // room that is not there.
    double values[8 * kMostDisplays];
    const int32_t displays =
        Window_GetVisibleRects(GivenReal(args, argc, 0), GivenReal(args, argc, 1), GivenReal(args, argc, 2),
                               GivenReal(args, argc, 3), values, 8 * kMostDisplays);
    // The count returned is in displays and the array length in numbers, so 2 displays give an
    // array of 16 reals. With no display the script still gets an array, a new one, rather than no
    // result.
    if (displays == 0)
        ResultNewArray(result);
    else
        ResultArrayOfReals(result, values, 8 * displays);
}
VEL_BUILTIN(F_WindowMouseGetX) {
    ValueSetReal(result, Window_MouseX());
}
VEL_BUILTIN(F_WindowMouseGetY) {
    ValueSetReal(result, Window_MouseY());
}
VEL_BUILTIN(F_WindowMouseSet) {
    Window_MouseSet(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}
// The argument picks the view whose coordinates are used; window_mouse_get_x, in contrast, takes
// no view and window_views_mouse_get_x asks for a room position.
VEL_BUILTIN(F_WindowViewMouseGetX) {
    ValueSetReal(result, Window_ViewMouseX(GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_WindowViewMouseGetY) {
    ValueSetReal(result, Window_ViewMouseY(GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_WindowViewsMouseGetX) {
    // Gives the mouse in room coordinates, with a fixed 0 passed to GetMouseRoomX; the Y built-in
    // below does the same.
    ValueSetReal(result, GetMouseRoomX(0));
}
VEL_BUILTIN(F_WindowViewsMouseGetY) {
    ValueSetReal(result, GetMouseRoomY(0));
}

// The rectangle, already cut to what exists, read back and written as an opaque PNG file.
void SaveScreenRect(const char* file, int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y,
                    int32_t width, int32_t height) {
    // The pixel buffer is owned by this function from here on and must be freed on each path that
    // goes past the null test.
    uint8_t* pixels = Graphics_ReadScreenPixels(screenWidth, screenHeight, x, y, width, height);
    // When the screen cannot be read, no file is written and the script is told nothing.
    if (!pixels) return;
    // Both passes change the buffer in place, so they have to run before the write. The first
    // exchanges the red and blue bytes, the second overwrites whatever alpha was read back, so the
    // picture has no see-through parts.
    Pixels_SwapRB(pixels, width, height);
    Pixels_SetOpaque(pixels, width, height);
    write_png_file(file, pixels, width, height);
    MemoryManager_Free(pixels);
}

VEL_BUILTIN(F_ScreenSave) {
    // Saves only the window's game area; screen_save_part below works on the whole client area
    // instead.
    Screen_Save(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_ScreenSavePart) {
    // In 64 bits: a far negative start must not wrap the size round.
    int64_t x = GivenInt32(args, argc, 1), y = GivenInt32(args, argc, 2);
    // The arguments after the file name are left, top, width and height. They are cut in two
    // steps, first at the left and top edges, then at the right and bottom ones.
    int64_t width = GivenInt32(args, argc, 3), height = GivenInt32(args, argc, 4);
    // The size shrinks by the part that lies outside before the start is moved to 0. With x = -10
    // and width = 50, width becomes 40 and x becomes 0. Setting x first would lose the amount to
    // take off.
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    const int32_t clientWidth = Window_GetClientWidth(), clientHeight = Window_GetClientHeight();
    // Cuts off what passes the right edge: in a client area 640 wide, x = 600 and width = 100
    // leave 40. As x is 64 bits wide, so is the difference, which gives std::min two arguments of
    // one type. A start beyond the edge makes the width zero or negative.
    width = std::min(width, clientWidth - x);
    height = std::min(height, clientHeight - y);
    // A rectangle wholly outside the client area, or one asked for with no size, ends here without
    // a file.
    if (width < 1 || height < 1) return;
    // The casts back to 32 bits cannot lose anything now: each start lies from 0 to just below the
    // client size, and each size from 1 up to what is left of it.
    SaveScreenRect(GivenString(args, argc, 0), clientWidth, clientHeight, int32_t(x), int32_t(y),
                   int32_t(width), int32_t(height));
}

// Takes a room position in arguments 0 and 1, converts it to a window position and reads the
// screen there. Both draw_getpixel built-ins use it and differ only in how much of the result they
// keep.
uint32_t PixelUnderRoomPosition(ScriptValue* args, int32_t argc) {
    int32_t x = 0, y = 0;
    RoomToWindowPosition(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), &x, &y);
    return Graphics_GetScreenPixel(x, y);
}

VEL_BUILTIN(F_DrawGetPixel) {
    // Keeps the low three bytes, so a pixel of 0xFF102030 comes back as 0x102030, which is
    // 1056816.
    ValueSetReal(result, PixelUnderRoomPosition(args, argc) & 0xFFFFFFu);
}
VEL_BUILTIN(F_DrawGetPixelExt) {
    // All 32 bits are kept. The value is unsigned, so a set top bit gives a large positive number
    // and not a negative one.
    ValueSetReal(result, PixelUnderRoomPosition(args, argc));
}

VEL_BUILTIN(F_DrawEnableSwfAA) {
    VectorSpriteAntiAlias = GivenBool(args, argc, 0);
}
VEL_BUILTIN(F_DrawSetSwfAALevel) {
    // Values outside the range are pulled to its ends: 1.7 is stored as 1 and -0.5 as 0.
    VectorSpriteAALevel = std::clamp(GivenFloat(args, argc, 0), 0.0f, 1.0f);
}
VEL_BUILTIN(F_DrawGetSwfAALevel) {
    ValueSetReal(result, VectorSpriteAALevel);
}

// Names with no action of their own are bound to the shared F_NoEffect and F_AlwaysZero rather
// than left out, so they keep a row in the table. Where both spellings of colour are listed, the
// two rows lead to the same function.
const BuiltinRow DisplayBuiltins[] = {
    {"display_get_width", F_DisplayGetWidth, 0, 1},
    {"display_get_height", F_DisplayGetHeight, 0, 1},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0, 1},
    {"display_get_frequency", F_DisplayGetFrequency, 0, 1},
    {"display_get_orientation", F_DisplayGetOrientation, 0, 1},
    {"display_set_size", F_DisplaySetSize, 2, 1},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1, 1},
    {"display_set_all", F_DisplaySetAll, 4, 1},
    {"display_test_all", F_DisplayTestAll, 4, 1},
    {"display_reset", F_DisplayReset, 1, 1},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0, 1},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0, 1},
    {"display_mouse_set", F_DisplayMouseSet, 2, 1},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1, 1},
    {"display_get_windows_vertex_buffer_method", F_DisplayGetVertexBufferMethod, 0, 1},
    {"display_get_windows_alternate_sync", F_DisplayGetAlternateSync, 0, 1},
    {"display_set_windows_vertex_buffer_method", F_DisplaySetVertexBufferMethod, 1, 1},
    {"display_set_windows_alternate_sync", F_DisplaySetAlternateSync, 1, 1},
    {"display_set_ui_visibility", F_DisplaySetUIVisibility, 1, 1},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0, 1},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0, 1},
    {"window_set_visible", F_NoEffect, 1, 1},
    {"window_get_visible", F_WindowGetVisible, 0, 1},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0, 1},
    {"window_set_showborder", F_NoEffect, 1, 1},
    {"window_get_showborder", F_AlwaysZero, 0, 1},
    {"window_set_showicons", F_NoEffect, 1, 1},
    {"window_get_showicons", F_AlwaysZero, 0, 1},
    {"window_set_stayontop", F_NoEffect, 1, 1},
    {"window_get_stayontop", F_AlwaysZero, 0, 1},
    {"window_set_sizeable", F_NoEffect, 1, 1},
    {"window_get_sizeable", F_AlwaysZero, 0, 1},
    {"window_set_caption", F_WindowSetCaption, 1, 1},
    {"window_get_caption", F_WindowGetCaption, 0, 1},
    {"window_set_cursor", F_WindowSetCursor, 1, 1},
    {"window_get_cursor", F_WindowGetCursor, 0, 1},
    {"window_set_color", F_WindowSetColour, 1, 1},
    {"window_set_colour", F_WindowSetColour, 1, 1},
    {"window_get_color", F_WindowGetColour, 0, 1},
    {"window_get_colour", F_WindowGetColour, 0, 1},
    {"window_set_min_width", F_WindowSetMinWidth, 1, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1, 1},
    {"window_set_position", F_WindowSetPosition, 2, 1},
    {"window_set_size", F_WindowSetSize, 2, 1},
    {"window_set_rectangle", F_WindowSetRectangle, 4, 1},
    {"window_center", F_WindowCenter, 0, 1},
    {"window_default", F_NoEffect, 0, 1},
    {"window_get_x", F_WindowGetX, 0, 1},
    {"window_get_y", F_WindowGetY, 0, 1},
    {"window_get_width", F_WindowGetWidth, 0, 1},
    {"window_get_height", F_WindowGetHeight, 0, 1},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4, 1},
    {"window_mouse_get_x", F_WindowMouseGetX, 0, 1},
    {"window_mouse_get_y", F_WindowMouseGetY, 0, 1},
    {"window_mouse_set", F_WindowMouseSet, 2, 1},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1, 1},
    {"window_view_mouse_set", F_NoEffect, 3, 1},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0, 1},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0, 1},
    {"window_views_mouse_set", F_NoEffect, 2, 1},
    {"screen_save", F_ScreenSave, 1, 1},
    {"screen_save_part", F_ScreenSavePart, 5, 1},
    {"draw_getpixel", F_DrawGetPixel, 2, 1},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2, 1},
};

// Kept apart from DisplayBuiltins because the two tables go to different places: the display rows
// open the family and these close it.
const BuiltinRow VectorSpriteBuiltins[] = {
    {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0, 1},
};

} // namespace

// The right and bottom edges of the game area are passed as the screen size, so the rectangle ends
// exactly at its limits. An area from (80, 0) to (720, 480) is read as 640 by 480 pixels at (80,
// 0) of a 720 by 480 screen.
void Screen_Save(const char* file) {
    int32_t left, top, right, bottom;
    Window_GetGameRect(&left, &top, &right, &bottom);
    SaveScreenRect(file, right, bottom, left, top, right - left, bottom - top);
}

// Expects rows without padding, 4 bytes for each pixel, and sizes that are not negative, since a
// negative one would turn into a huge size_t. Running it twice restores the buffer.
void Pixels_SwapRB(uint8_t* pixels, int32_t width, int32_t height) {
    // The factors are widened before they are multiplied, so the byte count is not worked out in
    // 32-bit signed arithmetic.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    for (size_t at = 0; at < bytes; at += 4)
        std::swap(pixels[at], pixels[at + 2]);
}

void Pixels_SetOpaque(uint8_t* pixels, int32_t width, int32_t height) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // Starts at the fourth byte of the first pixel and steps by whole pixels, so the three colour
    // bytes are left alone. An empty picture skips the loop.
    for (size_t at = 3; at < bytes; at += 4)
        pixels[at] = 255;
}

// Called first by Function_Graphics_Init, which gives these rows the first places of the family.
void Function_Graphics_AddDisplay() {
    BuiltinRows_Add(DisplayBuiltins);
}

void Function_Graphics_AddVectorSpriteSettings() {
    BuiltinRows_Add(VectorSpriteBuiltins);
}
