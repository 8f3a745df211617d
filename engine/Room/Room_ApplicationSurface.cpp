#include "Room/Room_ApplicationSurface.h"

uint8_t g_ApplicationSurfaceEnabled = 1;
uint8_t g_ApplicationSurfaceInUse = 1;
int32_t g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
int32_t g_ApplicationSurfaceWidth = 0;
int32_t g_ApplicationSurfaceHeight = 0;
float g_PortScaleX = 1;
float g_PortScaleY = 1;
