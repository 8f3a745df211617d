#include "Platform/MemoryManager.h"
#include "Platform/MemoryBucket.h"
#include "Platform/Mutex.h"
#include "Base/Console.h"
#include "Base/HeapText.h"
#include "Platform/Support_OutOfMemory.h"
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#ifdef VEL_MEMORY_MALLOC
// Sanitizer builds: every block is its own malloc block so that overruns and leaks are seen.
constexpr bool PoolsAllowed = false, MappingsAllowed = false;
#else
constexpr bool PoolsAllowed = true, MappingsAllowed = true;
#endif

namespace {

constexpr uint32_t HeaderMagic1 = 0xDEADC0DE;
constexpr uint32_t HeaderMagic2 = 0xBAADB00B;
// The reserved word of a header block that lies in a mapping of its own.
constexpr uint32_t MappedMark = 0x4D415050;
// A block grown to this size or more moves into a mapping of its own. Below it a block that moves
// leaves its pages with the heap for the next allocations, which costs little.
constexpr uint32_t MappedGrowthSize = 1 << 20;

struct MemoryBlockHeader {
    uint32_t size;
    uint32_t magic1;
    uint32_t magic2;
    uint32_t reserved;
};
static_assert(sizeof(MemoryBlockHeader) == 16, "callers' pointers stay 16-byte aligned");

struct MemoryPageRange {
    uintptr_t first;
    uintptr_t last;
};

// ---- State (all of it touched only under the lock, except the total) ----

MemoryPageRange* pageTable = nullptr;
int pageCount = 0;
int pageCapacity = 0;
std::atomic<int64_t> totalUsed{0};
std::atomic<bool> enabled{false};
bool poolsReady = false;
std::atomic<uintptr_t> packageStart{0};
std::atomic<uintptr_t> packageEnd{0};

Mutex* ManagerLock() {
    static Mutex* lock = Mutex_Init("MemoryManagerMutex");
    return lock;
}

// A cleared block comes from calloc: a large one is then fresh pages from the system, zero without a pass
// over them.
void* HeapAllocOrDie(size_t bytes, bool clear = false) {
    void* memory = clear ? calloc(1, bytes) : malloc(bytes);
    if (!memory) OutOfMemory_Handler(bytes);
    return memory;
}

// ---- Page table: page ranges sorted by first address ----

void PageTable_Create() {
    pageCapacity = 16;
    pageCount = 0;
    pageTable = static_cast<MemoryPageRange*>(HeapAllocOrDie(sizeof(MemoryPageRange) * pageCapacity));
}

void PageTable_Insert(uintptr_t first, uintptr_t last) {
    if (pageCount + 1 >= pageCapacity) {
        const int capacity = pageCapacity * 3 / 2;
        void* grown = realloc(pageTable, sizeof(MemoryPageRange) * capacity);
        if (!grown) OutOfMemory_Handler(sizeof(MemoryPageRange) * capacity);
        pageTable = static_cast<MemoryPageRange*>(grown);
        pageCapacity = capacity;
    }
    MemoryPageRange* end = pageTable + pageCount;
    MemoryPageRange* place = std::upper_bound(
        pageTable, end, first, [](uintptr_t a, const MemoryPageRange& r) { return a < r.first; });
    memmove(place + 1, place, sizeof(MemoryPageRange) * static_cast<size_t>(end - place));
    *place = {first, last};
    ++pageCount;
}

// The pool owning the page that holds `pointer` (above the page's first address, up to its last), or null.
// The table read as first0, last0, first1, last1, ...: the first address not below the pointer is a
// last address exactly when the pointer lies inside that page.
CBucketBase* PageTable_FindOwner(uintptr_t pointer) {
    int low = 0, high = pageCount * 2;
    while (low < high) {
        const int middle = (low + high) / 2;
        const MemoryPageRange& range = pageTable[middle / 2];
        const uintptr_t address = (middle & 1) ? range.last : range.first;
        if (address < pointer)
            low = middle + 1;
        else
            high = middle;
    }
    if (low >= pageCount * 2 || !(low & 1)) return nullptr;
    return reinterpret_cast<PoolPageHead*>(pageTable[low / 2].first)->owner;
}

// ---- Pools ----

constinit CBucket<8, 131072, 1> pool8{PageTable_Insert};
constinit CBucket<16, 262144, 1> pool16{PageTable_Insert};
constinit CBucket<32, 262144, 1> pool32{PageTable_Insert};
constinit CBucket<64, 524288, 1> pool64{PageTable_Insert};
constinit CBucket<128, 524288, 1> pool128{PageTable_Insert};
constinit CBucket<256, 1048576, 1> pool256{PageTable_Insert};
constinit CBucket<16384, 262144, 1> pool16384{PageTable_Insert};

CBucketBase* const allPools[] = {&pool8, &pool16, &pool32, &pool64, &pool128, &pool256, &pool16384};

CBucketBase* PoolForSize(uint32_t size) {
    if (size <= 8) return &pool8;
    if (size <= 16) return &pool16;
    if (size <= 32) return &pool32;
    if (size <= 64) return &pool64;
    if (size <= 128) return &pool128;
    if (size <= 256) return &pool256;
    if (size == 16384) return &pool16384;
    return nullptr;
}

// Pools come into use with the first allocation after the manager is enabled.
bool PoolsInUse() {
    if (!poolsReady && PoolsAllowed && enabled) {
        PageTable_Create();
        for (CBucketBase* pool : allPools)
            pool->Reset();
        poolsReady = true;
    }
    return poolsReady;
}

// ---- Header blocks ----

bool InPackage(uintptr_t pointer) {
    return pointer >= packageStart.load(std::memory_order_relaxed) &&
           pointer < packageEnd.load(std::memory_order_relaxed);
}

// Reads a header word below a pointer that may belong to anyone; sanitizers must not take that for a fault.
__attribute__((no_sanitize("address"))) uint32_t ReadWordBelow(uintptr_t pointer, uintptr_t distance) {
    const volatile uint8_t* bytes = reinterpret_cast<const volatile uint8_t*>(pointer - distance);
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}

bool HasBlockHeader(uintptr_t pointer) {
    // A header that would overlap the package's last bytes is package data, not a header.
    if (pointer < sizeof(MemoryBlockHeader) || InPackage(pointer) ||
        InPackage(pointer - sizeof(MemoryBlockHeader)))
        return false;
    return ReadWordBelow(pointer, 12) == HeaderMagic1 && ReadWordBelow(pointer, 8) == HeaderMagic2;
}

MemoryBlockHeader* HeaderOf(void* block) {
    return reinterpret_cast<MemoryBlockHeader*>(static_cast<uint8_t*>(block) - sizeof(MemoryBlockHeader));
}

void* HeaderBlock_Alloc(uint32_t size, bool clear) {
    const uint64_t bytes = uint64_t{size} + sizeof(MemoryBlockHeader);
    if (bytes >= 0xFFFFFFFFu) return nullptr;
    auto* header = static_cast<MemoryBlockHeader*>(HeapAllocOrDie(static_cast<size_t>(bytes), clear));
    *header = {size, HeaderMagic1, HeaderMagic2, 0};
    totalUsed += size;
    return header + 1;
}

// ---- Mapped header blocks ----

bool IsMapped(const MemoryBlockHeader* header) {
    return header->reserved == MappedMark;
}

size_t MappedBytes(uint32_t size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (size_t{size} + sizeof(MemoryBlockHeader) + page - 1) & ~(page - 1);
}

// Makes a mapped block of `size` bytes, or grows one (`mapped`) to them by remapping: the system moves
// its pages rather than copying them, so a block growing by steps to a size never known ahead (a
// download without a length) holds no more pages than its bytes, at any step. Null past 32 bits.
void* MappedBlock_Resize(MemoryBlockHeader* mapped, uint32_t size) {
    if (uint64_t{size} + sizeof(MemoryBlockHeader) >= 0xFFFFFFFFu) return nullptr;
    const size_t bytes = MappedBytes(size);
    const uint32_t before = mapped ? mapped->size : 0;
    void* memory = mapped ? mremap(mapped, MappedBytes(before), bytes, MREMAP_MAYMOVE)
                          : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) OutOfMemory_Handler(bytes);
    auto* header = static_cast<MemoryBlockHeader*>(memory);
    *header = {size, HeaderMagic1, HeaderMagic2, MappedMark};
    totalUsed += int64_t{size} - before;
    return header + 1;
}

