#pragma once
// The application surface as room drawing leaves it each frame: whether the game image went through it,
// its size, and the factor from view ports to its pixels. The window's coordinate conversions read them.

#include <cstdint>

// Set by application_surface_enable.
extern uint8_t g_ApplicationSurfaceEnabled;
// The enabled flag as room drawing took it this frame.
extern uint8_t g_ApplicationSurfaceInUse;
// The application surface's id; 0xFEEEDEAD while there is none.
constexpr int32_t APPLICATION_SURFACE_NONE = static_cast<int32_t>(0xFEEEDEADu);
extern int32_t g_ApplicationSurfaceId;
extern int32_t g_ApplicationSurfaceWidth;
extern int32_t g_ApplicationSurfaceHeight;
// From port coordinates to application-surface pixels.
extern float g_PortScaleX;
extern float g_PortScaleY;
