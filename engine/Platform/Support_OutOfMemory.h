#pragma once
// The process-wide out-of-memory path: every allocation that cannot be served ends here.

#include <cstddef>

// Shows "Out of Memory!" (unless headless), prints the failed request's size and ends the program with exit
// code -1; never returns.
[[noreturn]] void OutOfMemory_Handler(size_t size);
// Installs the handler for the allocation operators and starts the memory manager.
// Runs during static initialisation.
void OutOfMemory_Install();
