/*
 * Draws the debug overlay on top of the finished picture and lets mouse clicks switch its parts on
 * and off. For each frame DebugOverlay_Draw handles the click, saves the drawing state, draws the
 * parts whose bits are set in CommandLine.debugOverlayFlags, and puts the state back. The header
 * and its switches are unlocked by clicking cells of a grid in a set order, with the progress kept
 * between frames. Text, bars and rectangles go as vertices into the graphics batch, so the batch
 * is flushed before the state changes in either direction. DebugOverlay_End may follow only a
 * DebugOverlay_Begin that returned true, and the pair cannot be nested, since there is one place
 * for the saved state.
 */
#include "Debug/DebugOverlay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include "Font/Font_Class.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Text.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "IO/IO_Main.h"
#include "Object/Object_Class.h"
#include "Option/Option_Main.h"
#include "Room/CRoom.h"
#include "Run/FrameMarkers.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Sound/Audio_Debug.h"
#include "Sound/Audio_Sync.h"

namespace {

constexpr int32_t FIRST_GLYPH = 32;
// Codes 32 to 136 map to entries 0 to 104 of the glyph table; 'A', code 65, is entry 33.
constexpr int32_t LAST_GLYPH = 136;
// Glyph rectangles are in texture pixels and are divided by these sizes to get texture
// coordinates.
constexpr float FONT_TEXTURE_WIDTH = 256.0f;
constexpr float FONT_TEXTURE_HEIGHT = 128.0f;
// The z test is off while the overlay draws, so the order of the calls, not these depths, decides
// what covers what.
constexpr float TEXT_DEPTH = 0.7f;
constexpr float BAR_DEPTH = 0.5f;
constexpr float TICK_DEPTH = 0.4f;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t BLACK = 0xFF000000;
// Includes the terminating zero: formatted text beyond 2047 characters is cut off.
constexpr int32_t TEXT_BUFFER = 2048;
constexpr int32_t OVERLAY_MOUSE_LEFT = 1;

// The render states the overlay switches off while it draws: z test, culling, fog, lighting.
constexpr uint32_t KeptStates[] = {eGPURS_ZEnable, eGPURS_CullMode, eGPURS_FogEnable, eGPURS_Lighting};

struct SavedDrawing {
    uint32_t states[4];
    float view[16], projection[16], world[16];
};
SavedDrawing Saved;

// The two access sequences: cells {column, row, tolerance} of a 10 by 10 grid over the surface.
struct SequenceStep {
    // The tolerance is in cells, in both directions: {5, 5, 1} accepts columns 4 to 6 and rows 4
    // to 6.
    uint8_t column, row, tolerance;
};
constexpr SequenceStep HeaderSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1},
                                            {0, 0, 1}, {9, 9, 1}, {5, 5, 1}};
constexpr SequenceStep SwitchSequence[8] = {{5, 5, 1}, {0, 0, 1}, {9, 0, 1}, {5, 5, 1},
                                            {0, 9, 1}, {9, 9, 1}, {5, 5, 1}, {5, 0, 1}};
// A release is tested against one sequence at most: the header's while the header is hidden, the
// switches' while it is shown.
int32_t SequencePosition = 0; // shared by both sequences

