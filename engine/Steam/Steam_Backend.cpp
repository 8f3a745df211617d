#include "Steam/Steam_Backend.h"

namespace {

// The module-not-found code of the system's library loader.
constexpr int32_t kModuleNotFound = 126;

class NoLibraryBackend final : public SteamBackend {
  public:
    bool LoadLibrary(int32_t* errorCode) override {
        *errorCode = kModuleNotFound;
        return false;
    }
    bool FindEntryPoint(const char*, int32_t* errorCode) override {
        *errorCode = kModuleNotFound;
        return false;
    }
    void FreeLibrary() override {}
    bool InitSafe() override { return false; }
    void SetWarningMessageHook(void (*)(int32_t, const char*)) override {}
    void RunCallbacks() override {}
    void ShutdownApi() override {}
    bool LoggedOn() override { return false; }
    uint64_t SteamId() override { return 0; }
    uint32_t AppId() override { return 0; }
    const char* CurrentGameLanguage() override { return nullptr; }
    const char* AvailableGameLanguages() override { return nullptr; }
};

} // namespace

SteamBackend& Steam_ProductionBackend() {
    static NoLibraryBackend backend;
    return backend;
}
