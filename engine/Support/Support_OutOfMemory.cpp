#include "Support/Support_OutOfMemory.h"
#include "Platform/MemoryManager.h"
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
    // No message boxes yet: the report goes to standard error.
    fprintf(stderr, "Out of Memory allocating %zu bytes\n", size);
    fflush(stderr);
    std::_Exit(-1);
}

void OutOfMemory_Install() {
    std::set_new_handler(OperatorNewFailed);
    MemoryManager_Init();
    MemoryManager_InitHook();
}
