// The audio system over a fixture package: sounds from SOND and AUDO, voices, fades, the tick,
// Ogg sounds through the stream players (cycled by hand) and audio groups.
#include "Base/LoadSave.h"
#include "IO/LoadSaveFOpen_Async.h"
#include "Room/CRoom.h"
#include "Platform/Thread.h"
#include "Run/Run_Main.h"
#include "Base/Runner_Package.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/AudioState.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_Various.h"
#include "tests/engine/Sound/AudioTestSupport.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

using namespace QQOpenAL;

namespace {

// Builds an interleaved sawtooth that climbs 1500 per frame and restarts after period frames. Odd
// positions get 77 more, so in stereo the right channel differs from the left. For example, mono
// sample 1 is 1500 - 20000 + 77 = -18423.
std::vector<int16_t> Tone(size_t frames, int channels, int period = 37) {
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<int16_t>(((i / size_t(channels)) % size_t(period)) * 1500 - 20000 + (i % 2) * 77);
    return samples;
}

// Each channel has its own frequency, so swapped or merged channels fail a sample comparison. The
// 0.4 amplitude leaves headroom below full scale.
float SystemOggSample(long frame, int channel) {
    return 0.4f * std::sin(float(frame) * (channel ? 0.031f : 0.017f));
}

// What the mixer makes of a sample played at the listener: its value times the ambient gain.
int16_t AtListener(int16_t sample) {
    // The scale 3.0517578125e-5 is 1/32768 and the ambient gain is about 0.7071, so a sample of
    // 16384 becomes 0.5 * 0.7071 = 0.354 before it is converted back to 16 bits. Tests compare for
    // equality, so the order and float precision of these steps matter.
    const float ambient = (1.0f - 0.0f) / std::sqrt(2.0f);
    return audiotest::Convert(float(sample) * 3.0517578125e-5f * ambient);
}

// The kind decides how the sound is held. The tests here read 100 back as streamed, 102 as
// compressed and 103 as decompressed on load, while 101 is the plain WAV case and the one that
// gets a .wav file name. Streamed sounds pass -1 for audo because their data is not in the
// package.
packer::SoundRecord SystemSound(const char* name, uint32_t kind, int32_t audo, int32_t group = 0) {
    packer::SoundRecord sound;
    sound.name = name;
    sound.kind = kind;
    sound.fileName = std::string(name) + (kind == 101 ? ".wav" : ".ogg");
    sound.audoIndex = audo;
    sound.group = group;
    return sound;
}

// A test fills contents first and then calls Start, which packs and loads them and brings the
// audio system up on an offline device. After that nothing is heard or finished until the test
// itself renders, so results do not depend on timing.
class AudioSystemTest : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        contents = packer::SampleContents();
        contents.options.flags |= packer::kOptionNewAudio;
    }
    // Audio_Quit comes first, while the offline device it was started on still exists. Threadless
    // mode is switched off again because the silent-device test relies on the players' own
    // threads. The current room is cleared because a test may have pointed it at a room on its own
    // stack.
    void TearDown() override {
        Audio_Quit();
        // Voice ids and the channel count carry over a quit, as they do in a run; the next test starts
        // from the first id and the default count.
        Audio = AudioState{};
        OggAudio.SetThreadless(false);
        audio.reset();
        SetCurrentRoom(nullptr);
        PackageTest::TearDown();
    }
    // Can be called again within one test after Audio_Quit, as the group test does; whatever
    // contents holds at that moment is what gets packed.
    void Start() {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
        ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
        // The old device is released before the new one is built. Assigning the result of
        // make_unique alone would construct the second device while the first was still alive.
        audio.reset();
        audio = std::make_unique<audiotest::OfflineAudio>();
        // Set before the audio system starts, so that the stream players move on when RenderCycled
        // calls CycleAll and not on threads of their own.
        OggAudio.SetThreadless(true);
        Audio_Init();
        Audio_Prepare();
    }
    uint32_t SourceOf(int32_t voiceId) { return Audio_VoiceSource(Audio_FindVoice(voiceId)); }
    // Takes the source and not the voice id, so a test can go on watching a source after its voice
    // has been stopped and no longer answers to its id.
    int32_t StateOf(uint32_t source) {
        int32_t state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
    // Renders blocks of 1,600 frames, letting the stream players take their turn between blocks.
    std::vector<int16_t> RenderCycled(size_t frames) {
        // The output is interleaved stereo, hence two values per frame. Mixing goes in whole
        // blocks and the surplus is thrown away: asking for 4000 frames mixes 4800 and drops 800,
        // and the next call carries on after those 800. Ask for a multiple of 1600 where positions
        // must line up afterwards.
        std::vector<int16_t> out;
        while (out.size() < frames * 2) {
            OggAudio.CycleAll();
            const std::vector<int16_t> block = audio->Render(1600);
            out.insert(out.end(), block.begin(), block.end());
        }
        out.resize(frames * 2);
        return out;
    }

    packer::PackageContents contents;
    std::unique_ptr<audiotest::OfflineAudio> audio;
};

