#pragma once
// What the steam_ built-ins share: the off values they answer while the layer is off (each returns true
// when the layer is off and the value has been written, so the built-in reads no argument), the result
// kinds, and the request ids of results that arrive as events.

#include "Function/Function_Builtin.h"
#include "Steam/Steam_Bridge.h"
#include <string>

inline void SteamResultInt64(ScriptValue* result, int64_t number) {
    ValueRelease(result);
    result->i64 = number;
    result->flags = 0;
    result->kind = VALUE_INT64;
}

// A 32-bit value of the client is unsigned: the top bit never makes it negative.
inline void SteamResultUnsigned(ScriptValue* result, uint32_t number) {
    ValueSetReal(result, double(number));
}

inline void SteamResultText(ScriptValue* result, const char* text) {
    ValueSetString(result, text ? text : "");
}

inline bool SteamOffNumber(ScriptValue* result) {
    if (Steam_IsInitialised()) return false;
    ValueSetReal(result, -1);
    return true;
}
inline bool SteamOffText(ScriptValue* result) {
    if (Steam_IsInitialised()) return false;
    SteamResultText(result, "");
    return true;
}
inline bool SteamOffInt64(ScriptValue* result) {
    if (Steam_IsInitialised()) return false;
    SteamResultInt64(result, -1);
    return true;
}
// These write 0 before the test, so 0 is their answer while the layer is off.
inline bool SteamOffZero(ScriptValue* result) {
    ValueSetReal(result, 0);
    return !Steam_IsInitialised();
}
inline bool SteamOffNothing() {
    return !Steam_IsInitialised();
}

// A request id from the counter the async request records share.
int32_t Steam_TakeRequestId();
// Posts the map as a Steam async event.
void Steam_PostEvent(int32_t mapId);
// A new map holding "event_type" and, for an id of 0 or more, "id" (leaderboard uploads and
// notifications carry none).
int32_t Steam_EventMap(int32_t requestId, const char* eventType);
// A file the game names, found at its save location first, then where the game's files are read; empty
// when it is in neither.
std::string Steam_FindGameFile(const char* name);
