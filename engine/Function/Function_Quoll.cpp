/*
 * Gives scripts the system side of the runner: virtual keys, system queries, GUI size, device
 * mouse, pause state, the application surface and launching another package. The handlers are
 * plain functions listed in tables, and Function_Quoll_Init registers those tables together with
 * the rows of the achievement, cloud, advertising and other groups. Init must run before
 * Function_Quoll_Tick, which moves the achievement queue and the pause flag on by one step for
 * each call. Handlers mostly read or write runner globals such as g_GuiSettings,
 * IO_VirtualKeyTable and GameSwitch, which other code then acts on. Locale lookup and the
 * platform's named constants are also kept here.
 */
#include "Function/Function_Quoll.h"

#include "Code/Code_Constant.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Quoll_Achievement.h"
#include "Function/Function_Quoll_Rows.h"
#include "Base/LoadSave.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "Javascript/JS_HookBuiltins.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_Draw.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Runner/Runner_Startup.h"
#include "Runner/VellmarkM.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "Store/IAP_Store.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_Platform.h"
#include "host/fs/Fs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Raised by PauseEvent_SetPending and consumed by the next PauseEvent_Tick, so a focus loss at any
// point in a frame becomes visible to scripts only from a tick onwards.
bool g_PausePending = false;
// What scripts read through os_is_paused. Only PauseEvent_Tick and Function_Quoll_Init write it,
// so it does not change between two ticks.
bool g_Paused = false;

// The raw position functions accept devices 0 to 10, but the GUI conversions accept only 0 to 9.
// Device 10 therefore has a raw position and no GUI one.
constexpr int32_t kRawMouseDevices = 11;
constexpr int32_t kGuiMouseDevices = 10;
constexpr float kDefaultDpi = 96.0f;

// ---- virtual keys ----

VEL_BUILTIN(F_VirtualKeyAdd) {
    // The answer is set to -1 before the search, so a script gets -1 when no record is free.
    ValueSetReal(result, -1);
    const int32_t index = IO_FindFreeVirtualKey();
    if (index < 0) return;
    const int32_t x = GivenInt32(args, argc, 0), y = GivenInt32(args, argc, 1);
    const int32_t width = GivenInt32(args, argc, 2), height = GivenInt32(args, argc, 3);
    // A new record gets VIRTUAL_KEY_ACTIVE; VIRTUAL_KEY_VISIBLE is set separately by
    // F_VirtualKeyShow. The record holds both the size and the edges worked out from it, so code
    // that moves or resizes a key has to update both.
    IO_VirtualKeyTable[index] = VirtualKey{VIRTUAL_KEY_ACTIVE,
                                           static_cast<uint16_t>(index),
                                           x,
                                           y,
                                           IO_VirtualKeyEdge(x, width),
                                           IO_VirtualKeyEdge(y, height),
                                           width,
                                           height,
                                           0,
                                           0,
                                           GivenInt32(args, argc, 4),
                                           0};
    // Handles are the table index plus one: the record at index 0 is handle 1. VirtualKeyOfHandle
    // takes the one off again, so the two must change together.
    ValueSetReal(result, index + 1);
}

// The record of a script's handle; a handle outside the table is reported.
VirtualKey* VirtualKeyOfHandle(ScriptValue* args, int32_t argc) {
    // The subtraction is done in 64 bits so that the lowest 32-bit handle cannot overflow. Handle
    // 1 gives index 0, while handle 0 gives -1 and is refused below.
    const int64_t index = int64_t{GivenInt32(args, argc, 0)} - 1;
    // The table pointer is tested too, because a script may get here while no table exists.
    // Callers receive null after the report and then do nothing.
    if (!IO_VirtualKeyTable || index < 0 || index >= IO_VirtualKeyCount) {
        ReportScriptError("Illegal virtual key handle", false);
        return nullptr;
    }
    return &IO_VirtualKeyTable[index];
}

VEL_BUILTIN(F_VirtualKeyDelete) {
    if (VirtualKey* record = VirtualKeyOfHandle(args, argc)) IO_DeleteVirtualKey(record->index);
}
VEL_BUILTIN(F_VirtualKeyShow) {
    if (VirtualKey* record = VirtualKeyOfHandle(args, argc)) record->flags |= VIRTUAL_KEY_VISIBLE;
}
VEL_BUILTIN(F_VirtualKeyHide) {
    if (VirtualKey* record = VirtualKeyOfHandle(args, argc)) record->flags &= ~VIRTUAL_KEY_VISIBLE;
}

