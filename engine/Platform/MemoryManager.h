#pragma once
// The runner's allocator for raw blocks (texts, value arrays, tables, pixels, file contents).
// Objects of the runner's classes use new/delete; every raw block comes from here.
// Blocks of 1 to 256 bytes and of exactly 16384 bytes come from fixed-size pools; all others sit on the
// C heap behind a 16-byte header. One recursive lock guards everything: worker threads allocate too.

#include <cstddef>
#include <cstdint>

void* MemoryManager_Alloc(uint32_t size, const char* file, int line, bool clear);
void* MemoryManager_ReAlloc(void* block, uint32_t newSize, const char* file, int line);
// Grows a block to hold newSize bytes, keeping its first `keep` bytes; the rest is not cleared. A block
// grown to 1 MiB or more lies in a mapping of its own, which grows by remapping: its pages move, none are
// copied or left behind (not in the sanitizer builds). Below that a heap block grows in place where it
// can; any other moves to a new block.
void* MemoryManager_Grow(void* block, uint32_t newSize, uint32_t keep, const char* file, int line);
void MemoryManager_SetLength(void** block, uint32_t newSize, const char* file, int line);
void MemoryManager_Free(void* block);
// Frees a block and hands its whole pages back to the system at once, where the heap would keep them
// for the next allocations: for a large block read once and let go of (a picture's encoded bytes), whose
// pages would otherwise stay resident beside what is made from it.
void MemoryManager_FreeAndGiveBack(void* block);
bool MemoryManager_IsBlock(const void* block);
// A new block holding the first length bytes of text and a terminating zero; null when it cannot be had.
char* MemoryManager_CopyText(const char* text, size_t length, const char* file, int line);
void MemoryManager_DumpUsage();
void MemoryManager_Init();
// Hands the C heap's free pages back to the system (a room has ended and what it held is freed).
void MemoryManager_GiveBack();

// Bytes held by header blocks (what MemoryManager_DumpUsage reports).
int64_t MemoryManager_TotalUsed();

// The loader registers the game package's bytes so that pointers into it are never taken for blocks.
void MemoryManager_SetPackageRange(const void* start, size_t size);

// The allocation event log is never opened in this runner, so events are dropped.
void MemoryManager_LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Marks that other code calls at fixed points; they do not change what the manager does.
inline void MemoryManager_PushContext(const char*) {}
inline void MemoryManager_PopContext() {}
inline void MemoryManager_NoteBucketGrow(uint32_t, uint32_t) {}
inline void MemoryManager_DumpStats(int, const char*) {}
inline void MemoryManager_InitHook() {}

struct HeapText;
// Appends formatted text to a growable C-heap text; returns its new length.
int32_t HeapText_Printf(HeapText* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A text (C heap, caller frees) listing the calling thread's stack, or null when no frame was captured.
char* DumpStackTrace();

// State of one pool, for consistency checks.
struct MemoryPoolStats {
    int32_t used;
    int32_t free;
    int32_t pages;
};
// False when no pool serves `elementSize` or the pools are not in use.
bool MemoryManager_GetPoolStats(uint32_t elementSize, MemoryPoolStats* stats);
// Walks every pool's free list; false (and the corruption flag set) when an element lies outside the pool.
bool MemoryManager_CheckFreeLists();

#define VEL_ALLOC(size, clear) MemoryManager_Alloc((size), __FILE__, __LINE__, (clear))

// A zeroed block of `count` items of `itemSize` bytes; null when the size does not fit the allocator's
// 32-bit size (counts read from outside bytes can be that large).
inline void* MemoryManager_AllocItems(int64_t count, size_t itemSize, const char* file, int line) {
    if (count < 0 || itemSize == 0 || static_cast<uint64_t>(count) > UINT32_MAX / itemSize) return nullptr;
    return MemoryManager_Alloc(static_cast<uint32_t>(static_cast<uint64_t>(count) * itemSize), file, line,
                               true);
}
#define VEL_ALLOC_ITEMS(count, itemSize) MemoryManager_AllocItems((count), (itemSize), __FILE__, __LINE__)
#define VEL_REALLOC(block, size) MemoryManager_ReAlloc((block), (size), __FILE__, __LINE__)
#define VEL_COPY_TEXT(text, length) MemoryManager_CopyText((text), (length), __FILE__, __LINE__)
