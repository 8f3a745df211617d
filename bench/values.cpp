// Hot paths of the value layer: arithmetic, concatenation, copy-on-write array writes, comparison.
#include "Value/ScriptValue.h"
#include "Value/ValueArithmetic.h"
#include "Value/Value_Compare.h"
#include <benchmark/benchmark.h>

namespace {

ScriptValue Number(double real) {
    ScriptValue value;
    ValueSetReal(&value, real);
    return value;
}

void NumberAdd(benchmark::State& state) {
    ScriptValue a = Number(1.5), b = Number(2.25), result;
    for (auto _ : state) {
        ValueAdd(&result, &a, &b);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(NumberAdd);

// The sum feeds the next pass, so a grows by 1 each time and every addition depends on the one
// before.
void NumberAddAssign(benchmark::State& state) {
    ScriptValue a = Number(0), b = Number(1);
    for (auto _ : state) {
        ValueAddAssign(&a, &b);
        benchmark::DoNotOptimize(a.real);
    }
}
BENCHMARK(NumberAddAssign);

void Int32Mul(benchmark::State& state) {
    ScriptValue a, b, result;
    // Number makes only reals, so kind and flags are filled in by hand. The operands stay 7 and 3,
    // and the product never grows towards overflow.
    a.kind = b.kind = VALUE_INT32;
    a.flags = b.flags = 0;
    a.i32 = 7;
    b.i32 = 3;
    for (auto _ : state) {
        ValueMul(&result, &a, &b);
        benchmark::DoNotOptimize(result.i32);
    }
}
BENCHMARK(Int32Mul);

void StringConcatenation(benchmark::State& state) {
    ScriptValue a, b, result;
    ValueMakeString(&a, "player_");
    ValueMakeString(&b, "score");
    for (auto _ : state) {
        ValueAdd(&result, &a, &b);
        benchmark::DoNotOptimize(result.str);
        // Freed on each pass, so the time covers making and releasing the joined string.
        ValueFree(&result);
    }
    ValueFree(&a);
    ValueFree(&b);
}
BENCHMARK(StringConcatenation);

void StringAssign(benchmark::State& state) {
    ScriptValue a, b;
    ValueMakeString(&a, "shared");
    ValueSetUndefined(&b);
    for (auto _ : state) {
        // From the second pass on, b already holds a string, so what is timed is replacing one
        // string by another, not filling an undefined value.
        ValueAssign(&b, &a);
        benchmark::DoNotOptimize(b.str);
    }
    ValueFree(&a);
    ValueFree(&b);
}
BENCHMARK(StringAssign);

void ArrayWriteByOwner(benchmark::State& state) {
    ScriptValue array, holder, element = Number(1);
    ValueSetUndefined(&array);
    ValueSetUndefined(&holder);
    // Writing index 99 first gives the array its full 100 elements, so the loop's indices 0 to 99
    // never make it grow. The holder shares the array, yet the writes go through its owner.
    ValueArraySet(&array, &element, 99);
    ValueAssign(&holder, &array);
    int32_t index = 0;
    for (auto _ : state) {
        ValueArraySet(&array, &element, index);
        index = (index + 1) % 100;
    }
    ValueFree(&array);
    ValueFree(&holder);
}
BENCHMARK(ArrayWriteByOwner);

// A holder that does not own a shared array copies all of it before each write.
void ArrayWriteCopyOnWrite(benchmark::State& state) {
    ScriptValue owner, holder, element = Number(1);
    ValueSetUndefined(&owner);
    ValueSetUndefined(&holder);
    ValueArraySet(&owner, &element, int32_t(state.range(0)) - 1);
    for (auto _ : state) {
        // Sharing is set up again on each pass: the write below leaves the holder with a copy of
        // its own, and without this line only the first pass would copy.
        ValueAssign(&holder, &owner);
        ValueArraySet(&holder, &element, 0);
    }
    ValueFree(&owner);
    ValueFree(&holder);
}
BENCHMARK(ArrayWriteCopyOnWrite)->Arg(10)->Arg(100)->Arg(1000);

void CompareNumbers(benchmark::State& state) {
    // The numbers differ by 1e-11, so they are unequal as doubles and the epsilon decides the
    // outcome.
    ScriptValue a = Number(1), b = Number(1.00000000001);
    for (auto _ : state)
        benchmark::DoNotOptimize(Value_Compare(&a, &b, ComparisonEpsilon));
}
BENCHMARK(CompareNumbers);

void CompareStrings(benchmark::State& state) {
    ScriptValue a, b;
    // The texts agree in their first 16 characters and differ only by the final "s", so the
    // comparison has to run to the end of the shorter one.
    ValueMakeString(&a, "obj_enemy_walker");
    ValueMakeString(&b, "obj_enemy_walkers");
    for (auto _ : state)
        benchmark::DoNotOptimize(Value_Compare(&a, &b, ComparisonEpsilon));
    ValueFree(&a);
    ValueFree(&b);
}
BENCHMARK(CompareStrings);

} // namespace