TEST_F(AudioSystemTest, SoundsAreReadFromTheirChunksAndFoundByName) {
    contents.sounds = {SystemSound("snd_jump", 101, 0), SystemSound("song", 102, 1),
                       SystemSound("snd_jump", 101, 0)};
    // Set while the song is still at index 1. The insertion below moves it to index 2, which is
    // where its gain is checked, and the second snd_jump ends up at index 3.
    contents.sounds[1].volume = 0.5f;
    packer::SoundRecord empty;
    empty.empty = true;
    contents.sounds.insert(contents.sounds.begin() + 1, empty);
    // The song's three bytes are no Ogg stream; the record's fields must still load and read back.
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(100, 1)), {1, 2, 3}};
    Start();
    EXPECT_EQ(Audio_SoundCount(), 4);
    EXPECT_EQ(Audio_Find("snd_jump"), 3) << "the last of two equal names";
    EXPECT_EQ(Audio_Find("SND_JUMP"), -1);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    // Index 4 is one past the last sound, whereas index 1 is a slot in range that holds an empty
    // record. Both give null.
    EXPECT_EQ(Audio_GetSound(4), nullptr);
    EXPECT_FLOAT_EQ(Audio_GetSound(2)->gain, 0.5f);
    EXPECT_TRUE(Audio_GetSound(2)->compressed);
    EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
    EXPECT_STREQ(Audio_GetName(0), "snd_jump");
    EXPECT_STREQ(Audio_GetName(1), "<undefined>");
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 100.0f / 48000.0f);
}

TEST_F(AudioSystemTest, TheWritersChunksReadBackFieldForField) {
    // This test loads the package without Start, since it checks the records as read and needs no
    // device.
    contents.audioGroups = {"audiogroup_default", "music"};
    contents.sounds = {SystemSound("snd_a", 101, 1), SystemSound("song", 102, 0, 1),
                       SystemSound("stream", 100, -1), SystemSound("whole", 103, 0)};
    contents.sounds[0].volume = 0.25f;
    contents.sounds[1].fileName = "";
    // Slot 1 is left empty for snd_a. Slot 0 is named by both song and whole, but song belongs to
    // group 1, so the bytes here must reach whole and not song.
    contents.audioData = {{7, 8, 9}, {}, {1, 2, 3, 4, 5}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    ASSERT_EQ(Audio_SoundCount(), 4);
    ASSERT_EQ(AudioGroup_Count(), 2);
    EXPECT_STREQ(AudioGroups.GetName(1), "music");
    EXPECT_EQ(Audio_DataCount(), 3);
    const CAudioSound& a = *Audio_GetSound(0);
    EXPECT_EQ(a.fileName, "snd_a.wav");
    EXPECT_FLOAT_EQ(a.gain, 0.25f);
    EXPECT_EQ(a.audoIndex, 1);
    EXPECT_EQ(a.data, nullptr) << "an empty AUDO slot";
    const CAudioSound& song = *Audio_GetSound(1);
    EXPECT_EQ(song.fileName, "");
    EXPECT_EQ(song.audioGroup, 1);
    EXPECT_TRUE(song.compressed && !song.streamed);
    EXPECT_EQ(song.data, nullptr) << "group 1's data comes from its own file";
    EXPECT_TRUE(Audio_GetSound(2)->streamed);
    const CAudioSound& whole = *Audio_GetSound(3);
    EXPECT_TRUE(whole.decompressOnLoad);
    ASSERT_NE(whole.data, nullptr);
    // The data pointer addresses the entry's 32-bit length, with the bytes following it. For {7,
    // 8, 9} the length reads 3, and the 9 sits at offset 4 + 2 = 6.
    EXPECT_EQ(Package_ReadU32(whole.data), 3u);
    EXPECT_EQ(whole.data[6], 9);
    EXPECT_STREQ(Audio_GetSoundNameAt(2), "stream");
}

TEST_F(AudioSystemTest, DamagedSoundChunksFailTheLoadWithTheirTag) {
    contents.sounds = {SystemSound("snd_a", 101, 0)};
    contents.audioData = {{1, 2, 3, 4}};
    contents.audioGroups = {"audiogroup_default"};
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), good, error)) << error;
    // Walks the chunks from just after the 8-byte outer header. Each step skips a tag, a size and
    // the data padded to four bytes, so a size of 10 advances 8 + 12 = 20. A result of 0 means the
    // tag was not found, as real chunk data cannot start before offset 16.
    const auto chunkData = [&](const std::vector<uint8_t>& bytes, const char* tag) {
        for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + ((U32(bytes, at + 4) + 3) & ~3u))
            if (std::memcmp(&bytes[at], tag, 4) == 0) return at + 8;
        return size_t{0};
    };
    struct Case {
        const char* tag;
        int word; // word of the first record (SOND) or of the entry (AUDO) to spoil
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"SOND", 0, 0xFFFFFF00u,
         "Damaged game package: chunk SOND: a sound's name lies outside the package\n"},
        {"SOND", 3, 0xFFFFFF00u,
         "Damaged game package: chunk SOND: a sound's name lies outside the package\n"},
        {"AUDO", 0, 0x7FFFFFF0u, "Damaged game package: chunk AUDO: sound data runs past the end\n"},
        {"AGRP", 0, 0xFFFFFF00u,
         "Damaged game package: chunk AGRP: a group's name lies outside the package\n"},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so one damaged word is the sole reason for its failure.
        std::vector<uint8_t> bytes = good;
        const size_t data = chunkData(bytes, c.tag);
        ASSERT_NE(data, 0u);
        // The chunk data opens with a count followed by file offsets, so the word at data + 4
        // locates the first record. With that record at offset 400, word 3 is overwritten at 412.
        PutU32(bytes, U32(bytes, data + 4) + 4 * size_t(c.word), c.value);
        // Without this, a message left by an earlier case could satisfy the search below; the two
        // SOND cases expect the same text.
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(bytes).secondPass) << c.tag << c.word;
        EXPECT_NE(consoles.error.text.find(c.message), std::string::npos) << consoles.error.text;
    }
}

