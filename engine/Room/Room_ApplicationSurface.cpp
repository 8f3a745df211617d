/*
 * Draws the application surface onto the window and sets up the coordinates for the GUI drawn over
 * it. Graphics_BeginGUI sets the viewport and projection for the whole back buffer, then
 * Graphics_SetupGUIView installs the view matrix from Graphics_ComputeGUITransform and derives the
 * visible bounds from the same scales and offsets. View coordinates have their origin at the
 * window's centre, which is why half the window size recurs in the formulas. The surface size and
 * g_GuiSettings feed the transform, so they must be current before it is computed.
 */
#include "Room/Room_ApplicationSurface.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Room/Room_Draw.h"

#include <climits>
#include <cmath>

uint8_t g_ApplicationSurfaceEnabled = 1;
uint8_t g_ApplicationSurfaceInUse = 1;
uint8_t g_ApplicationSurfaceDrawEnabled = 1;
int32_t g_ApplicationSurfaceWidth = 0;
int32_t g_ApplicationSurfaceHeight = 0;
int32_t g_ApplicationSurfaceRestoreWidth = 0;
int32_t g_ApplicationSurfaceRestoreHeight = 0;
uint8_t g_ApplicationSurfaceResizePending = 0;
int32_t g_ApplicationSurfaceNewWidth = 0;
int32_t g_ApplicationSurfaceNewHeight = 0;
float g_PortScaleX = 1;
float g_PortScaleY = 1;
GuiSettings g_GuiSettings;

namespace {

// The states the surface is drawn without, in the order they are sent.
constexpr uint32_t kStatesOffForTheSurface[] = {
    eGPURS_CullMode,         eGPURS_ZEnable,         eGPURS_Lighting,     eGPURS_FogEnable,
    eGPURS_AlphaBlendEnable, eGPURS_AlphaTestEnable, eGPURS_StencilEnable};

void WindowSize(float& width, float& height) {
    width = static_cast<float>(DisplayState.backBufferWidth);
    height = static_cast<float>(DisplayState.backBufferHeight);
}

// The GUI size along one axis: the setting, else the application surface's, else the window's.
float GuiExtent(int32_t setting, int32_t surfaceExtent, float windowExtent) {
    // Zero counts as a setting; only a negative value falls through. Each axis is decided alone,
    // so a set width can go with the surface's height.
    if (setting >= 0) return static_cast<float>(setting);
    if (ApplicationSurfaceId != SURFACE_NONE) return static_cast<float>(surfaceExtent);
    return windowExtent;
}

// A view bound from a quotient that a window without size can make infinite or not a number.
int32_t BoundOf(float value) {
    if (std::isnan(value)) return 0;
    // The float constant rounds to 2147483648, so this test catches exactly the values too large
    // for the cast, which would be undefined for them.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Every pixel of the window then samples the centre of one texel of the surface, where the linear filter
// gives that texel alone: drawn unfiltered, the frame is the same and the software rasteriser is spared
// the filter's work on the largest draw of the frame.
bool DrawnPixelForPixel(float left, float top, float width, float height, float surfaceWidth,
                        float surfaceHeight) {
    return width == surfaceWidth && height == surfaceHeight && left == std::floor(left) &&
           top == std::floor(top);
}

void SetFilter(uint32_t magFilter, uint32_t minFilter) {
    GPUState.SetSamplerState(0, eGPUSS_MagFilter, magFilter);
    GPUState.SetSamplerState(0, eGPUSS_MinFilter, minFilter);
}

} // namespace

void ApplicationSurface_ResetForPass() {
    ApplicationSurfaceId = SURFACE_NONE;
    g_ApplicationSurfaceEnabled = g_ApplicationSurfaceInUse = 1;
    g_ApplicationSurfaceDrawEnabled = 1;
    // The sizes restart at -1, not at the 0 they are defined with above.
    g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
    g_ApplicationSurfaceRestoreWidth = g_ApplicationSurfaceRestoreHeight = 0;
    g_ApplicationSurfaceResizePending = 0;
    g_ApplicationSurfaceNewWidth = g_ApplicationSurfaceNewHeight = -1;
    g_PortScaleX = g_PortScaleY = 1;
    g_GuiSettings = GuiSettings{};
}

void Graphics_DrawApplicationSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect,
                                     bool resetStates) {
    // Draws what is already queued under the states it was queued with, before any of them change
    // below.
    GraphicsFlush();
    if (!Texture_GetTexture(Surface_GetTexture(surface))) return;
    const float sw = static_cast<float>(Surface_GetWidth(surface));
    const float sh = static_cast<float>(Surface_GetHeight(surface));
    if (resetStates)
        for (uint32_t state : kStatesOffForTheSurface)
            GPU_ApplyRenderState(state, 0);
    // Without keepAspect the image fills all of w by h; with it the fitted rectangle is relative
    // to x and y, which are added next.
    const FittedRect image = keepAspect ? Window_FitAspect(sw, sh, w, h) : FittedRect{0, 0, w, h};
    const float left = x + image.x, top = y + image.y;
    // A 640 x 480 surface drawn at (0, 0) in 640 x 480 qualifies; the same surface stretched to
    // 1280 x 960, or placed at x = 0.5, keeps the current filters.
    const bool unfiltered = DrawnPixelForPixel(left, top, image.width, image.height, sw, sh);
    const uint32_t magFilter = GPUState.GetSamplerState(0, eGPUSS_MagFilter);
    const uint32_t minFilter = GPUState.GetSamplerState(0, eGPUSS_MinFilter);
    if (unfiltered) SetFilter(0, 0);
    Surface_DrawStretched(surface, left, top, image.width, image.height, 0xFFFFFF, 1.0f);
    // The draw has to go out while the changed filters and states still hold; restoring first
    // would let it use the old ones.
    GraphicsFlush();
    if (unfiltered) SetFilter(magFilter, minFilter);
    // The states were zeroed by direct calls, not through GPUState, so its own values are sent
    // again.
    if (resetStates) GPUState.ForceFlushAll();
}