// ---- system queries ----

VEL_BUILTIN(F_GetTimer) {
    // Script numbers are doubles, which hold whole numbers exactly up to 2 to the power 53, so
    // differences between two readings stay exact below that.
    ValueSetReal(result, static_cast<double>(Timing_Time()));
}
VEL_BUILTIN(F_GetPlatform) {
    ValueSetReal(result, 0);
}
VEL_BUILTIN(F_GetDevice) {
    // The same number as the constant device_ios_unknown in kPlatformConstants, so a script
    // comparing the two finds them equal.
    ValueSetReal(result, -1);
}
VEL_BUILTIN(F_GetCPUDetails) {
    ValueSetReal(result, 0);
}
VEL_BUILTIN(F_OSGetConfig) {
    ValueSetString(result, PackageHeader.configName.c_str());
}

// The renderer's adapters, five keys each, and the machine's id.
VEL_BUILTIN(F_OSGetInfo) {
    // Each call makes a map and hands its number to the script. Nothing here destroys it, so the
    // script has to do that when it has finished with it.
    const int32_t map = CreateDsMap(0);
    char key[256];
    for (int32_t i = 0; i < Display_AdapterCount(); ++i) {
        std::string driver, description;
        Display_AdapterIdentifier(i, driver, description);
        // One buffer serves all five keys of an adapter and is refilled before each add. For
        // adapter 0 the first key is "video_adapter_0_name". The longest key text is far shorter
        // than the buffer, even with a ten-digit index.
        snprintf(key, sizeof key, "video_adapter_%d_name", i);
        DS_MapAddStringLocked(map, key, driver.c_str());
        snprintf(key, sizeof key, "video_adapter_%d_device_name", i);
        DS_MapAddStringLocked(map, key, description.c_str());
        // The system has no driver version or device GUID to give.
        snprintf(key, sizeof key, "video_adapter_%d_driver_version_high", i);
        DS_MapAddDoubleLocked(map, key, 0);
        snprintf(key, sizeof key, "video_adapter_%d_driver_version_low", i);
        DS_MapAddDoubleLocked(map, key, 0);
        snprintf(key, sizeof key, "video_adapter_%d_device_identifier", i);
        DS_MapAddStringLocked(map, key, "{00000000-0000-0000-0000-000000000000}");
    }
    const std::string machine = host::Platform_GetMachineGuid();
    // The id is cut to 2047 characters; a shorter one goes in whole, since substr stops at the end
    // of the string.
    DS_MapAddStringLocked(map, "udid", machine.substr(0, 2047).c_str());
    ValueSetReal(result, map);
}
VEL_BUILTIN(F_OSGetLanguage) {
    ValueSetString(result, Platform_GetLanguage());
}
VEL_BUILTIN(F_OSGetRegion) {
    ValueSetString(result, Platform_GetRegion());
}
VEL_BUILTIN(F_CodeIsCompiled) {
    ValueSetReal(result, 1);
}

// ---- GUI size and DPI ----

// The GUI view takes new settings at once only while the GUI is being drawn; otherwise the next GUI pass
// sets it up with them.
void ApplyGuiSettings() {
    if (g_DrawingGUI) Graphics_SetupGUIView();
}