TEST_F(AudioSystemTest, AnAudoIndexPastTheCountLeavesTheSoundWithoutData) {
    // Index 7 points past the single AUDO entry. The load must still succeed and leave the sound
    // without data.
    contents.sounds = {SystemSound("snd_lost", 101, 7)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(100, 1))};
    Start();
    EXPECT_EQ(Audio_GetSound(0)->data, nullptr);
    const int32_t voice = Audio_PlaySound(0, 0, 0);
    EXPECT_GE(voice, kAudioVoiceBase) << "a play is still handed an id";
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

TEST_F(AudioSystemTest, AWavSoundRendersItsSamplesAtTheListener) {
    const std::vector<int16_t> samples = Tone(3000, 1);
    contents.sounds = {SystemSound("snd_coin", 101, 0)};
    contents.audioData = {audiotest::Wav16(1, 48000, samples)};
    Start();
    const int32_t voice = Audio_PlaySound(0, 0, 0);
    // The first id handed out is one above the base. This holds because TearDown resets the audio
    // state, ids included.
    EXPECT_EQ(voice, kAudioVoiceBase + 1);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    // The sound's 3000 frames end inside these 3200, which leaves 200 frames of silence to probe.
    // At 48000 Hz the samples come out one for one, and a mono sound reaches both ears equally.
    const std::vector<int16_t> out = audio->Render(3200);
    for (size_t frame = 0; frame < samples.size(); ++frame) {
        ASSERT_EQ(out[2 * frame], AtListener(samples[frame])) << frame;
        ASSERT_EQ(out[2 * frame + 1], AtListener(samples[frame])) << frame;
    }
    EXPECT_EQ(out[2 * 3100], 0);
    EXPECT_FALSE(Audio_IsPlaying(voice)) << "the source stopped at its end";
}

