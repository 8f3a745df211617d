// font_add of DejaVu Sans Bold at 24 points, characters 32 to 128: the face's metrics and kerning pairs
// for all of its characters. The game adds six such fonts at start, so each must stay near 30 ms.
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Base/LoadSave.h"
#include <benchmark/benchmark.h>

namespace {

void FontAddDejaVuSansBold24(benchmark::State& state) {
    LoadSave_SetGameDirectory("/usr/share/fonts/truetype/dejavu");
    Font_Reset();
    size_t pairs = 0;
    for (auto _ : state) {
        CFontKJ font("DejaVuSans-Bold.ttf", 24, false, false, 32, 128);
        benchmark::DoNotOptimize(font.GlyphCount());
        state.PauseTiming();
        pairs = 0;
        for (int32_t i = 0; i < font.GlyphCount(); ++i)
            pairs += font.GlyphAt(i)->kerningCount;
        state.ResumeTiming();
    }
    state.counters["kerning pairs"] = double(pairs);
    Font_Shutdown();
    LoadSave_SetGameDirectory("");
}
BENCHMARK(FontAddDejaVuSansBold24)->Unit(benchmark::kMillisecond);

} // namespace
