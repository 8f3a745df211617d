// The user's statistics and achievements: asked for once at start, changed in the client's copy and
// sent to the servers by the store step of the frame after a change.
#include "Base/Console.h"
#include "Steam/Steam_Callbacks.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"

namespace {

// Gives scripts access to the Steam user's stats and achievements, with two flags steering the
// flow. Init registers the callbacks and requests the data; a successful reply raises StatsReady,
// which opens the built-ins. A setter the client accepts, or a reset, raises StatsDirty, and
// Update then calls StoreStats once for however many changes came before it. The stored callbacks
// only write to the console.
constexpr int32_t kStatsResultOK = 1;
constexpr int32_t kResultInvalidParam = 8;

// Raised only by a successful reply for this game and lowered only by Init; a failed reply leaves
// it as it was.
bool StatsReady = false;
// Means that a store is owed. Changed and ResetAll raise it; Update lowers it once StoreStats
// accepts the request.
bool StatsDirty = false;

void OnStatsReceived(const void* payload) {
    const auto& received = *static_cast<const UserStatsReceived_t*>(payload);
    // The payload names the game it belongs to, and one for another game must not open the
    // built-ins here.
    if (!Steam_IsThisGame(received.gameId)) return;
    if (received.result == kStatsResultOK) {
        DebugConsole->Output("Received stats and achievements from Steam\n");
        StatsReady = true;
    } else {
        DebugConsole->Output("RequestStats - failed: %d\n", received.result);
    }
}

// Reports the outcome and leaves StatsDirty alone: that flag follows the return value of
// StoreStats in Update, not this later reply.
void OnStatsStored(const void* payload) {
    const auto& stored = *static_cast<const UserStatsStored_t*>(payload);
    if (!Steam_IsThisGame(stored.gameId)) return;
    if (stored.result == kStatsResultOK)
        DebugConsole->Output("StoreStats - success\n");
    else if (stored.result == kResultInvalidParam)
        DebugConsole->Output("StoreStats - some failed to validate\n");
    else
        DebugConsole->Output("Error storing stats\n");
}

void OnAchievementStored(const void* payload) {
    const auto& stored = *static_cast<const UserAchievementStored_t*>(payload);
    if (!Steam_IsThisGame(stored.gameId)) return;
    DebugConsole->Output("achievement store SUCCESS\n");
}

// A change the client accepted is sent by the next store step.
bool Changed(bool accepted) {
    // A refused change leaves the flag as it is, so a change accepted earlier in the frame is
    // still sent.
    if (accepted) StatsDirty = true;
    return accepted;
}

// Every operation but steam_stats_ready does nothing and gives 0 until the statistics have arrived.
bool NotReady(ScriptValue* result) {
    // True tells the caller to return at once, since the result has then been written.
    if (StatsReady) return false;
    ValueSetReal(result, 0);
    return true;
}

// Cannot use NotReady, because that writes a result and the resets give none. It therefore checks
// readiness and the interface itself.
void ResetAll(bool achievementsToo) {
    if (!StatsReady || !Steam_Backend().HasInterface(SteamInterface::UserStats)) return;
    Steam_Backend().ResetAllStats(achievementsToo);
    StatsDirty = true;
}

} // namespace

// The callbacks are registered before the request goes out, so its reply finds a handler.
void Steam_UserStats_Init() {
    Steam_RegisterCallback(UserStatsStored_t::kCallbackId, OnStatsStored);
    Steam_RegisterCallback(UserAchievementStored_t::kCallbackId, OnAchievementStored);
    Steam_RegisterCallback(UserStatsReceived_t::kCallbackId, OnStatsReceived);
    Steam_Leaderboards_Init();
    // Both flags are cleared before the request; clearing them afterwards could wipe out a reply
    // that had already come in.
    StatsReady = false;
    StatsDirty = false;
    Steam_Backend().RequestCurrentStats();
}

