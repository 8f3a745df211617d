#pragma once
// The maker-named family of built-ins: the GUI size, the device mouse, virtual keys, the application
// surface switches, operating-system and device queries, and the pause event raised when the player
// switches to another application.

#include <cstdint>

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Quoll_Init();
// The platform's named constants, after the built-in ones (the constant table's platform registrar).
void Quoll_Constants_Init();
// The constants that depend on the package's major version, once the header has told it (os_psp below
// version 2, the on-screen keyboard's kbv_ constants from version 2 on).
void Quoll_Constants_AddForPackage();
// Once per frame, after the input update: the achievement cache's send step, then the pause event.
void Function_Quoll_Tick();
// At shutdown: the achievement cache is written once more.
void Function_Quoll_Shutdown();
// The Windows 8 names, registered right after the family; each says the service is missing.
void Function_Win8_Init();
// The push-notification names, registered before the family.
void InitPushFunctions();

// The window lost the focus to another application: the next frame is the paused one.
void PauseEvent_SetPending();
// One frame after a pending pause the paused flag is set; the frame after that it is cleared again.
void PauseEvent_Tick();
bool PauseEvent_IsPaused();

// The raw window position of mouse devices 0 to 10; 0 for any other device.
int32_t IO_DeviceMouseRawX(int32_t device);
int32_t IO_DeviceMouseRawY(int32_t device);
// A window point in GUI coordinates, through the window-to-GUI matrix (not rounded).
void WindowToGUI(float x, float y, float* guiX, float* guiY);

// Two-letter (or three-letter) code of the user's language, "--" when it is none the runner knows.
const char* Platform_GetLanguage();
// The signed-in player: always "player" here, so every per-player file name starts with that word.
const char* Platform_GetPlayerId();
// The country of the user's locale ("GB"); empty when the locale names none.
const char* Platform_GetRegion();