// 0xAABBGGRR to the vertex format's 0xAARRGGBB.
uint32_t ToVertexColour(uint32_t colour) {
    // Alpha and green stay where they are while red and blue change places: 0xFF0000FF becomes
    // 0xFFFF0000.
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

// Looked up on each use: the pass end frees the font's texture, so a kept pointer would outlive it.
CNativeTexture* DebugFontTexture() {
    CFontKJ* font = Text_DebugFont();
    return font ? Texture_GetTexture(font->TextureId()) : nullptr;
}

// An entry holds x, y, width and height, in that order. Codes outside the font give null, for
// which callers substitute the space.
const uint8_t* Glyph(uint8_t code) {
    return code >= FIRST_GLYPH && code <= LAST_GLYPH ? DebugFontGlyphRectangles[code - FIRST_GLYPH] : nullptr;
}

// A step is met when the release's cell is within the step's tolerance of its cell.
bool StepMet(const SequenceStep& step, int32_t column, int32_t row) {
    return std::abs(column - step.column) <= step.tolerance && std::abs(row - step.row) <= step.tolerance;
}

// True when the release completes the sequence.
template <size_t N> bool Advance(const SequenceStep (&sequence)[N], int32_t column, int32_t row) {
    // The range test must come first: the position can stand at 7 in the eight-step sequence,
    // which would be past the end of the seven-step one. A wrong cell starts over, and that same
    // release is not tried as a first step.
    if (SequencePosition >= int32_t(N) || !StepMet(sequence[SequencePosition], column, row)) {
        SequencePosition = 0;
        return false;
    }
    if (++SequencePosition < int32_t(N)) return false;
    SequencePosition = 0;
    return true;
}

void SurfaceSize(int32_t* width, int32_t* height) {
    Display_GetSize(*width, *height);
    // Falls back to the back buffer while the display reports no usable size.
    if (*width <= 0 || *height <= 0) {
        *width = DisplayState.backBufferWidth;
        *height = DisplayState.backBufferHeight;
    }
}

void DrawTimingBars(const FrameMarker* markers, int32_t count, int64_t frameStart, float width) {
    for (int32_t i = 0; i < count; ++i) {
        // OVERLAY_BAR_SCALE time units fill the whole width, so on a width of 1280 a marker that
        // starts after a quarter of them begins at x 320. Subtracting before the conversion to
        // float keeps the precision that a large time would lose.
        const float left = float(markers[i].start - frameStart) / OVERLAY_BAR_SCALE * width;
        const float right = float(markers[i].end - frameStart) / OVERLAY_BAR_SCALE * width;
        // Empty markers are skipped before vertices are reserved, because reserved vertices have
        // to be filled.
        if (right <= left) continue;
        auto* v = static_cast<VertexColour*>(
            Graphics_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, VERTEX_SIZE_COLOUR, 6));
        if (!v) return;
        const uint32_t colour = ToVertexColour(markers[i].colour);
        v[0] = {left, 10, BAR_DEPTH, colour};
        v[1] = {right, 10, BAR_DEPTH, colour};
        v[2] = {left, 20, BAR_DEPTH, colour};
        v[3] = {right, 10, BAR_DEPTH, colour};
        v[4] = {right, 20, BAR_DEPTH, colour};
        v[5] = {left, 20, BAR_DEPTH, colour};
    }
    const int32_t w = int32_t(width);
    // Ticks at the quarters of the scale, drawn after the bars so they stay visible: 0, 320, 640,
    // 960 and 1280 on a width of 1280.
    for (int32_t x : {0, w / 4, 2 * w / 4, 3 * w / 4, w}) {
        auto* v = static_cast<VertexColour*>(
            Graphics_AllocVerts(PRIMITIVE_LINE_LIST, nullptr, VERTEX_SIZE_COLOUR, 2));
        if (!v) return;
        v[0] = {float(x), 8, TICK_DEPTH, WHITE};
        v[1] = {float(x), 20, TICK_DEPTH, WHITE};
    }
}

void DrawHeader(float width) {
    // The top byte is the alpha, 0xC0 or about three quarters, so the picture shows faintly
    // through the panel. This relies on the blending that DebugOverlay_Begin switches on.
    Debug_DrawRect(0, 0, width, 100, 0xC0000000);
    Debug_DrawTextCentred(40, width, WHITE, "Quoll Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                          ObjectSpriteMarker ? '*' : ' ');
    const std::string game = DebugOverlay_GameLine();
    // The name is passed as an argument, not as the format, so a percent sign in it is printed as
    // it is.
    if (!game.empty()) Debug_DrawTextCentred(54, width, WHITE, "%s", game.c_str());
    // DebugOverlay_Release tests fixed boxes around this label and the two switches below. Moving
    // a label means moving its box there.
    Debug_DrawTextf(width - 80, 80, WHITE, "%s", "CLOSE");
    const uint32_t flags = uint32_t(CommandLine.debugOverlayFlags);
    // The switches appear only after the second click sequence; until then the header stands
    // alone.
    if (!(flags & OVERLAY_SWITCHES)) return;
    Debug_DrawTextf(10, 10, WHITE, "FPS : %s", (flags & OVERLAY_FRAME_TIME) ? "ON" : "OFF");
    Debug_DrawTextf(10, 30, WHITE, "AUDIO : %s", (flags & OVERLAY_AUDIO) ? "ON" : "OFF");
}

// The audio overlays draw on the debug font.
class OverlayCanvas final : public AudioDebugCanvas {
  public:
    void Text(float x, float y, uint32_t outline, uint32_t colour, const std::string& text) override {
        Debug_DrawTextOutlined(x, y, outline, colour, "%s", text.c_str());
    }
    void Rect(float x, float y, float width, float height, uint32_t colour) override {
        Debug_DrawRect(x, y, width, height, colour);
    }
    float TextWidth(const char* text) override { return float(DebugFont_TextWidth(text, -1)); }
    float LineHeight() override { return DebugFont_LineHeight(); }
};

} // namespace