// ---- Allocation and release under the lock ----

void* AllocLocked(uint32_t size, bool clear) {
    if (PoolsInUse()) {
        if (CBucketBase* pool = PoolForSize(size)) return pool->Alloc(clear);
    }
    return HeaderBlock_Alloc(size, clear);
}

void FreeLocked(void* block) {
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(block);
    // The package's bytes belong to the loader, whatever they look like.
    if (InPackage(pointer)) return;
    if (poolsReady) {
        if (CBucketBase* owner = PageTable_FindOwner(pointer)) {
            owner->ReleaseBlock(block);
            return;
        }
    }
    if (HasBlockHeader(pointer)) {
        MemoryBlockHeader* header = HeaderOf(block);
        totalUsed -= header->size;
        if (IsMapped(header))
            munmap(header, MappedBytes(header->size));
        else
            free(header);
        return;
    }
    free(block);
}

// The bytes a block can hold without moving, or 0 when the manager did not hand it out.
uint32_t CapacityLocked(void* block) {
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(block);
    if (InPackage(pointer)) return 0;
    if (poolsReady) {
        if (CBucketBase* owner = PageTable_FindOwner(pointer)) return owner->GetElementSize();
    }
    if (HasBlockHeader(pointer)) return HeaderOf(block)->size;
    return 0;
}

