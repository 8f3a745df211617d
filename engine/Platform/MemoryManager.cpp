// Placeholder until the pooled manager lands: every block is a plain malloc block.
#include "Platform/MemoryManager.h"
#include <cstdlib>
#include <cstring>

void* MemoryManager_Alloc(uint32_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    return clear ? calloc(1, size) : malloc(size);
}
void* MemoryManager_ReAlloc(void* block, uint32_t newSize, const char*, int) { return realloc(block, newSize); }
void MemoryManager_SetLength(void** block, uint32_t newSize, const char* file, int line) {
    *block = MemoryManager_ReAlloc(*block, newSize, file, line);
}
void MemoryManager_Free(void* block) { free(block); }
bool MemoryManager_IsBlock(const void*) { return false; }
void MemoryManager_DumpUsage() {}
void MemoryManager_Init() {}
int64_t MemoryManager_TotalUsed() { return 0; }
void MemoryManager_SetPackageRange(const void*, size_t) {}
