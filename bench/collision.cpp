// The collision phase at the size of a busy room: 2,000 instances of 32 by 32 over 3,200 by 1,800,
// 200 of them moving 2 pixels a step, two objects with collision events against each other. Each
// figure is one phase, the dirty-list update included; the spatial variant should stay under 1 ms.
// Then the R-tree's own operations over 2,000 entries.
#include "instance_scene.h"
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace bench_scene;

void CollisionPhase(benchmark::State& state, bool spatialIndex) {
    Scene scene(spatialIndex);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Move();
        state.ResumeTiming();
        HandleCollision();
    }
}

void SpatialCollisionPhase(benchmark::State& state) {
    CollisionPhase(state, true);
}
void PairTableCollisionPhase(benchmark::State& state) {
    CollisionPhase(state, false);
}
BENCHMARK(SpatialCollisionPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(PairTableCollisionPhase)->Unit(benchmark::kMicrosecond);

// Entries are stored, never followed.
CInstance* Entry(int32_t n) {
    return reinterpret_cast<CInstance*>(static_cast<uintptr_t>(n + 1) * 16);
}

std::vector<RTreeRect> Rects() {
    std::mt19937 random(11);
    std::vector<RTreeRect> rects;
    for (int32_t i = 0; i < InstanceCount; ++i) {
        const auto left = static_cast<int32_t>(random() % RoomWidth);
        const auto top = static_cast<int32_t>(random() % RoomHeight);
        rects.push_back({left, top, left + 31, top + 31});
    }
    return rects;
}

void TreeInsertAndRemove(benchmark::State& state) {
    const std::vector<RTreeRect> rects = Rects();
    RTree tree;
    for (auto _ : state) {
        for (int32_t i = 0; i < InstanceCount; ++i)
            tree.Insert(rects[i], Entry(i));
        for (int32_t i = 0; i < InstanceCount; ++i)
            tree.Remove(rects[i], Entry(i), false);
    }
    state.SetItemsProcessed(state.iterations() * 2 * InstanceCount);
}
BENCHMARK(TreeInsertAndRemove)->Unit(benchmark::kMicrosecond);

void TreeSearch(benchmark::State& state) {
    const std::vector<RTreeRect> rects = Rects();
    RTree tree;
    for (int32_t i = 0; i < InstanceCount; ++i)
        tree.Insert(rects[i], Entry(i));
    for (auto _ : state) {
        int32_t hits = 0;
        for (const RTreeRect& rect : rects)
            hits += tree.Search(rect, nullptr, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * InstanceCount);
}
BENCHMARK(TreeSearch)->Unit(benchmark::kMicrosecond);

} // namespace
