// The mixer: per-source gains from the 3-D scene, linear resampling on a 14-bit fixed-point position,
// gain ramps between blocks and the conversion of the float mix to the device's samples.
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Base/Console.h"
#include "Sound/QQOpenAL/ALInternal.h"
#include "Support/Support_Various.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace QQOpenAL {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int32_t kMaxChannels = 9;
constexpr uint32_t kFractionBits = 14;
// The low 14 bits hold the place between two frames, in 16384ths; the bits above them count whole
// frames.
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;

float* g_mixBlock = nullptr;
size_t g_mixFloats = 0;
float* g_scratch = nullptr;
size_t g_scratchFloats = 0;
std::atomic<int64_t> g_lastMixTime{0};

// The kept blocks grow and are never shrunk, so the steady state allocates nothing.
float* Reserve(float*& block, size_t& have, size_t need) {
    // Growing frees the old block before allocating, so the contents are not carried over and
    // callers must write before they read. After a failed allocation the recorded size is 0, null
    // is returned and the next call tries again.
    if (block && have >= need) return block;
    MemoryManager_Free(block);
    block = static_cast<float*>(
        MemoryManager_Alloc(static_cast<uint32_t>(need * sizeof(float)), __FILE__, __LINE__, true));
    have = block ? need : 0;
    return block;
}

// Products and sum are formed in double, so large world coordinates lose less precision before the
// result is rounded to float.
double Dot(const float a[3], const float b[3]) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

void Normalise(float v[3]) {
    const float length = static_cast<float>(std::sqrt(Dot(v, v)));
    // A zero vector stays zero instead of becoming NaN. ConeGain relies on that to recognise a
    // source without a direction.
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] / length;
}

// With forward (0, 0, -1) and up (0, 1, 0) the result is (1, 0, 0), the listener's right. The
// output must not be one of the inputs, as components are written while others are still to be
// read.
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Attenuation(const ALsource* source, float distance) {
    const float ref = source->referenceDistance, max = source->maxDistance, roll = source->rolloffFactor;
    const auto clamp = [&](float d) { return std::min(std::max(d, ref), max); };
    // With reference 1 and rolloff 1, distance 4 gives 1 / (3 + 1) = 0.25. A large rolloff close
    // to the source can push the divisor to zero or below, and then the factor is 1.
    const auto inverse = [&](float d) {
        if (ref <= 0) return 1.0f;
        const float d2 = (d - ref) * roll + ref;
        return d2 > 0 ? ref / d2 : 1.0f;
    };
    // Falls in a straight line from the reference distance to the maximum: with 1 and 11 and
    // rolloff 1, distance 6 gives 1 - 5 / 10 = 0.5. Equal distances would divide by zero and give
    // 1 instead.
    const auto linear = [&](float d) {
        d = std::min(d, max);
        return max != ref ? 1.0f - (d - ref) * roll / (max - ref) : 1.0f;
    };
    // With reference 2 and rolloff 1, distance 8 gives 4 to the power -1, or 0.25.
    const auto exponent = [&](float d) {
        return d > 0 && ref > 0 ? static_cast<float>(std::pow(double(d) / ref, -double(roll))) : 1.0f;
    };
    // The clamped models hold the distance between reference and maximum, so they do not rise
    // above 1. The unclamped ones can inside the reference distance; the source's gain limits are
    // applied later.
    switch (source->distanceModel) {
    case AL_INVERSE_DISTANCE:
        return inverse(distance);
    case AL_INVERSE_DISTANCE_CLAMPED:
        return ref > max ? 1.0f : inverse(clamp(distance));
    case AL_LINEAR_DISTANCE:
        return linear(distance);
    case AL_LINEAR_DISTANCE_CLAMPED:
        return ref > max ? 1.0f : linear(clamp(distance));
    case AL_EXPONENT_DISTANCE:
        return exponent(distance);
    case AL_EXPONENT_DISTANCE_CLAMPED:
        return ref > max ? 1.0f : exponent(clamp(distance));
    default:
        return 1.0f;
    }
}

