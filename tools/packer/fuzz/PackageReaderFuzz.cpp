// libFuzzer target: both passes of the package reader and the debug-information reader over any bytes.
#include "Code/Code_Main.h"
#include "Graphics/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Runner/Console.h"
#include "Runner/Runner_Form.h"

#include <cstring>

namespace {
DummyConsole silent;

uint8_t* Copy(const uint8_t* data, size_t size) {
    auto* copy = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(size), false));
    if (copy) memcpy(copy, data, size);
    return copy;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (64u << 20)) return 0;
    DebugConsole = ErrorConsole = StartupLog = &silent;
    uint8_t* package = Copy(data, size);
    Code_Load(package, static_cast<uint32_t>(size));
    ProcessChunks(package, static_cast<uint32_t>(size));
    ProcessChunks(nullptr, 0); // empties the tables that point into the copy
    Texture_ResetTable();
    MemoryManager_Free(package);
    LoadDebugInfo(Copy(data, size), static_cast<uint32_t>(size));
    return 0;
}
