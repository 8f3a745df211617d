// Array.prototype.sort of 100,000 seeded numbers in the script-object runtime, with the default text
// comparison and with a numeric comparison function, beside Node doing the same sorts in the same run
// (skipped when Node is not installed).
#include "peer_support.h"

#include <benchmark/benchmark.h>
#include <string>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_ArraySort.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

namespace {

constexpr int32_t COUNT = 100000;

void Library() {
    static const bool ready = [] {
        GlobalObject = QQObject_Alloc(0, VALUE_UNSET, false);
        ObjectStyleMode = true;
        JS_Library_Setup();
        return true;
    }();
    (void)ready;
}

// The same numbers every run, and the same ones Node's script makes: integers below a million from one
// Park-Miller sequence (exact in Node's doubles too).
ScriptValue SeededArray() {
    ScriptValue array;
    QQObjectBase* object = Array_New(&array, COUNT);
    uint64_t seed = 2026;
    for (int32_t i = 0; i < COUNT; ++i) {
        seed = seed * 16807 % 2147483647;
        ScriptValue number;
        ValueSetReal(&number, double(seed % 1000000));
        Array_SetIndex(object, uint32_t(i), &number);
    }
    return array;
}

void Difference(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    ValueSetReal(result, args[0].real - args[1].real);
}

void Sort(benchmark::State& state, bool withComparison) {
    Library();
    ScriptValue comparison;
    JS_NewBuiltinFunction(&comparison, Difference, 2, false);
    for (auto _ : state) {
        state.PauseTiming();
        ScriptValue array = SeededArray();
        state.ResumeTiming();
        ScriptValue result;
        ValueSetUndefined(&result);
        ArrayProto_Sort(&result, JS_AsSelf(array.obj), nullptr, withComparison ? 1 : 0, &comparison);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        QQObject_Free(Array_ElementStore(array.obj));
        QQObject_Free(array.obj);
        state.ResumeTiming();
    }
}

void BM_SortText(benchmark::State& state) {
    Sort(state, false);
}
void BM_SortNumbers(benchmark::State& state) {
    Sort(state, true);
}

// Node's own timing of the same sort, in milliseconds; negative when Node did not run.
double NodeSortMilliseconds(bool withComparison) {
    const std::string script = std::string("const a=[];let s=2026;for(let i=0;i<") + std::to_string(COUNT) +
                               ";i++){s=s*16807%2147483647;a.push(s%1000000);}"
                               "const t=process.hrtime.bigint();a.sort(" +
                               (withComparison ? "(x,y)=>x-y" : "") +
                               ");console.log(Number(process.hrtime.bigint()-t)/1e6);";
    const std::string output = bench_peer::RunCapture({"node", "-e", script});
    return output.empty() ? -1 : std::atof(output.c_str());
}

void NodePeer(benchmark::State& state, bool withComparison) {
    for (auto _ : state) {
        const double milliseconds = NodeSortMilliseconds(withComparison);
        if (milliseconds < 0) {
            state.SkipWithError("node is not installed");
            return;
        }
        state.SetIterationTime(milliseconds / 1000);
    }
}

void BM_NodeSortText(benchmark::State& state) {
    NodePeer(state, false);
}
void BM_NodeSortNumbers(benchmark::State& state) {
    NodePeer(state, true);
}

} // namespace

BENCHMARK(BM_SortText)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NodeSortText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SortNumbers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NodeSortNumbers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