void Steam_UserStats_Update() {
    if (!StatsReady || !StatsDirty) return;
    DebugConsole->Output("StoreStats called\n");
    // A refused call returns false, which keeps the flag true, so the next update tries again.
    StatsDirty = !Steam_Backend().StoreStats();
}

// Removes the callbacks Init registered. The flags keep their values until Init clears them.
void Steam_UserStats_Shutdown() {
    Steam_UnregisterCallback(UserStatsStored_t::kCallbackId);
    Steam_UnregisterCallback(UserAchievementStored_t::kCallbackId);
    Steam_UnregisterCallback(UserStatsReceived_t::kCallbackId);
    Steam_Leaderboards_Shutdown();
}

VEL_BUILTIN(F_SteamStatsReady) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, StatsReady);
}

VEL_BUILTIN(F_SteamSetAchievement) {
    // The order matters: with the layer off, the first test ends the condition and NotReady does
    // not touch the result.
    if (SteamOffNumber(result) || NotReady(result)) return;
    ResultBool(result, Changed(Steam_Backend().SetAchievement(GivenString(args, argc, 0))));
}

VEL_BUILTIN(F_SteamClearAchievement) {
    if (SteamOffNumber(result) || NotReady(result)) return;
    ResultBool(result, Changed(Steam_Backend().ClearAchievement(GivenString(args, argc, 0))));
}

VEL_BUILTIN(F_SteamGetAchievement) {
    if (SteamOffNumber(result) || NotReady(result)) return;
    bool unlocked = false;
    // A locked achievement and a failed lookup both give false; the script cannot tell them apart.
    ResultBool(result, Steam_Backend().GetAchievement(GivenString(args, argc, 0), &unlocked) && unlocked);
}

VEL_BUILTIN(F_SteamSetStatInt) {
    if (SteamOffNumber(result) || NotReady(result)) return;
    const char* name = GivenString(args, argc, 0);
    ResultBool(result, Changed(Steam_Backend().SetStatInt(name, GivenInt32(args, argc, 1))));
}

VEL_BUILTIN(F_SteamSetStatFloat) {
    if (SteamOffNumber(result) || NotReady(result)) return;
    const char* name = GivenString(args, argc, 0);
    // Script numbers are doubles and the statistic is a float, so 0.1 is kept as roughly
    // 0.100000001.
    ResultBool(result, Changed(Steam_Backend().SetStatFloat(name, float(GivenReal(args, argc, 1)))));
}

VEL_BUILTIN(F_SteamSetStatAvgRate) {
    if (SteamOffNumber(result) || NotReady(result)) return;
    const char* name = GivenString(args, argc, 0);
    const float count = float(GivenReal(args, argc, 1));
    // Takes the count for this session and then the session's length, and Steam works out the
    // average. Only the count is narrowed to float.
    ResultBool(result, Changed(Steam_Backend().UpdateAvgRateStat(name, count, GivenReal(args, argc, 2))));
}

VEL_BUILTIN(F_SteamGetStatInt) {
    if (SteamOffNumber(result) || NotReady(result)) return;
    int32_t value = 0;
    // A failed read gives 0, the same as a statistic whose value is 0.
    ValueSetReal(result, Steam_Backend().GetStatInt(GivenString(args, argc, 0), &value) ? value : 0);
}

// An average-rate statistic is read as a float too.
VEL_BUILTIN(F_SteamGetStatFloat) {
    if (SteamOffNumber(result) || NotReady(result)) return;
    float value = 0;
    ValueSetReal(result, Steam_Backend().GetStatFloat(GivenString(args, argc, 0), &value) ? value : 0);
}

// The two resets write no result, with the layer on or off.
VEL_BUILTIN(F_SteamResetAllStats) {
    if (SteamOffNothing()) return;
    ResetAll(false);
}

VEL_BUILTIN(F_SteamResetAllStatsAchievements) {
    if (SteamOffNothing()) return;
    ResetAll(true);
}