TEST_F(AudioSystemTest, OggSoundsRenderTheirReferenceDecodeWhetherDecodedOnLoadOrStreamed) {
    const std::vector<uint8_t> stereo = audiotest::EncodeOgg(2, 48000, 9000, SystemOggSample);
    const std::vector<uint8_t> mono = audiotest::EncodeOgg(1, 48000, 30000, SystemOggSample);
    contents.sounds = {SystemSound("song_whole", 103, 0), SystemSound("song_streamed", 102, 1)};
    contents.audioData = {stereo, mono};
    Start();
    ASSERT_GT(Audio_GetSound(0)->alBuffer, 0) << consoles.debug.text;

    const std::vector<int16_t> whole = audiotest::DecodeOgg(stereo);
    Audio_PlaySound(0, 0, 0);
    // No cycling is needed here: the sound was decoded into a buffer on load. Output and reference
    // are both interleaved stereo, so 8000 frames compare as 16000 values at matching indexes.
    const std::vector<int16_t> out = audio->Render(8000);
    for (size_t i = 0; i < 16000; ++i)
        ASSERT_EQ(out[i], AtListener(whole[i])) << i;
    // Plays out the remaining thousand or so frames. If they still sounded, they would be mixed
    // into the streamed sound's output and break the comparison below.
    audio->Render(3200);

    const std::vector<int16_t> streamed = audiotest::DecodeOgg(mono);
    const int32_t voice = Audio_PlaySound(1, 0, 0);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    // The decoded sound is mono, so its sample count is also its frame count.
    const std::vector<int16_t> played = RenderCycled(streamed.size());
    for (size_t frame = 0; frame < streamed.size(); ++frame)
        ASSERT_EQ(played[2 * frame], AtListener(streamed[frame])) << frame;
    RenderCycled(40000);
    Audio_Tick();
    EXPECT_FALSE(Audio_IsPlaying(voice)) << "the player finished and the tick released the voice";
}

TEST_F(AudioSystemTest, ALoopingCompressedSoundShorterThanABlockLoopsWithoutAGap) {
    // At 1000 frames the sound is shorter than one 1600-frame block, so the player has to wrap
    // within a block, and some twenty times over the 20000 frames checked.
    const std::vector<uint8_t> shortSound = audiotest::EncodeOgg(1, 48000, 1000, SystemOggSample);
    contents.sounds = {SystemSound("snd_loop", 102, 0)};
    contents.audioData = {shortSound};
    Start();
    const std::vector<int16_t> once = audiotest::DecodeOgg(shortSound);
    // Also guards the modulo below against a size of zero.
    ASSERT_FALSE(once.empty());
    Audio_PlaySound(0, 0, 1);
    const std::vector<int16_t> played = RenderCycled(20000);
    for (size_t frame = 0; frame < 20000; ++frame)
        ASSERT_EQ(played[2 * frame], AtListener(once[frame % once.size()])) << frame;
}

TEST_F(AudioSystemTest, ChannelCountsRoundUpToFours) {
    contents.sounds = {SystemSound("snd_a", 101, 0)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(100, 1))};
    Start();
    EXPECT_EQ(Audio_SourceCount(), 128);
    // Counts that are already a multiple of four stay as they are, and others go up to the next: 5
    // gives 8 and 129 gives 132. The log line reports the rounded count, not the one asked for.
    for (auto [asked, sources] : {std::pair{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {129, 132}}) {
        Audio_SetChannelCount(asked);
        EXPECT_EQ(Audio_SourceCount(), sources) << asked;
    }
    EXPECT_NE(consoles.debug.text.find("Audio setting channel count to 132\n"), std::string::npos);
}

TEST_F(AudioSystemTest, AFullPoolRefusesEqualPrioritiesAndAHigherOneStealsTheFirstLowestAlVoice) {
    contents.sounds = {SystemSound("snd_a", 101, 0), SystemSound("song", 102, 1)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(100, 1)),
                          audiotest::EncodeOgg(1, 48000, 4000, SystemOggSample)};
    Start();
    // The stream voice takes one of the 128 places at the lowest priority, -5, and the 127 looping
    // voices at priority 0 fill the rest. By priority alone it would be the first to go, which is
    // what makes its survival below meaningful.
    const int32_t ogg = Audio_PlaySound(1, -5, 1);
    std::vector<int32_t> voices;
    for (int i = 1; i < 128; ++i)
        voices.push_back(Audio_PlaySound(0, 0, 1));
    // Equal priority is not enough to take a voice, and the refusal is -1. An unknown sound gives
    // 0 instead.
    EXPECT_EQ(Audio_PlaySound(0, 0, 0), -1);
    const int32_t stealer = Audio_PlaySound(0, 1, 0);
    EXPECT_GT(stealer, 0);
    EXPECT_NE(Audio_FindVoice(ogg), nullptr) << "an uncompressed sound never takes a stream player's voice";
    EXPECT_EQ(Audio_FindVoice(voices[0]), nullptr) << "the first of the lowest AL voices went";
    EXPECT_NE(Audio_FindVoice(voices[1]), nullptr);
}