// Returns false without a device, before anything has changed, and DebugOverlay_End must then not
// be called.
bool DebugOverlay_Begin() {
    if (!GraphicsDevice) return false;
    // Vertices the game has already queued must be drawn with its own states and matrices, before
    // those are replaced.
    GraphicsFlush();
    GPUState.Push();
    for (size_t i = 0; i < 4; ++i)
        Saved.states[i] = GPUState.GetRenderState(KeptStates[i]);
    Graphics_GetMatrix(MATRIX_VIEW, Saved.view);
    Graphics_GetMatrix(MATRIX_PROJECTION, Saved.projection);
    Graphics_GetMatrix(MATRIX_WORLD, Saved.world);
    int32_t width, height;
    SurfaceSize(&width, &height);
    // One unit is one pixel of the surface from here on. This replaces matrices, so they have to
    // be saved above.
    Graphics_SetupView2D(0, 0, float(width), float(height), 0);
    float identity[16];
    Matrix_Identity(identity);
    Graphics_SetMatrix(MATRIX_WORLD, identity);
    for (uint32_t state : KeptStates)
        GPUState.SetRenderState(state, 0);
    // Not among the kept states, so putting it back rests on the Push and Pop pair.
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 1);
    return true;
}

void DebugOverlay_End() {
    // The overlay's own vertices must go out while its states still hold; otherwise they would be
    // drawn with the game's.
    GraphicsFlush();
    for (size_t i = 0; i < 4; ++i)
        GPUState.SetRenderState(KeptStates[i], Saved.states[i]);
    Graphics_SetMatrix(MATRIX_VIEW, Saved.view);
    Graphics_SetMatrix(MATRIX_PROJECTION, Saved.projection);
    Graphics_SetMatrix(MATRIX_WORLD, Saved.world);
    GPUState.Pop();
}

// Draws up to maximum characters, or all of them if it is negative, and returns the width covered
// in pixels. Without a font texture or vertices nothing is drawn, but the width is still worked
// out.
int32_t Debug_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                       int32_t maximum) {
    if (!text) return 0;
    const size_t length = strlen(text);
    const size_t count = maximum >= 0 ? std::min(length, size_t(maximum)) : length;
    const float startX = float(int32_t(x));
    float penX = startX;
    const float penY = float(int32_t(y));
    const uint32_t vertexColour = ToVertexColour(colour);
    CNativeTexture* texture = DebugFontTexture();
    // Reserves the worst case, six vertices for each character, as spaces and tabs are not known
    // yet.
    auto* v = count && texture
                  ? static_cast<VertexTextured*>(Graphics_AllocVerts(
                        PRIMITIVE_TRIANGLE_LIST, texture, VERTEX_SIZE_TEXTURED, uint32_t(count * 6)))
                  : nullptr;
    uint32_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t code = uint8_t(text[i]);
        if (code == '\t') {
            // Tab stops lie at multiples of 64 from the surface's left edge, not from the start of
            // the text. A pen at 70 goes to (70 + 63) / 64 = 2, thus 128, while one already at 64
            // stays there.
            penX = float(int32_t((penX + 63) / 64) * 64);
            continue;
        }
        const uint8_t* glyph = Glyph(code);
        // Codes outside the font borrow the space's entry, so glyph is never null below and the
        // pen still moves on.
        if (!glyph) glyph = Glyph(' ');
        const float advance = float(glyph[2]) * xscale;
        if (code != ' ' && code <= LAST_GLYPH && v) {
            const float u0 = glyph[0] / FONT_TEXTURE_WIDTH, v0 = glyph[1] / FONT_TEXTURE_HEIGHT;
            const float u1 = (glyph[0] + glyph[2]) / FONT_TEXTURE_WIDTH;
            const float v1 = (glyph[1] + glyph[3]) / FONT_TEXTURE_HEIGHT;
            const float bottom = penY + float(glyph[3]) * yscale;
            // Placed by the vertices used so far, not by the character's index, so skipped spaces
            // leave no gaps.
            VertexTextured* q = v + used;
            q[0] = {penX, penY, TEXT_DEPTH, vertexColour, u0, v0};
            q[1] = {penX + advance, penY, TEXT_DEPTH, vertexColour, u1, v0};
            q[2] = {penX, bottom, TEXT_DEPTH, vertexColour, u0, v1};
            q[3] = {penX + advance, penY, TEXT_DEPTH, vertexColour, u1, v0};
            q[4] = {penX + advance, bottom, TEXT_DEPTH, vertexColour, u1, v1};
            q[5] = {penX, bottom, TEXT_DEPTH, vertexColour, u0, v1};
            used += 6;
        }
        penX += advance;
    }
    // Hands back the unfilled tail, which would otherwise stay in the batch with undefined
    // contents. "AB C" reserves 24 vertices, fills 18 and returns 6.
    if (v && used < count * 6) Graphics_UnallocVerts(uint32_t(count * 6) - used);
    return int32_t(penX - startX);
}

