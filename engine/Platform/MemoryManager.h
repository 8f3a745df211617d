#pragma once
// The runner's allocator for raw blocks (texts, value arrays, tables, pixels, file contents).
// Objects of the runner's classes use new/delete; every raw block comes from here.

#include <cstddef>
#include <cstdint>

void* MemoryManager_Alloc(uint32_t size, const char* file, int line, bool clear);
void* MemoryManager_ReAlloc(void* block, uint32_t newSize, const char* file, int line);
void MemoryManager_SetLength(void** block, uint32_t newSize, const char* file, int line);
void MemoryManager_Free(void* block);
bool MemoryManager_IsBlock(const void* block);
void MemoryManager_DumpUsage();
void MemoryManager_Init();

// Bytes held by header blocks (what MemoryManager_DumpUsage reports).
int64_t MemoryManager_TotalUsed();

// The loader registers the game package's bytes so that pointers into it are never taken for blocks.
void MemoryManager_SetPackageRange(const void* start, size_t size);

#define VEL_ALLOC(size, clear) MemoryManager_Alloc((size), __FILE__, __LINE__, (clear))
#define VEL_REALLOC(block, size) MemoryManager_ReAlloc((block), (size), __FILE__, __LINE__)