VEL_BUILTIN(F_DisplaySetGuiSize) {
    // Starting from fresh settings drops any maximise flag, scale and offset left by an earlier
    // F_DisplaySetGuiMaximise, so the two calls replace each other and never mix.
    g_GuiSettings = GuiSettings{};
    g_GuiSettings.width = GivenInt32(args, argc, 0);
    g_GuiSettings.height = GivenInt32(args, argc, 1);
    ApplyGuiSettings();
    ValueSetReal(result, 0);
}
VEL_BUILTIN(F_DisplaySetGuiMaximise) {
    // The reset also drops an explicit size from F_DisplaySetGuiSize. Each argument is read only
    // if it was given, so a missing one keeps the default from GuiSettings.
    g_GuiSettings = GuiSettings{};
    g_GuiSettings.maximise = true;
    if (argc > 0) g_GuiSettings.scaleX = ArgFloat(args, 0);
    if (argc > 1) g_GuiSettings.scaleY = ArgFloat(args, 1);
    if (argc > 2) g_GuiSettings.offsetX = ArgFloat(args, 2);
    if (argc > 3) g_GuiSettings.offsetY = ArgFloat(args, 3);
    ApplyGuiSettings();
}
VEL_BUILTIN(F_DisplayGetGuiWidth) {
    // A negative width means that no size is set, and the display's width is answered instead.
    // After display_set_gui_size(640, 360) this gives 640; after a width of -1 it gives the
    // display width. Zero counts as a set size.
    ValueSetReal(result, g_GuiSettings.width >= 0 ? g_GuiSettings.width : Platform_GetDisplayWidth());
}
VEL_BUILTIN(F_DisplayGetGuiHeight) {
    ValueSetReal(result, g_GuiSettings.height >= 0 ? g_GuiSettings.height : Platform_GetDisplayHeight());
}
VEL_BUILTIN(F_DisplayGetDpiX) {
    // Both values start at 96, so that figure is the answer if Display_GetDpi leaves them
    // unwritten. It fills both axes at once, which is why the unused one is still passed.
    float x = kDefaultDpi, y = kDefaultDpi;
    Display_GetDpi(&x, &y);
    ValueSetReal(result, x);
}
VEL_BUILTIN(F_DisplayGetDpiY) {
    float x = kDefaultDpi, y = kDefaultDpi;
    Display_GetDpi(&x, &y);
    ValueSetReal(result, y);
}

// ---- device mouse ----

// Button -1: any of the three down (pressed, released); 0: none of them; 1 to 3: that one; else 0.
int32_t ButtonState(int32_t (*check)(int32_t, uint32_t), int32_t device, int32_t button) {
    const auto d = static_cast<uint32_t>(device);
    if (button == -1 || button == 0) {
        const bool any = check(1, d) || check(2, d) || check(3, d);
        // One comparison covers both special cases. With button 2 down, any is true: button -1
        // compares true with true and gives 1, while button 0 compares false with true and gives
        // 0. With nothing down the two answers swap.
        return (button == -1) == any ? 1 : 0;
    }
    return check(button, d) ? 1 : 0;
}

