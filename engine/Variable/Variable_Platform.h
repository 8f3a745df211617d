#pragma once
// The six read-only variables of the platform, registered last: os_type, os_device, os_version,
// os_browser, browser_width and browser_height.

#include <cstdint>

void Variable_AddPlatformVariables();

// The system's version as major * 65536 + minor; -1 when it cannot be read.
int32_t Platform_GetOSVersion();

// The display's drawing size: the back buffer's.
int32_t Platform_GetDisplayWidth();
int32_t Platform_GetDisplayHeight();