TEST_F(AudioSystemTest, AStoppedVoiceFallsSilentAtOnceAndStopsTwoTicksLater) {
    contents.sounds = {SystemSound("snd_a", 101, 0)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(48000, 1))};
    Start();
    const int32_t voice = Audio_PlaySound(0, 0, 1);
    // Fetched before the stop, because the voice id no longer exists afterwards.
    const uint32_t source = SourceOf(voice);
    audio->Render(1600);
    Audio_StopSound(voice);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_FALSE(Audio_Exists(voice));
    audio->Render(1600);
    // Starts at 1 so that a query that wrote nothing could not pass for silence.
    float gain = 1;
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    Audio_Tick();
    // The source keeps running, silently, through the first tick after the stop; the second one
    // halts it.
    EXPECT_EQ(StateOf(source), AL_PLAYING);
    Audio_Tick();
    EXPECT_EQ(StateOf(source), AL_STOPPED);
}

TEST_F(AudioSystemTest, GainFadesCountRoomFramesAndStayWithinZeroAndOne) {
    contents.sounds = {SystemSound("snd_a", 101, 0), SystemSound("snd_b", 101, 0)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(100, 1))};
    Start();
    CRoom room;
    SetCurrentRoom(&room);
    // The main loop took its rate at the start of the frame; the room's speed may have changed since
    // (a new room, or room_speed set), and the fade counts at the room's.
    Run_TargetRate = 60;
    struct Case {
        int32_t speed;
        // The divisions are whole-number ones: at speed 30, 1000 / 33 is 30 frames, and at speed
        // 60, 1000 / 16 is 62, not 60. Speed 0 gives a single frame, so the fade ends on the first
        // tick.
        int frames;        // 1000 ms at the room's speed: 1000 / (1000 / speed) frames
        // After 15 of 62 ticks the gain is about 0.758. For speed 0 the loop ends before tick 15,
        // so that value is not compared.
        float halfwayGain; // after 15 ticks
    } cases[] = {{30, 30, 0.5f}, {60, 62, 1.0f - 15.0f / 62.0f}, {0, 1, 0.0f}};
    for (const Case& c : cases) {
        room.speed = c.speed;
        // A time of 0 sets the gain at once, which gives each case the same start before its
        // one-second fade.
        Audio_SetGain(0, 1, 0);
        Audio_SetGain(0, 0, 1000);
        int ticks = 0;
        // The tick limit keeps a fade that never ends from hanging the test; the frame count below
        // then fails.
        while (Audio_GetSound(0)->gainFrames > 0 && ticks < 1000) {
            Audio_Tick();
            if (++ticks == 15) {
                EXPECT_NEAR(Audio_GetGain(0), c.halfwayGain, 1e-5) << c.speed;
            }
        }
        EXPECT_EQ(ticks, c.frames) << c.speed;
        EXPECT_NEAR(Audio_GetGain(0), 0.0f, 1e-5) << c.speed;
    }

    Audio_SetGain(1, 0.5f, 0);
    // The target of 2 lies above the range, so the fade has to settle at 1.
    Audio_SetGain(1, 2.0f, 100);
    for (int i = 0; i < 10; ++i)
        Audio_Tick();
    EXPECT_FLOAT_EQ(Audio_GetGain(1), 1.0f);

    // Pitch is held between 0.0039 and 256, and a value inside that range is kept unchanged.
    for (auto [asked, kept] : {std::pair{0.0f, 0.0039f}, {1000.0f, 256.0f}, {2.0f, 2.0f}}) {
        Audio_SetPitch(1, asked);
        EXPECT_FLOAT_EQ(Audio_GetPitch(1), kept);
    }
}

TEST_F(AudioSystemTest, TrackPositionsFollowTheSourceAndTheStartOffset) {
    contents.sounds = {SystemSound("snd_slow", 101, 0)};
    contents.audioData = {audiotest::Wav16(1, 22050, Tone(22050, 1))};
    Start();
    const int32_t voice = Audio_PlaySound(0, 0, 0);
    audio->Render(1600);
    // By the exact ratio, 1600 output frames cover 1600 * 22050 / 48000 = 735 source frames. The
    // position expected here is 734, one frame lower, so a change in how the mixer steps or rounds
    // shows up.
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 734.0f / 22050.0f);
    // Given a sound's index and not a voice id, this sets where later voices of the sound begin.
    // The sound lasts one second, so 2.0 is ignored and 0.5 is kept.
    Audio_SetTrackPos(0, 2.0f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.0f) << "a start offset past the sound's length changes nothing";
    Audio_SetTrackPos(0, 0.5f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.5f);
    const int32_t fromOffset = Audio_PlaySound(0, 0, 0);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(fromOffset), 0.5f) << "a new voice starts at the sound's start offset";
}

