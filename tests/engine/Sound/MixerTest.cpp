// The mixer, rendered offline at 48 kHz: gains, panning, attenuation, resampling, start offsets,
// clipping, looping and the end of a sound.
#include "tests/engine/Sound/AudioTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace QQOpenAL;
using audiotest::OfflineAudio;

namespace {

// Holds names only and frees nothing; the source and buffer live in the context of the test's
// OfflineAudio.
struct PlayingSource {
    uint32_t source = 0, buffer = 0;
};

// Needs a current context, so an OfflineAudio must exist first. The source is made
// listener-relative and its position is left alone, which puts it at the listener until a test
// moves it. The size passed on is in bytes, two per sample.
PlayingSource Play(const std::vector<int16_t>& samples, int32_t format, int32_t frequency,
                   bool looping = false) {
    PlayingSource p;
    alGenSources(1, &p.source);
    alGenBuffers(1, &p.buffer);
    alBufferData(p.buffer, format, samples.data(), static_cast<int32_t>(samples.size() * 2), frequency);
    alSourcei(p.source, AL_BUFFER, static_cast<int32_t>(p.buffer));
    alSourcei(p.source, AL_LOOPING, looping ? 1 : 0);
    alSourcei(p.source, AL_SOURCE_RELATIVE, 1);
    alSourcePlay(p.source);
    return p;
}

int32_t State(uint32_t source) {
    int32_t state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// At the centre each channel gets a gain of about 0.7071, and 16384 * 0.7071 = 11585.2 is cut to
// 11585. The three renders use 1600 + 1600 + 400 = 3600 of the 4000 frames, so the sound can't end
// during the test.
TEST(Mixer, AMonoSourceAtTheListenerPlaysOnBothChannelsAtTheAmbientGain) {
    OfflineAudio audio;
    const std::vector<int16_t> constant(4000, 16384);
    PlayingSource p = Play(constant, AL_FORMAT_MONO16, 48000);
    const std::vector<int16_t> centre = audio.Render(1600);
    for (size_t i = 0; i < centre.size(); ++i)
        ASSERT_EQ(centre[i], 11585) << "sample " << i;
    // One unit to the right: the left channel must reach exactly 0 and the right the full 16384,
    // so no distance attenuation applies at this range.
    alSource3f(p.source, AL_POSITION, 1, 0, 0);
    audio.Render(1600); // the gains ramp over this block from the centre to the right
    const std::vector<int16_t> settled = audio.Render(400);
    for (size_t i = 0; i < settled.size(); i += 2) {
        ASSERT_EQ(settled[i], 0);
        ASSERT_EQ(settled[i + 1], 16384);
    }
}

// Positions go round the circle in steps of 64, with 128 fully right and 384 fully left. Each row
// keeps left² + right² at 1, for example 0.3827² + 0.9239² = 0.1465 + 0.8536. Positions 64 and 192
// share a row because two speakers can't tell front from back.
TEST(Mixer, PanningTableFollowsTheSpeakerAngles) {
    OfflineAudio audio;
    const struct {
        int position;
        float left, right;
    } rows[] = {{0, 0.7071f, 0.7071f},   {64, 0.3827f, 0.9239f},  {128, 0, 1}, {192, 0.3827f, 0.9239f},
                {256, 0.7071f, 0.7071f}, {320, 0.9239f, 0.3827f}, {384, 1, 0}, {448, 0.9239f, 0.3827f}};
    for (const auto& row : rows) {
        EXPECT_NEAR(audio.device->panningTable[row.position][0], row.left, 1e-4) << row.position;
        EXPECT_NEAR(audio.device->panningTable[row.position][1], row.right, 1e-4) << row.position;
    }
}

// With nonSpatial set, gains[0] shows the distance attenuation without any panning. Distance 2
// gives 1/2 and 4 gives 1/4, while 0.5 is clamped to the reference distance and gives 1 instead of
// 2.
TEST(Mixer, InverseDistanceClampedHalvesAtTwiceTheReference) {
    OfflineAudio audio;
    ALsource source;
    source.relative = true;
    source.nonSpatial = true;
    float gains[9];
    for (auto [distance, expected] : {std::pair{2.0f, 0.5f}, std::pair{0.5f, 1.0f}, std::pair{4.0f, 0.25f}}) {
        source.position[0] = distance;
        ALu_ComputeSourceGains(&source, audio.context, audio.device, 1.0f, gains);
        EXPECT_FLOAT_EQ(gains[0], expected) << "distance " << distance;
    }
    // At distance 0 the gain would be 1; the maximum lowers it to 0.2 and the minimum then raises
    // it to 0.3. Clamping in the opposite order would end at 0.2.
    source.position[0] = 0;
    source.maxGain = 0.2f;
    source.minGain = 0.3f;
    ALu_ComputeSourceGains(&source, audio.context, audio.device, 1.0f, gains);
    EXPECT_FLOAT_EQ(gains[0], 0.3f) << "the minimum wins over a lower maximum";
}

// nonSpatial stays unset here, so the bad coordinate passes through the panning as well as the
// attenuation. Only the two stereo channels of the nine gains are checked.
TEST(Mixer, ASourceAtInfinityFallsSilentAndOneAtNoNumberStillHasGains) {
    OfflineAudio audio;
    ALsource source;
    source.relative = true;
    const float infinity = std::numeric_limits<float>::infinity();
    float gains[9];
    for (float far : {infinity, -infinity, std::nanf("")})
        for (int axis = 0; axis < 3; ++axis) {
            // All three axes are reset first, so just one coordinate is infinite or NaN in each
            // round.
            source.position[0] = source.position[1] = source.position[2] = 1;
            source.position[axis] = far;
            ALu_ComputeSourceGains(&source, audio.context, audio.device, 1.0f, gains);
            for (int channel = 0; channel < 2; ++channel) {
                if (std::isinf(far))
                    EXPECT_LT(gains[channel], 1e-6f) << far << " on axis " << axis;
                else
                    EXPECT_FALSE(std::isnan(gains[channel])) << "axis " << axis;
            }
        }
}

// Positions advance in fixed point with 14 fraction bits: 44100 / 48000 * 16384 = 15052.8, cut to
// 15052. After 1600 frames the sum is 24083200, which is 1469 whole samples and a fraction of
// 15104.
TEST(Mixer, A44100HertzSourceStepsByItsFixedPointRatio) {
    OfflineAudio audio;
    const std::vector<int16_t> silence(20000, 0);
    [[maybe_unused]] const PlayingSource playing = Play(silence, AL_FORMAT_MONO16, 44100);
    audio.Render(1600);
    const ALsource* source = audio.context->firstSource;
    EXPECT_EQ(source->playPosition, 1469u); // trunc(15052 * 1600 / 16384)
    EXPECT_EQ(source->fraction, (15052u * 1600u) & 0x3FFFu);
}

TEST(Mixer, ASoundStartedDuringAFrameBeginsAtItsTimeInTheNextBlock) {
    OfflineAudio audio;
    // Both times are set before Play, because the start offset comes from the gap between them:
    // 10000 microseconds at 48 kHz are 480 silent frames, leaving 1600 - 480 = 1120 frames of
    // sound in the block.
    ALu_SetLastMixTime(audiotest::g_now);
    ALu_SetTickTime(audiotest::g_now + 10000); // 10 ms after the last mix
    const std::vector<int16_t> constant(4000, 8192);
    Play(constant, AL_FORMAT_MONO16, 48000);
    const std::vector<int16_t> out = audio.Render(1600);
    for (size_t frame = 0; frame < 480; ++frame)
        ASSERT_EQ(out[2 * frame], 0) << frame;
    EXPECT_NE(out[2 * 480], 0);
    EXPECT_EQ(audio.context->firstSource->playPosition, 1120u) << "advanced by the frames it played";
}

TEST(Mixer, SumsBeyondFullScaleClip) {
    const std::vector<int16_t> high(4000, 32767), low(4000, -32768);
    for (const auto& [samples, expected] :
         {std::pair{&high, int16_t{32767}}, std::pair{&low, int16_t{-32768}}}) {
        // A new context for each case keeps the two loud sources of the first case out of the
        // second sum.
        OfflineAudio audio;
        for (int i = 0; i < 2; ++i) {
            PlayingSource p = Play(*samples, AL_FORMAT_MONO16, 48000);
            alSourcei(p.source, AL_SOURCE_NON_SPATIAL, 1);
            alSourcef(p.source, AL_GAIN, 0.75f); // two of them sum to about 1.5 of full scale
        }
        // Sixteen stereo frames are 32 values, so out[0] is the first left value and out[31] the
        // last right one. The unclipped sums would be near 49150 and -49152, and a wrap instead of
        // a clip would flip their sign.
        const std::vector<int16_t> out = audio.Render(16);
        EXPECT_EQ(out[0], expected);
        EXPECT_EQ(out[31], expected);
    }
}

TEST(Mixer, ALoopingBufferRepeatsWithoutAGapAndAnEndedOneFallsSilent) {
    OfflineAudio audio;
    // The ramp runs from -15000 to 14700 with a different value in every frame, so one skipped,
    // repeated or silent frame at the wrap from 99 to 0 shows up. The factor 3.0517578125e-5 used
    // below is 1/32768.
    std::vector<int16_t> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i * 300 - 15000);
    PlayingSource looping = Play(ramp, AL_FORMAT_MONO16, 48000, true);
    alSourcei(looping.source, AL_SOURCE_NON_SPATIAL, 1);
    const std::vector<int16_t> out = audio.Render(1000);
    for (size_t frame = 0; frame < 1000; ++frame)
        ASSERT_EQ(out[2 * frame], audiotest::Convert(ramp[frame % 100] * 3.0517578125e-5f)) << frame;
    // Stopped so that it doesn't add to the second source, which is compared with exact values.
    alSourceStop(looping.source);

    PlayingSource once = Play(ramp, AL_FORMAT_MONO16, 48000);
    alSourcei(once.source, AL_SOURCE_NON_SPATIAL, 1);
    const std::vector<int16_t> ended = audio.Render(1000);
    EXPECT_EQ(ended[2 * 98], audiotest::Convert(ramp[98] * 3.0517578125e-5f));
    for (size_t frame = 100; frame < 1000; ++frame)
        ASSERT_EQ(ended[2 * frame], 0) << frame;
    EXPECT_EQ(State(once.source), AL_STOPPED);
}

// The first block plays all 1000 frames of the first entry and 600 of the second, so the switch
// falls between frames 999 and 1000 without a gap and one entry counts as processed. The second
// block uses up the remaining 400 frames and the source stops.
TEST(Mixer, AQueuedSourceMovesToItsNextEntryAndCountsTheProcessedOne) {
    OfflineAudio audio;
    static const std::vector<int16_t> first(1000, 1000), second(1000, 2000);
    uint32_t source = 0, buffers[2];
    alGenSources(1, &source);
    alGenBuffers(2, buffers);
    alBufferData(buffers[0], AL_FORMAT_MONO16, first.data(), 2000, 48000);
    alBufferData(buffers[1], AL_FORMAT_MONO16, second.data(), 2000, 48000);
    alSourceQueueBuffers(source, 2, buffers);
    alSourcei(source, AL_SOURCE_NON_SPATIAL, 1);
    alSourcePlay(source);
    const std::vector<int16_t> out = audio.Render(1600);
    EXPECT_EQ(out[2 * 999], audiotest::Convert(1000 * 3.0517578125e-5f));
    EXPECT_EQ(out[2 * 1000], audiotest::Convert(2000 * 3.0517578125e-5f));
    int32_t processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(processed, 1);
    audio.Render(1600);
    EXPECT_EQ(State(source), AL_STOPPED);
}

TEST(Mixer, AnEmptyCurrentBufferStopsItsSourceInsteadOfHangingTheMixer) {
    OfflineAudio audio;
    uint32_t source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
    // Looping matters here: wrapping round a buffer of length zero would never use up any of the
    // frames to be mixed.
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    audio.Render(1600);
    EXPECT_EQ(State(source), AL_STOPPED);
}

// The buffer's 960000 frames outlast the 1600 * 256 = 409600 that are consumed. In 14-bit fixed
// point that advance is 6710886400, more than 32 bits hold, so a 32-bit product would wrap.
TEST(Mixer, ExtremePitchesAdvanceWithoutOverflow) {
    OfflineAudio audio;
    const std::vector<int16_t> samples(48000 * 20, 0);
    PlayingSource p = Play(samples, AL_FORMAT_MONO16, 48000);
    alSourcef(p.source, AL_PITCH, 256.0f);
    audio.Render(1600);
    EXPECT_EQ(audio.context->firstSource->playPosition, 1600u * 256u);
}

TEST(NullDevice, MixesByTheClockAndThrowsTheBlocksAway) {
    OfflineAudio audio;
    ALCdevice_null device;
    ALu_SetupSpeakers(&device);
    const std::vector<int16_t> quarterSecond(12000, 100);
    PlayingSource p = Play(quarterSecond, AL_FORMAT_MONO16, 48000);
    EXPECT_FALSE(device.Cycle()) << "nothing is due at the start";
    // The sound lasts 250 ms. After 200 ms on the fake clock it is still playing; another 100 ms
    // take it past its end.
    audiotest::g_now += 200000;
    EXPECT_TRUE(device.Cycle());
    EXPECT_EQ(State(p.source), AL_PLAYING);
    audiotest::g_now += 100000;
    device.Cycle();
    EXPECT_EQ(State(p.source), AL_STOPPED);
}

} // namespace
