#include "Steam/Steam_Backend.h"

namespace {

// The module-not-found code of the system's library loader.
constexpr int32_t kModuleNotFound = 126;

// The library never loads, so no other operation is reached; each would answer as a missing client.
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
};

} // namespace

SteamBackend& Steam_ProductionBackend() {
    static NoLibraryBackend backend;
    return backend;
}