float ConeGain(const ALsource* source, const float direction[3], const float toListener[3]) {
    const bool noDirection = direction[0] == 0 && direction[1] == 0 && direction[2] == 0;
    // Rounding can take the product of two unit vectors slightly past 1, where acos gives NaN, so
    // it is clamped first.
    const float cosine = std::clamp(static_cast<float>(Dot(direction, toListener)), -1.0f, 1.0f);
    const float angle = noDirection ? 90.0f : std::acos(cosine) * 180.0f / kPi;
    const float inner = source->coneInnerAngle, outer = source->coneOuterAngle;
    // Between the two angles the gain runs linearly from 1 to the outer gain: with inner 60, outer
    // 120 and outer gain 0.5, an angle of 90 gives 1 + 0.5 * -0.5 = 0.75. Equal angles are caught
    // first to avoid a division by zero.
    if (angle >= inner && angle <= outer) {
        if (outer == inner) return 1.0f;
        return 1.0f + (angle - inner) / (outer - inner) * (source->coneOuterGain - 1.0f);
    }
    return angle > outer ? source->coneOuterGain : 1.0f;
}

// Maps a direction to a row of the panning table, clockwise in 512 steps: 0 is ahead (negative z),
// 128 right, 256 behind, 384 left. For x = 1, z = 1 the share is 64, which mirrors to 192; x = -1
// mirrors that to 320.
int32_t PanPosition(float x, float z) {
    const float ax = std::fabs(x), az = std::fabs(z);
    // The share lies in 0 to 128 or is not a number (no offset at all, or one at infinity): then the
    // front.
    const float share = ax * 128.0f / (ax + az);
    int32_t p = std::isnan(share) ? 0 : static_cast<int32_t>(share + 0.5f);
    if (z > 0) p = 256 - p;
    if (x < 0) p = 512 - p;
    // Mirroring to the left turns a straight-ahead 0 into 512, one past the table; the wrap brings
    // it back to 0.
    return ((p % 512) + 512) % 512;
}

// Scales each format to -1 up to just under 1, floats being passed through. Bytes are unsigned
// with silence at 128, so 0 gives -1 and 255 gives 0.9921875. The wider types are copied out with
// memcpy because the data need not be aligned.
template <int32_t Width> inline float SampleValue(const uint8_t* frame, int32_t channel) {
    if constexpr (Width == 1) {
        return (float(frame[channel]) - 128.0f) * 0.0078125f;
    } else if constexpr (Width == 2) {
        int16_t v;
        std::memcpy(&v, frame + channel * 2, 2);
        return float(v) * 3.0517578125e-5f;
    } else {
        float v;
        std::memcpy(&v, frame + channel * 4, 4);
        return v;
    }
}

uint32_t FixedStep(const ALbuffer* buffer, const ALsource* source, const ALCdevice_struct* device) {
    // Source frames per output frame in 14-bit fixed point: a 22050 Hz buffer at pitch 1 on a
    // 44100 Hz device gives 0.5 * 16384 = 8192. The resampler and the advance both use this, so
    // they must keep agreeing on it. Steps too large for 32 bits are capped.
    const float step = static_cast<float>(double(buffer->frequency) * source->pitch / device->frequency);
    const double fixed = std::trunc(double(step) * 16384.0);
    return fixed >= 4294967295.0 ? 0xFFFFFFFFu : fixed <= 0 ? 0u : static_cast<uint32_t>(fixed);
}

// A copy of a source's place in its buffers; the resampler walks it, the advance moves the source.
struct Cursor {
    const ALbuffer* buffer;
    uint64_t position;
    uint32_t fraction;
    bool looping;

