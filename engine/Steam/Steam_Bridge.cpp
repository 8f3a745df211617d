/*
 * Starts, pumps and stops the Steam layer through whichever SteamBackend is installed, and
 * supplies request ids and event maps. Steam_Init takes the application id from the package
 * header, writes it to disk, loads the library, checks its entry points and then starts the
 * services. Progress is kept in file-level flags that Steam_Reset clears, and a failed load or
 * start leaves its message in ErrorText for Steam_Init to print. Steam_Update and Steam_Shutdown
 * do nothing unless a start has succeeded.
 */
#include "Steam/Steam_Bridge.h"

#include "Function/Function_Data_Structures.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/Process.h"
#include "Steam/Steam_Callbacks.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"
#include "Support/Support_FileM.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <cstdio>

bool g_bSteamInitialised = false;

namespace {

constexpr int32_t kSteamAsyncEvent = 69;

SteamBackend* InstalledBackend = nullptr;
// Set as soon as the library loads, before its entry points are checked, so FreeSteamLib also
// releases a library that turned out incomplete.
bool LibraryLoaded = false;
bool MissingEntryPoint = false;
const char* ErrorText = nullptr;
bool SteamEnabled = false;
bool StartFailed = false;

// The entry points the runner needs, in the order they are looked up.
constexpr const char* kEntryPoints[] = {
    "SteamAPI_Init",
    "SteamAPI_InitSafe",
    "SteamClient",
    "SteamAPI_RunCallbacks",
    "SteamAPI_Shutdown",
    "SteamAPI_GetHSteamUser",
    "SteamAPI_GetHSteamPipe",
    "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback",
    "SteamAPI_RegisterCallResult",
    "SteamAPI_UnregisterCallResult",
};

bool LoadSteamLib() {
    SteamBackend& backend = Steam_Backend();
    int32_t errorCode = 0;
    if (!backend.LoadLibrary(&errorCode)) {
        DebugConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", errorCode);
        ErrorText = "Error loading steam_api.dll";
        return false;
    }
    LibraryLoaded = true;
    // Every name is looked up, so one run reports all that are missing.
    for (const char* name : kEntryPoints) {
        if (backend.FindEntryPoint(name, &errorCode)) continue;
        DebugConsole->Output("ERROR: Failed to find function %s error %d\n", name, errorCode);
        MissingEntryPoint = true;
    }
    if (!MissingEntryPoint) return true;
    ErrorText = "Failed to find steam api functions";
    return false;
}

void FreeSteamLib() {
    if (!LibraryLoaded) return;
    Steam_Backend().FreeLibrary();
    LibraryLoaded = false;
}

// The id file beside the executable, which the client reads to know the game; a negative id only
// announces itself.
void WriteAppIdFile(int32_t appId) {
    char* folder = ExtractFilePath(GetExecutablePath());
    char path[1024];
    snprintf(path, sizeof path, "%s/steam_appid.txt", folder);
    MemoryManager_Free(folder);
    DebugConsole->Output("steamfile:%s\n", path);
    // Set before the file is opened, so neither a negative id nor a failed open stops Steam_Init
    // from going on.
    SteamEnabled = true;
    if (appId < 0) {
        // The log drops the sign, so -1000 prints as 1000; INT32_MIN is printed as it stands
        // because negating it would overflow.
        DebugConsole->Output("Steam being initialised with appId %d\n", appId == INT32_MIN ? appId : -appId);
        return;
    }
    FILE* file = LoadSave_FileOpen(path, "wb");
    if (!file) {
        DebugConsole->Output("Failed to open %s\n", path);
        return;
    }
    fprintf(file, "%d", appId);
    fclose(file);
}

// Each step announces itself before it runs, so a log shows where a start stopped.
bool StartSequence() {
    SteamBackend& backend = Steam_Backend();
    DebugConsole->Output("Steam - SteamAPI_InitSafe\n");
    if (!backend.InitSafe()) {
        DebugConsole->Output("SteamAPI_InitSafe() failed\n");
        ErrorText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    DebugConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    backend.SetWarningMessageHook(Steam_WarningHook);
    DebugConsole->Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    DebugConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    DebugConsole->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    DebugConsole->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    DebugConsole->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    // Set only after the services have started, so Steam_IsInitialised still answers false while
    // their init functions run.
    g_bSteamInitialised = true;
    DebugConsole->Output("g_bSteamInitialised being set to true");
    return true;
}

} // namespace

SteamBackend& Steam_Backend() {
    return InstalledBackend ? *InstalledBackend : Steam_ProductionBackend();
}

// The pointer is kept but not owned, so the object must outlive its use here. Swapping shuts
// nothing down; call Steam_Reset first if the layer is running.
void Steam_SetBackend(SteamBackend* backend) {
    InstalledBackend = backend;
}

// Steam_Shutdown returns early when the layer is not running, so the library is freed here too;
// after a full shutdown that second call finds LibraryLoaded false.
void Steam_Reset() {
    Steam_Shutdown();
    g_bSteamInitialised = false;
    FreeSteamLib();
    MissingEntryPoint = false;
    ErrorText = nullptr;
    SteamEnabled = false;
    StartFailed = false;
}

// A failed start is remembered in StartFailed and not retried until Steam_Reset, whereas after
// Steam_Shutdown another call can start the layer again.
void Steam_Init() {
    if (g_bSteamInitialised || StartFailed) {
        DebugConsole->Output("Steam already initialised\n");
        return;
    }
    const int32_t appId = int32_t(PackageHeader.steamAppId);
    if (appId != 0) WriteAppIdFile(appId);
    if (!SteamEnabled) return;
    DebugConsole->Output("Steam_Init\n");
    bool started = false;
    if (!LoadSteamLib())
        DebugConsole->Output("Failed LoadSteamLib() call: %s\n", ErrorText);
    else {
        started = StartSequence();
        DebugConsole->Output("Steam_Init\n");
        if (started) {
            DebugConsole->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    }
    StartFailed = true;
    if (ErrorText)
        DebugConsole->Output("SteamInit failed: %s\n", ErrorText);
    else
        DebugConsole->Output("SteamInit failed with no msg\n");
    FreeSteamLib();
}

bool Steam_IsInitialised() {
    return g_bSteamInitialised;
}

void Steam_Update() {
    if (!g_bSteamInitialised) return;
    // Results are delivered first, so the statistics update runs after whatever arrived in this
    // same call.
    Steam_Backend().RunCallbacks();
    Steam_UserStats_Update();
}

// Services stop and pending call results are dropped while the API is still up; the library goes
// last because ShutdownApi needs it loaded.
void Steam_Shutdown() {
    if (!g_bSteamInitialised) return;
    DebugConsole->Output("Steam_Shutdown\n");
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    Steam_ClearCallResults();
    Steam_Backend().ShutdownApi();
    g_bSteamInitialised = false;
    FreeSteamLib();
}

// The client's text is data, never a format.
void Steam_WarningHook(int32_t, const char* text) {
    DebugConsole->Output("%s", text ? text : "");
}

// The guard covers both the read and the increment, so two callers cannot get the same id: with
// the counter at 7, one gets 7 and the next 8.
int32_t Steam_TakeRequestId() {
    HttpMutex_Guard http;
    return AsyncRequestIdCounter++;
}

void Steam_PostEvent(int32_t mapId) {
    Async_PostMapEvent(mapId, kSteamAsyncEvent);
}

// A negative requestId leaves out the id key; 0 is a valid id and is stored.
int32_t Steam_EventMap(int32_t requestId, const char* eventType) {
    const int32_t map = DS_MapCreate();
    if (requestId >= 0) DS_MapAddDouble(map, "id", requestId);
    DS_MapAddString(map, "event_type", eventType);
    return map;
}
