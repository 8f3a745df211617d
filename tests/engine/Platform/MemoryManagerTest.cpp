/*
 * Tests the memory manager's two kinds of block and the way it returns pages to the system. Small
 * sizes and exactly 16384 bytes come from pools of fixed elements, and other sizes carry a header
 * and are counted in MemoryManager_TotalUsed. The tests therefore compare pool statistics for the
 * first kind and the byte total for the second, as differences from a value taken beforehand,
 * because the manager is shared by the whole process. Consoles are swapped for capturing ones
 * where a message is expected. The last tests read the process's memory figures from /proc, so
 * they depend on Linux.
 */
#include <gtest/gtest.h>
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Base/Console.h"
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

#ifdef VEL_MEMORY_MALLOC
// Lets ordinary code ask about the build, so that tests which hold in both builds can leave out
// just their pool checks.
constexpr bool PoolsInBuild = false;
#else
constexpr bool PoolsInBuild = true;
#endif

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body; in a
// helper it would leave the helper and the test would run on.
#define REQUIRE_POOLS()                                                                                      \
    if (!PoolsInBuild) GTEST_SKIP() << "every block comes from malloc in this build"

// Taken during static initialisation, before the manager is enabled (test objects initialise first).
void* const blockBeforeInit = MemoryManager_Alloc(8, __FILE__, __LINE__, false);

void* Alloc(uint32_t size, bool clear = false) {
    return MemoryManager_Alloc(size, __FILE__, __LINE__, clear);
}
void* ReAlloc(void* block, uint32_t size) {
    return MemoryManager_ReAlloc(block, size, __FILE__, __LINE__);
}

MemoryPoolStats Stats(uint32_t elementSize) {
    // Zeroed first, so that a size without a pool fails the check but still returns defined
    // numbers.
    MemoryPoolStats stats{};
    EXPECT_TRUE(MemoryManager_GetPoolStats(elementSize, &stats)) << elementSize;
    return stats;
}

// Collects what a console prints.
struct CapturingConsole final : tagIConsole {
    std::string text;
    void Output(const char* format, ...) override {
        // vsnprintf cuts a single message at 511 characters; longer texts are collected only as
        // the sum of several calls.
        char line[512];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

class MemoryConsoleCapture {
  public:
    // The old console is saved in the initialiser list, before the body puts the capturing one in
    // its place. The destructor's body restores it while the captured object still exists, so the
    // pointer does not dangle.
    explicit MemoryConsoleCapture(tagIConsole*& console) : m_console(console), m_saved(console) {
        console = &captured;
    }
    ~MemoryConsoleCapture() { m_console = m_saved; }
    CapturingConsole captured;

  private:
    // Refers to the global pointer itself, which is what allows it to be changed and put back.
    tagIConsole*& m_console;
    tagIConsole* m_saved;
};

} // namespace

TEST(MemoryManager, ZeroBytesIsNull) {
    EXPECT_EQ(Alloc(0), nullptr);
}

TEST(MemoryManager, SmallSizesAndExactly16384ComeFromTheirPool) {
    REQUIRE_POOLS();
    struct Case {
        uint32_t size;
        // The pool is the next power of two from 8 to 256, so 9 goes to 16 and 129 to 256. 16384
        // has a pool of its own.
        uint32_t pool;
    } cases[] = {{1, 8},   {8, 8},    {9, 16},    {16, 16},   {17, 32},      {33, 64},
                 {64, 64}, {65, 128}, {129, 256}, {256, 256}, {16384, 16384}};
    for (const Case& c : cases) {
        const int32_t usedBefore = Stats(c.pool).used;
        const int64_t totalBefore = MemoryManager_TotalUsed();
        void* block = Alloc(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Stats(c.pool).used, usedBefore + 1) << c.size;
        // IsBlock recognises header blocks, so it answers false for a pool element although the
        // manager made it.
        EXPECT_FALSE(MemoryManager_IsBlock(block)) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.pool, 0u) << "aligned to the element size";
        EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore) << "pool blocks are not counted";
        MemoryManager_Free(block);
        EXPECT_EQ(Stats(c.pool).used, usedBefore) << c.size;
    }
}