    // Wraps or moves to the next queue entry; false at the end of the data.
    bool Settle() {
        while (position >= buffer->length) {
            // Without this test a looping buffer of no frames and loop start 0 would take a
            // remainder by zero below.
            if (buffer->length == 0) return false;
            if (looping) {
                const uint64_t span = buffer->length - std::min(buffer->loopStart, buffer->length - 1);
                // The remainder lets a step longer than the loop still land inside it. With length
                // 100, loop start 20 and position 105, the span is 80 and the position becomes 20
                // + 5 = 25.
                position = buffer->loopStart + (position - buffer->length) % span;
            } else if (buffer->queueNext) {
                position = position - buffer->length + buffer->queueNext->loopStart;
                buffer = buffer->queueNext;
            } else {
                return false;
            }
        }
        return true;
    }
    // Picks the second frame for interpolation. After the last frame a loop continues at its
    // start; otherwise the frame is its own neighbour, so the sound holds its last value instead
    // of reading past the data.
    uint64_t NextFrame() const {
        const uint64_t next = position + 1;
        if (next < buffer->length) return next;
        return looping ? buffer->loopStart : position;
    }
};

// Resamples a source into the scratch (interleaved by source channel); the frames it produced. One
// instance per channel count and sample width keeps the inner loop free of branches on the format.
template <int32_t Channels, int32_t Width>
uint32_t ResampleFormat(float* out, uint32_t frames, const ALsource* source, const ALCdevice_struct* device) {
    // Works on a copy because mixing must not move the source; ALu_AdvanceSources does that
    // afterwards for the same number of frames.
    Cursor cursor{source->currentBuffer, source->playPosition, source->fraction, source->looping};
    if (!cursor.Settle()) return 0;
    // Step and frame layout are taken from the buffer in which the block starts and hold for the
    // whole block, also for queue entries reached within it.
    const uint32_t step = FixedStep(cursor.buffer, source, device);
    constexpr uint32_t frameBytes = Channels * Width;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint8_t* p0 = cursor.buffer->data + cursor.position * frameBytes;
        const uint8_t* p1 = p0 + frameBytes;
        // Only the last frame of a buffer needs the slower path; elsewhere the neighbour is simply
        // the next frame in memory.
        if (cursor.position + 1 >= cursor.buffer->length) {
            const uint64_t nextIndex = cursor.NextFrame();
            // Tests the neighbour against the byte size of the data, not the frame count, and
            // falls back to the current frame when it would not fit.
            const bool inData = (nextIndex + 1) * frameBytes <= cursor.buffer->size;
            p1 = inData ? cursor.buffer->data + nextIndex * frameBytes : p0;
        }
        // A fraction of 4096 gives 0.25, so the output is three quarters of the first frame and
        // one quarter of the second.
        const float t = float(cursor.fraction) * (1.0f / 16384.0f);
        for (int32_t c = 0; c < Channels; ++c)
            out[i * Channels + c] = (1.0f - t) * SampleValue<Width>(p0, c) + t * SampleValue<Width>(p1, c);
        // Whole frames carry out of the fraction: 12000 + 8192 = 20192 moves one frame on and
        // leaves 3808. The sum is 64 bits wide because the step may fill all 32.
        const uint64_t sum = uint64_t{cursor.fraction} + step;
        cursor.position += sum >> kFractionBits;
        cursor.fraction = static_cast<uint32_t>(sum & kFractionMask);
        if (cursor.position >= cursor.buffer->length && !cursor.Settle())
            return i + 1; // the frame just written is the sound's last
    }
    return frames;
}

using Resampler = uint32_t (*)(float*, uint32_t, const ALsource*, const ALCdevice_struct*);

// ALu_ResampleMono8 ... ALu_ResampleStereoFloat; null for a format the mixer cannot play.
Resampler PickResampler(int32_t channels, int32_t width) {
    // Width 4 means float samples. Sources with other channel counts or widths have no instance
    // and are not mixed.
    if (channels == 1 && width == 1) return ResampleFormat<1, 1>;
    if (channels == 1 && width == 2) return ResampleFormat<1, 2>;
    if (channels == 1 && width == 4) return ResampleFormat<1, 4>;
    if (channels == 2 && width == 1) return ResampleFormat<2, 1>;
    if (channels == 2 && width == 2) return ResampleFormat<2, 2>;
    if (channels == 2 && width == 4) return ResampleFormat<2, 4>;
    return nullptr;
}

