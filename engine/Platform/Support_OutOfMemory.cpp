#include "Platform/Support_OutOfMemory.h"
#include "Platform/MemoryManager.h"
#include "Base/CommandLine.h"
#include "host/dialogs/Dialogs.h"
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The standard new-handler is not told the size of the request that failed.
void OperatorNewFailed() {
    OutOfMemory_Handler(0);
}

// Installed before anything else in the runner allocates.
const bool installed = (OutOfMemory_Install(), true);

} // namespace

void OutOfMemory_Handler(size_t size) {
    if (!CommandLine.headless) host::ShowMessage("Fatal Memory Error", "Out of Memory!");
    printf("Out of Memory allocating %zu bytes\n", size);
    fflush(stdout);
    std::_Exit(-1);
}

void OutOfMemory_Install() {
    std::set_new_handler(OperatorNewFailed);
    MemoryManager_Init();
    MemoryManager_InitHook();
}