TEST(MemoryManager, OtherSizesAreHeaderBlocks) {
    // 257 is the first size above the small pools, and 16383 and 16385 lie on either side of the
    // one large pool size.
    for (uint32_t size : {257u, 1000u, 16383u, 16385u}) {
        const int64_t totalBefore = MemoryManager_TotalUsed();
        auto* block = static_cast<uint8_t*>(Alloc(size));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(MemoryManager_IsBlock(block)) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // The total grows by the size asked for, without the header.
        EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore + size);
        memset(block, 0xAB, size);
        MemoryManager_Free(block);
        EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore);
    }
}

TEST(MemoryManager, SizesBeyondThe32BitHeaderAreRefused) {
    EXPECT_EQ(Alloc(0xFFFFFFFFu), nullptr);
    // With a 16-byte header this size comes to 0xFFFFFFFF, the greatest 32-bit number, and it is
    // refused as well. A size that wrapped round would give a tiny block for a huge request.
    EXPECT_EQ(Alloc(0xFFFFFFEFu), nullptr);
}

TEST(MemoryManager, ClearedBlocksAreZero) {
    // 7, 200 and 16384 take the pool route and 5000 the header route, so the clearing is tested on
    // both.
    for (uint32_t size : {7u, 200u, 16384u, 5000u}) {
        // Dirty a block of the same kind first so that reuse would show.
        auto* dirty = static_cast<uint8_t*>(Alloc(size));
        memset(dirty, 0x5A, size);
        MemoryManager_Free(dirty);
        auto* block = static_cast<uint8_t*>(Alloc(size, true));
        for (uint32_t i = 0; i < size; ++i)
            ASSERT_EQ(block[i], 0) << size << " byte " << i;
        MemoryManager_Free(block);
    }
}

TEST(MemoryManager, FreshPoolHandsOutHighestAddressFirstAndFreedElementNext) {
    REQUIRE_POOLS();
    for (uint32_t elementSize : {8u, 16384u}) {
        // Use up the current page so that the next allocation makes a fresh one.
        std::vector<void*> drained;
        // The free count is read once, before the first allocation, as each allocation lowers it.
        for (int32_t n = Stats(elementSize).free; n > 0; --n)
            drained.push_back(Alloc(elementSize));
        const int32_t pagesBefore = Stats(elementSize).pages;
        std::vector<uintptr_t> fresh;
        fresh.push_back(reinterpret_cast<uintptr_t>(Alloc(elementSize)));
        const MemoryPoolStats stats = Stats(elementSize);
        EXPECT_EQ(stats.pages, pagesBefore + 1);
        const int32_t perPage = stats.free + 1;
        // A page yields one element fewer than its size allows: 131072 / 8 - 1 = 16383, and 262144
        // / 16384 - 1 = 15.
        EXPECT_EQ(perPage, static_cast<int32_t>((elementSize == 8 ? 131072 : 262144) / elementSize - 1));
        for (int32_t i = 1; i < perPage; ++i)
            fresh.push_back(reinterpret_cast<uintptr_t>(Alloc(elementSize)));
        for (size_t i = 1; i < fresh.size(); ++i)
            ASSERT_EQ(fresh[i], fresh[i - 1] - elementSize) << i;

        void* middle = reinterpret_cast<void*>(fresh[perPage / 2]);
        // The most recently freed element is handed out first, so the next allocation of this size
        // must return the same address.
        MemoryManager_Free(middle);
        void* again = Alloc(elementSize);
        EXPECT_EQ(again, middle);

        // The element freed above was taken again at the same address, so this loop still frees
        // each one once.
        for (uintptr_t element : fresh)
            MemoryManager_Free(reinterpret_cast<void*>(element));
        for (void* element : drained)
            MemoryManager_Free(element);
    }
    EXPECT_TRUE(MemoryManager_CheckFreeLists());
}