void FreeAndGiveBackLocked(void* block) {
    const uint32_t size = CapacityLocked(block);
    // The pages lie wholly inside the block while it is still held: nothing of the heap's own is in them.
    const uintptr_t start = reinterpret_cast<uintptr_t>(block), page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (start + page - 1) & ~(page - 1), end = (start + size) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    FreeLocked(block);
}

} // namespace

void* PoolPage_Alloc(size_t bytes) {
    return HeapAllocOrDie(bytes);
}

namespace {

// The part of the heap advised for huge pages while the game starts.
uintptr_t hugeHeapStart = 0, hugeHeapEnd = 0;

// Textures and surfaces are megabytes written whole as they are made (a software driver keeps their
// pixels in the process's heap and clears them first), and faulted in a 4 KB page at a time they cost a
// start-up more than making them. The heap is grown once ahead of use and its new end advised for huge pages,
// so the system faults it in 2 MB at a time; nothing is touched until used.
void GrowHeapForHugePages() {
    constexpr size_t kHugePage = 2 << 20, kAhead = 96 << 20, kDefaultTopPad = 128 << 10;
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, int(kAhead));
    // Held through a volatile so that the compiler keeps a block nothing reads.
    void* volatile block = malloc(kHugePage);
    mallopt(M_TOP_PAD, int(kDefaultTopPad));
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1), end = after & ~(kHugePage - 1);
    // A heap that could not grow in place (or an allocator of a sanitizer's own) is left as it is.
    if (end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0)
        hugeHeapStart = start, hugeHeapEnd = end;
    free(block);
}

} // namespace

void MemoryManager_Init() {
    // Freed blocks stay with the process for the next allocation: a game frees and regrows arrays,
    // strings and buffers every frame, and memory handed back to the system is faulted in again
    // page by page. Blocks up to 32 MB (a 2048 by 2048 texture's pixels take 16) come from the heap, and
    // up to 128 MB of its free end is kept, more than it is grown by ahead of use.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    GrowHeapForHugePages();
    enabled = true;
    ManagerLock();
}

void MemoryManager_GiveBack() {
    // Past the start the huge pages have served: left advised, the system would fill the pages given
    // back here into whole huge pages again.
    if (hugeHeapEnd > hugeHeapStart)
        madvise(reinterpret_cast<void*>(hugeHeapStart), hugeHeapEnd - hugeHeapStart, MADV_NOHUGEPAGE);
    hugeHeapStart = hugeHeapEnd = 0;
    // The freed blocks lie anywhere in the heap, under blocks still in use; the trim threshold keeps only
    // the free end for the next allocations, so the free pages inside are released here too. What a
    // software driver lets go of only as the next room's draws replace it goes back at the next room's
    // end: a trim in mid-course costs a frame its time twice over, in the trim and in the pages
    // faulted in again after it.
    malloc_trim(0);
}

void* MemoryManager_Alloc(uint32_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    MutexGuard guard(ManagerLock());
    return AllocLocked(size, clear);
}

void MemoryManager_Free(void* block) {
    if (!block) return;
    MutexGuard guard(ManagerLock());
    FreeLocked(block);
}

void MemoryManager_FreeAndGiveBack(void* block) {
    if (!block) return;
    MutexGuard guard(ManagerLock());
    FreeAndGiveBackLocked(block);
}

void* MemoryManager_ReAlloc(void* block, uint32_t newSize, const char* file, int line) {
    if (!block) return newSize == 0 ? nullptr : MemoryManager_Alloc(newSize, file, line, true);
    MutexGuard guard(ManagerLock());
    const uint32_t capacity = CapacityLocked(block);
    if (capacity == 0) {
        DebugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        return nullptr;
    }
    // Blocks never shrink, and a resize never frees.
    if (newSize <= capacity) return block;
    void* grown = AllocLocked(newSize, true);
    if (!grown) return nullptr;
    memcpy(grown, block, capacity);
    FreeLocked(block);
    return grown;
}