void MixWithGainRamp(int32_t sourceChannels, const float* src, int32_t outChannels, float* dst,
                     float* current, const float* target, uint32_t rampLength, uint32_t count) {
    // A ramp length of 0 makes the step and every delta 0, so the ramp is skipped and the whole
    // run is mixed at the current gain. ALu_MixData uses this for a source's first block.
    const float rampStep = rampLength > 0 ? 1.0f / float(rampLength) : 0.0f;
    for (int32_t c = 0; c < sourceChannels; ++c) {
        for (int32_t d = 0; d < outChannels; ++d) {
            const float f = sourceChannels == 1   ? 1.0f
                            : sourceChannels == 2 ? ALu_StereoChannelGain(outChannels, c, d)
                                                  : 0.0f;
            float g = current[d] * f;
            // Going from 0.2 to 0.6 over 400 frames adds 0.001 per frame.
            const float delta = (target[d] * f - g) * rampStep;
            uint32_t k = 0;
            if (std::fabs(delta) > 1.1920929e-7f) {
                // If the sound ends before the ramp does, only the frames that exist are ramped.
                k = std::min(rampLength, count);
                for (uint32_t frame = 0; frame < k; ++frame) {
                    // Adds to what other sources left there, so the mix must be cleared once per
                    // block, before the first source.
                    dst[frame * outChannels + d] += g * src[frame * sourceChannels + c];
                    g += delta;
                }
                if (k == rampLength) g = target[d];
                current[d] = g;
            }
            // A steady gain of 0.001 or less, about -60 dB, is not worth mixing and is skipped.
            if (std::fabs(g) > 0.001f)
                for (uint32_t frame = k; frame < count; ++frame)
                    dst[frame * outChannels + d] += src[frame * sourceChannels + c] * g;
        }
    }
}

void ConvertToOutput(const float* mix, void* out, size_t samples, int32_t width) {
    if (width == 4) {
        std::memcpy(out, mix, samples * sizeof(float));
        return;
    }
    if (width != 2) return;
    int16_t* target = static_cast<int16_t*>(out);
    for (size_t i = 0; i < samples; ++i) {
        // Several loud sources can add up past full scale, so the value is clamped instead of
        // wrapping to the opposite sign: 1.0 becomes 32768 and is held at 32767, while -1.0 fits
        // exactly as -32768.
        const float s = mix[i] * 32768.0f;
        target[i] = s > 32767.0f ? int16_t{32767} : s < -32768.0f ? int16_t{-32768} : static_cast<int16_t>(s);
    }
}

// ALu_MixData uses this test both to size the scratch and to choose what to mix, under one lock,
// so the two passes agree. A source hidden by its mask still moves on in ALu_AdvanceSources.
bool Audible(const ALsource* source, const ALCdevice_struct* device) {
    return source->state == AL_PLAYING && source->currentBuffer &&
           (source->listenerMask & device->listenerMask);
}

// Where in the block a source started during the last frame begins to sound.
uint32_t StartFrame(ALsource* source, const ALCdevice_struct* device, uint32_t frames) {
    source->framesInBlock = 0;
    if (source->playPosition != 0 || g_lastMixTime <= 0) return 0;
    // Microseconds become frames: a source started 5000 after the last mix on a 48000 Hz device
    // begins at frame 240. In a block of 1024 that leaves 784 frames.
    const int64_t k = (source->startTime - g_lastMixTime) * int64_t{device->frequency} / 1000000;
    // A start before the last mix, or one that would fall beyond this block, sounds from the
    // block's first frame.
    if (k <= 0 || k >= int64_t{frames}) return 0;
    // Tells ALu_AdvanceSources to move the source by the frames that really sounded, not by the
    // whole block. Zero stands for a whole block.
    source->framesInBlock = static_cast<int32_t>(frames - k);
    return static_cast<uint32_t>(k);
}

} // namespace

int64_t ALu_LastMixTime() {
    return g_lastMixTime;
}
void ALu_SetLastMixTime(int64_t time) {
    g_lastMixTime = time;
}