TEST(MemoryManager, ReallocKeepsCapacityAndZeroesGrowth) {
    REQUIRE_POOLS();
    auto* block = static_cast<uint8_t*>(Alloc(5));
    // Writes eight bytes into a request of five, which the 8-byte element has room for. The
    // literal's ninth byte, its terminator, is not copied.
    memcpy(block, "ABCDEFGH", 8);
    EXPECT_EQ(ReAlloc(block, 8), block) << "an 8-byte element holds 8";
    EXPECT_EQ(ReAlloc(block, 3), block) << "blocks never shrink";
    EXPECT_EQ(ReAlloc(block, 0), block) << "a resize never frees";
    EXPECT_EQ(memcmp(block, "ABCDEFGH", 8), 0);

    const int32_t used16 = Stats(16).used;
    auto* grown = static_cast<uint8_t*>(ReAlloc(block, 9));
    ASSERT_NE(grown, block);
    EXPECT_EQ(Stats(16).used, used16 + 1);
    EXPECT_EQ(memcmp(grown, "ABCDEFGH", 8), 0);
    // The part beyond the old element is zeroed up to the end of the new one, not just up to the
    // nine bytes asked for.
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(grown[i], 0) << i;
    EXPECT_EQ(Alloc(8), block) << "the old element was given back";
    // Frees the allocation made in the line above, which has the address of the old block.
    MemoryManager_Free(block);
    MemoryManager_Free(grown);
}

// Growing keeps the bytes asked for and counts the new size, whether the block grows where it lies (a
// heap block), moves (a pool element) or is made (null).
TEST(MemoryManager, GrowKeepsTheBytesAskedForAndCountsTheNewSize) {
    // The third argument is the number of bytes to keep, 0 for a null block. The contents beyond
    // them are not checked, so a caller has to fill them.
    auto* made = static_cast<uint8_t*>(MemoryManager_Grow(nullptr, 40, 0, __FILE__, __LINE__));
    ASSERT_NE(made, nullptr);
    memset(made, 0x22, 40);
    auto* moved = static_cast<uint8_t*>(MemoryManager_Grow(made, 600, 40, __FILE__, __LINE__));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(moved[i], 0x22) << i;
    memset(moved, 0x33, 600);
    const int64_t totalBefore = MemoryManager_TotalUsed();
    auto* grown = static_cast<uint8_t*>(MemoryManager_Grow(moved, 300000, 600, __FILE__, __LINE__));
    EXPECT_TRUE(MemoryManager_IsBlock(grown));
    // The old 600 bytes leave the total as the 300000 enter it, the same whether the block moved
    // or stayed.
    EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore + 300000 - 600);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(grown[i], 0x33) << i;
    EXPECT_EQ(MemoryManager_Grow(grown, 1000, 600, __FILE__, __LINE__), grown) << "it never shrinks";
    MemoryManager_Free(grown);
}