VEL_BUILTIN(F_DeviceMouseCheckButton) {
    ValueSetReal(result, ButtonState(IO_MouseCheck, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)));
}
VEL_BUILTIN(F_DeviceMouseCheckButtonPressed) {
    ValueSetReal(result,
                 ButtonState(IO_MouseCheckPressed, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)));
}
VEL_BUILTIN(F_DeviceMouseCheckButtonReleased) {
    ValueSetReal(result,
                 ButtonState(IO_MouseCheckReleased, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)));
}
VEL_BUILTIN(F_DeviceMouseX) {
    ValueSetReal(result, GetMouseRoomX(static_cast<uint32_t>(GivenInt32(args, argc, 0))));
}
VEL_BUILTIN(F_DeviceMouseY) {
    ValueSetReal(result, GetMouseRoomY(static_cast<uint32_t>(GivenInt32(args, argc, 0))));
}
VEL_BUILTIN(F_DeviceMouseRawX) {
    ValueSetReal(result, IO_DeviceMouseRawX(GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_DeviceMouseRawY) {
    ValueSetReal(result, IO_DeviceMouseRawY(GivenInt32(args, argc, 0)));
}

// The matrix is applied in double precision and rounded to a float, then down to a whole number.
double GuiCoordinate(int32_t device, int row) {
    const float* m = g_GUIInverseMatrix;
    const double x = IO_DeviceMouseRawX(device), y = IO_DeviceMouseRawY(device);
    const auto value = static_cast<float>(x * m[row] + y * m[4 + row] + m[12 + row]);
    // floor rounds towards minus infinity, so -0.5 becomes -1 and not 0. Points just left of or
    // above the GUI origin therefore stay negative instead of landing on the first pixel.
    return std::floor(value);
}

VEL_BUILTIN(F_DeviceMouseXToGui) {
    const int32_t device = GivenInt32(args, argc, 0);
    // For a device outside 0 to 9 the result is not written, so the script sees whatever the
    // caller put there beforehand.
    if (device >= 0 && device < kGuiMouseDevices) ValueSetReal(result, GuiCoordinate(device, 0));
}
VEL_BUILTIN(F_DeviceMouseYToGui) {
    const int32_t device = GivenInt32(args, argc, 0);
    if (device >= 0 && device < kGuiMouseDevices) ValueSetReal(result, GuiCoordinate(device, 1));
}

// ---- pause, focus and device state ----

VEL_BUILTIN(F_OSIsPaused) {
    ResultBool(result, g_Paused);
}
VEL_BUILTIN(F_WindowHasFocus) {
    ResultBool(result, Window_HasFocus());
}
VEL_BUILTIN(F_OSIsNetworkConnected) {
    ResultBool(result, host::Network_IsConnected());
}
// This platform has no power saving and one orientation: both requests change nothing.
VEL_BUILTIN(F_OSPowersaveEnable) {}

// ---- application surface ----

VEL_BUILTIN(F_ApplicationSurfaceDrawEnable) {
    // Script truth is a real above 0.5: 1 switches drawing on, while 0 and 0.5 switch it off.
    // F_ApplicationSurfaceEnable uses the same test.
    g_ApplicationSurfaceDrawEnabled = GivenReal(args, argc, 0) > 0.5;
}
VEL_BUILTIN(F_ApplicationGetPosition) {
    int32_t left, top, right, bottom;
    Window_GetGameRect(&left, &top, &right, &bottom);
    // The order left, top, right, bottom is what scripts index by, so it must not change. The last
    // two are edges and not a width and height.
    const double values[4] = {double(left), double(top), double(right), double(bottom)};
    ResultArrayOfReals(result, values, 4);
}
VEL_BUILTIN(F_ApplicationSurfaceEnable) {
    // The size is remembered only while the surface is still on. A second call that switches it
    // off again leaves the remembered size alone. The test needs the old state, so it has to come
    // before the flag is written below.
    if (g_ApplicationSurfaceEnabled) {
        g_ApplicationSurfaceRestoreWidth = g_ApplicationSurfaceWidth;
        g_ApplicationSurfaceRestoreHeight = g_ApplicationSurfaceHeight;
    }
    g_ApplicationSurfaceEnabled = GivenReal(args, argc, 0) > 0.5;
}
VEL_BUILTIN(F_ApplicationSurfaceIsEnabled) {
    ResultBool(result, g_ApplicationSurfaceEnabled != 0);
}

// ---- player launch, release mode and extension stubs ----

VEL_BUILTIN(F_PlayerLaunchArgs) {
    ValueSetString(result, CommandLine.launchArgument.c_str());
}
VEL_BUILTIN(F_PlayerRestarted) {
    ResultBool(result, !FirstPass);
}

// Asks for another package to run in this one's place once the frame ends; this one is where it
// returns to. Names that lead out of the save area or the game's folder are refused by the path
// mapping, and then nothing is asked.
VEL_BUILTIN(F_PlayerRun) {
    const std::string game = GivenString(args, argc, 0);
    const std::string saveFolder = GivenString(args, argc, 1);
    char path[1024];
    // A file in the save area wins over one of the same name in the bundle. If neither exists,
    // bundled is false and the name is mapped into the save area, so a missing file does not stop
    // the request here.
    const bool bundled = !LoadSave_SaveFileExists(game.c_str()) && LoadSave_BundleFileExists(game.c_str());
    const bool resolved = bundled ? LoadSave_GetBundleFileName(path, sizeof path, game.c_str())
                                  : LoadSave_GetSaveFileName(path, sizeof path, game.c_str());
    char savePath[1024];
    // Both paths are worked out before anything in GameSwitch is written, so a refused name leaves
    // an earlier request exactly as it was.
    if (!resolved || !LoadSave_GetSaveFileName(savePath, sizeof savePath, saveFolder.c_str())) return;
    GameSwitch.saveFolder = savePath;
    SavePrefixOverride[1] = GetSavePrePend();
    GameSwitch.path = path;
    // The running package's own path is recorded as the place to come back to, and must be taken
    // before the switch replaces it.
    GameSwitch.exitTarget = GamePackagePath;
    // Raised after the paths are in place, so whoever sees the flag finds a complete request.
    GameSwitch.requested = true;
    DebugConsole->Output("Launching game from qqg_player_run..\n");
}

VEL_BUILTIN(F_ReleaseMode) {
    // The test runs the opposite way to the surface switches: an argument of 0 passes true to
    // SetReleaseMode and an argument of 1 passes false.
    SetReleaseMode(GivenReal(args, argc, 0) < 0.5);
}

// Stand in for the functions of an extension the package declares and nothing supplies.
VEL_BUILTIN(F_ExtensionStubReal) {
    ValueSetReal(result, 0);
}
VEL_BUILTIN(F_ExtensionStubString) {
    ValueSetString(result, "");
}

// Each handler is listed under a Quoll_ name and a plain one, so a change to a handler reaches
// scripts that use either spelling.
const BuiltinRow VirtualKeyBuiltins[] = {
    {"Quoll_AddVirtualKey", F_VirtualKeyAdd, 5, 0},   {"Quoll_DeleteVirtualKey", F_VirtualKeyDelete, 1, 0},
    {"Quoll_ShowVirtualKey", F_VirtualKeyShow, 1, 0}, {"Quoll_HideVirtualKey", F_VirtualKeyHide, 1, 0},
    {"virtual_key_add", F_VirtualKeyAdd, 5, 0},       {"virtual_key_delete", F_VirtualKeyDelete, 1, 0},
    {"virtual_key_show", F_VirtualKeyShow, 1, 0},     {"virtual_key_hide", F_VirtualKeyHide, 1, 0},
};

// The Quoll_ names and the plain names share handlers here too, for example Quoll_GetTimer and
// get_timer. The two permission names answer through the shared F_AlwaysZero.
const BuiltinRow SystemQueryBuiltins[] = {
    {"Quoll_GetTimer", F_GetTimer, 0, 0},          {"Quoll_GetPlatform", F_GetPlatform, 0, 0},
    {"Quoll_GetDevice", F_GetDevice, 0, 0},        {"Quoll_GetCPUDetails", F_GetCPUDetails, 0, 0},
    {"Quoll_GetConfig", F_OSGetConfig, 0, 0},      {"get_timer", F_GetTimer, 0, 0},
    {"os_get_config", F_OSGetConfig, 0, 0},        {"os_get_info", F_OSGetInfo, 0, 0},
    {"os_get_language", F_OSGetLanguage, 0, 0},    {"os_get_region", F_OSGetRegion, 0, 0},
    {"os_request_permission", F_AlwaysZero, 1, 0}, {"os_check_permission", F_AlwaysZero, 1, 0},
    {"code_is_compiled", F_CodeIsCompiled, 0, 0},
};

// Both spellings, maximise and maximize, lead to the same handler.
const BuiltinRow GuiBuiltins[] = {
    {"display_get_dpi_x", F_DisplayGetDpiX, 0, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2, 0},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, 0},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, 0},
};