// Past 32 bits of milliseconds a seek does what any seek past the end does.
TEST_F(AudioSystemTest, AStreamedVoiceSoughtFarPastItsEndActsAsForAnyFarSeek) {
    contents.sounds = {SystemSound("song_streamed", 102, 0)};
    contents.audioData = {audiotest::EncodeOgg(1, 48000, 96000, SystemOggSample)};
    Start();
    // Plays a new voice, seeks it after one block, mixes five more blocks and ticks before asking
    // whether it still plays. Stopping everything and ticking again keeps one run from affecting
    // the next.
    const auto playingAfterSeek = [&](float seconds) {
        const int32_t voice = Audio_PlaySound(0, 0, 0);
        RenderCycled(1600);
        Audio_SetTrackPos(voice, seconds);
        RenderCycled(8000);
        Audio_Tick();
        const bool playing = Audio_IsPlaying(voice);
        Audio_StopAll(true);
        Audio_Tick();
        return playing;
    };
    // A seek of 1e6 seconds is 1e9 milliseconds, which still fits in 32 bits though it is far past
    // the two-second sound. Its outcome is the yardstick for the larger values, so the test does
    // not fix what that outcome is.
    const bool farInRange = playingAfterSeek(1e6f);
    for (float seconds : {3e9f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(playingAfterSeek(seconds), farInRange) << seconds;
}

TEST_F(AudioSystemTest, UnknownIdsAnswerNeutrally) {
    contents.sounds = {SystemSound("snd_a", 101, 0)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(100, 1))};
    Start();
    EXPECT_EQ(Audio_PlaySound(77, 0, 0), 0);
    EXPECT_NE(consoles.debug.text.find("Error: no sound exists for soundid 77\n"), std::string::npos);
    EXPECT_FALSE(Audio_Exists(100000));
    EXPECT_TRUE(Audio_Exists(250000));
    EXPECT_TRUE(Audio_Exists(0));
    EXPECT_FALSE(Audio_Exists(1));
    EXPECT_EQ(Audio_GetType(77), -1);
    EXPECT_STREQ(Audio_GetName(kAudioVoiceBase + 5), "<undefined>");
}

// Adds a temporary folder, made the current directory, for tests whose sounds lie in files outside
// the package.
class AudioGroupTest : public AudioSystemTest {
  protected:
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so it is flushed and closed when the statement ends, and a
        // loader started next finds the whole file.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteGroupFile(int index, const std::vector<uint8_t>& bytes) {
        WriteFile("audiogroup" + std::to_string(index) + ".dat", bytes);
    }
    void TearDown() override {
        AudioSystemTest::TearDown();
        // A finished load posts its event's record; the game's async phase would have handed it out.
        Async_ClearList();
        LoadSave_SetGameDirectory("");
    }
    TempFolder folder;
    // Declared after folder because it is built from its path. Members are destroyed in reverse
    // order, so the directory change ends before the folder object goes.
    ScopedCurrentDirectory inFolder{folder.Path()};
};

