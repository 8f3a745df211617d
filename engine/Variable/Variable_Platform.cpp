/*
 * Answers six platform variables, three with constants and three with values looked up at each
 * read. The system type is fixed whatever the game runs on, while the version comes from the
 * host's uname and the browser size is the back buffer's. The looked-up values come from the
 * public Platform_ functions, so other code gets the same numbers as scripts.
 */
#include "Variable/Variable_Platform.h"

#include <sys/utsname.h>
#include <cstdio>
#include "Graphics_API/Graphics_DisplayM.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Convert.h"

namespace {

// The answers the game was made for: a desktop that is not a browser.
constexpr int32_t OS_WINDOWS = 0;
constexpr int32_t DEVICE_NONE = -1;
constexpr int32_t BROWSER_NOT_A_BROWSER = -1;

bool GetOSType(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, OS_WINDOWS);
}
bool GetOSDevice(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, DEVICE_NONE);
}
bool GetOSVersion(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Platform_GetOSVersion());
}
bool GetOSBrowser(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, BROWSER_NOT_A_BROWSER);
}
bool GetBrowserWidth(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Platform_GetDisplayWidth());
}
bool GetBrowserHeight(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Platform_GetDisplayHeight());
}

} // namespace

int32_t Platform_GetOSVersion() {
    utsname name{};
    int major = 0, minor = 0;
    // Fails when uname fails or the release does not start with two numbers joined by a dot; text
    // after them is ignored.
    if (uname(&name) != 0 || sscanf(name.release, "%d.%d", &major, &minor) != 2) return -1;
    // A release of 5.15.0 gives 5 * 65536 + 15 = 327695.
    return major * 65536 + minor;
}

int32_t Platform_GetDisplayWidth() {
    return DisplayState.backBufferWidth;
}

int32_t Platform_GetDisplayHeight() {
    return DisplayState.backBufferHeight;
}

// The null setters make all six read-only.
void Variable_AddPlatformVariables() {
    Variable_BuiltIn_Add("os_type", GetOSType, nullptr);
    Variable_BuiltIn_Add("os_device", GetOSDevice, nullptr);
    Variable_BuiltIn_Add("os_version", GetOSVersion, nullptr);
    Variable_BuiltIn_Add("os_browser", GetOSBrowser, nullptr);
    Variable_BuiltIn_Add("browser_width", GetBrowserWidth, nullptr);
    Variable_BuiltIn_Add("browser_height", GetBrowserHeight, nullptr);
}
