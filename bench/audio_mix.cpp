// The mixer's cost: 64 looping 44.1 kHz 16-bit stereo voices mixed to the 48 kHz device. One
// iteration is one second of output (30 updates of 1,600 frames); the budget is 20 ms. In the second
// benchmark 32 of the 64 voices are positional with distance falloff (as emitters play them), and a sync
// group of four Ogg sounds joins them, its player refilling between updates (decoding included); its
// budget is 1.5 times the first's.
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sync.h"
#include "Sound/QQOpenAL/ALInternal.h"
#include "tests/engine/Sound/AudioTestSupport.h"

#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace QQOpenAL;

namespace {

// Looping stereo voices of 44.1 kHz samples on new sources, spread around the listener.
struct LoopingVoices {
    // Makes the voices and starts them at once, so a context must already be current. A
    // distanceModel of 0 skips the falloff settings and leaves each source with its defaults.
    LoopingVoices(int count, int32_t distanceModel, float spacing) : samples(size_t(count)) {
        sources.resize(size_t(count));
        buffers.resize(size_t(count));
        alGenSources(count, sources.data());
        alGenBuffers(count, buffers.data());
        for (int v = 0; v < count; ++v) {
            std::vector<int16_t>& data = samples[size_t(v)];
            data.resize(44100 * 2);
            // A sawtooth from -10000 to 9999 whose step is v + 3, so no two voices hold the same
            // samples: voice 0 climbs by 3 per value, voice 63 by 66.
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<int16_t>((i * size_t(v + 3)) % 20000 - 10000);
            const uint32_t source = sources[size_t(v)];
            // The size is in bytes: 88,200 values of 2 bytes make 176,400, one second of stereo.
            alBufferData(buffers[size_t(v)], AL_FORMAT_STEREO16, data.data(),
                         static_cast<int32_t>(data.size() * 2), 44100);
            alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffers[size_t(v)]));
            alSourcei(source, AL_LOOPING, 1);
            // Rows of eight on the horizontal plane. With a spacing of 150, voice 10 falls in
            // column 2 of row 1, at x = -300, z = -450.
            alSource3f(source, AL_POSITION, spacing * (float(v % 8) - 4.0f), 0.0f,
                       spacing * (float(v / 8) - 4.0f));
            alSourcef(source, AL_GAIN, 0.2f);
            if (distanceModel != 0) {
                alSourcei(source, AL_DISTANCE_MODEL, distanceModel);
                alSourcef(source, AL_REFERENCE_DISTANCE, 100.0f);
                alSourcef(source, AL_MAX_DISTANCE, 1000.0f);
                alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
            }
            alSourcePlay(source);
        }
    }
    std::vector<std::vector<int16_t>> samples;
    std::vector<uint32_t> sources, buffers;
};

// Declared first in each benchmark, because generating sources and buffers needs the current
// context it sets up.
struct OfflineContext {
    OfflineContext() : device(alcOpenOfflineDevice()), context(alcCreateContext(device, nullptr)) {
        alcMakeContextCurrent(context);
    }
    ~OfflineContext() {
        // The context stops being current before it is destroyed, and the device goes only after
        // the context that was created on it.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        delete device;
        ALu_Free();
    }
    // Must stay ahead of context: members initialise in declaration order, and the context is
    // created from the device.
    ALCdevice_offline* device;
    ALCcontext_struct* context;
};

void BM_MixOneSecondOf64Voices(benchmark::State& state) {
    OfflineContext offline;
    LoopingVoices voices(64, 0, 1.0f);
    std::vector<int16_t> out(1600 * 2);
    for (auto _ : state) {
        for (int update = 0; update < 30; ++update)
            offline.device->Render(out.data(), 1600);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["budget_ms"] = 20;
}
BENCHMARK(BM_MixOneSecondOf64Voices)->Unit(benchmark::kMillisecond);

// At 48 kHz the steps of 0.013 and 0.021 radians a frame give tones of about 99 Hz on channel 0
// and 160 Hz on the other.
float Layer(long frame, int channel) {
    return 0.3f * std::sin(float(frame) * (channel ? 0.021f : 0.013f));
}

void BM_MixOneSecondWithEmittersAndASyncGroup(benchmark::State& state) {
    OfflineContext offline;
    LoopingVoices voices(32, 0, 1.0f);
    // Four rows put the emitters 150 to 849 units from the origin, between the reference distance
    // of 100 and the maximum of 1000, so no distance is clamped for a listener there. The gain
    // factor runs from 100/150 = 0.67 down to about 0.12.
    LoopingVoices emitters(32, AL_INVERSE_DISTANCE_CLAMPED, 150.0f);
    // All four sounds point into this one image, so it must outlive them and the group.
    const std::vector<uint8_t> image = audiotest::EncodeOgg(2, 48000, 48000, Layer);
    std::vector<std::unique_ptr<CAudioSound>> layers;
    OggSyncThread group(0, true, 32);
    group.Start(false);
    for (int i = 0; i < 4; ++i) {
        auto sound = std::make_unique<CAudioSound>();
        sound->compressed = true;
        sound->compressedData = image.data();
        sound->compressedLength = static_cast<uint32_t>(image.size());
        sound->gain = 0.5f;
        // The group gets a raw pointer while layers owns the sound; moving the unique_ptr
        // afterwards leaves the sound's address unchanged.
        group.AddSound(sound.get());
        layers.push_back(std::move(sound));
    }
    group.Ask(OggSyncThread::Request::Start);
    // This first cycle after the start request runs before the timed loop, so its cost is not
    // measured.
    group.Cycle();
    std::vector<int16_t> out(1600 * 2);
    for (auto _ : state) {
        for (int update = 0; update < 30; ++update) {
            offline.device->Render(out.data(), 1600);
            group.Cycle();
        }
        benchmark::DoNotOptimize(out.data());
    }
    group.StopThread();
    state.counters["budget_ms"] = 30;
}
BENCHMARK(BM_MixOneSecondWithEmittersAndASyncGroup)->Unit(benchmark::kMillisecond);

} // namespace
