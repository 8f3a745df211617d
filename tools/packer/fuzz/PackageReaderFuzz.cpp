// libFuzzer target: a pass of the runner over any bytes as its package (load, preparation, the
// program's own clean-up) without the graphics device, then the debug-information reader over the same
// bytes.
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Form.h"
#include "tools/packer/fuzz/PackageLoadPass.h"

#include <cstdlib>
#include <cstring>

// No sound device either: a pass prepares the package's sounds, which would start a mixer for each.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VEL_AUDIO", "none", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (64u << 20)) return 0;
    RunPackageLoadPass(data, size, PackageLoadDevice::Left);
    auto* copy = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(size), false));
    if (!copy) return 0;
    memcpy(copy, data, size);
    // The reader keeps the block until the next package is loaded; freed with the game data.
    LoadDebugInfo(copy, static_cast<uint32_t>(size));
    FreeGameData();
    return 0;
}
