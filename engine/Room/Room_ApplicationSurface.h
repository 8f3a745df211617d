#pragma once
// The application surface as room drawing leaves it each frame: whether the game image went through it,
// its size, and the factor from view ports to its pixels. The window's coordinate conversions read them.
// Also the GUI size settings and the transforms that draw the surface onto the window and the GUI over it.

#include <cstdint>

// Set by application_surface_enable.
extern uint8_t g_ApplicationSurfaceEnabled;
// The enabled flag as room drawing took it this frame.
extern uint8_t g_ApplicationSurfaceInUse;
// Set by application_surface_draw_enable: the surface is drawn onto the window automatically.
extern uint8_t g_ApplicationSurfaceDrawEnabled;
extern int32_t g_ApplicationSurfaceWidth;
extern int32_t g_ApplicationSurfaceHeight;
// The size to use when the surface is turned on again.
extern int32_t g_ApplicationSurfaceRestoreWidth;
extern int32_t g_ApplicationSurfaceRestoreHeight;
// A size asked for by surface_resize, applied by the next frame's drawing.
extern uint8_t g_ApplicationSurfaceResizePending;
extern int32_t g_ApplicationSurfaceNewWidth;
extern int32_t g_ApplicationSurfaceNewHeight;
// From port coordinates to application-surface pixels.
extern float g_PortScaleX;
extern float g_PortScaleY;

// The GUI size settings of display_set_gui_size and display_set_gui_maximise.
constexpr float GUI_OFFSET_UNSET = 2147483648.0f;
struct GuiSettings {
    int32_t width = -1, height = -1; // -1: none
    bool maximise = false;
    float scaleX = 1, scaleY = 1;
    float offsetX = GUI_OFFSET_UNSET, offsetY = GUI_OFFSET_UNSET;
};
extern GuiSettings g_GuiSettings;

// The application surface as every pass starts: none made, on, drawn automatically, no size and no
// resize pending; the GUI size settings as none were given.
void ApplicationSurface_ResetForPass();

// Draws the surface into the window rectangle, letterboxed when keepAspect is set; resetStates draws it
// without culling, depth, lighting, fog, blending, alpha or stencil tests.
void Graphics_DrawApplicationSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect,
                                     bool resetStates);
// The GUI view matrix and its inverse (window pixels to GUI coordinates), with the scales and offsets.
void Graphics_ComputeGUITransform(float* matrix, float* inverse, float& scaleX, float& scaleY, float& offsetX,
                                  float& offsetY);
void Graphics_SetupGUIView();
// Viewport, projection and view for the GUI passes.
void Graphics_BeginGUI();