void ALu_Free() {
    MemoryManager_Free(g_mixBlock);
    MemoryManager_Free(g_scratch);
    // The sizes are cleared with the pointers so that the next mix allocates again, and the mix
    // time so that StartFrame sees no earlier block. No mix may be running during this call.
    g_mixBlock = g_scratch = nullptr;
    g_mixFloats = g_scratchFloats = 0;
    g_lastMixTime = 0;
}

// Undoes the mapping of PanPosition, whose steps are not equal angles. Row 64 means as far right
// as ahead, and atan(64 / 64) is 45 degrees. Results run from -pi to pi, with 0 ahead and positive
// angles to the right.
float ALu_LutToAngle(int32_t p) {
    double angle;
    if (p < 128)
        angle = std::atan(double(p) / (128 - p));
    else if (p < 256)
        angle = std::atan(double(p - 128) / (256 - p)) + kPi / 2;
    else if (p < 384)
        angle = std::atan(double(p - 256) / (384 - p)) - kPi;
    else
        angle = std::atan(double(p - 384) / (512 - p)) - kPi / 2;
    return static_cast<float>(angle);
}

void ALu_SetupSpeakers(ALCdevice_struct* device) {
    // The device is always set up for 16-bit stereo; no speaker layout option exists here.
    device->panningChannels = 2;
    uint32_t map[2] = {0, 1}; // front-left, front-right
    float angles[2] = {-kPi / 2, kPi / 2};
    device->speakerMap[0] = map[0];
    device->speakerMap[1] = map[1];
    const int32_t count = 2;
    for (int32_t p = 0; p < 512; ++p) {
        float* row = device->panningTable[p];
        std::fill(row, row + kMaxChannels, 0.0f);
        const float a = ALu_LutToAngle(p);
        bool placed = false;
        for (int32_t i = 0; i + 1 < count && !placed; ++i) {
            if (angles[i] <= a && a < angles[i + 1]) {
                // Spreads the arc between two speakers over a quarter turn, so the squares of
                // cosine and sine add up to 1 and the power stays even. Straight ahead gives t =
                // pi / 4 and about 0.707 on both sides.
                const float t = (a - angles[i]) * (kPi / 2) / (angles[i + 1] - angles[i]);
                row[map[i]] = std::cos(t);
                row[map[i + 1]] = std::sin(t);
                placed = true;
            }
        }
        if (!placed) {
            // The remaining arc runs behind the listener, from the last speaker round to the
            // first. Adding a full turn keeps it continuous: directly behind, -pi becomes pi and
            // both speakers again get about 0.707.
            const float wrapped = a < angles[0] ? a + 2 * kPi : a;
            const float t =
                (wrapped - angles[count - 1]) * (kPi / 2) / (angles[0] + 2 * kPi - angles[count - 1]);
            row[map[count - 1]] = std::cos(t);
            row[map[0]] = std::sin(t);
        }
    }
}

