#pragma once
// The life of the Steam layer: start-up when the package names an application id, the per-frame pump
// and shutdown. Every steam_ built-in asks Steam_IsInitialised first.

#include "Steam/Steam_Backend.h"

extern bool g_bSteamInitialised;

void Steam_Init();
bool Steam_IsInitialised();
void Steam_Update();
void Steam_Shutdown();
void Steam_WarningHook(int32_t severity, const char* text);

// The back end the layer talks to (the production one unless a test installs its own).
SteamBackend& Steam_Backend();
// Installs a back end; null restores the production one.
void Steam_SetBackend(SteamBackend* backend);
// Forgets every start-up flag, as at process start (tests).
void Steam_Reset();

// The steam_ built-ins; starts the layer first.
void Function_Steam_Init();
