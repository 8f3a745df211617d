// The mixer's cost: 64 looping 44.1 kHz 16-bit stereo voices mixed to the 48 kHz device. One
// iteration is one second of output (30 updates of 1,600 frames); the budget is 20 ms.
#include "Sound/QQOpenAL/ALInternal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace QQOpenAL;

namespace {

void BM_MixOneSecondOf64Voices(benchmark::State& state) {
    ALCdevice_offline* device = alcOpenOfflineDevice();
    ALCcontext_struct* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    constexpr int kVoices = 64;
    std::vector<std::vector<int16_t>> samples(kVoices);
    uint32_t sources[kVoices], buffers[kVoices];
    alGenSources(kVoices, sources);
    alGenBuffers(kVoices, buffers);
    for (int v = 0; v < kVoices; ++v) {
        samples[size_t(v)].resize(44100 * 2);
        for (size_t i = 0; i < samples[size_t(v)].size(); ++i)
            samples[size_t(v)][i] = static_cast<int16_t>((i * (v + 3)) % 20000 - 10000);
        alBufferData(buffers[v], AL_FORMAT_STEREO16, samples[size_t(v)].data(),
                     static_cast<int32_t>(samples[size_t(v)].size() * 2), 44100);
        alSourcei(sources[v], AL_BUFFER, static_cast<int32_t>(buffers[v]));
        alSourcei(sources[v], AL_LOOPING, 1);
        alSource3f(sources[v], AL_POSITION, float(v % 8) - 4.0f, 0.0f, float(v / 8) - 4.0f);
        alSourcef(sources[v], AL_GAIN, 0.2f);
        alSourcePlay(sources[v]);
    }
    std::vector<int16_t> out(1600 * 2);
    for (auto _ : state) {
        for (int update = 0; update < 30; ++update)
            device->Render(out.data(), 1600);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["budget_ms"] = 20;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    delete device;
    ALu_Free();
}
BENCHMARK(BM_MixOneSecondOf64Voices)->Unit(benchmark::kMillisecond);

} // namespace