// How much of stereo source channel c goes to output o when there are d outputs. Stereo maps
// straight through, mono takes half of each side, and in the 6 and 8 layouts outputs 2 and 3 do
// the same. Any other count gives silence.
float ALu_StereoChannelGain(int32_t d, int32_t c, int32_t o) {
    const bool left = c == 0;
    switch (d) {
    case 1:
        return 0.5f;
    case 2:
        return (left ? o == 0 : o == 1) ? 1.0f : 0.0f;
    case 4:
        return (left ? (o == 0 || o == 2) : (o == 1 || o == 3)) ? 1.0f : 0.0f;
    case 6:
        if (o == 2 || o == 3) return 0.5f;
        return (left ? (o == 0 || o == 4) : (o == 1 || o == 5)) ? 1.0f : 0.0f;
    case 8:
        if (o == 2 || o == 3) return 0.5f;
        return (left ? (o == 0 || o == 4 || o == 6) : (o == 1 || o == 5 || o == 7)) ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void ALu_ComputeSourceGains(const ALsource* source, const ALCcontext_struct* context,
                            const ALCdevice_struct* device, float gain, float out[9]) {
    float position[3], direction[3];
    // A relative source is already given in the listener's space, so neither the listener's
    // position nor its orientation is applied.
    if (source->relative) {
        std::memcpy(position, source->position, sizeof position);
        std::memcpy(direction, source->direction, sizeof direction);
    } else {
        float at[3], up[3], right[3];
        std::memcpy(at, context->listenerAt, sizeof at);
        std::memcpy(up, context->listenerUp, sizeof up);
        Normalise(at);
        Normalise(up);
        Cross(at, up, right);
        Normalise(right);
        float rel[3];
        for (int i = 0; i < 3; ++i)
            rel[i] = source->position[i] - context->listenerPosition[i];
        position[0] = static_cast<float>(Dot(rel, right));
        position[1] = static_cast<float>(Dot(rel, up));
        // Forward is negated so that z points backwards: a source 5 units ahead has z = -5, as
        // PanPosition expects.
        position[2] = static_cast<float>(-Dot(rel, at));
        direction[0] = static_cast<float>(Dot(source->direction, right));
        direction[1] = static_cast<float>(Dot(source->direction, up));
        direction[2] = static_cast<float>(-Dot(source->direction, at));
    }
    const float distance = static_cast<float>(std::sqrt(Dot(position, position)));
    float toListener[3] = {-position[0], -position[1], -position[2]};
    Normalise(toListener);
    Normalise(direction);

    float v = Attenuation(source, distance) * gain * ConeGain(source, direction, toListener);
    // The minimum is applied last, so it wins if it is above the maximum. The listener's gain
    // follows both limits and can still take the result below the minimum.
    v = std::min(v, source->maxGain);
    v = std::max(v, source->minGain);
    const float volume = v * context->listenerGain;

    std::fill(out, out + kMaxChannels, 0.0f);
    const int32_t channels = std::min(device->panningChannels, kMaxChannels);
    // Non-spatial sources skip panning only; distance, cone and gain limits have already been
    // applied to the volume.
    if (source->nonSpatial) {
        std::fill(out, out + channels, volume);
        return;
    }
    // Dividing by at least the reference distance leaves a vector shorter than 1 for a source
    // closer than that, and this shortness is what blends panning into an even spread below.
    const float d = std::max(distance, source->referenceDistance);
    float x = position[0], z = position[2];
    if (d > 0) {
        x /= d;
        z /= d;
    }
    const int32_t p = PanPosition(x, z);
    const float r = std::min(1.0f, static_cast<float>(std::sqrt(double(x) * x + double(z) * z)));
    // The part of r missing to 1 is shared by all channels. A source to the right at half the
    // reference distance has r = 0.5, so the left gets 0.354 and the right 0.5 + 0.354 = 0.854 of
    // the volume.
    const float ambient = (1.0f - r) / std::sqrt(float(channels));
    for (int32_t i = 0; i < channels; ++i)
        out[i] = (device->panningTable[p][device->speakerMap[i]] * r + ambient) * volume;
}

void ALu_MixData(ALCdevice_struct* device, void* out, uint32_t frames) {
    ALCcontext_struct* context = CurrentContext();
    if (!context || frames == 0) return;
    // Held for the whole mix, so API calls on this context wait until the block is done and the
    // source list cannot change during the walk.
    MutexGuard guard(context->lock);
    const int32_t outChannels = ALu_FormatChannels(device->format);
    const int32_t outWidth = ALu_FormatBytes(device->format);
    // One scratch block serves all sources in turn, so it is sized for the one with the most
    // channels.
    int32_t widest = 1;
    for (const ALsource* s = context->firstSource; s; s = s->next)
        if (Audible(s, device)) widest = std::max(widest, ALu_FormatChannels(s->currentBuffer->format));
    float* mix = Reserve(g_mixBlock, g_mixFloats, size_t{frames} * outChannels);
    float* scratch = Reserve(g_scratch, g_scratchFloats, size_t{frames} * widest);
    // On these early returns the output is left untouched, and the caller must not expect silence
    // in it.
    if (!mix || !scratch) return;
    std::fill(mix, mix + size_t{frames} * outChannels, 0.0f);

    for (ALsource* source = context->firstSource; source; source = source->next) {
        if (!Audible(source, device)) continue;
        const int32_t channels = ALu_FormatChannels(source->currentBuffer->format);
        const int32_t width = ALu_FormatBytes(source->currentBuffer->format);
        const uint32_t start = StartFrame(source, device, frames);
        const uint32_t toWrite = frames - start;
        bool firstBlock = false;
        if (source->firstBlock) {
            // A source that has just started takes its target gains at once. Ramping would fade it
            // in from whatever gains its last playback left behind.
            source->appliedGain = source->gain;
            ALu_ComputeSourceGains(source, context, device, source->gain, source->channelGains);
            source->firstBlock = false;
            firstBlock = true;
        }
        float target[kMaxChannels];
        ALu_ComputeSourceGains(source, context, device, source->gain, target);
        const Resampler resample = PickResampler(channels, width);
        if (!resample) {
            DebugConsole->Output("no mixing function for %d source channels %d source bytes\n", channels,
                                 width);
            continue;
        }
        uint32_t n = resample(scratch, toWrite, source, device);
        // Later blocks spread a change of gain or position over the whole block, which avoids
        // audible clicks.
        const uint32_t ramp = firstBlock ? 0 : toWrite;
        n = std::min(n, toWrite);
        MixWithGainRamp(channels, scratch, outChannels, mix + size_t{start} * outChannels,
                        source->channelGains, target, ramp, n);
        // The next block ramps from where this one was heading, even if the sound ended early or
        // the change was too small to ramp.
        std::memcpy(source->channelGains, target, sizeof target);
        source->appliedGain = source->gain;
    }
    ConvertToOutput(mix, out, size_t{frames} * outChannels, outWidth);
    // Taken after the mix; StartFrame measures the next block's new sources from this moment.
    g_lastMixTime = Timing_Time();
}

// Moves the sources past the block just mixed. Call it after ALu_MixData with the same frame
// count, as it uses the framesInBlock left by that call.
void ALu_AdvanceSources(ALCdevice_struct* device, uint32_t frames) {
    ALCcontext_struct* context = CurrentContext();
    if (!context) return;
    MutexGuard guard(context->lock);
    for (ALsource* source = context->firstSource; source; source = source->next) {
        if (source->state != AL_PLAYING || !source->currentBuffer) continue;
        const uint64_t step = FixedStep(source->currentBuffer, source, device);
        const uint64_t m = source->framesInBlock > 0 ? uint64_t(source->framesInBlock) : frames;
        // Does in one step what the resampler did frame by frame: a step of 8192 over 1024 frames
        // is 8388608, or 512 whole frames. The 64-bit step keeps the product from overflowing.
        const uint64_t sum = source->fraction + step * m;
        uint64_t position = source->playPosition + (sum >> kFractionBits);
        source->fraction = static_cast<uint32_t>(sum & kFractionMask);
        while (source->currentBuffer && position >= source->currentBuffer->length) {
            ALbuffer* buffer = source->currentBuffer;
            // An empty buffer has nothing to play: the source ends instead of spinning here.
            if (buffer->length == 0) {
                position = 0;
                source->state = AL_STOPPED;
                break;
            }
            if (source->looping) {
                const uint64_t span = buffer->length - std::min(buffer->loopStart, buffer->length - 1);
                position = buffer->loopStart + (position - buffer->length) % span;
            } else if (source->queueFirst) {
                // The overshoot carries over into the next entry, so queued buffers join without a
                // gap. The loop repeats in case the block also outran that one.
                position -= buffer->length;
                source->currentBuffer = buffer->queueNext;
                // Makes the finished entry available to alSourceUnqueueBuffers; it stays linked in
                // the queue until then.
                ++source->buffersProcessed;
                if (!source->currentBuffer) {
                    position = 0;
                    source->state = AL_STOPPED;
                }
            } else {
                // A single buffer stays attached after it ends, so the source can be played again
                // without setting it anew.
                position = 0;
                source->state = AL_STOPPED;
            }
        }
        source->playPosition = static_cast<uint32_t>(position);
    }
}

} // namespace QQOpenAL
