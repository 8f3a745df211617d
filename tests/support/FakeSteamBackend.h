#pragma once
// A Steam client for tests: a library that loads (or not), entry points that may be missing, a client
// that runs (or not), and a user; it records every call the runner makes.

#include "Steam/Steam_Backend.h"
#include <set>
#include <string>
#include <vector>

class FakeSteamBackend final : public SteamBackend {
  public:
    bool libraryPresent = true;
    std::set<std::string> missingEntryPoints;
    bool clientRunning = true;
    bool loggedOn = true;
    uint64_t steamId = 0x0110000100000001ull;
    uint32_t appId = 480;
    const char* language = "english";
    const char* availableLanguages = "english,german";
    std::vector<std::string> calls;
    void (*warningHook)(int32_t, const char*) = nullptr;
    bool loaded = false;

    bool LoadLibrary(int32_t* errorCode) override {
        calls.push_back("LoadLibrary");
        *errorCode = libraryPresent ? 0 : 126;
        loaded = libraryPresent;
        return libraryPresent;
    }
    bool FindEntryPoint(const char* name, int32_t* errorCode) override {
        *errorCode = 127;
        return !missingEntryPoints.count(name);
    }
    void FreeLibrary() override {
        calls.push_back("FreeLibrary");
        loaded = false;
    }
    bool InitSafe() override {
        calls.push_back("InitSafe");
        return clientRunning;
    }
    void SetWarningMessageHook(void (*hook)(int32_t, const char*)) override { warningHook = hook; }
    void RunCallbacks() override { calls.push_back("RunCallbacks"); }
    void ShutdownApi() override { calls.push_back("ShutdownApi"); }
    bool LoggedOn() override { return loggedOn; }
    uint64_t SteamId() override { return steamId; }
    uint32_t AppId() override { return appId; }
    const char* CurrentGameLanguage() override { return language; }
    const char* AvailableGameLanguages() override { return availableLanguages; }
};