// Maps a GUI x to x * scaleX + offsetX, measured from the window's centre. With a window 1280
// wide, a game rectangle 960 wide and a GUI width of 480, scaleX is 2 and offsetX is -480. The
// inverse then gets -(640 - 480) / 2 = -80, so window pixel 160 becomes 160 / 2 - 80 = 0, the
// GUI's left edge.
void Graphics_ComputeGUITransform(float* matrix, float* inverse, float& scaleX, float& scaleY, float& offsetX,
                                  float& offsetY) {
    Matrix_Identity(matrix);
    Matrix_Identity(inverse);
    float windowWidth, windowHeight;
    WindowSize(windowWidth, windowHeight);
    const float guiWidth = GuiExtent(g_GuiSettings.width, g_ApplicationSurfaceWidth, windowWidth);
    const float guiHeight = GuiExtent(g_GuiSettings.height, g_ApplicationSurfaceHeight, windowHeight);
    int32_t left, top, right, bottom;
    Window_GetGameRect(&left, &top, &right, &bottom);
    const auto gameWidth = static_cast<float>(right - left), gameHeight = static_cast<float>(bottom - top);
    // Only the size of the game rectangle is used here, not its position, so the GUI is centred in
    // the window. The floor keeps the offset whole for odd sizes: 641 gives -320.
    if (!g_GuiSettings.maximise) {
        scaleX = gameWidth / guiWidth;
        scaleY = gameHeight / guiHeight;
        offsetX = -std::floor(gameWidth * 0.5f);
        offsetY = -std::floor(gameHeight * 0.5f);
    } else {
        offsetX = -std::floor(windowWidth * 0.5f);
        offsetY = -std::floor(windowHeight * 0.5f);
        // The unset marker is a power of two, which a float holds exactly, so comparing with != is
        // reliable.
        if (g_GuiSettings.offsetX != GUI_OFFSET_UNSET) offsetX += g_GuiSettings.offsetX;
        if (g_GuiSettings.offsetY != GUI_OFFSET_UNSET) offsetY += g_GuiSettings.offsetY;
        scaleX = g_GuiSettings.scaleX;
        scaleY = g_GuiSettings.scaleY;
    }
    for (int row = 0; row < 3; ++row) {
        matrix[4 * row] *= scaleX;
        matrix[4 * row + 1] *= scaleY;
        inverse[4 * row] /= scaleX;
        inverse[4 * row + 1] /= scaleY;
    }
    matrix[12] += offsetX;
    matrix[13] += offsetY;
    // Moves GUI depth 0 to 1, the near distance that Graphics_BeginGUI gives the projection;
    // without it depth 0 would lie in front of the visible range.
    matrix[14] += 1.0f;
    inverse[12] += -(windowWidth * 0.5f + offsetX) / scaleX;
    inverse[13] += -(windowHeight * 0.5f + offsetY) / scaleY;
    inverse[14] += -1.0f;
}

void Graphics_SetupGUIView() {
    float matrix[16], scaleX, scaleY, offsetX, offsetY;
    // The inverse goes straight into the shared g_GUIInverseMatrix, so it changes together with
    // the view matrix.
    Graphics_ComputeGUITransform(matrix, g_GUIInverseMatrix, scaleX, scaleY, offsetX, offsetY);
    Graphics_SetMatrix(MATRIX_VIEW, matrix);
    float windowWidth, windowHeight;
    WindowSize(windowWidth, windowHeight);
    // Floor on the left and top, ceil on the right and bottom, so partly visible units are
    // included. In the example of the 1280 window, left is (-640 + 480) / 2 = -80: the bounds
    // cover the bars beside the game rectangle too.
    g_ViewBounds.left = BoundOf(std::floor((-windowWidth / 2 - offsetX) / scaleX));
    g_ViewBounds.right = BoundOf(std::ceil((windowWidth / 2 - offsetX) / scaleX));
    g_ViewBounds.top = BoundOf(std::floor((-windowHeight / 2 - offsetY) / scaleY));
    g_ViewBounds.bottom = BoundOf(std::ceil((windowHeight / 2 - offsetY) / scaleY));
    Graphics_MarkViewBoundsDirty();
}

void Graphics_BeginGUI() {
    float windowWidth, windowHeight;
    WindowSize(windowWidth, windowHeight);
    // The viewport and the projection both span the whole back buffer, so one view unit is one
    // window pixel, as the offsets of the GUI transform assume.
    Graphics_SetViewport(0, 0, DisplayState.backBufferWidth, DisplayState.backBufferHeight);
    float projection[16];
    Matrix_BuildOrtho(projection, windowWidth, -windowHeight, 1.0f, 32000.0f);
    Graphics_SetMatrix(MATRIX_PROJECTION, projection);
    Graphics_SetupGUIView();
}
