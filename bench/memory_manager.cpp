// Pool blocks against header blocks against the C heap, one allocation and release per iteration.
#include <benchmark/benchmark.h>
#include "Platform/MemoryManager.h"
#include <cstdlib>

// Times one allocation and its release per iteration, once through MemoryManager_Alloc and once
// through malloc; 16 and 1024 bytes run in both, so those figures compare directly.
static void BM_ManagerAllocFree(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        void* block = MemoryManager_Alloc(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(block);
        MemoryManager_Free(block);
    }
}
BENCHMARK(BM_ManagerAllocFree)->Arg(16)->Arg(256)->Arg(16384)->Arg(1024);

static void BM_MallocFree(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = malloc(size);
        // Without this the compiler may remove the malloc and free pair, as nothing reads the
        // block.
        benchmark::DoNotOptimize(block);
        free(block);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(1024);