// The conversions to GUI coordinates exist only under their device_ names. The tilt and keypad
// queries go to F_AlwaysZero in both spellings.
const BuiltinRow DeviceMouseBuiltins[] = {
    {"Quoll_MouseCheckButton", F_DeviceMouseCheckButton, 2, 0},
    {"Quoll_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2, 0},
    {"Quoll_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2, 0},
    {"Quoll_MouseX", F_DeviceMouseX, 1, 0},
    {"Quoll_MouseY", F_DeviceMouseY, 1, 0},
    {"Quoll_MouseXRaw", F_DeviceMouseRawX, 1, 0},
    {"Quoll_MouseYRaw", F_DeviceMouseRawY, 1, 0},
    {"Quoll_GetTiltX", F_AlwaysZero, 0, 0},
    {"Quoll_GetTiltY", F_AlwaysZero, 0, 0},
    {"Quoll_GetTiltZ", F_AlwaysZero, 0, 0},
    {"Quoll_IsKeypadOpen", F_AlwaysZero, 0, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2, 0},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, 0},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, 0},
    {"device_mouse_x", F_DeviceMouseX, 1, 0},
    {"device_mouse_y", F_DeviceMouseY, 1, 0},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1, 0},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1, 0},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1, 0},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1, 0},
    {"device_get_tilt_x", F_AlwaysZero, 0, 0},
    {"device_get_tilt_y", F_AlwaysZero, 0, 0},
    {"device_get_tilt_z", F_AlwaysZero, 0, 0},
    {"device_is_keypad_open", F_AlwaysZero, 0, 0},
};

