// Instances at scale: creating and destroying them in either order, each made at the front of the
// depth order and listed by a class with a parent, and finding them by id. Each figure is the time of
// one operation; the 100,000 figures should stay within a small factor of the 10,000 ones.
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Object/QQObjectBase.h"
#include "Room/CRoom.h"
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t FirstId = INSTANCE_ID_BASE + 1;

// A child class with a parent, so every instance joins three class lists.
int32_t ChildClass() {
    static int32_t child = -1;
    if (child < 0) {
        const int32_t parent = Object_Add();
        child = Object_Add();
        Object_SetParent(child, parent);
    }
    return child;
}

// Made newest at the front of the depth order: each new instance is shallower than all before it.
std::vector<CInstance*> Create(CRoom& room, int32_t count) {
    std::vector<CInstance*> made;
    made.reserve(static_cast<size_t>(count));
    const int32_t object = ChildClass();
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(0, 0, FirstId + i, object, true);
        instance->depth = -static_cast<float>(i);
        InstanceList_InsertByDepth(&room.activeInstances, instance);
        InstanceIdMap_Insert(instance);
        made.push_back(instance);
    }
    return made;
}

void Destroy(CRoom& room, const std::vector<CInstance*>& made, bool newestFirst) {
    const size_t count = made.size();
    for (size_t i = 0; i < count; ++i)
        InstanceList_RemoveAndDispose(&room.activeInstances, made[newestFirst ? count - 1 - i : i],
                                      INSTANCE_DELETE);
}

void PerOperation(benchmark::State& state, int64_t operationsPerIteration) {
    state.counters["per_op"] =
        benchmark::Counter(static_cast<double>(operationsPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CreateAndDestroy(benchmark::State& state, bool newestFirst) {
    const auto count = static_cast<int32_t>(state.range(0));
    CRoom room;
    for (auto _ : state) {
        std::vector<CInstance*> made = Create(room, count);
        Destroy(room, made, newestFirst);
    }
    PerOperation(state, 2 * int64_t{count});
}

void CreateAndDestroyOldestFirst(benchmark::State& state) {
    CreateAndDestroy(state, false);
}
void CreateAndDestroyNewestFirst(benchmark::State& state) {
    CreateAndDestroy(state, true);
}
BENCHMARK(CreateAndDestroyOldestFirst)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CreateAndDestroyNewestFirst)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void LookUpEveryId(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    CRoom room;
    std::vector<CInstance*> made = Create(room, count);
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(InstanceById(FirstId + i));
    }
    PerOperation(state, count);
    Destroy(room, made, false);
}
BENCHMARK(LookUpEveryId)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
