// Whole decodes of Ogg images in memory: cut images, refused channel layouts, sound info.
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "tests/engine/Sound/AudioTestSupport.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QQOpenAL;

namespace {

// The amplitude of 0.3 stays well below full scale, and the channel number shifts the phase so
// that the channels differ.
float Wave(long frame, int channel) {
    return 0.3f * std::sin(float(frame) * 0.05f + float(channel));
}

// A compressed sound over an exact-size copy of the image, so the sanitizer sees any read past it.
struct OggSound {
    // The image is placed 4 bytes into the buffer, with `data` at the start and `compressedData`
    // at the image. Both point into `bytes`, so a copy of this struct would still refer to the
    // original's memory.
    explicit OggSound(const std::vector<uint8_t>& image, size_t size) : bytes(4 + size) {
        std::copy(image.begin(), image.begin() + static_cast<long>(size), bytes.begin() + 4);
        sound.data = bytes.data();
        sound.compressedData = bytes.data() + 4;
        sound.compressedLength = static_cast<uint32_t>(size);
        sound.decompressOnLoad = true;
        sound.fileName = "song.ogg";
    }
    std::vector<uint8_t> bytes;
    CAudioSound sound;
};

// Cuts run byte by byte up to 200, where the stream start is parsed, then in steps of 61 to keep
// the run short.
TEST(OggDecode, EveryCutOfAnImageFailsOrDecodesInsideIt) {
    ConsoleCapture consoles;
    audiotest::OfflineAudio audio;
    const std::vector<uint8_t> image = audiotest::EncodeOgg(2, 44100, 6000, Wave);
    const size_t full = audiotest::DecodeOgg(image).size() * 2;
    for (size_t size = 0; size <= image.size(); size += size < 200 ? 1 : 61) {
        OggSound cut(image, size);
        const uint32_t buffer = DecompressOgg(&cut.sound);
        // A zero name means the decode was refused, which is a valid result for a cut image.
        if (buffer == 0) continue;
        int32_t bytes = 0;
        alGetBufferi(buffer, AL_SIZE, &bytes);
        EXPECT_LE(size_t(bytes), full) << size;
        // The buffer must own the decoded samples before it is deleted, otherwise each successful
        // round would leave them allocated.
        alSetBufferOwnsData(buffer);
        alDeleteBuffers(1, &buffer);
    }
    OggSound whole(image, image.size());
    const uint32_t buffer = DecompressOgg(&whole.sound);
    ASSERT_NE(buffer, 0u);
    int32_t bytes = 0, frequency = 0;
    alGetBufferi(buffer, AL_SIZE, &bytes);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    EXPECT_EQ(size_t(bytes), full);
    EXPECT_EQ(frequency, 44100);
    // There is no delete here: ownership is handed over so that the samples go when `audio` tears
    // the context down.
    alSetBufferOwnsData(buffer);
}

TEST(OggDecode, MoreThanTwoChannelsAreRefusedWithAMessage) {
    ConsoleCapture consoles;
    audiotest::OfflineAudio audio;
    const std::vector<uint8_t> image = audiotest::EncodeOgg(3, 22050, 2000, Wave);
    OggSound sound(image, image.size());
    // The sound must be refused as a whole, with no buffer name returned, and not mixed down to
    // stereo.
    EXPECT_EQ(DecompressOgg(&sound.sound), 0u);
    EXPECT_NE(consoles.debug.text.find("Ogg song.ogg has 3 channels; only mono and stereo play\n"),
              std::string::npos)
        << consoles.debug.text;
}

TEST(OggDecode, SoundInfoGivesRateChannelsAndLength) {
    ConsoleCapture consoles;
    audiotest::OfflineAudio audio;
    const std::vector<uint8_t> image = audiotest::EncodeOgg(1, 32000, 16000, Wave);
    OggSound sound(image, image.size());
    Ogg_ReadSoundInfo(&sound.sound);
    EXPECT_EQ(sound.sound.sampleRate, 32000);
    EXPECT_EQ(sound.sound.channels, 1);
    EXPECT_EQ(sound.sound.totalSamples, 16000);
    // 16000 frames at 32000 Hz last 0.5 seconds.
    EXPECT_FLOAT_EQ(sound.sound.length, 0.5f);
    OggSound cut(image, 100);
    Ogg_ReadSoundInfo(&cut.sound);
    EXPECT_EQ(cut.sound.sampleRate, 0) << "a stream that does not open leaves the sound as it was";
}

} // namespace