TEST(MemoryManager, ReallocOfHeaderBlocksAndNull) {
    EXPECT_EQ(ReAlloc(nullptr, 0), nullptr);
    auto* fromNull = static_cast<uint8_t*>(ReAlloc(nullptr, 300));
    ASSERT_NE(fromNull, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(fromNull[i], 0);

    memset(fromNull, 0x11, 300);
    EXPECT_EQ(ReAlloc(fromNull, 300), fromNull);
    // A smaller size leaves the block and its recorded size alone, which is why the growth below
    // is counted from 300 and not from 120.
    EXPECT_EQ(ReAlloc(fromNull, 120), fromNull);
    const int64_t totalBefore = MemoryManager_TotalUsed();
    auto* grown = static_cast<uint8_t*>(ReAlloc(fromNull, 1000));
    EXPECT_TRUE(MemoryManager_IsBlock(grown));
    EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore + 1000 - 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(grown[i], 0x11);
    // Everything beyond the old 300 bytes must be zero, in contrast to MemoryManager_Grow, for
    // which the tests claim nothing there.
    for (int i = 300; i < 1000; ++i)
        ASSERT_EQ(grown[i], 0);

    void* viaSetLength = grown;
    // Takes the address of the pointer and writes the new block back through it, so the caller's
    // variable stays valid. After this call grown is out of date.
    MemoryManager_SetLength(&viaSetLength, 2000, __FILE__, __LINE__);
    EXPECT_NE(viaSetLength, grown);
    EXPECT_EQ(static_cast<uint8_t*>(viaSetLength)[299], 0x11);
    MemoryManager_Free(viaSetLength);
    // Null is accepted and ignored, so callers need no check of their own.
    MemoryManager_Free(nullptr);
}

TEST(MemoryManager, ReallocOfForeignPointerIsRefused) {
    MemoryConsoleCapture capture(DebugConsole);
    std::vector<uint64_t> foreign(8, 0);
    // The pointer lies 32 bytes into the vector, so the bytes before it, where a header would be,
    // can be read. They are zero and do not match.
    EXPECT_EQ(ReAlloc(&foreign[4], 64), nullptr);
    EXPECT_EQ(capture.captured.text, "Why are we reallocing a block that we didn't alloc?!\n");
    EXPECT_FALSE(MemoryManager_IsBlock(&foreign[4]));
    EXPECT_FALSE(MemoryManager_IsBlock(nullptr));
}

TEST(MemoryManager, PackageBytesAreNeverTakenForBlocks) {
    // Package bytes that happen to look like a header block, one at the start and one past the end.
    std::vector<uint32_t> package(16, 0);
    // The same four words that precede a block of eight bytes. Only the registered range can tell
    // them from a real header.
    const uint32_t header[4] = {8, 0xDEADC0DE, 0xBAADB00B, 0};
    memcpy(&package[0], header, sizeof header);
    memcpy(&package[12], header, sizeof header);
    void* inside = &package[4];
    void* justAfter = package.data() + package.size();
    // Covers 15 of the 16 words. The second header takes words 12 to 15 and so overlaps the range
    // in three of them, while the pointer behind it is outside.
    MemoryManager_SetPackageRange(package.data(), 15 * sizeof(uint32_t));
    EXPECT_FALSE(MemoryManager_IsBlock(inside));
    EXPECT_FALSE(MemoryManager_IsBlock(justAfter)) << "its header would overlap the package";

    const int64_t totalBefore = MemoryManager_TotalUsed();
    // Must do nothing: neither the total nor the header words may change, as freeing would alter
    // package data.
    MemoryManager_Free(inside);
    EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore);
    EXPECT_EQ(memcmp(&package[0], header, sizeof header), 0);
    {
        MemoryConsoleCapture capture(DebugConsole);
        EXPECT_EQ(ReAlloc(inside, 100), nullptr);
        EXPECT_NE(capture.captured.text.find("didn't alloc"), std::string::npos);
    }

    // Blocks of the manager are still recognised while a package is registered.
    void* block = Alloc(1000);
    EXPECT_TRUE(MemoryManager_IsBlock(block));
    MemoryManager_Free(block);

    // The range belongs to the whole process and has to be withdrawn before the vector is gone, or
    // it would cover memory that others use next.
    MemoryManager_SetPackageRange(nullptr, 0);
    EXPECT_TRUE(MemoryManager_IsBlock(inside)) << "the same bytes outside a package do look like a header";
}

TEST(MemoryManager, DumpUsageReportsOnlyHeaderBlocks) {
    REQUIRE_POOLS();
    MemoryConsoleCapture capture(ErrorConsole);
    std::vector<void*> small;
    for (int i = 0; i < 100; ++i)
        small.push_back(Alloc(16));
    void* big = Alloc(4096);
    // Holds the 4096 bytes and whatever was in use before, but not the 100 small blocks, which
    // come from the pool.
    const int64_t total = MemoryManager_TotalUsed();
    MemoryManager_DumpUsage();
    char expected[128];
    snprintf(expected, sizeof expected, "Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(total),
             static_cast<unsigned long>(total));
    EXPECT_EQ(capture.captured.text, expected);
    MemoryManager_Free(big);
    EXPECT_EQ(MemoryManager_TotalUsed(), total - 4096);
    for (void* block : small)
        MemoryManager_Free(block);
    EXPECT_EQ(MemoryManager_TotalUsed(), total - 4096) << "16-byte blocks are pool blocks";
}

TEST(MemoryManager, BlockTakenBeforeInitIsReleasedAfterIt) {
    // A block taken before the manager was enabled has a header even at eight bytes. Without one
    // it came from a pool, and the case cannot be tried.
    if (!MemoryManager_IsBlock(blockBeforeInit))
        GTEST_SKIP() << "the manager was enabled before this program's own static objects";
    const int64_t totalBefore = MemoryManager_TotalUsed();
    MemoryManager_Free(blockBeforeInit);
    // The block goes back by the way it came, judged by its header and not by its size, so the
    // total falls by 8 and no pool takes it in.
    EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore - 8);
}

