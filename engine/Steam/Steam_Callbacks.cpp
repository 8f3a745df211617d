/*
 * Routes what the client delivers to the code waiting for it: a call result goes to the handler
 * armed under its call handle, a callback to the function registered for its id. A handler is
 * removed when its result arrives, while a callback function stays until it is unregistered or
 * replaced.
 */
#include "Steam/Steam_Callbacks.h"

#include "Steam/Steam_Bridge.h"
#include <map>

namespace {

std::map<SteamAPICall_t, std::unique_ptr<SteamCallResultHandler>>& ArmedHandlers() {
    static std::map<SteamAPICall_t, std::unique_ptr<SteamCallResultHandler>> handlers;
    return handlers;
}

std::map<int32_t, SteamCallbackFunction>& Holders() {
    static std::map<int32_t, SteamCallbackFunction> holders;
    return holders;
}

} // namespace

// Takes ownership of the handler. A zero handle discards it, and arming a handle twice replaces
// the earlier handler.
void Steam_ArmCallResult(SteamAPICall_t call, std::unique_ptr<SteamCallResultHandler> handler) {
    if (call == 0) return;
    ArmedHandlers()[call] = std::move(handler);
}

void Steam_DisarmCallResult(SteamAPICall_t call) {
    ArmedHandlers().erase(call);
}

void Steam_ClearCallResults() {
    ArmedHandlers().clear();
}

bool Steam_IsCallArmed(SteamAPICall_t call) {
    return ArmedHandlers().count(call) != 0;
}

void Steam_RegisterCallback(int32_t callbackId, SteamCallbackFunction function) {
    Holders()[callbackId] = function;
}

void Steam_UnregisterCallback(int32_t callbackId) {
    Holders().erase(callbackId);
}

// An unknown handle is ignored, and a callback id that differs from the handler's leaves it armed.
void Steam_DispatchCallResult(SteamAPICall_t call, int32_t callbackId, const void* payload, bool ioFailure) {
    auto armed = ArmedHandlers().find(call);
    if (armed == ArmedHandlers().end() || armed->second->CallbackId() != callbackId) return;
    // Unarmed before it runs: the handler may arm others, or itself again under a new handle.
    std::unique_ptr<SteamCallResultHandler> handler = std::move(armed->second);
    ArmedHandlers().erase(armed);
    const SteamAPICall_t again = handler->OnResult(payload, ioFailure);
    // With 0 returned, the handler is destroyed on leaving this function.
    if (again != 0) Steam_ArmCallResult(again, std::move(handler));
}

void Steam_DispatchCallback(int32_t callbackId, const void* payload) {
    auto holder = Holders().find(callbackId);
    if (holder != Holders().end()) holder->second(payload);
}

bool Steam_IsThisApp(uint32_t appId) {
    return appId == Steam_Backend().AppId();
}

// The upper 32 bits must be zero: 1000 is compared as application 1000, but 4294968296, with the
// same low half, is refused.
bool Steam_IsThisGame(uint64_t gameId) {
    return (gameId >> 32) == 0 && Steam_IsThisApp(uint32_t(gameId));
}