TEST_F(AudioGroupTest, GroupsLoadOnceFromTheirFilesAndRefuseBadOnes) {
    LoadSave_SetGameDirectory(folder.Path().c_str());
    contents.audioGroups = {"audiogroup_default", "music", "voices"};
    contents.sounds = {SystemSound("snd_a", 101, 0), SystemSound("song", 101, 0, 1),
                       SystemSound("line", 101, 0, 2)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(100, 1))};
    std::vector<uint8_t> groupFile;
    std::string error;
    // The group's sound has 500 frames against 100 for entry 0 in the package. Both are entry 0 of
    // their own data, and the length checked later shows which one was used.
    ASSERT_TRUE(packer::WriteAudioGroupFile({audiotest::Wav16(1, 48000, Tone(500, 1))}, groupFile, error));
    WriteGroupFile(1, groupFile);
    std::vector<uint8_t> badTag = groupFile;
    // Byte 8 is the first letter of the tag that follows the 8-byte outer header.
    badTag[8] = 'X';
    WriteGroupFile(2, badTag);
    Start();

    // Group 0 comes with the package, so it counts as loaded from the start and a request to load
    // it is refused.
    EXPECT_FALSE(AudioGroups.Load(0));
    EXPECT_TRUE(AudioGroups.IsLoaded(0));
    EXPECT_EQ(AudioGroups.GetProgress(0), 100);
    EXPECT_EQ(Audio_PlaySound(1, 0, 0), -1);
    EXPECT_NE(consoles.debug.text.find("song: Audio Group 1 is not loaded\n"), std::string::npos);

    EXPECT_TRUE(AudioGroups.Load(1));
    // The second request is refused because the first is already under way or done.
    EXPECT_FALSE(AudioGroups.Load(1));
    // The loader's thread is waited for by a count of short waits, far past what a loaded machine needs.
    for (int i = 0; i < 20000 && !AudioGroups.IsLoaded(1); ++i) {
        Thread_Sleep(1);
        Audio_Tick();
    }
    ASSERT_TRUE(AudioGroups.IsLoaded(1));
    EXPECT_STREQ(AudioGroups.GetName(1), "music");
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), 500.0f / 48000.0f);
    EXPECT_GE(Audio_PlaySound(1, 0, 0), kAudioVoiceBase);

    // A malformed file is refused by the call itself, with no ticks needed before the message
    // appears.
    EXPECT_FALSE(AudioGroups.Load(2));
    EXPECT_NE(consoles.debug.text.find("Format error loading audiogroup2.dat\n"), std::string::npos);
    EXPECT_FALSE(AudioGroups.IsLoaded(2));

    // Shutting down while a loader runs waits for it.
    EXPECT_TRUE(AudioGroups.Unload(1));
    // The group may not accept a new load straight after the unload, so ticks are given until it
    // does. Nothing waits for the loader after that, so Audio_Quit can meet it still running.
    for (int i = 0; i < 10 && !AudioGroups.Load(1); ++i)
        Audio_Tick();
    Audio_Quit();
    EXPECT_EQ(AudioGroups.Count(), 0);
    Start();

    // Every cut of a group file is refused or read inside it.
    for (size_t size = 0; size < groupFile.size(); size += 7) {
        WriteGroupFile(2,
                       std::vector<uint8_t>(groupFile.begin(), groupFile.begin() + static_cast<long>(size)));
        EXPECT_FALSE(AudioGroups.Load(2)) << size;
    }
}

// The frame's audio tick that sees the loader finished posts one "audiogroup_load" map, which that frame's
// async phase hands to the game; later frames post nothing more.
TEST_F(AudioGroupTest, AFinishedLoadPostsOneSaveLoadEventWithTheGroupId) {
    LoadSave_SetGameDirectory(folder.Path().c_str());
    contents.audioGroups = {"audiogroup_default", "music"};
    // Two sounds share the group, so an event posted per sound would show up as a second one.
    contents.sounds = {SystemSound("intro", 101, 0, 1), SystemSound("theme", 101, 1, 1)};
    std::vector<uint8_t> groupFile;
    std::string error;
    ASSERT_TRUE(packer::WriteAudioGroupFile(
        {audiotest::Wav16(1, 48000, Tone(500, 1)), audiotest::Wav16(1, 48000, Tone(300, 1))}, groupFile,
        error));
    WriteGroupFile(1, groupFile);
    Start();
    RunAsyncPhase(); // what earlier tests left queued
    RaisedAsyncEvents().clear();

    ASSERT_TRUE(AudioGroups.Load(1));
    int framesLoaded = 0;
    for (int frame = 0; frame < 20000 && framesLoaded < 3; ++frame) {
        // The tick runs before the async phase, as in a game frame, so the frame that first sees
        // the group loaded must already have its event.
        Audio_Tick();
        RunAsyncPhase();
        if (!AudioGroups.IsLoaded(1)) {
            EXPECT_TRUE(RaisedAsyncEvents().empty()) << "nothing while the group loads";
            Thread_Sleep(1);
            continue;
        }
        ++framesLoaded;
        // The list is not cleared between frames, so a size of 1 on all three loaded frames proves
        // that the later ones added nothing.
        ASSERT_EQ(RaisedAsyncEvents().size(), 1u) << "loaded " << framesLoaded << " frames";
    }
    ASSERT_EQ(framesLoaded, 3);
    EXPECT_EQ(RaisedAsyncEvents()[0].subtype, 72);
    EXPECT_EQ(RaisedAsyncEvents()[0].map,
              (std::map<std::string, std::string>{{"type", "audiogroup_load"}, {"group_id", "1"}}));
    RaisedAsyncEvents().clear();
}

} // namespace