// Quoll_OSPauseEvent and os_is_paused read the flag kept by PauseEvent_Tick, while
// window_has_focus asks the window at the moment of the call, so the two can disagree within a
// frame.
const BuiltinRow PauseBuiltins[] = {
    {"Quoll_OSPauseEvent", F_OSIsPaused, 0, 0},
    {"os_is_paused", F_OSIsPaused, 0, 0},
    {"window_has_focus", F_WindowHasFocus, 0, 0},
};

const BuiltinRow DeviceStateBuiltins[] = {
    {"os_is_network_connected", F_OSIsNetworkConnected, 0, 0},
    {"os_powersave_enable", F_OSPowersaveEnable, 1, 0},
    {"os_lock_orientation", F_AlwaysZero, 1, 0},
};

const BuiltinRow ReleaseModeAndSurfaceBuiltins[] = {
    {"vel_release_mode", F_ReleaseMode, 1, 1},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1},
    {"application_get_position", F_ApplicationGetPosition, 0, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1},
};

const BuiltinRow PlayerLaunchBuiltins[] = {
    {"qqg_player_run", F_PlayerRun, 4, 0},
    {"qqg_player_restarted", F_PlayerRestarted, 0, 0},
    {"qqg_player_launch_args", F_PlayerLaunchArgs, 0, 0},
};

const BuiltinRow ExtensionStubBuiltins[] = {
    {"extension_stubfunc_real", F_ExtensionStubReal, 0, 0},
    {"extension_stubfunc_string", F_ExtensionStubString, 0, 0},
};

// The codes of the languages the runner names, and the locale codes that stand for one of them.
constexpr const char* kLanguageCodes[] = {
    "af",  "sq", "gsw", "am",  "ar", "hy",  "as", "az",  "ba",  "eu",  "be",  "bn", "br",  "bg",  "ku",
    "chr", "ca", "zh",  "co",  "hr", "cs",  "da", "prs", "dv",  "nl",  "en",  "et", "fo",  "fil", "fi",
    "fr",  "fy", "gl",  "ka",  "de", "el",  "kl", "gu",  "ha",  "haw", "he",  "hi", "hu",  "is",  "ig",
    "id",  "iu", "ga",  "xh",  "zu", "it",  "ja", "kn",  "kk",  "kh",  "qut", "rw", "kok", "ko",  "ky",
    "lo",  "lv", "lt",  "dsb", "lb", "mk",  "ms", "ml",  "mt",  "mi",  "arn", "mr", "moh", "mn",  "ne",
    "no",  "oc", "or",  "ps",  "pl", "pt",  "ff", "pa",  "quz", "ro",  "rm",  "ru", "sah", "smn", "sa",
    "nso", "tn", "si",  "sk",  "sl", "es",  "sw", "sv",  "syr", "tg",  "tzm", "ta", "tt",  "te",  "th",
    "bo",  "ti", "tr",  "tk",  "uk", "hsb", "ur", "ug",  "uz",  "ca",  "vi",  "cy", "wo",  "ii",  "yo",
};
// Platform_GetLanguage returns code without looking it up in kLanguageCodes, so a new alias should
// name a code that is in that list, as the present ones do.
struct LanguageAlias {
    const char* locale;
    const char* code;
};
// Languages that share one number with another in the system's own table answer as that one.
constexpr LanguageAlias kLanguageAliases[] = {
    {"km", "kh"}, {"hsb", "dsb"}, {"se", "smn"}, {"sma", "smn"}, {"smj", "smn"}, {"sms", "smn"},
    {"sr", "hr"}, {"bs", "hr"},   {"nb", "no"},  {"nn", "no"},   {"iw", "he"},   {"in", "id"},
};

// "en_GB.UTF-8@euro" gives language "en" and region "GB".
void SplitLocale(const std::string& locale, std::string& language, std::string& region) {
    const size_t end = locale.find_first_of(".@");
    const std::string name = locale.substr(0, end);
    const size_t underscore = name.find('_');
    language = name.substr(0, underscore);
    // Without an underscore the position is npos, and npos + 1 wraps to 0, which would return the
    // language as the region. The test prevents that.
    region = underscore == std::string::npos ? "" : name.substr(underscore + 1);
}

// Values are doubles because script constants are registered as reals. Names may share a value:
// device_tablet and device_ios_ipad are both 2, so a value cannot be turned back into one name.
struct PlatformConstant {
    const char* name;
    double value;
};

