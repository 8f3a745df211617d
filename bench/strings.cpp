// Position loops and replacement over long texts: a loop over string_char_at must cost about as much
// per character on 1 MB as on 1 KB, and string_replace_all must stay near a plain find-and-append loop.
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Math.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

// Looks the three functions up by name once, so that the timed loops call by index. The table is
// emptied, then filled by Function_Math_Init, and only then searched.
struct Builtins {
    int32_t length = -1, charAt = -1, replaceAll = -1;
    Builtins() {
        BuiltinFunction_FreeAll();
        Function_Math_Init();
        BuiltinFunction_Find("string_length", &length);
        BuiltinFunction_Find("string_char_at", &charAt);
        BuiltinFunction_Find("string_replace_all", &replaceAll);
    }
};
const Builtins& Ids() {
    static const Builtins ids;
    return ids;
}

// About `bytes` bytes of text; with mixed, every fourth character is the two-byte "é".
std::string MakeText(size_t bytes, bool mixed) {
    std::string text;
    // i counts characters while the limit counts bytes. Mixed text takes 5 bytes for 4 characters
    // and may pass the limit by one byte: asking for 1024 gives 1025 bytes and 820 characters.
    for (size_t i = 0; text.size() < bytes; ++i)
        text += (mixed && i % 4 == 3) ? "\xC3\xA9" : std::string(1, char('a' + i % 3));
    return text;
}

// Takes at most four arguments, the size of the list. The returned number means something only
// when the function yields a real; callers that expect a string ignore it.
double Call(int32_t id, ScriptValue* result, std::initializer_list<ScriptValue*> args) {
    ScriptValue* list[4];
    int32_t count = 0;
    for (ScriptValue* arg : args)
        list[count++] = arg;
    CallBuiltinByIndex(nullptr, nullptr, result, count, id, list);
    return result->real;
}

// Nanoseconds per character of `for (i = 1; i <= string_length(s); i++) string_char_at(s, i)`.
double CharLoopNanoseconds(const std::string& text, int repeats) {
    ScriptValue s, position, result, length;
    ValueMakeString(&s, text.c_str());
    ValueSetUndefined(&result);
    ValueSetUndefined(&length);
    int64_t characters = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r) {
        // The length is asked for again at every step, as the script loop would do. A
        // string_length or string_char_at that scanned the text from its start would make the 1 MB
        // run grow with the square of the length.
        for (int32_t i = 1; i <= Call(Ids().length, &length, {&s}); ++i) {
            ValueSetReal(&position, i);
            Call(Ids().charAt, &result, {&s, &position});
            ++characters;
        }
    }
    const double elapsed =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    ValueFree(&s);
    ValueFree(&result);
    // Divided by characters visited, not bytes, so ASCII and mixed texts can be compared.
    return elapsed / double(characters);
}

void CharAtLoopRatio(benchmark::State& state, bool mixed) {
    const std::string small = MakeText(1024, mixed), large = MakeText(1 << 20, mixed);
    double ratio = 0;
    for (auto _ : state) {
        // 1024 passes over 1 KB and one pass over 1 MB visit about the same number of characters,
        // so the ratio shows only the effect of text length. Constant cost per character gives
        // about 1; a scan from the start each time would give a ratio in the hundreds.
        const double perSmall = CharLoopNanoseconds(small, 1024);
        const double perLarge = CharLoopNanoseconds(large, 1);
        ratio = perLarge / perSmall;
        state.counters["ns_per_char_1KB"] = perSmall;
        state.counters["ns_per_char_1MB"] = perLarge;
    }
    state.counters["ratio_1MB_to_1KB"] = ratio; // at most 3
}
BENCHMARK_CAPTURE(CharAtLoopRatio, ascii, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CharAtLoopRatio, quarter_multibyte, true)->Iterations(3)->Unit(benchmark::kMillisecond);

// Copies the stretch before each match, then the replacement, and goes on after the match, so
// replaced text is not searched again: "xax" becomes "xbbx". The search text must not be empty,
// since an empty match would never move the position on.
std::string PlainReplaceAll(const std::string& text, const std::string& find, const std::string& with) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t found; (found = text.find(find, at)) != std::string::npos; at = found + find.size()) {
        out.append(text, at, found - at);
        out += with;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// One "a" in every ten bytes of 1 MB: about 100k matches.
std::string ReplaceText(bool mixed) {
    std::string text;
    // An "a" falls on even positions and "é" on odd ones, so they never compete. In the mixed text
    // 20 characters take 25 bytes, which leaves about 84k matches.
    for (size_t i = 0; text.size() < (1 << 20); ++i)
        text += i % 10 == 0 ? "a" : ((mixed && i % 4 == 3) ? "\xC3\xA9" : "x");
    return text;
}

void ReplaceAllRatio(benchmark::State& state, bool mixed) {
    const std::string text = ReplaceText(mixed);
    ScriptValue s, find, with, result;
    ValueMakeString(&s, text.c_str());
    ValueMakeString(&find, "a");
    ValueMakeString(&with, "bb");
    ValueSetUndefined(&result);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Call(Ids().replaceAll, &result, {&s, &find, &with});
        ours = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        std::string expected = PlainReplaceAll(text, "a", "bb");
        // Keeps the compiler from dropping the plain replacement, whose result is not used
        // otherwise.
        benchmark::DoNotOptimize(expected.data());
        plain = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["builtin_us"] = ours;
    state.counters["std_string_us"] = plain;
    // Taken from the last iteration, because both times are overwritten on each pass.
    state.counters["ratio"] = ours / plain; // at most 5
    ValueFree(&s);
    ValueFree(&find);
    ValueFree(&with);
    ValueFree(&result);
}
BENCHMARK_CAPTURE(ReplaceAllRatio, ascii, false)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReplaceAllRatio, quarter_multibyte, true)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
