// String.prototype.split of a 1 MB text by a RegExp in the script-object runtime (the split routine behind
// the method, into a new Array), beside Node's split of the same text in the same run when node is installed
// (counter node_ms, and node_ratio = ours / Node's). The String object a script's call would wrap the text in
// is left out: it holds one property per code unit, whose million names the name table cannot take in
// reasonable time (it grows by 16 entries and scans for a free one on every name).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include "Value/ScriptValue.h"
#include "Code/VM_GC.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_RegExp.h"
#include "Javascript/JS_StringRegExp.h"
#include "Object/QQObjectBase.h"
#include "bench/peer_support.h"

namespace {

constexpr size_t TEXT_BYTES = 1 << 20;
const char* const SEPARATOR = "[,;] ?";

// "item0, item1, item2, item3, item4; item5, ..." cut to 1 MB; Node's script below builds the same text.
std::string MakeText() {
    std::string text;
    for (int i = 0; text.size() < TEXT_BYTES; ++i)
        text += "item" + std::to_string(i % 997) + (i % 5 == 4 ? "; " : ", ");
    text.resize(TEXT_BYTES);
    return text;
}

const char* const NodeScript = R"(
let text = '';
for (let i = 0; text.length < 1048576; ++i) text += 'item' + (i % 997) + (i % 5 == 4 ? '; ' : ', ');
text = text.slice(0, 1048576);
const separator = /[,;] ?/;
let pieces = 0;
const times = [];
for (let round = 0; round < 15; ++round) {
  const start = process.hrtime.bigint();
  pieces = text.split(separator).length;
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
console.log('node_ms=' + times[7] + ' pieces=' + pieces);
)";

// Node's median milliseconds for the split, or a negative number when node is not installed.
double NodeMilliseconds() {
    static const double milliseconds = [] {
        const std::string output = bench_peer::RunCapture({"node", "-e", NodeScript});
        const size_t at = output.find("node_ms=");
        return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + 8);
    }();
    return milliseconds;
}

struct Library {
    Library() {
        ObjectStyleMode = true;
        GlobalObject = QQObject_Alloc(0, VALUE_UNSET, false);
        JS_Library_Reset();
        JS_Library_Setup();
        ValueMakeString(&text, MakeText().c_str());
        ScriptValue pattern;
        ValueMakeString(&pattern, SEPARATOR);
        RegExp_Construct(&separator, nullptr, nullptr, 1, &pattern);
        ValueFree(&pattern);
        // Held by the global object, so the collector between rounds keeps it.
        GlobalObject->SetOwnedValue("benchSeparator", &separator, 0);
    }
    ScriptValue text, separator;
};

void BM_SplitByRegExp(benchmark::State& state) {
    static Library library;
    int64_t pieces = 0;
    double seconds = 0;
    for (auto _ : state) {
        ScriptValue result;
        const auto start = std::chrono::steady_clock::now();
        Array_New(&result, 0);
        String_SplitRegExp(&result, library.separator.obj, library.text.str->text, -1,
                           library.text.str->length);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pieces = Array_ElementStore(result.obj)->slotCount;
        state.PauseTiming();
        GC_MarkAndSweep(nullptr);
        state.ResumeTiming();
    }
    state.counters["pieces"] = double(pieces);
    const double ours = seconds * 1000 / double(state.iterations());
    state.counters["ms"] = ours;
    const double node = NodeMilliseconds();
    if (node > 0) {
        state.counters["node_ms"] = node;
        state.counters["node_ratio"] = ours / node;
    }
}
BENCHMARK(BM_SplitByRegExp)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
