// Maps and lists against the standard containers on 100,000 prepared keys, and a map lookup through the
// built-in dispatcher. Each pair runs in the same process so their ratio compares like with like.
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Data_Structures.h"
#include "Support/Support_Data_Structures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int KeyCount = 100000;

// Each key in two forms at the same index, text for the standard containers and script value for
// the runtime's, so both sides handle the same strings in the same order.
struct Keys {
    std::vector<std::string> texts;
    std::vector<ScriptValue> values;
    Keys() {
        for (int i = 0; i < KeyCount; ++i) {
            // The largest product, 99,999 * 7919 = 791,892,081, fits an int, so the keys are all
            // distinct.
            texts.push_back("player_" + std::to_string(i * 7919));
            ScriptValue key;
            ValueMakeString(&key, texts.back().c_str());
            values.push_back(key);
        }
    }
};

const Keys& SharedKeys() {
    // Built on the first call and then shared. Each benchmark calls this before its loop, so
    // preparing the keys is never timed.
    static const Keys keys;
    return keys;
}

ScriptValue Number(double real) {
    ScriptValue value;
    ValueSetReal(&value, real);
    return value;
}

void MapAdd(benchmark::State& state) {
    const Keys& keys = SharedKeys();
    const ScriptValue one = Number(1);
    for (auto _ : state) {
        // A new map each iteration, so growing from empty is part of the cost. Clearing is paused
        // out of the timing, and the destructor then runs on an emptied map.
        CDS_Map map;
        for (const ScriptValue& key : keys.values)
            map.Add(&key, &one);
        benchmark::DoNotOptimize(map.Size());
        state.PauseTiming();
        map.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(MapAdd)->Unit(benchmark::kMillisecond);

void StdMapAdd(benchmark::State& state) {
    const Keys& keys = SharedKeys();
    for (auto _ : state) {
        std::unordered_map<std::string, double> map;
        // emplace copies the key's text into the map, and that copying is timed.
        for (const std::string& key : keys.texts)
            map.emplace(key, 1.0);
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming();
        map.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(StdMapAdd)->Unit(benchmark::kMillisecond);

void MapFind(benchmark::State& state) {
    const Keys& keys = SharedKeys();
    const ScriptValue one = Number(1);
    CDS_Map map;
    for (const ScriptValue& key : keys.values)
        map.Add(&key, &one);
    for (auto _ : state) {
        double sum = 0;
        for (const ScriptValue& key : keys.values)
            sum += map.Find(&key)->value.real;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(MapFind)->Unit(benchmark::kMillisecond);

void StdMapFind(benchmark::State& state) {
    const Keys& keys = SharedKeys();
    std::unordered_map<std::string, double> map;
    for (const std::string& key : keys.texts)
        map.emplace(key, 1.0);
    for (auto _ : state) {
        // Summing the values makes each lookup's result count, so the compiler cannot drop the
        // search; the total is 100,000.
        double sum = 0;
        for (const std::string& key : keys.texts)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(StdMapFind)->Unit(benchmark::kMillisecond);

void ListAddAndGet(benchmark::State& state) {
    const ScriptValue value = Number(2);
    for (auto _ : state) {
        // The list is built, read and destroyed inside the timed part, as the vector is in its
        // counterpart.
        CDS_List list;
        for (int i = 0; i < KeyCount; ++i)
            list.Add(&value);
        double sum = 0;
        for (int i = 0; i < KeyCount; ++i)
            sum += list.GetValue(i)->real;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ListAddAndGet)->Unit(benchmark::kMillisecond);

void VectorAddAndGet(benchmark::State& state) {
    const ScriptValue value = Number(2);
    for (auto _ : state) {
        std::vector<ScriptValue> list;
        for (int i = 0; i < KeyCount; ++i) {
            ScriptValue copy;
            // Goes through ValueCopy, so the vector's side also pays for the runtime's own value
            // copy on each add.
            ValueCopy(&copy, &value);
            list.push_back(copy);
        }
        double sum = 0;
        for (int i = 0; i < KeyCount; ++i)
            sum += list[size_t(i)].real;
        benchmark::DoNotOptimize(sum);
        // The entries are released by hand, and this is timed too.
        for (ScriptValue& entry : list)
            ValueFree(&entry);
    }
}
BENCHMARK(VectorAddAndGet)->Unit(benchmark::kMillisecond);

// One ds_map_find_value call as compiled code makes it, on the 100,000-key map.
void FindValueThroughDispatcher(benchmark::State& state) {
    const Keys& keys = SharedKeys();
    // Registers the functions only when the table is empty, since the lookup by name below needs
    // them there. The name is resolved once, and the loop calls by index.
    if (BuiltinFunctionCount == 0) Function_Data_Structures_Init();
    int32_t findValue = -1;
    BuiltinFunction_Find("ds_map_find_value", &findValue);
    const ScriptValue one = Number(1);
    const int32_t id = DS_MapCreate();
    for (const ScriptValue& key : keys.values)
        DS_GetMap(id)->Add(&key, &one);
    ScriptValue mapId = Number(id);
    ScriptValue result;
    ValueSetUndefined(&result);
    size_t next = 0;
    for (auto _ : state) {
        // A local copy, because the argument array takes non-const pointers and the shared keys
        // are const.
        ScriptValue key = keys.values[next];
        ScriptValue* args[2] = {&mapId, &key};
        CallBuiltinByIndex(nullptr, nullptr, &result, 2, findValue, args);
        benchmark::DoNotOptimize(result.real);
        // Each iteration is a single lookup, unlike the full passes above, so the position carries
        // over and returns to 0 after key 99,999.
        next = next + 1 == keys.values.size() ? 0 : next + 1;
    }
    // The library may run this function several times while it settles the iteration count;
    // destroying the map by id keeps those runs from piling up maps.
    DS_MapDestroy(id);
}
BENCHMARK(FindValueThroughDispatcher);

} // namespace
