#pragma once
// The Steam client as the runner sees it: the library's entry points and the interface operations the
// runner calls, behind one interface so that the runner never links the vendor library. The production
// back end has no library to load on this platform; tests install a back end that plays the client.

#include <cstdint>

class SteamBackend {
  public:
    virtual ~SteamBackend() = default;

    // Loading the library; false when it cannot be loaded, with the loader's error code.
    virtual bool LoadLibrary(int32_t* errorCode) = 0;
    // Looks an entry point up by name once the library is loaded.
    virtual bool FindEntryPoint(const char* name, int32_t* errorCode) = 0;
    virtual void FreeLibrary() = 0;

    // SteamAPI_InitSafe: false when the client is not running.
    virtual bool InitSafe() = 0;
    virtual void SetWarningMessageHook(void (*hook)(int32_t severity, const char* text)) = 0;
    // Every callback and call result is delivered inside this call.
    virtual void RunCallbacks() = 0;
    virtual void ShutdownApi() = 0;

    // User and application queries.
    virtual bool LoggedOn() = 0;
    virtual uint64_t SteamId() = 0;
    virtual uint32_t AppId() = 0;
    virtual const char* CurrentGameLanguage() = 0;
    virtual const char* AvailableGameLanguages() = 0;
};

// The back end of this platform: there is no Steam library to load.
SteamBackend& Steam_ProductionBackend();