void Debug_DrawTextf(float x, float y, uint32_t colour, const char* format, ...) {
    char text[TEXT_BUFFER];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Debug_DrawText(x, y, 1, 1, colour, text, -1);
}

void Debug_DrawTextCentred(float y, float areaWidth, uint32_t colour, const char* format, ...) {
    char text[TEXT_BUFFER];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const float width = float(DebugFont_TextWidth(text, -1));
    // For an area of 800 and a text 101 wide this gives 350. A half pixel, as with a width of 100,
    // is cut off in Debug_DrawText.
    Debug_DrawText((areaWidth + 1 - width) * 0.5f, y, 1, 1, colour, text, -1);
}

void Debug_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    char text[TEXT_BUFFER];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The outline is the same text drawn at the four diagonal neighbours. The real text must come
    // last to lie on top.
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
        Debug_DrawText(x + float(dx), y + float(dy), 1, 1, outline, text, -1);
    Debug_DrawText(x, y, 1, 1, colour, text, -1);
}

void Debug_DrawRect(float x, float y, float w, float h, uint32_t colour) {
    auto* v = static_cast<VertexColour*>(
        Graphics_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, VERTEX_SIZE_COLOUR, 6));
    if (!v) return;
    const uint32_t c = ToVertexColour(colour);
    v[0] = {x, y, BAR_DEPTH, c};
    v[1] = {x + w, y, BAR_DEPTH, c};
    v[2] = {x, y + h, BAR_DEPTH, c};
    v[3] = {x + w, y, BAR_DEPTH, c};
    v[4] = {x + w, y + h, BAR_DEPTH, c};
    v[5] = {x, y + h, BAR_DEPTH, c};
}

int32_t DebugFont_TextWidth(const char* text, int32_t count) {
    if (!text) return 0;
    int32_t width = 0;
    // A negative count measures up to the terminating zero. The result is in unscaled font pixels.
    for (int32_t i = 0; text[i] && (count < 0 || i < count); ++i) {
        const uint8_t* glyph = Glyph(uint8_t(text[i]));
        if (!glyph) glyph = Glyph(' ');
        width += glyph[2];
    }
    return width;
}

float DebugFont_LineHeight() {
    // The height of a capital plus two pixels of space between lines. 'A' lies within the font, so
    // no null test is needed.
    return float(Glyph('A')[3]) + 2;
}

