// The audio layer's entry points: sources, buffers, errors and the WAV reader.
#include "tests/engine/Sound/AudioTestSupport.h"

#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace QQOpenAL;
using audiotest::OfflineAudio;

namespace {

uint32_t NewSource() {
    uint32_t name = 0;
    alGenSources(1, &name);
    return name;
}

uint32_t NewBuffer() {
    uint32_t name = 0;
    alGenBuffers(1, &name);
    return name;
}

// The odd start value marks a refused query: alGetSourcei leaves the variable alone on an error,
// so -12345 coming back means nothing was read.
int32_t SourceInt(uint32_t source, int32_t parameter) {
    int32_t value = -12345;
    alGetSourcei(source, parameter, &value);
    return value;
}

// Uses the same marker as SourceInt, so a real 0 can be told from a query that wrote nothing.
int32_t BufferInt(uint32_t buffer, int32_t parameter) {
    int32_t value = -12345;
    alGetBufferi(buffer, parameter, &value);
    return value;
}

// Zero is accepted but stored as 0.001, so the pitch can't become zero. A negative value is an
// error and leaves the stored 0.001 in place.
TEST(AudioLayerSources, PitchIsKeptAboveAFloorAndNegativeValuesAreRefused) {
    OfflineAudio audio;
    const uint32_t source = NewSource();
    float pitch = 0;
    alSourcef(source, AL_PITCH, 0.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alGetSourcef(source, AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 0.001f);
    alSourcef(source, AL_PITCH, -1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "reading the error clears it";
    alGetSourcef(source, AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 0.001f);
}

TEST(AudioLayerSources, FloatParametersKeepToTheirRanges) {
    OfflineAudio audio;
    const uint32_t source = NewSource();
    const struct {
        int32_t parameter;
        float value;
        uint32_t error;
    } cases[] = {
        {AL_GAIN, 5.0f, AL_NO_ERROR},
        {AL_GAIN, -0.1f, AL_INVALID_VALUE},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE},
        {AL_MAX_GAIN, 0.5f, AL_NO_ERROR},
        {AL_CONE_INNER_ANGLE, 400, AL_INVALID_VALUE},
        {AL_CONE_OUTER_ANGLE, 360, AL_NO_ERROR},
        {AL_ROLLOFF_FACTOR, NAN, AL_INVALID_VALUE},
        {AL_DOPPLER_FACTOR, 1.01f, AL_INVALID_VALUE},
        {AL_SAMPLE_OFFSET, 1e12f, AL_NO_ERROR},
        {0x9999, 1.0f, AL_INVALID_ENUM},
    };
    for (const auto& c : cases) {
        // Every row acts on the same source, so accepted values stay set for the reads after the
        // loop. Reading the error after each call also clears it, which ties each result to its
        // own row.
        alSourcef(source, c.parameter, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.parameter << " " << c.value;
    }
    float value = 0;
    // The maximum gain is read back to show that an accepted value is really stored, and the outer
    // angle to show that a float parameter can also be read as an integer.
    alGetSourcef(source, AL_MAX_GAIN, &value);
    EXPECT_EQ(value, 0.5f);
    int32_t angle = 0;
    alGetSourcei(source, AL_CONE_OUTER_ANGLE, &angle);
    EXPECT_EQ(angle, 360);
}

TEST(AudioLayerSources, ABufferIsAttachedOnlyWhileTheSourceIsNotPlayingAndReadsAsATruthValue) {
    OfflineAudio audio;
    const uint32_t source = NewSource();
    const uint32_t first = NewBuffer(), second = NewBuffer();
    static const int16_t samples[4] = {1, 2, 3, 4};
    alBufferData(second, AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 0);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(second));
    // The query says only whether a buffer is attached. Code that needs the name can't get it this
    // way, which is why the test looks at currentBuffer below.
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 1) << "1, not the buffer's name " << second;
    alSourcePlay(source);
    // Changing the buffer during playback is an error and must leave the old one attached; after
    // the stop, setting 0 detaches it.
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(first));
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(audio.context->firstSource->currentBuffer->name, second);
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 0);
}

