// The overlay, persona names and screenshots: the friends module opens the overlay and tells whether it
// shows; the screenshot module takes the platform's screenshot key so the game supplies the picture.
#include "Function/Function_Data_Structures.h"
#include "Base/LoadSave.h"
#include "Base/Console.h"
#include "Steam/Steam_Callbacks.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"

namespace {

constexpr const char* kOverlayPages[] = {"Friends",  "Community",         "Players",
                                         "Settings", "OfficialGameGroup", "Achievements"};
constexpr uint32_t kOverlayPageCount = sizeof kOverlayPages / sizeof kOverlayPages[0];

// The holders' flags; a holder that is not made reads as clear.
bool FriendsHolderMade = false;
bool OverlayActive = false;
bool ScreenshotRequested = false;

void OnOverlayActivated(const void* payload) {
    OverlayActive = static_cast<const GameOverlayActivated_t*>(payload)->active != 0;
    DebugConsole->Output(OverlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
}

void OnScreenshotRequested(const void*) {
    ScreenshotRequested = true;
}

bool HasFriends() {
    return Steam_Backend().HasInterface(SteamInterface::Friends);
}

} // namespace

// A file the game names, found at its save location first, then where the game's files are read; an
// empty path when it is in neither.
std::string Steam_FindGameFile(const char* name) {
    char path[1024] = {};
    if (LoadSave_SaveFileExists(name) && LoadSave_GetSaveFileName(path, sizeof path, name)) return path;
    if (LoadSave_BundleFileExists(name) && LoadSave_GetBundleFileName(path, sizeof path, name)) return path;
    return {};
}

void Steam_Friends_Init() {
    OverlayActive = false;
    FriendsHolderMade = true;
    Steam_RegisterCallback(GameOverlayActivated_t::kCallbackId, OnOverlayActivated);
}

void Steam_Friends_Shutdown() {
    Steam_UnregisterCallback(GameOverlayActivated_t::kCallbackId);
    FriendsHolderMade = false;
    OverlayActive = false;
}

void Steam_Screenshots_Init() {
    ScreenshotRequested = false;
    Steam_RegisterCallback(ScreenshotRequested_t::kCallbackId, OnScreenshotRequested);
    Steam_Backend().HookScreenshots(true);
}

void Steam_Screenshots_Shutdown() {
    Steam_UnregisterCallback(ScreenshotRequested_t::kCallbackId);
    ScreenshotRequested = false;
}

VEL_BUILTIN(F_SteamActivateOverlay) {
    if (SteamOffNumber(result)) return;
    const uint32_t page = uint32_t(GivenInt32(args, argc, 0));
    if (!HasFriends() || page >= kOverlayPageCount) {
        ValueSetReal(result, 0);
        return;
    }
    Steam_Backend().ActivateGameOverlay(kOverlayPages[page]);
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_SteamIsOverlayEnabled) {
    if (SteamOffNumber(result)) return;
    ResultBool(result,
               Steam_Backend().HasInterface(SteamInterface::Utils) && Steam_Backend().IsOverlayEnabled());
}

VEL_BUILTIN(F_SteamIsOverlayActivated) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, FriendsHolderMade && OverlayActive);
}

VEL_BUILTIN(F_SteamGetPersonaName) {
    if (SteamOffText(result)) return;
    SteamResultText(result, HasFriends() ? Steam_Backend().GetPersonaName() : "Unknown");
}

VEL_BUILTIN(F_SteamActivateOverlayBrowser) {
    if (SteamOffZero(result)) return;
    Steam_Backend().ActivateGameOverlayToWebPage(GivenString(args, argc, 0));
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_SteamActivateOverlayUser) {
    if (SteamOffZero(result)) return;
    const char* dialog = GivenString(args, argc, 0);
    Steam_Backend().ActivateGameOverlayToUser(dialog, uint64_t(GivenInt64(args, argc, 1)));
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_SteamActivateOverlayStore) {
    if (SteamOffZero(result)) return;
    Steam_Backend().ActivateGameOverlayToStore(uint32_t(GivenInt32(args, argc, 0)), 0);
    ValueSetReal(result, 1);
}

// A name the client must fetch first gives an id and no event; the game asks again later.
VEL_BUILTIN(F_SteamGetUserPersonaName) {
    if (SteamOffZero(result)) return;
    const uint64_t steamId = uint64_t(GivenInt64(args, argc, 0));
    if (Steam_Backend().RequestUserInformation(steamId, true)) {
        ValueSetReal(result, Steam_TakeRequestId());
        return;
    }
    const char* name = Steam_Backend().GetFriendPersonaName(steamId);
    const int32_t requestId = Steam_TakeRequestId();
    const int32_t map = Steam_EventMap(requestId, "user_persona_name");
    DS_MapAddString(map, "persona_name", name ? name : "");
    DS_MapAddInt64(map, "steamid", int64_t(steamId));
    Steam_PostEvent(map);
    ValueSetReal(result, requestId);
}

// Several requests between two polls count as one.
VEL_BUILTIN(F_SteamIsScreenshotRequested) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, ScreenshotRequested);
    ScreenshotRequested = false;
}

VEL_BUILTIN(F_SteamSendScreenshot) {
    if (SteamOffNumber(result)) return;
    const char* name = GivenString(args, argc, 0);
    const std::string path = Steam_FindGameFile(name);
    if (path.empty()) {
        DebugConsole->Output("steam_send_screenshot: failed to find file %s\n", name);
        ValueSetReal(result, -1);
        return;
    }
    const uint32_t screenshot = Steam_Backend().AddScreenshotToLibrary(
        path.c_str(), nullptr, GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
    SteamResultUnsigned(result, screenshot);
}