void DebugOverlay_Release(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Also keeps the divisions below from a zero size and the cells within 0 to 9: at a width of
    // 1280, x 1279 gives 12790 / 1280 = 9.
    if (x < 0 || y < 0 || x >= width || y >= height || width <= 0 || height <= 0) return;
    uint32_t flags = uint32_t(CommandLine.debugOverlayFlags);
    const int32_t column = x * 10 / width, row = y * 10 / height;
    if (!(flags & OVERLAY_HEADER)) {
        if (Advance(HeaderSequence, column, row)) flags |= OVERLAY_HEADER;
    } else if (x > width - 80 && x < width - 16 && y >= 81 && y <= 95) {
        // Closing hides the header and its switches but leaves the frame time and audio bits
        // alone, so those overlays stay on without it.
        flags &= ~(OVERLAY_HEADER | OVERLAY_SWITCHES);
    } else if (flags & OVERLAY_SWITCHES) {
        if (x >= 11 && x <= 73 && y >= 11 && y <= 25)
            flags ^= OVERLAY_FRAME_TIME;
        else if (x > 10 && x < 74 && y > 30 && y < 46)
            flags ^= OVERLAY_AUDIO;
    } else if (Advance(SwitchSequence, column, row)) {
        flags |= OVERLAY_SWITCHES;
    }
    CommandLine.debugOverlayFlags = int32_t(flags);
}

void DebugOverlay_HandleInput() {
    if (!IO_MouseCheckReleased(OVERLAY_MOUSE_LEFT, 0)) return;
    int32_t width, height;
    SurfaceSize(&width, &height);
    // Window coordinates to the surface, by the room's size or the first view's port.
    float areaWidth = float(DisplayState.backBufferWidth), areaHeight = float(DisplayState.backBufferHeight);
    if (CRoom* room = Run_Room) {
        areaWidth = float(room->width);
        areaHeight = float(room->height);
        // A visible first view overrides the room's size, because its port is then the area taken
        // for the conversion.
        if (room->viewsEnabled && room->views[0].visible) {
            areaWidth = float(room->views[0].wport);
            areaHeight = float(room->views[0].hport);
        }
    }
    const float windowWidth = float(DisplayState.backBufferWidth),
                windowHeight = float(DisplayState.backBufferHeight);
    if (windowWidth <= 0 || windowHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return;
    // The mouse goes from window to area and then to surface: 640 in a window of 1280 with an area
    // of 640 is 320, which on a surface 1920 wide becomes 960.
    const int32_t x = int32_t(float(IOState.mouseX) * areaWidth / windowWidth * float(width) / areaWidth);
    const int32_t y = int32_t(float(IOState.mouseY) * areaHeight / windowHeight * float(height) / areaHeight);
    DebugOverlay_Release(x, y, width, height);
}

std::string DebugOverlay_GameLine() {
    // An empty line tells DrawHeader to leave it out.
    if (PackageHeader.displayName.empty()) return "";
    char line[512];
    snprintf(line, sizeof line, "Game : %s v%d.%d", PackageHeader.displayName.c_str(), Options.versionMajor,
             Options.versionMinor);
    return line;
}

std::string DebugOverlay_FrameRateLine(int32_t fps) {
    char line[64];
    snprintf(line, sizeof line, "%dfps\t\t(%d)(%d)", fps, int32_t(NativeTexture_ChangeCount()),
             int32_t(Graphics_DrawCallCount()));
    return line;
}

void DebugOverlay_Draw(int32_t fps, const FrameMarker* markers, int32_t count, int64_t frameStart) {
    // Handled before the flags are read, so a click shows its effect in this same frame.
    DebugOverlay_HandleInput();
    if (!DebugOverlay_Begin()) return;
    int32_t width, height;
    SurfaceSize(&width, &height);
    const uint32_t flags = uint32_t(CommandLine.debugOverlayFlags);
    if (flags & OVERLAY_FRAME_TIME) {
        // The bars are left out while the debugger holds the game, but the frame rate line is
        // still drawn.
        if (!Run_DebuggerPaused) DrawTimingBars(markers, count, frameStart, float(width));
        Debug_DrawTextOutlined(0, 0, BLACK, WHITE, "%s", DebugOverlay_FrameRateLine(fps).c_str());
    }
    if (flags & OVERLAY_HEADER) DrawHeader(float(width));
    OverlayCanvas canvas;
    if (flags & OVERLAY_AUDIO) Audio_DrawDebug(canvas);
    if (flags & OVERLAY_AUDIO_STREAMS) Audio_DrawSyncGroupDebug(canvas);
    // No path returns between the successful begin and this call. Keep it so, or the game would go
    // on drawing with the overlay's state.
    DebugOverlay_End();
}