// A play starts at the beginning, unless the source was paused (it resumes) or an offset was given
// since it last stopped (it starts there).
TEST(AudioLayerSources, APlayStartsWhereAnOffsetGivenWhileStoppedPutIt) {
    // Each case starts from a source already playing at frame 300, runs `before`, and plays again.
    // An offset in seconds is turned into frames, so 0.025 s at 48000 Hz is frame 1200. An offset
    // given during playback is dropped by the stop that follows, so that case starts at 0.
    struct Case {
        const char* label;
        void (*before)(uint32_t source); // what happens between the first play and the second
        int32_t startsAt;                // sample frame of the second play
    } cases[] = {
        {"stopped", [](uint32_t s) { alSourceStop(s); }, 0},
        {"paused", [](uint32_t s) { alSourcePause(s); }, 300},
        {"offset while stopped",
         [](uint32_t s) {
             alSourceStop(s);
             alSourcef(s, AL_SAMPLE_OFFSET, 500);
         },
         500},
        {"offset in seconds while stopped",
         [](uint32_t s) {
             alSourceStop(s);
             alSourcef(s, AL_SEC_OFFSET, 0.025f);
         },
         1200},
        {"offset while playing, then stopped",
         [](uint32_t s) {
             alSourcef(s, AL_SAMPLE_OFFSET, 500);
             alSourceStop(s);
         },
         0},
    };
    for (const Case& c : cases) {
        // The context is new for each case, so no offset or state carries over. Nothing is
        // rendered, so positions don't move and can be compared exactly.
        OfflineAudio audio;
        const uint32_t source = NewSource(), buffer = NewBuffer();
        static const int16_t samples[2000] = {};
        alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof samples, 48000);
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcef(source, AL_SAMPLE_OFFSET, 300);
        alSourcePlay(source);
        EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 300) << "an offset given before the first play";
        c.before(source);
        alSourcePlay(source);
        EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), c.startsAt) << c.label;
    }
}