namespace {

constexpr int StressThreads = 8;
constexpr int StressRounds = 20000;

// Allocates, fills, checks and frees blocks of mixed sizes; returns the number of damaged blocks.
uint32_t StressWorker(CThread* thread) {
    // Seeded with the thread's argument, so the threads follow different sequences that are the
    // same from run to run.
    std::mt19937 random(thread->argument);
    // Mixes pool sizes with header blocks, 300 and 20000, so that both routes run at the same
    // time.
    const uint32_t sizes[] = {1, 8, 12, 24, 40, 100, 200, 256, 300, 16384, 20000};
    struct Live {
        uint8_t* block;
        uint32_t size;
        uint8_t mark;
    };
    std::vector<Live> live;
    uint32_t damaged = 0;
    auto release = [&](size_t index) {
        const Live& item = live[index];
        // Looks at every seventh byte, which is enough to notice two owners of one block and
        // cheaper than a full comparison.
        for (uint32_t i = 0; i < item.size; i += 7)
            damaged += item.block[i] != item.mark;
        MemoryManager_Free(item.block);
        // The last entry fills the gap, so removal costs the same at any index. item refers to
        // this slot, so the block must be freed before the slot is overwritten.
        live[index] = live.back();
        live.pop_back();
    };
    for (int round = 0; round < StressRounds; ++round) {
        // Two allocations for each release on average fill the list towards 64; at 64 a release is
        // forced, and with an empty list an allocation.
        if (live.size() < 64 && (live.empty() || random() % 3 != 0)) {
            const uint32_t size = sizes[random() % std::size(sizes)];
            auto* block = static_cast<uint8_t*>(Alloc(size));
            const auto mark = static_cast<uint8_t>(random());
            memset(block, mark, size);
            live.push_back({block, size, mark});
        } else {
            release(random() % live.size());
        }
    }
    while (!live.empty())
        release(live.size() - 1);
    return damaged;
}

uint32_t damagedTotal = 0;

uint32_t StressEntry(CThread* thread) {
    const uint32_t damaged = StressWorker(thread);
    // Relaxed order is enough, as the sum is read after all threads have been waited for.
    __atomic_add_fetch(&damagedTotal, damaged, __ATOMIC_RELAXED);
    return damaged;
}

} // namespace

TEST(MemoryManager, ConcurrentAllocationAndFreeingStaysConsistent) {
    const uint32_t poolSizes[] = {8, 16, 32, 64, 128, 256, 16384};
    std::vector<int32_t> usedBefore;
    if (PoolsInBuild)
        for (uint32_t size : poolSizes)
            usedBefore.push_back(Stats(size).used);
    const int64_t totalBefore = MemoryManager_TotalUsed();

    damagedTotal = 0;
    std::vector<CThread> threads(StressThreads);
    // The thread's argument is i + 1, which becomes its seed.
    for (int i = 0; i < StressThreads; ++i)
        ASSERT_TRUE(Thread_Start(&threads[i], StressEntry, static_cast<uint32_t>(i + 1), 1));
    for (CThread& thread : threads)
        Thread_WaitForEnd(&thread);

    EXPECT_EQ(damagedTotal, 0u);
    // With every block released the total and the pool counts must be back at their start. A lost
    // update in a counter or a free list would leave a difference.
    EXPECT_EQ(MemoryManager_TotalUsed(), totalBefore);
    if (PoolsInBuild) {
        for (size_t i = 0; i < std::size(poolSizes); ++i)
            EXPECT_EQ(Stats(poolSizes[i]).used, usedBefore[i]) << poolSizes[i];
        EXPECT_TRUE(MemoryManager_CheckFreeLists());
    }
}