namespace {

// The program's own path: the silent device's mixing thread and the stream players' threads.
TEST_F(AudioSystemTest, OnTheSilentDeviceAStreamedSoundPlaysToItsEndOnItsThreads) {
    contents.sounds = {SystemSound("song", 102, 0), SystemSound("snd_a", 101, 1)};
    contents.audioData = {audiotest::EncodeOgg(2, 44100, 8820, SystemOggSample),
                          audiotest::Wav16(1, 48000, Tone(4800, 1))};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    // Start is not used here, because it would put in the offline device and switch the players'
    // threads off.
    Sound_Prepare();
    ASSERT_TRUE(Audio_Prepare());
    const int32_t song = Audio_PlaySound(0, 0, 0);
    const int32_t effect = Audio_PlaySound(1, 0, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 0.2f);
    bool songEnded = false, effectEnded = false;
    // The sounds last 0.2 and 0.1 seconds. The limit of 6000 waits of 5 ms allows about 30
    // seconds, so a slow machine does not fail the test.
    for (int i = 0; i < 6000 && !(songEnded && effectEnded); ++i) {
        Thread_Sleep(5);
        Sound_Tick();
        songEnded = !Audio_IsPlaying(song);
        effectEnded = !Audio_IsPlaying(effect);
    }
    EXPECT_TRUE(songEnded);
    EXPECT_TRUE(effectEnded);
    Sound_End();
}

// On the virtual clock the game's sound tick mixes what is due, so a sound ends on the tick that passes its
// end, however far the mixing thread lags (a busy machine).
TEST_F(AudioSystemTest, OnTheVirtualClockASoundEndsOnTheTickThatPassesItsEnd) {
    contents.sounds = {SystemSound("snd_a", 101, 0)};
    contents.audioData = {audiotest::Wav16(1, 48000, Tone(4800, 1))}; // 0.1 s
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    // The virtual clock is chosen before timing and sound start, so both run on it from the
    // beginning.
    Timing_UseVirtualClock(true);
    Timing_Init();
    Sound_Prepare();
    ASSERT_TRUE(Audio_Prepare());
    const int32_t effect = Audio_PlaySound(0, 0, 0);
    Sound_Tick();
    // Sleeps are in microseconds: 50000 is half of the 0.1 s sound, and the 100000 that follows
    // brings the clock to 0.15 s, past its end.
    Timing_Sleep(50000);
    Sound_Tick();
    EXPECT_TRUE(Audio_IsPlaying(effect)) << "half of it heard";
    Timing_Sleep(100000);
    Sound_Tick();
    EXPECT_FALSE(Audio_IsPlaying(effect)) << "its end passed";
    Sound_End();
    // Puts the real clock back and starts timing again, so that later tests in this process do not
    // inherit the virtual one.
    Timing_UseVirtualClock(false);
    Timing_Init();
}

} // namespace

namespace {

TEST_F(AudioGroupTest, AStreamedSoundPlaysFromItsFileBesideTheProgramAndKnowsItsPosition) {
    LoadSave_SetGameDirectory(folder.Path().c_str());
    const std::vector<uint8_t> image = audiotest::EncodeOgg(1, 48000, 24000, SystemOggSample);
    WriteFile("song_file.ogg", image);
    contents.sounds = {SystemSound("song_file", 100, -1), SystemSound("song_missing", 100, -1)};
    Start();
    EXPECT_EQ(Audio_GetType(0), 1);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 0.5f);
    // A missing file does not stop the package from loading. It shows up when the sound is played,
    // as a voice that is not playing and a line in the log.
    EXPECT_FALSE(Audio_IsPlaying(Audio_PlaySound(1, 0, 0)));
    EXPECT_NE(consoles.debug.text.find("could not find audio file for sound song_missing.ogg"),
              std::string::npos);

    const int32_t voice = Audio_PlaySound(0, 0, 0);
    const std::vector<int16_t> decoded = audiotest::DecodeOgg(image);
    // 16000 frames are exactly ten blocks, so RenderCycled discards nothing and the track position
    // below can be compared with 16000 / 48000.
    const std::vector<int16_t> played = RenderCycled(16000);
    for (size_t frame = 0; frame < 16000; ++frame)
        ASSERT_EQ(played[2 * frame], AtListener(decoded[frame])) << frame;
    EXPECT_NEAR(Audio_GetTrackPos(voice), 16000.0 / 48000.0, 1e-6);
}

} // namespace