// Deleting a source makes its name invalid but keeps its settings, and the next alGenSources hands
// the same source out again. Callers must therefore set every parameter they depend on and not
// expect defaults. Reuse comes before new names: 2 returns first, and only then does the count go
// on to 4.
TEST(AudioLayerSources, NamesCountUpAndADeletedSourceComesBackAsItWasLeft) {
    OfflineAudio audio;
    uint32_t names[3];
    alGenSources(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[1], 2u);
    EXPECT_EQ(names[2], 3u);
    alSourcef(2, AL_GAIN, 0.25f);
    alSourcei(2, AL_LOOPING, 1);
    alSourcePause(2);
    alDeleteSources(1, &names[1]);
    // The marker from SourceInt is still there, so the query on the deleted name wrote nothing.
    EXPECT_EQ(SourceInt(2, AL_LOOPING), -12345);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    const uint32_t again = NewSource();
    EXPECT_EQ(again, 2u);
    EXPECT_EQ(SourceInt(again, AL_LOOPING), 1);
    EXPECT_EQ(SourceInt(again, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(NewSource(), 4u);
}

// While a source plays, a new gain is held back until the mixer takes it over, and a read before
// that still gives the old 1.0. Code that sets a gain and reads it straight back must allow for
// this.
TEST(AudioLayerSources, SetGainIsReadBackOnlyAfterTheMixerAppliedIt) {
    OfflineAudio audio;
    const uint32_t source = NewSource(), buffer = NewBuffer();
    static const int16_t samples[2000] = {};
    alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcePlay(source);
    alSourcef(source, AL_GAIN, 0.5f);
    float gain = 0;
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    // The length of this render doesn't matter for the gain; 100 of the 2000 frames are enough and
    // leave the source playing.
    audio.Render(100);
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);
}

TEST(AudioLayerSources, UnqueueingMoreThanWereProcessedRemovesNothing) {
    OfflineAudio audio;
    const uint32_t source = NewSource();
    uint32_t buffers[2] = {NewBuffer(), NewBuffer()};
    static const int16_t samples[100] = {};
    for (uint32_t b : buffers)
        alBufferData(b, AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    alSourceQueueBuffers(source, 2, buffers);
    uint32_t out[2] = {};
    // Nothing has been played, so no entry is processed and asking for even one is an error. The
    // queue must keep both entries.
    alSourceUnqueueBuffers(source, 1, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 2);
    // An attached or queued buffer is not deleted.
    alDeleteBuffers(2, buffers);
    EXPECT_TRUE(alIsBuffer(buffers[0]));
    EXPECT_TRUE(alIsBuffer(buffers[1]));
    // After the stop both entries can be taken off, and they come back in the order they were
    // queued.
    alSourceStop(source);
    alSourceUnqueueBuffers(source, 2, out);
    EXPECT_EQ(out[0], buffers[0]);
    // Any link from the source to a buffer must be gone before the delete, since a buffer in use
    // is kept.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteBuffers(2, buffers);
    EXPECT_FALSE(alIsBuffer(buffers[0]));
    // Zero is the "no buffer" name and never counts as a buffer.
    EXPECT_FALSE(alIsBuffer(0));
}

TEST(AudioLayerSources, ListenerTakesOnlyItsParameters) {
    OfflineAudio audio;
    // Position is a vector parameter, so the single-float call refuses it as an unknown name, not
    // as a bad value.
    alListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // The first three floats are the direction the listener faces and the last three the up
    // direction. Their lengths of 2 and 3 are kept, so code that reads them must normalise where
    // it needs unit vectors.
    const float orientation[6] = {0, 0, -2, 0, 3, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(audio.context->listenerAt[2], -2.0f) << "kept unnormalised";
    EXPECT_EQ(audio.context->listenerUp[1], 3.0f);
    alListenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
}

TEST(AudioLayerBuffers, DataMustBeWholeFramesOfAnAcceptedFormat) {
    OfflineAudio audio;
    const uint32_t buffer = NewBuffer();
    static uint8_t bytes[1001] = {};
    // A 16-bit stereo frame takes 4 bytes, so 1001 bytes leave a broken frame and the buffer stays
    // empty. The 1000 bytes tried next make 1000 / 4 = 250 frames.
    alBufferData(buffer, AL_FORMAT_STEREO16, bytes, 1001, 44100);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(BufferInt(buffer, AL_SIZE), 0);
    alBufferData(buffer, AL_FORMAT_STEREO16, bytes, 1000, 44100);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(BufferInt(buffer, AL_SIZE), 1000);
    EXPECT_EQ(audio.context->firstBuffer->length, 250u);
    // The four-channel format has a constant but is refused as an unknown format, although 1000
    // bytes would be whole frames.
    alBufferData(buffer, AL_FORMAT_QUAD16, bytes, 1000, 44100);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    const uint32_t floats = NewBuffer();
    // A buffer without data reports 0 bits; the size per sample comes from the format given with
    // the data.
    EXPECT_EQ(BufferInt(floats, AL_BITS), 0);
    alBufferData(floats, AL_FORMAT_MONO_FLOAT32, bytes, 8, 44100);
    EXPECT_EQ(BufferInt(floats, AL_BITS), 32);
}

TEST(AudioLayerBuffers, AnOwningBufferFreesItsSamplesAndLabelsAreCopies) {
    OfflineAudio audio;
    const uint32_t buffer = NewBuffer();
    // The block comes from the engine's allocator because the owning buffer will free it. After
    // alSetBufferOwnsData the test must not free it itself.
    void* block = VEL_ALLOC(64, true);
    alBufferData(buffer, AL_FORMAT_MONO16, block, 64, 22050);
    alSetBufferOwnsData(buffer);
    char label[] = "jump.wav";
    alSetBufferName(buffer, label);
    // Naming the buffer a second time must replace the first label.
    alSetBufferName(buffer, "again.wav");
    label[0] = 'X';
    EXPECT_STREQ(audio.context->firstBuffer->label, "again.wav");
    alDeleteBuffers(1, &buffer); // the sanitizer build reports a leak if the samples stay
    EXPECT_FALSE(alIsBuffer(buffer));
}

// `what` names the case in failure messages, and `reads` says whether the image must give a
// buffer.
struct WavCase {
    const char* what;
    std::vector<uint8_t> image;
    bool reads;
};

TEST(WavReader, ReadsPcmAndRefusesEverythingElse) {
    using namespace audiotest;
    const std::vector<uint8_t> pcm = Samples16({100, -100, 200, -200});
    // Riff pads the 3-byte LIST body to 4 bytes, so a reader that skips only the stated size would
    // miss the data chunk. Chunks before the format are skipped, but data that comes before it is
    // refused. The rate must lie between 1 and 0x7FFFFFFF, the largest signed 32-bit value;
    // 0x80000000 would turn negative.
    const std::vector<WavCase> cases = {
        {"plain", Wav16(1, 22050, {100, -100, 200, -200}), true},
        {"odd LIST before data",
         Riff({{"fmt ", FormatChunk(1, 1, 22050, 16)}, {"LIST", {1, 2, 3}}, {"data", pcm}}), true},
        {"chunks before fmt", Riff({{"junk", {9, 9}}, {"fmt ", FormatChunk(1, 2, 8000, 8)}, {"data", pcm}}),
         true},
        {"float tag", Riff({{"fmt ", FormatChunk(3, 1, 22050, 32)}, {"data", pcm}}), false},
        {"24-bit", Riff({{"fmt ", FormatChunk(1, 1, 22050, 24)}, {"data", {1, 2, 3, 4, 5, 6}}}), false},
        {"data before fmt", Riff({{"data", pcm}, {"fmt ", FormatChunk(1, 1, 22050, 16)}}), false},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        {"rate of zero", Riff({{"fmt ", FormatChunk(1, 1, 0, 16)}, {"data", pcm}}), false},
        {"largest rate", Riff({{"fmt ", FormatChunk(1, 1, 0x7FFFFFFF, 16)}, {"data", pcm}}), true},
        {"rate past the largest", Riff({{"fmt ", FormatChunk(1, 1, 0x80000000u, 16)}, {"data", pcm}}), false},
        {"rate of all ones", Riff({{"fmt ", FormatChunk(1, 2, 0xFFFFFFFFu, 16)}, {"data", pcm}}), false},
        {"empty data", Riff({{"fmt ", FormatChunk(1, 1, 22050, 16)}, {"data", {}}}), false},
    };
    for (const WavCase& c : cases) {
        // A context for each image means firstBuffer can only come from the image being tried.
        OfflineAudio audio;
        const uint32_t buffer =
            WAV_CreateBufferFromMemory(c.image.data(), static_cast<uint32_t>(c.image.size()));
        EXPECT_EQ(buffer != 0, c.reads) << c.what;
        // A refused image leaves no buffer in the context.
        EXPECT_EQ(audio.context->firstBuffer != nullptr, c.reads) << c.what;
    }
}

TEST(WavReader, EveryPrefixAndHugeSizesStayInsideTheImage) {
    using namespace audiotest;
    // The image is 60 bytes: 12 of RIFF header, 24 of format chunk, 8 of data header and 16 of
    // samples, which start at byte 44.
    const std::vector<uint8_t> image = Wav16(2, 44100, {1, 2, 3, 4, 5, 6, 7, 8});
    OfflineAudio audio;
    for (size_t size = 0; size <= image.size(); ++size) {
        // A copy exactly as long as the prefix, so the sanitizer catches a read past it.
        std::vector<uint8_t> prefix(image.begin(), image.begin() + static_cast<long>(size));
        const uint32_t buffer = WAV_CreateBufferFromMemory(prefix.data(), static_cast<uint32_t>(size));
        // Clears any error a refused prefix left behind, so it can't carry over to the next round.
        alGetError();
        if (buffer == 0) continue;
        const ALbuffer* record = audio.context->lastBuffer;
        // Compares addresses: the buffer's data must lie inside the prefix and end no later than
        // it does. A prefix of 50 bytes holds 6 sample bytes, of which only one 4-byte frame may
        // remain.
        EXPECT_LE(record->data + record->size, prefix.data() + prefix.size());
        EXPECT_EQ(record->size % 4, 0u) << "cut to whole frames";
        alDeleteBuffers(1, &buffer);
    }
    // These offsets are the three size words: of the whole file at 4, of the format chunk at 16
    // and of the data chunk at 40. Each is set to 0xFFFFFFFF, where adding it to a 32-bit position
    // would wrap.
    for (size_t at : {size_t{4}, size_t{16}, size_t{40}}) {
        std::vector<uint8_t> huge = image;
        for (int i = 0; i < 4; ++i)
            huge[at + size_t(i)] = 0xFF;
        const uint32_t buffer = WAV_CreateBufferFromMemory(huge.data(), static_cast<uint32_t>(huge.size()));
        // Refusing the image is allowed. If it is read, the size must be cut to the 16 sample
        // bytes really present.
        if (buffer) {
            EXPECT_EQ(audio.context->lastBuffer->size, 16u) << "size word at " << at;
        }
        alGetError();
    }
}

// Reads a WAV that wasn't built by the helpers here. Its 137090 bytes of 16-bit mono are 68545
// frames, about 1.43 seconds at 48000 Hz.
TEST(WavReader, ReadsTheAlsaFrontCentreSample) {
    std::ifstream file("/usr/share/sounds/alsa/Front_Center.wav", std::ios::binary);
    // The test stops here if the file is absent, so a missing dependency isn't mistaken for a
    // reader error.
    ASSERT_TRUE(file) << "the test dependencies install alsa-utils";
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    OfflineAudio audio;
    const uint32_t buffer = WAV_CreateBufferFromMemory(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(BufferInt(buffer, AL_FREQUENCY), 48000);
    EXPECT_EQ(BufferInt(buffer, AL_BITS), 16);
    EXPECT_EQ(BufferInt(buffer, AL_CHANNELS), 1);
    EXPECT_EQ(BufferInt(buffer, AL_SIZE), 137090);
}

TEST(AudioLayerDevices, DescribeThemselvesAndHaveNoCapture) {
    OfflineAudio audio;
    EXPECT_STREQ(alcGetString(audio.device, ALC_DEVICE_SPECIFIER), "QQOpenAL Device");
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 1024), nullptr);
    // Starts at -1 so that the 0 checked below must have been written by the query.
    int32_t samples = -1;
    alcGetIntegerv(audio.device, ALC_CAPTURE_SAMPLES, 1, &samples);
    EXPECT_EQ(samples, 0);
}

} // namespace
