#pragma once
// An offline audio layer (no thread, no sound card) with an injected clock, and sound fixtures:
// WAV images built in memory and Ogg Vorbis images encoded with libvorbisenc.

#include "Sound/QQOpenAL/ALInternal.h"
#include "Support/Support_Various.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace audiotest {

inline int64_t g_now = 1000000;
inline int64_t FakeClock() {
    return g_now;
}
inline void NoWait(int64_t) {}

// A current context on a thread-less 48 kHz stereo device; everything is freed at the end.
class OfflineAudio {
  public:
    OfflineAudio() {
        g_now = 1000000;
        Timing_SetClock(FakeClock, NoWait);
        device = QQOpenAL::alcOpenOfflineDevice();
        context = QQOpenAL::alcCreateContext(device, nullptr);
        QQOpenAL::alcMakeContextCurrent(context);
        QQOpenAL::ALu_SetLastMixTime(0);
        QQOpenAL::ALu_SetTickTime(0);
    }
    ~OfflineAudio() {
        QQOpenAL::alcMakeContextCurrent(nullptr);
        QQOpenAL::alcDestroyContext(context);
        delete device;
        QQOpenAL::ALu_Free();
        QQOpenAL::alGetError();
        Timing_SetClock(nullptr, nullptr);
    }
    // Renders frames of 16-bit stereo, interleaved.
    std::vector<int16_t> Render(uint32_t frames) {
        std::vector<int16_t> out(size_t{frames} * 2);
        device->Render(out.data(), frames);
        return out;
    }
    QQOpenAL::ALCdevice_offline* device;
    QQOpenAL::ALCcontext_struct* context;
};

inline void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void PutU16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}
inline void PutChunk(std::vector<uint8_t>& bytes, const char* id, const std::vector<uint8_t>& body) {
    bytes.insert(bytes.end(), id, id + 4);
    PutU32(bytes, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
}
inline std::vector<uint8_t> FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> body;
    PutU16(body, tag);
    PutU16(body, channels);
    PutU32(body, rate);
    PutU32(body, rate * channels * bits / 8);
    PutU16(body, static_cast<uint16_t>(channels * bits / 8));
    PutU16(body, bits);
    return body;
}
// RIFF WAVE from chunks given in order (use FormatChunk and raw sample bytes).
inline std::vector<uint8_t> Riff(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> body;
    body.insert(body.end(), {'W', 'A', 'V', 'E'});
    for (const auto& [id, data] : chunks) {
        PutChunk(body, id, data);
        if (data.size() & 1) body.push_back(0);
    }
    std::vector<uint8_t> file;
    PutChunk(file, "RIFF", body);
    return file;
}
inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}
inline std::vector<uint8_t> Wav16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
    return Riff({{"fmt ", FormatChunk(1, channels, rate, 16)}, {"data", Samples16(samples)}});
}

// An Ogg Vorbis image of `frames` frames; `sample(frame, channel)` gives values in -1..1.
std::vector<uint8_t> EncodeOgg(int channels, long rate, long frames,
                               const std::function<float(long, int)>& sample);
// A mono MP3 image (MPEG-1 layer 3, 128 kbit/s) of the 16-bit samples, encoded with libmp3lame.
std::vector<uint8_t> EncodeMp3(long rate, const std::vector<int16_t>& samples);
// The reference decode: every 16-bit sample ov_read gives for the image.
std::vector<int16_t> DecodeOgg(const std::vector<uint8_t>& image);
// A value converted as the mixer converts its float sum to 16 bits.
inline int16_t Convert(float value) {
    const float s = value * 32768.0f;
    return s > 32767.0f ? int16_t{32767} : s < -32768.0f ? int16_t{-32768} : static_cast<int16_t>(s);
}

} // namespace audiotest