// The platform's named constants whatever the package, after its os_ family.
constexpr PlatformConstant kPlatformConstants[] = {
    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0},
    {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3},
    {"device_ios_iphone5", 4},
    {"device_emulator", 256},
    {"device_tablet", 2},
    {"browser_not_a_browser", -1},
    {"browser_unknown", 0},
    {"browser_ie", 1},
    {"browser_firefox", 2},
    {"browser_chrome", 3},
    {"browser_safari", 4},
    {"browser_safari_mobile", 5},
    {"browser_opera", 6},
    {"browser_android_default", 7},
    {"browser_windows_store", 8},
    {"browser_tizen", 9},
    {"browser_ie_mobile", 10},
    {"of_challenge_win", 0},
    {"of_challenge_lose", 1},
    {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1},
    {"achievement_our_info", 1002},
    {"achievement_friends_info", 1003},
    {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005},
    {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009},
    {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011},
    {"achievement_stat_event", 1015},
    {"achievement_filter_all_players", 0},
    {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2},
    {"achievement_filter_friends_alt", 3},
    {"achievement_type_achievement_challenge", 0},
    {"achievement_type_achievement_score", 1},
    {"asset_unknown", -1},
    {"asset_object", 0},
    {"asset_sprite", 1},
    {"asset_sound", 2},
    {"asset_room", 3},
    {"asset_background", 4},
    {"asset_path", 5},
    {"asset_script", 6},
    {"asset_font", 7},
    {"asset_timeline", 8},
    {"ds_type_map", 1},
    {"ds_type_list", 2},
    {"ds_type_stack", 3},
    {"ds_type_queue", 4},
    {"ds_type_grid", 5},
    {"ds_type_priority", 6},
    {"fb_login_default", 0},
    {"fb_login_fallback_to_webview", 1},
    {"fb_login_no_fallback_to_webview", 2},
    {"fb_login_forcing_webview", 3},
    {"fb_login_use_system_account", 4},
    {"fb_login_forcing_safari", 5},
};

// The on-screen keyboard's constants, which only packages of major version 2 or more know.
constexpr PlatformConstant kVirtualKeyboardConstants[] = {
    {"kbv_type_default", 0},
    {"kbv_type_ascii", 1},
    {"kbv_type_url", 2},
    {"kbv_type_email", 3},
    {"kbv_type_numbers", 4},
    {"kbv_type_phone", 5},
    {"kbv_type_phone_name", 6},
    {"kbv_returnkey_default", 0},
    {"kbv_returnkey_go", 1},
    {"kbv_returnkey_google", 2},
    {"kbv_returnkey_join", 3},
    {"kbv_returnkey_next", 4},
    {"kbv_returnkey_route", 5},
    {"kbv_returnkey_search", 6},
    {"kbv_returnkey_send", 7},
    {"kbv_returnkey_yahoo", 8},
    {"kbv_returnkey_done", 9},
    {"kbv_returnkey_continue", 10},
    {"kbv_returnkey_emergency", 11},
    {"kbv_autocapitalize_none", 0},
    {"kbv_autocapitalize_words", 1},
    {"kbv_autocapitalize_sentences", 2},
    {"kbv_autocapitalize_characters", 3},
};

// Taking the array by reference lets N follow the table's length, so a row can be added to either
// table without touching a count.
template <size_t N> void AddConstants(const PlatformConstant (&constants)[N]) {
    for (const PlatformConstant& constant : constants)
        Constant_AddReal(constant.name, constant.value);
}

} // namespace

void PauseEvent_SetPending() {
    g_PausePending = true;
}

// A pending pause lasts from one tick to the next. If it is raised during frame 5, the next tick
// sets g_Paused and the tick after clears it. If another is raised in between, the first branch
// runs again and the flag stays up for one more frame.
void PauseEvent_Tick() {
    if (g_PausePending) {
        DebugConsole->Output("Pause event has been registered for this frame\n");
        g_Paused = true;
        g_PausePending = false;
    } else if (g_Paused) {
        DebugConsole->Output("Pause event has been unregistered\n");
        g_Paused = false;
    }
}

bool PauseEvent_IsPaused() {
    return g_Paused;
}

int32_t IO_DeviceMouseRawX(int32_t device) {
    if (device < 0 || device >= kRawMouseDevices) return 0;
    // The second bound protects the array when IO_DEVICE_COUNT is smaller than the accepted range:
    // a device that is valid but has no slot answers 0.
    return device < IO_DEVICE_COUNT ? IOState.deviceMouseX[device] : 0;
}