TEST(MemoryManager, StackTraceNamesTheCallersOutermostLast) {
    char* trace = DumpStackTrace();
    ASSERT_NE(trace, nullptr);
    const std::string text = trace;
    // The trace is released with free and not by the manager, so the text is copied out first.
    free(trace);
    // Each line is "<number>: <name> - 0x<address>\r\n", numbered down to 0 for the outermost frame.
    EXPECT_NE(text.find("TestBody"), std::string::npos) << text;
    EXPECT_NE(text.find("0: "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(MemoryManager, CopyTextTakesThePrefixAndEndsIt) {
    struct Case {
        const char* text;
        size_t length;
        const char* expected;
    } cases[] = {{"abc", 3, "abc"}, {"abc", 2, "ab"}, {"", 0, ""}, {"a\0b", 3, "a"}};
    for (const Case& test : cases) {
        char* copy = VEL_COPY_TEXT(test.text, test.length);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, test.expected);
        // Checked at the given length as well, because the string comparison ends at the first
        // zero. For "a\0b" it sees just "a", while the terminator has to stand at index 3.
        EXPECT_EQ(copy[test.length], '\0') << test.length;
        MemoryManager_Free(copy);
    }
}

namespace {

struct Mapping {
    uintptr_t start = 0, end = 0;
    bool hugePages = false;
};

// The process's heap mappings and whether each is advised for huge pages.
std::vector<Mapping> HeapMappings() {
    std::vector<Mapping> heap;
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) return heap;
    char line[512];
    bool inHeap = false;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0, end = 0;
        // A line that opens a mapping starts with two hexadecimal addresses joined by a dash. The
        // detail lines below it do not match, so inHeap holds until the next mapping begins.
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2 && std::strchr(line, ' ')) {
            inHeap = std::strstr(line, "[heap]") != nullptr;
            if (inHeap) heap.push_back({start, end, false});
        } else if (inHeap && std::strncmp(line, "VmFlags:", 8) == 0) {
            // The flags come after the opening line of their mapping, so they belong to the entry
            // added last. The flag hg marks memory advised for huge pages.
            heap.back().hugePages = std::strstr(line, " hg") != nullptr;
        }
    }
    std::fclose(smaps);
    return heap;
}

bool HugePagesOnAdvice() {
    FILE* setting = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!setting) return false;
    char text[128] = {};
    const bool read = std::fgets(text, sizeof text, setting) != nullptr;
    std::fclose(setting);
    // The kernel puts the active choice in brackets, as in "always [madvise] never". Any choice
    // but never lets the advice take effect; an unreadable file counts as no.
    return read && std::strstr(text, "[never]") == nullptr;
}

} // namespace

// A texture's pixels (16 MB for 2048 by 2048) come from the heap's end advised for huge pages, not from a
// mapping of their own faulted in 4 KB at a time.
TEST(MemoryManager, TextureSizedBlocksComeFromTheHeapAdvisedForHugePages) {
    REQUIRE_POOLS();
    if (!HugePagesOnAdvice()) GTEST_SKIP() << "the system has no huge pages to advise";
    constexpr size_t kSize = 16u << 20;
    // Volatile keeps the compiler from removing a malloc whose memory is never used. The plain
    // malloc is called, so the test covers the settings of the process's heap.
    void* volatile block = std::malloc(kSize);
    ASSERT_NE(block, nullptr);
    // The block may begin in the heap's older part, below the advised end; it runs on into that end.
    const uintptr_t last = reinterpret_cast<uintptr_t>(block) + kSize - 1;
    bool endsInAdvisedHeap = false;
    // Read while the block is still held, since freeing it could shrink the heap and change the
    // mappings.
    for (const Mapping& mapping : HeapMappings())
        endsInAdvisedHeap |= mapping.hugePages && last >= mapping.start && last < mapping.end;
    std::free(block);
    EXPECT_TRUE(endsInAdvisedHeap);
}

namespace {

// The resident size in kB, as /proc/self/status gives it.
long ResidentKb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    // Stays -1 if the file or the line is missing, and the callers check for a positive figure.
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

// Whether freeing textures' worth of blocks under one still in use, then giving back, lowers the resident
// size by most of what was freed and leaves no part of the heap advised for huge pages.
bool GivingBackReturnsFreedBlocks() {
    constexpr size_t kBlock = 1u << 20, kBlocks = 48;
    std::vector<void*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        // Writing to the block makes its pages resident; untouched pages would not show in the
        // figures.
        std::memset(blocks.back(), 0x5A, kBlock);
    }
    // Keeps the end of the heap in use, so that the freed blocks below it cannot go back by simply
    // shortening the heap.
    void* volatile above = std::malloc(64);
    for (void* block : blocks)
        std::free(block);
    const long before = ResidentKb();
    MemoryManager_GiveBack();
    const long after = ResidentKb();
    std::free(above);
    bool advised = false;
    for (const Mapping& mapping : HeapMappings())
        advised |= mapping.hugePages;
    // 48 blocks of 1 MB are 49152 kB, so at least 32768 kB must have gone. The rest allows for
    // pages that stay with the heap.
    return before > 0 && before - after >= long(kBlocks * kBlock / 1024) * 2 / 3 && !advised;
}

} // namespace