void* MemoryManager_Grow(void* block, uint32_t newSize, uint32_t keep, const char* file, int line) {
    if (!block) return MemoryManager_Alloc(newSize, file, line, false);
    MutexGuard guard(ManagerLock());
    const uint32_t capacity = CapacityLocked(block);
    if (newSize <= capacity) return block;
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(block);
    const bool headerBlock =
        capacity > 0 && !(poolsReady && PageTable_FindOwner(pointer)) && HasBlockHeader(pointer);
    if (headerBlock && IsMapped(HeaderOf(block))) return MappedBlock_Resize(HeaderOf(block), newSize);
    if (MappingsAllowed && newSize >= MappedGrowthSize) {
        void* grown = MappedBlock_Resize(nullptr, newSize);
        if (!grown) return nullptr;
        memcpy(grown, block, keep);
        FreeAndGiveBackLocked(block);
        return grown;
    }
    if (headerBlock) {
        // A heap block grows where it lies when the heap has room behind it, and moves only otherwise.
        MemoryBlockHeader* header = HeaderOf(block);
        const uint32_t before = header->size;
        const uint64_t bytes = uint64_t{newSize} + sizeof(MemoryBlockHeader);
        if (bytes >= 0xFFFFFFFFu) return nullptr;
        void* grown = realloc(header, static_cast<size_t>(bytes));
        if (!grown) OutOfMemory_Handler(static_cast<size_t>(bytes));
        header = static_cast<MemoryBlockHeader*>(grown);
        header->size = newSize;
        totalUsed += newSize - before;
        return header + 1;
    }
    void* grown = AllocLocked(newSize, false);
    if (!grown) return nullptr;
    memcpy(grown, block, keep);
    FreeLocked(block);
    return grown;
}

void MemoryManager_SetLength(void** block, uint32_t newSize, const char* file, int line) {
    *block = MemoryManager_ReAlloc(*block, newSize, file, line);
}

bool MemoryManager_IsBlock(const void* block) {
    if (!block) return false;
    MutexGuard guard(ManagerLock());
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(block);
    if (poolsReady && PageTable_FindOwner(pointer)) return false;
    return HasBlockHeader(pointer);
}

char* MemoryManager_CopyText(const char* text, size_t length, const char* file, int line) {
    if (length >= UINT32_MAX) return nullptr;
    auto* copy =
        static_cast<char*>(MemoryManager_Alloc(static_cast<uint32_t>(length + 1), file, line, false));
    if (!copy) return nullptr;
    if (length > 0) memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void MemoryManager_DumpUsage() {
    const int64_t total = totalUsed.load(std::memory_order_relaxed);
    ErrorConsole->Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(total),
                         static_cast<unsigned long>(total));
}

int64_t MemoryManager_TotalUsed() {
    return totalUsed.load(std::memory_order_relaxed);
}

void MemoryManager_SetPackageRange(const void* start, size_t size) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(start);
    MutexGuard guard(ManagerLock());
    packageStart = start ? first : 0;
    packageEnd = start ? first + size : 0;
}

void MemoryManager_LogEvent(const char*, ...) {}

bool MemoryManager_GetPoolStats(uint32_t elementSize, MemoryPoolStats* stats) {
    MutexGuard guard(ManagerLock());
    if (!PoolsInUse()) return false;
    for (CBucketBase* pool : allPools) {
        if (pool->GetElementSize() == elementSize) {
            *stats = pool->Stats();
            return true;
        }
    }
    return false;
}

bool MemoryManager_CheckFreeLists() {
    MutexGuard guard(ManagerLock());
    if (!poolsReady) return true;
    bool consistent = true;
    for (CBucketBase* pool : allPools)
        consistent = pool->CheckFreeList() && consistent;
    return consistent;
}

int32_t HeapText_Printf(HeapText* text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t length = HeapText_VPrintf(text, format, arguments);
    va_end(arguments);
    return length;
}

char* DumpStackTrace() {
    void* frames[100];
    const int count = backtrace(frames, 100);
    HeapText text{};
    // Frame 0 is this function; the outermost frame is numbered 0.
    for (int i = 1; i < count; ++i) {
        Dl_info info{};
        const bool known = dladdr(frames[i], &info) != 0 && info.dli_sname;
        const void* address = known ? info.dli_saddr : frames[i];
        HeapText_Printf(&text, "%i: %s - 0x%" PRIXPTR "\r\n", count - i - 1, known ? info.dli_sname : "?",
                        reinterpret_cast<uintptr_t>(address));
    }
    char* copy = text.length > 0 ? strdup(text.data) : nullptr;
    HeapText_Free(&text);
    return copy;
}