int32_t IO_DeviceMouseRawY(int32_t device) {
    if (device < 0 || device >= kRawMouseDevices) return 0;
    return device < IO_DEVICE_COUNT ? IOState.deviceMouseY[device] : 0;
}

// Uses the same matrix entries as GuiCoordinate, but in float and without rounding down, so the
// two can differ by a fraction for the same point.
void WindowToGUI(float x, float y, float* guiX, float* guiY) {
    const float* m = g_GUIInverseMatrix;
    *guiX = x * m[0] + y * m[4] + m[12];
    *guiY = x * m[1] + y * m[5] + m[13];
}

// The pointers returned are string literals, so they stay valid for the whole run.
const char* Platform_GetLanguage() {
    std::string language, region;
    SplitLocale(host::Locale_Name(), language, region);
    // Aliases are searched before the plain codes, and the order matters: "hsb" is in both tables
    // and has to answer "dsb". A locale of "nb_NO" gives "no", and one found in neither table
    // gives "--".
    for (const LanguageAlias& alias : kLanguageAliases)
        if (language == alias.locale) return alias.code;
    for (const char* code : kLanguageCodes)
        if (language == code) return code;
    return "--";
}

const char* Platform_GetRegion() {
    // The string is static because its characters are handed out after the function returns. The
    // next call rewrites it, so a caller that wants to keep the region must copy it.
    static std::string region;
    std::string language;
    SplitLocale(host::Locale_Name(), language, region);
    return region.c_str();
}

void Quoll_Constants_Init() {
    Constant_AddOsFamily(OS_PLATFORM);
    AddConstants(kPlatformConstants);
}

void Quoll_Constants_AddForPackage() {
    // Exactly one of the two groups is added, so PackageIsVersion2 must already hold the package's
    // real answer when this is called.
    if (PackageIsVersion2)
        AddConstants(kVirtualKeyboardConstants);
    else
        Constant_AddOsFamily(OS_PLATFORM_BEFORE_VERSION2);
}

void Function_Quoll_Init() {
    // The reset has to come before the load, because AchievementCache_Load does nothing while
    // entries are still queued.
    AchievementCache_Reset();
    AchievementCache_Load();
    AchievementCache_SetAvailable(false);
    // A pause left from before is dropped, so the first tick starts with neither flag set.
    g_PausePending = g_Paused = false;
    IO_CreateVirtualKeys();
    Function_IAP_Init();
    // The calls from here on fix the order in which names are registered. A new group has to be
    // placed with that order in mind and not merely appended wherever it fits.
    BuiltinRows_Add(VirtualKeyBuiltins);
    Quoll_AddAchievementBuiltins();
    Quoll_AddCloudBuiltins();
    Quoll_AddUrlBuiltins();
    Quoll_AddAdvertisingBuiltins();
    BuiltinRows_Add(SystemQueryBuiltins);
    BuiltinRows_Add(GuiBuiltins);
    Quoll_AddSocialScoreBuiltins();
    BuiltinRows_Add(DeviceMouseBuiltins);
    Quoll_AddSocialNetworkBuiltins();
    BuiltinRows_Add(PauseBuiltins);
    Quoll_AddDigestBuiltins();
    BuiltinRows_Add(DeviceStateBuiltins);
    Quoll_AddAnalyticsBuiltins();
    Quoll_AddPhoneTileBuiltins();
    BuiltinRows_Add(ReleaseModeAndSurfaceBuiltins);
    BuiltinRows_Add(PlayerLaunchBuiltins);
    BuiltinRows_Add(ExtensionStubBuiltins);
    Quoll_AddConsoleServiceBuiltins();
    JS_RegisterHookBuiltins();
}

// Needs one call per frame: the pause flag's length and the cache's waiting time are both counted
// in calls, so an extra call would shorten them.
void Function_Quoll_Tick() {
    AchievementCache_Process();
    PauseEvent_Tick();
}

void Function_Quoll_Shutdown() {
    // With an empty queue the save writes nothing, and the existing file stays.
    AchievementCache_Save();
}

// AchievementCache_FileName builds on this word, so changing it would make the runner look for a
// different cache file and miss the saved one.
const char* Platform_GetPlayerId() {
    return "player";
}