// In a process of its own: the heap's advice for huge pages is the other tests' to see.
TEST(MemoryManager, GivingBackHandsFreedHeapPagesToTheSystemAndEndsTheHugePageAdvice) {
    REQUIRE_POOLS();
    // The child process reports through its exit code, since a failed expectation inside it would
    // not reach this one.
    EXPECT_EXIT(std::exit(GivingBackReturnsFreedBlocks() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A block freed and given back leaves the process's resident memory at once, though the heap would keep
// a freed block's pages for the next allocations.
TEST(MemoryManager, FreeAndGiveBackHandsTheBlocksPagesToTheSystem) {
    constexpr uint32_t kSize = 16u << 20;
    void* block = VEL_ALLOC(kSize, false);
    ASSERT_NE(block, nullptr);
    // Makes all 16 MB resident, so that the drop has something to measure: at least 10922 of 16384
    // kB.
    std::memset(block, 0x5A, kSize);
    const long before = ResidentKb();
    MemoryManager_FreeAndGiveBack(block);
    const long after = ResidentKb();
    ASSERT_GT(before, 0);
    EXPECT_GE(before - after, long(kSize / 1024) * 2 / 3) << before << " kB before, " << after << " kB after";
}

// A block grown by half again at a time to a size not known ahead (a download without a length), with
// other blocks taken between the steps so that it cannot grow where it lies, holds no more resident
// pages than its bytes at any step; it keeps every byte, counts its size, and its pages leave the process
// when it is freed.
TEST(MemoryManager, ABlockGrownByStepsHoldsNoMorePagesThanItsBytes) {
    REQUIRE_POOLS();
    constexpr uint32_t kFinal = 64u << 20;
    constexpr long kSlackKb = 8 << 10; // the heap's part: blocks below 1 MiB, faulted in huge pages
    // The factor 7 gives a pattern that repeats every 256 bytes. Adding the number of the megabyte
    // makes each megabyte differ from the next, so a piece copied to the wrong place is noticed.
    const auto byteAt = [](uint32_t i) { return uint8_t(i * 7 + (i >> 20)); };
    const long before = ResidentKb();
    const int64_t usedBefore = MemoryManager_TotalUsed();
    std::vector<void*> between;
    uint32_t size = 131072, filled = 0;
    auto* block = static_cast<uint8_t*>(Alloc(size));
    for (;;) {
        // Fills just the bytes added by the last step; the earlier ones have to come through each
        // growth unchanged until the final check.
        for (; filled < size; ++filled)
            block[filled] = byteAt(filled);
        // Measured after filling and before the next step, when pages of an old copy that were
        // kept would show as excess.
        const long grown = ResidentKb() - before;
        ASSERT_LE(grown, long(size / 1024) + kSlackKb) << size << " bytes";
        if (size == kFinal) break;
        between.push_back(Alloc(4096));
        // 131072 becomes 196608, then 294912, and the last step is cut to the final 64 MB, so the
        // test of size against kFinal is sure to be met.
        size = std::min(size + size / 2, kFinal);
        block = static_cast<uint8_t*>(MemoryManager_Grow(block, size, filled, __FILE__, __LINE__));
        ASSERT_NE(block, nullptr);
    }
    // Growing by a single byte must still keep all 64 MB and leave the counted size exact, as the
    // total below shows.
    block = static_cast<uint8_t*>(MemoryManager_Grow(block, kFinal + 1, kFinal, __FILE__, __LINE__));
    EXPECT_TRUE(MemoryManager_IsBlock(block));
    EXPECT_EQ(MemoryManager_TotalUsed(), usedBefore + kFinal + 1 + int64_t(between.size()) * 4096);
    for (uint32_t i = 0; i < kFinal; ++i)
        ASSERT_EQ(block[i], byteAt(i)) << i;
    const long held = ResidentKb();
    MemoryManager_Free(block);
    EXPECT_GE(held - ResidentKb(), long(kFinal / 1024) * 2 / 3);
    for (void* small : between)
        MemoryManager_Free(small);
    // Back at the starting total, so none of the steps left an old block counted.
    EXPECT_EQ(MemoryManager_TotalUsed(), usedBefore);
}
