// Emitters and falloff, buffer sounds and play queues, streams, recorder answers, sync groups, the
// legacy sound system, the media command interpreter and CD audio, over a fixture package and the
// offline device.
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/GameValue.h"
#include "Function/Function_Action.h"
#include "Buffer/IBuffer.h"
#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Option/Option_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Main.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Runner/VellmarkM.h"
#include "Sound/Audio_Debug.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sync.h"
#include "Sound/AudioState.h"
#include "Sound/CDAudio.h"
#include "Sound/Mci.h"
#include "Sound/Sound_Main.h"
#include "Sound/SoundHardware.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/engine/Sound/AudioTestSupport.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestValues.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cstring>

using namespace QQOpenAL;

namespace {

// The two channels step by different angles, 0.017 and 0.031 radians a frame, so at 48000 Hz the
// left is about 130 Hz and the right about 237 Hz and a swapped channel would show. The peak of
// 0.4 leaves room for two tracks: their sum of about 0.8 stays below full scale when a sync group
// adds them.
float OggSample(long frame, int channel) {
    return 0.4f * std::sin(float(frame) * (channel ? 0.031f : 0.017f));
}

// Makes a package record whose file extension follows from its kind: 101 gives ".wav", any other
// value ".ogg". The audo index picks an entry of the fixture's audioData, and two records may name
// the same entry.
packer::SoundRecord Sound(const char* name, uint32_t kind, int32_t audo) {
    packer::SoundRecord sound;
    sound.name = name;
    sound.kind = kind;
    sound.fileName = std::string(name) + (kind == 101 ? ".wav" : ".ogg");
    sound.audoIndex = audo;
    return sound;
}

// buffer_delete as a script calls it (the built-in refuses a buffer in use).
void ScriptBufferDelete(int32_t buffer) {
    // The table is emptied first so that the buffer functions are the ones registered, and emptied
    // again at the end so nothing stays for the next test. A failed assertion returns from this
    // helper alone, not from the test that called it.
    BuiltinFunction_FreeAll();
    Buffer_InitFunctions();
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_Find("buffer_delete", &id));
    ScriptValue arg = TestNumber(buffer);
    ScriptValue* args[] = {&arg};
    vel::Value result;
    CallBuiltinByIndex(nullptr, nullptr, &result, 1, id, args);
    BuiltinFunction_FreeAll();
}

// Keeps what the overlay draws; every text is 7 pixels a character wide.
struct CapturingCanvas final : AudioDebugCanvas {
    struct Line {
        float x, y;
        uint32_t colour;
        std::string text;
    };
    // Texts are kept in drawing order, because the tests read them back by index. The fourth
    // parameter is dropped; position, colour and words are enough for the checks.
    void Text(float x, float y, uint32_t, uint32_t colour, const std::string& text) override {
        lines.push_back({x, y, colour, text});
    }
    // A rectangle goes into the same record type with an empty text; its width and height are not
    // kept.
    void Rect(float x, float y, float, float, uint32_t colour) override {
        rects.push_back({x, y, colour, ""});
    }
    float TextWidth(const char* text) override { return 7.0f * float(std::strlen(text)); }
    std::vector<Line> lines, rects;
};

// Walks the current context's linked list of sources, so a context must exist before the call. A
// name that is no longer in the list gives null, which the tests also use to show that a source
// was deleted.
ALsource* SourceNamed(uint32_t name) {
    for (ALsource* source = CurrentContext()->firstSource; source; source = source->next)
        if (source->name == name) return source;
    return nullptr;
}

// Fixture for the new audio system. SetUp builds the package contents without loading them, so a
// test may still change them or call audio functions with no audio system up; Start then writes,
// loads and initialises. The order of the sound records matters, since the tests address sounds by
// index 0 to 3.
class AudioExtrasTest : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        contents = packer::SampleContents();
        // This flag selects the new audio system when the package is loaded; LegacySoundTest
        // clears the same one.
        contents.options.flags |= packer::kOptionNewAudio;
        // Sound 3 shares audio entry 1 with song_a but has kind 103, so the same Ogg data appears
        // once as a track a sync group accepts and once as a sound it refuses.
        contents.sounds = {Sound("snd_dc", 101, 0), Sound("song_a", 102, 1), Sound("song_b", 102, 2),
                           Sound("whole", 103, 1)};
        // The first entry is one second at a constant level of 16000, so a mixed sample is simply
        // that level times the gain, whichever frame is looked at. The two Ogg entries have
        // different lengths, 20000 and 30000 frames, from the same tone function.
        contents.audioData = {audiotest::Wav16(1, 48000, std::vector<int16_t>(48000, 16000)),
                              audiotest::EncodeOgg(2, 48000, 20000, OggSample),
                              audiotest::EncodeOgg(2, 48000, 30000, OggSample)};
        // Events and recorded answers outlive a test, so both are cleared here; the queue tests
        // count events from zero.
        Async_ClearList();
        RaisedAsyncEvents().clear();
    }
    // Order matters: groups and voices go first, then the buffers whose samples they read, then
    // the global state is replaced by a fresh one. The offline device is released after that, so
    // its context is still there while the audio system shuts down.
    void TearDown() override {
        SyncGroups_Free();
        Audio_Quit();
        Buffer_DeleteAll(); // after the sounds that read them
        Audio = AudioState{};
        // The threadless switch is global, so it is put back for tests that do not go through
        // Start.
        OggAudio.SetThreadless(false);
        audio.reset();
        Async_ClearList();
        SetCurrentRoom(nullptr);
        PackageTest::TearDown();
    }
    // Writes the contents to package bytes, loads them and brings up audio. The offline device
    // comes before Audio_Init so that a context exists by then, and the threadless switch is set
    // before it as well. Its assertions end this helper alone, so a test would carry on after a
    // failed load.
    void Start() {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
        ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
        audio = std::make_unique<audiotest::OfflineAudio>();
        OggAudio.SetThreadless(true);
        Audio_Init();
        Audio_Prepare();
    }
    // Goes from a voice id to its voice record to the name of the OpenAL source playing it;
    // SourceNamed turns that name into the source itself.
    uint32_t SourceOf(int32_t voiceId) { return Audio_VoiceSource(Audio_FindVoice(voiceId)); }
    // A filled buffer of `bytes` bytes (values 0, 1, 2 ...).
    int32_t FilledBuffer(int32_t bytes) {
        const int32_t id = Buffer_Create(bytes, 0, 1);
        IBuffer* buffer = Buffer_GetById(id);
        for (int32_t i = 0; i < bytes; ++i)
            buffer->data[i] = uint8_t(i);
        buffer->used = bytes;
        return id;
    }
    // Searches the debug text gathered so far, not just the last line. A message from an earlier
    // step would also match, so checks that need a fresh start clear the text first.
    bool Has(const char* text) { return consoles.debug.text.find(text) != std::string::npos; }

    // Edited by a test before Start if needed; Start reads it once to write the package.
    packer::PackageContents contents;
    // Null until Start has run, so rendering needs a started fixture.
    std::unique_ptr<audiotest::OfflineAudio> audio;
};

TEST_F(AudioExtrasTest, EmitterIdsAreReusedAndTheTableGrowsByEight) {
    Start();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Audio_CreateEmitter(), i);
    // Leaves a hole in the middle of the table. The next create fills slot 2 instead of taking 5,
    // so a script that kept a freed id can find another emitter behind it.
    Audio_FreeEmitter(2);
    EXPECT_FALSE(Audio_EmitterExists(2));
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    // Ids 5, 6 and 7 fill the first eight slots exactly, so the table has not grown yet; the ninth
    // emitter, id 8, takes it to sixteen.
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(Audio_CreateEmitter(), i);
    EXPECT_EQ(Audio_EmitterSlotCount(), 8);
    EXPECT_EQ(Audio_CreateEmitter(), 8);
    EXPECT_EQ(Audio_EmitterSlotCount(), 16);
    // Starts from nines so that the zero sum proves the call wrote to the array. Slot 12 lies
    // inside the grown table but holds no emitter, and the answer is the origin.
    float position[3] = {9, 9, 9};
    Audio_GetEmitterPosition(12, position);
    EXPECT_EQ(position[0] + position[1] + position[2], 0.0f) << "a slot never created";
    // Gain and pitch treat odd values differently: a negative gain is ignored and the old 1 stays,
    // while a pitch of zero is stored as given.
    Audio_SetEmitterGain(1, -0.5f);
    EXPECT_FLOAT_EQ(Audio_GetEmitterGain(1), 1.0f) << "a negative gain changes nothing";
    Audio_SetEmitterPitch(1, 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetEmitterPitch(1), 0.0f) << "no clamp";
    // The mask is set before the emitter is made, because a new emitter takes its listener mask
    // from the value in force at its creation.
    Audio_SetListenerMask(0xFFFFFFFFu);
    const int32_t masked = Audio_CreateEmitter();
    EXPECT_EQ(Audio_GetEmitterListenerMask(masked), 0xFFFFFFFFu);
}

TEST_F(AudioExtrasTest, AnUnknownFalloffModelIsKeptAndReportedByThePlays) {
    Start();
    // Setting the model logs one message and keeps the unknown value. A different message comes
    // when a sound is played with it, which is why its absence is checked first and its presence
    // after the play.
    Audio_SetFalloffModel(9);
    EXPECT_TRUE(Has("Attempting to set audio falloff to unknown model\n"));
    EXPECT_FALSE(Has("Audio falloff is an unknown model\n"));
    // The unknown model does not stop the sound: the play still returns a voice id above zero.
    EXPECT_GT(Audio_PlaySoundAt(0, 10, 0, 0, 100, 1000, 1, 0, 1), 0);
    EXPECT_TRUE(Has("Audio falloff is an unknown model\n"));
    // No emitter 5 was made, so the play is refused with -1 and the message carries the id.
    EXPECT_EQ(Audio_PlaySoundOn(5, 0, 0, 1), -1);
    EXPECT_TRUE(Has("Audio_PlaySound Attempting to play sound on inactive emitter 5\n"));
}

// The gain the mixer gives a voice on an emitter at distance d is the model's formula times the gain at
// the reference distance (where every model gives 1), for every model, to the last bit that matters.
TEST_F(AudioExtrasTest, EmitterFalloffFollowsEachModelsFormula) {
    Start();
    const float ref = 100, max = 1000, roll = 1.5f;
    // Holds a distance between the reference and the maximum, so 40 becomes 100 and 1400 becomes
    // 1000. The cases use it for models 2, 4 and 6.
    const auto clamp = [&](float d) { return std::min(std::max(d, ref), max); };
    // At 400 this is 100 / (100 + 1.5 * 300), about 0.18. At 40 it is 100 / (100 - 90) = 10, far
    // above one, which is why the expected gain is capped further down.
    const auto inverse = [&](float d) { return ref / (ref + roll * (d - ref)); };
    // At 400 this is 1 - 1.5 * 300 / 900 = 0.5. The distance is limited at the top alone, so one
    // nearer than the reference would give more than 1.
    const auto linear = [&](float d) { return 1 - roll * (std::min(d, max) - ref) / (max - ref); };
    // At 400 this is 4 to the power -1.5, which is 0.125; at the clamped 1000 it is 10 to the
    // power -1.5, about 0.032.
    const auto exponent = [&](float d) { return float(std::pow(double(d) / ref, -double(roll))); };
    struct Case {
        int32_t model;
        float distance;
        float expected;
    };
    // Model 0 expects no falloff at all. The pairs 1 and 2, 3 and 4, 5 and 6 are the same formula
    // without and with the clamp, so the distances 40, 50, 1400 and 2000 are picked from outside
    // the range of 100 to 1000.
    const Case cases[] = {
        {0, 400, 1.0f},
        {1, 400, inverse(400)},
        {1, 40, inverse(40)},
        {2, 40, inverse(clamp(40))},
        {2, 1400, inverse(clamp(1400))},
        {3, 400, linear(400)},
        {4, 50, linear(clamp(50))},
        {5, 400, exponent(400)},
        {6, 2000, exponent(clamp(2000))},
    };
    const int32_t emitter = Audio_CreateEmitter();
    Audio_SetEmitterFalloff(emitter, ref, max, roll);
    for (const Case& c : cases) {
        Audio_SetFalloffModel(c.model);
        // The emitter goes back to the reference distance before each play, so the voice starts
        // there and the first gain measured is the one the model should leave unchanged.
        Audio_SetEmitterPosition(emitter, 0, 0, ref);
        const int32_t voice = Audio_PlaySoundOn(emitter, 0, 1, 1);
        ASSERT_GT(voice, 0);
        ALsource* source = SourceNamed(SourceOf(voice));
        ASSERT_NE(source, nullptr);
        float atReference[9], atDistance[9];
        // Measuring at the reference first takes panning and any fixed gain out of the comparison:
        // what remains between the two measurements is the falloff. Two of the nine channel values
        // are compared, since the mix is stereo.
        ALu_ComputeSourceGains(source, CurrentContext(), audio->device, source->gain, atReference);
        Audio_SetEmitterPosition(emitter, 0, 0, c.distance);
        // Moving an emitter does not touch the source it plays on; the tick carries the position
        // over. Without the tick below, both measurements would be taken at the reference.
        EXPECT_EQ(source->position[2], ref) << "moved by the next tick, not at once";
        Audio_Tick();
        ALu_ComputeSourceGains(source, CurrentContext(), audio->device, source->gain, atDistance);
        // A source's gain never goes above its maximum gain (1).
        const float expected = std::min(c.expected, 1.0f);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(atDistance[ch], atReference[ch] * expected, 1e-6) << c.model << " " << c.distance;
        // The rendered samples carry the same gain.
        const std::vector<int16_t> block = audio->Render(800);
        // The factor is 1/32768, so the constant level of 16000 is 0.48828125 in the mixer's
        // terms. The block's last frame, index 799, is the one compared, and one step of
        // difference is allowed for rounding.
        const float sample = 16000.0f * 3.0517578125e-5f;
        EXPECT_NEAR(block[799 * 2], audiotest::Convert(sample * atDistance[0]), 1) << c.model;
        // The voice is stopped before the next case so that the block rendered there holds a
        // single voice.
        Audio_StopVoice(Audio_FindVoice(voice), true);
    }
}

TEST_F(AudioExtrasTest, ATickReclaimsAnEmitterVoiceWhoseSoundEnded) {
    Start();
    const int32_t emitter = Audio_CreateEmitter();
    const int32_t voice = Audio_PlaySoundOn(emitter, 0, 0, 1);
    // The pointer is fetched before the tick and read again after it: reclaiming a voice clears
    // its record but does not destroy it.
    CAudioVoice* record = Audio_FindVoice(voice);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->emitter, Audio.emitters[size_t(emitter)].get());
    // Stopping the OpenAL source directly leaves the voice record unaware, just as when the
    // samples run out. The tick has to notice the stopped source by itself.
    alSourceStop(SourceOf(voice));
    Audio_Tick();
    EXPECT_FALSE(record->active);
    // Voice and emitter point at each other, so both links must be cleared. A link left in the
    // emitter's list would name a record that a later sound may use.
    EXPECT_EQ(record->emitter, nullptr);
    EXPECT_EQ(Audio.emitters[size_t(emitter)]->voices[0], nullptr);
}

TEST_F(AudioExtrasTest, BufferSoundsClampRatesCheckTheirStretchAndHoldTheirBuffer) {
    Start();
    const int32_t buffer = FilledBuffer(1000);
    // Rates outside 1000 to 48000 are moved to the nearer limit instead of being refused: 500
    // becomes 1000 and 96000 becomes 48000. Buffer sound ids start at 100000, apart from the
    // package's own sound indexes.
    const int32_t slow = Audio_CreateBufferSound(buffer, 4, 500, 0, 0, 0);
    const int32_t fast = Audio_CreateBufferSound(buffer, 4, 96000, 0, 0, 2);
    EXPECT_EQ(slow, 100000);
    EXPECT_EQ(fast, 100001);
    EXPECT_EQ(Audio_GetSound(slow)->sampleRate, 1000);
    EXPECT_EQ(Audio_GetSound(fast)->sampleRate, 48000);
    EXPECT_EQ(Audio_GetSound(fast)->channels, 1) << "audio_3d is mono";
    // A length of 0 means the rest of the buffer from the offset: 1000 - 100 leaves 900 bytes,
    // which last 0.9 seconds at 1000 a second.
    const int32_t tail = Audio_CreateBufferSound(buffer, 1, 1000, 100, 0, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(tail), 0.9f) << "900 bytes of 8-bit mono at 1000 per second";
    // The stretch would end at 900 + 200 = 1100, past the buffer's 1000 bytes, so no sound is
    // made.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 1, 1000, 900, 200, 0), -1);
    EXPECT_TRUE(Has("audio_create_buffer_sound: not enough data in buffer to create sound with offset 900 "
                    "length 200"));
    // An unsupported format is reported through the error console, unlike the bad offset and the
    // bad buffer id, which go to the debug console.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 2, 1000, 0, 0, 0), -1);
    EXPECT_NE(
        consoles.error.text.find("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)"),
        std::string::npos);
    EXPECT_EQ(Audio_CreateBufferSound(77, 1, 1000, 0, 0, 0), -1);
    EXPECT_TRUE(Has("audio_create_buffer_sound: Invalid buffer id: 77\n"));
    EXPECT_FALSE(Audio_Exists(slow)) << "buffer sounds do not answer audio_exists";

    // One hold for each of the three sounds that were made; the refused attempts left no hold
    // behind.
    EXPECT_EQ(Buffer_GetById(buffer)->useCount, 3);
    // The refusal is a fatal script error, which ends the program.
    EXPECT_EXIT(ScriptBufferDelete(buffer), testing::ExitedWithCode(1), "");
    EXPECT_NE(Buffer_GetById(buffer), nullptr);
    EXPECT_EQ(Audio_FreeBufferSound(slow), 1);
    // Freeing the same id again answers 0 and takes no second hold away; otherwise the count would
    // reach zero before the last sound is gone.
    EXPECT_EQ(Audio_FreeBufferSound(slow), 0);
    EXPECT_EQ(Audio_FreeBufferSound(fast), 1);
    EXPECT_EQ(Audio_FreeBufferSound(tail), 1);
    EXPECT_EQ(Buffer_GetById(buffer)->useCount, 0);
    // With no holds left the same built-in now goes through in this process, and the id stops
    // resolving.
    ScriptBufferDelete(buffer);
    EXPECT_EQ(Buffer_GetById(buffer), nullptr);
}

TEST_F(AudioExtrasTest, AFreedBufferSoundStillQueuedKeepsItsBufferUntilTheSamplesAreLetGo) {
    Start();
    const int32_t buffer = FilledBuffer(4000);
    const int32_t queue = Audio_CreatePlayQueue(4, 48000, 0);
    ASSERT_GT(Audio_QueueSound(queue, buffer, 0, 2000), 0);
    ASSERT_GT(Audio_PlaySound(queue, 1, 0), 0);
    // Queueing made buffer sound 100000 behind the scenes. Freeing it succeeds at once for the
    // caller, but the hold on the buffer stays while its samples are in the queue.
    EXPECT_EQ(Audio_FreeBufferSound(100000), 1);
    EXPECT_EQ(Buffer_GetById(buffer)->useCount, 1) << "the mixer still reads the samples";
    // 2000 bytes of 16-bit samples are at most 1000 frames, so 1600 frames run past the end of the
    // stretch. The tick then finds the finished stretch and drops the hold.
    audio->Render(1600);
    Audio_Tick();
    EXPECT_EQ(Buffer_GetById(buffer)->useCount, 0) << "let go once the queue finished the stretch";
}

// A grow buffer written past its end moves its bytes; the block a playing sound reads stays until the
// buffer goes (the sanitizer build reports a read of a freed block).
TEST_F(AudioExtrasTest, AResizedBufferKeepsTheBlockAPlayingSoundReads) {
    Start();
    const int32_t buffer = FilledBuffer(3200);
    const int32_t sound = Audio_CreateBufferSound(buffer, 4, 48000, 0, 0, 0);
    ASSERT_GT(Audio_PlaySound(sound, 1, 0), 0);
    // Starts the sound before the resize, so the mixer is in the middle of the old block when the
    // buffer's bytes move.
    audio->Render(400);
    Buffer_GetById(buffer)->Resize(64000);
    const std::vector<int16_t> block = audio->Render(400);
    // The second block begins at frame 400, which is bytes 800 and 801 with the values 32 and 33.
    // The sample there is not zero, so a zero would mean the sound had stopped.
    EXPECT_NE(block[0], 0) << "still playing the samples it was given";
    Audio_FreeBufferSound(sound);
}

TEST_F(AudioExtrasTest, PlayQueuesReportEachFinishedStretchInOrder) {
    Start();
    // Each buffer holds 800 samples of 16 bits, the length of one rendered block, so the stretches
    // finish one after another in the loop below.
    const int32_t a = FilledBuffer(1600), b = FilledBuffer(1600), c = FilledBuffer(1600);
    const int32_t queue = Audio_CreatePlayQueue(4, 48000, 0);
    EXPECT_EQ(queue, 200000);
    EXPECT_TRUE(Has("create queue 200000\n"));
    // The first stretch decides the answer, and later ones return the same value because they join
    // the same queue.
    const int32_t voice = Audio_QueueSound(queue, a, 0, 0);
    EXPECT_EQ(Audio_QueueSound(queue, b, 0, 0), voice);
    EXPECT_EQ(Audio_QueueSound(queue, c, 0, 0), voice);
    // A queue is played through its own id like any sound, but a second play while it is running
    // is refused.
    const int32_t playing = Audio_PlaySound(queue, 1, 0);
    ASSERT_GT(playing, 0);
    EXPECT_EQ(Audio_PlaySound(queue, 1, 0), -1) << "already playing";
    // Four rounds for three stretches: the tick reports a stretch after the mixer has finished
    // with it, and the extra round gives the last one time to be noticed.
    for (int frame = 0; frame < 4; ++frame) {
        audio->Render(800);
        Audio_Tick();
    }
    // Finished stretches are posted as async events, and the recorded list is read after this
    // phase has delivered them.
    RunAsyncPhase();
    const auto& events = RaisedAsyncEvents();
    ASSERT_EQ(events.size(), 3u);
    const int32_t buffers[] = {a, b, c};
    // The order of the events must be the order of queueing, since a script uses buffer_id to know
    // which buffer it may fill again. Map values are compared as text.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].subtype, 74);
        EXPECT_EQ(events[i].map.at("queue_id"), "200000");
        EXPECT_EQ(events[i].map.at("buffer_id"), std::to_string(buffers[i]));
        EXPECT_EQ(events[i].map.at("queue_shutdown"), "0");
    }
    EXPECT_EQ(Audio_GetSound(100000), nullptr) << "a played stretch's buffer sound is freed";
}

TEST_F(AudioExtrasTest, FreeingAQueueReportsItsUnplayedStretchesAsShutDown) {
    Start();
    const int32_t a = FilledBuffer(1600), b = FilledBuffer(1600);
    const int32_t queue = Audio_CreatePlayQueue(1, 8000, 1);
    // The queue is never played, so both stretches are still waiting when it is freed.
    Audio_QueueSound(queue, a, 0, 0);
    Audio_QueueSound(queue, b, 0, 0);
    // The first call frees the queue and the second finds nothing, answering 0. It must not post
    // the shutdown events again, which the count of two below confirms.
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    RunAsyncPhase();
    const auto& events = RaisedAsyncEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].map.at("buffer_id"), std::to_string(a));
    EXPECT_EQ(events[1].map.at("buffer_id"), std::to_string(b));
    for (const auto& event : events)
        EXPECT_EQ(event.map.at("queue_shutdown"), "1");
    // Neither buffer is held any more, though nothing was ever mixed: freeing the queue lets go of
    // the stretches it had not played.
    EXPECT_EQ(Buffer_GetById(a)->useCount + Buffer_GetById(b)->useCount, 0);
    // The freed id no longer names a queue, so queueing on it is refused and reported with that
    // id.
    EXPECT_EQ(Audio_QueueSound(queue, a, 0, 0), -1);
    EXPECT_TRUE(Has("audio_queue_buffer_sound : Invalid queue id: 200000\n"));
}

TEST_F(AudioExtrasTest, StreamsPreferTheSaveAreaAndRefuseMissingFiles) {
    Start();
    EXPECT_EQ(Audio_CreateStream("nowhere.ogg"), -1);
    EXPECT_TRUE(Has("audio_create_stream : could not file file 'nowhere.ogg'\n"));
    // 299999 and 400000 lie just outside the ids streams can have, so they are reported as
    // invalid. 300003 is inside the range but was never given out, and that case stays silent.
    EXPECT_EQ(Audio_DestroyStream(299999), -1);
    EXPECT_TRUE(Has("audio_destroy_stream : Invalid stream id: 299999\n"));
    EXPECT_EQ(Audio_DestroyStream(400000), -1);
    EXPECT_TRUE(Has("audio_destroy_stream : Invalid stream id: 400000\n"));
    // The last check compares the whole text with nothing, so the earlier messages have to go
    // first.
    consoles.debug.text.clear();
    EXPECT_EQ(Audio_DestroyStream(300003), -1);
    EXPECT_EQ(consoles.debug.text, "") << "an empty slot answers -1 silently";
}

TEST_F(AudioExtrasTest, RecordersAnswerThatThereIsNoDevice) {
    Start();
    // The count is 0, yet index 0 and index 1 get different messages: 0 passes the range check and
    // fails as unavailable, 1 fails the range check itself. Asking for information words its
    // refusals differently again, and -1 is the common answer.
    EXPECT_EQ(Audio_GetRecorderCount(), 0);
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_TRUE(Has("audio_start_recording: device 0 not available\n"));
    EXPECT_EQ(Audio_StartRecording(1), -1);
    EXPECT_TRUE(Has("audio_start_recording: device 1 out of range\n"));
    EXPECT_EQ(Audio_GetRecorderInfo(0), -1);
    EXPECT_TRUE(Has("audio_get_recorder_info: device 0 no longer attached\n"));
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
    EXPECT_TRUE(Has("audio_get_recorder_info: device -1 not available\n"));
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_TRUE(Has("audio_stop_recording : recorder 0 is not currently recording\n"));
}

TEST_F(AudioExtrasTest, SyncGroupsCheckTheirSoundsAndCapacity) {
    // Called before Start on purpose, while the audio system is not up. After Start the first
    // group gets index 0.
    EXPECT_EQ(Audio_CreateSyncGroup(true), -1) << "no audio system, no players";
    Start();
    const int32_t group = Audio_CreateSyncGroup(false);
    EXPECT_EQ(group, 0);
    EXPECT_FALSE(Audio_IsSyncGroupPlaying(group));
    // Sound 3 has the same Ogg data as song_a, so the refusal comes from how the sound is kept,
    // not from its data. Sound 0, a WAV, is refused too.
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 3), -1);
    EXPECT_TRUE(Has("Error: cannot play uncompressed sounds in a sync group\n"));
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), -1);
    // A missing group answers 0, not the -1 used for an unsuitable sound.
    EXPECT_EQ(Audio_PlayInSyncGroup(7, 1), 0) << "no group at the index";
    // A group holds 32 tracks, and the answer is the new track's index, 0 to 31. The same sound
    // may be added repeatedly.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(Audio_PlayInSyncGroup(group, 1), i);
    // The thirty-third answers 32, the number already present, but is not added; the count read
    // back from the group stays at 32.
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 1), 32);
    EXPECT_TRUE(Has("Too many sounds added to sync group, not adding this one.\n"));
    EXPECT_EQ(SyncGroups_Get(group)->Added(), 32);
    EXPECT_FLOAT_EQ(Audio_GetSyncGroupTrackPos(5), -1.0f);
}

// Both tracks start on the same sample: the group's first block is the sum of both decodes.
TEST_F(AudioExtrasTest, ASyncGroupStartsItsTracksOnTheSameSample) {
    Start();
    const int32_t group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 1), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 2), 1);
    Audio_StartSyncGroup(group);
    EXPECT_TRUE(Audio_IsSyncGroupPlaying(group));
    // With no worker thread in the tests, this call does the players' work: it decodes the tracks,
    // mixes them and queues the first blocks on the group's source.
    SyncGroups_CycleAll();
    const std::vector<int16_t> a = audiotest::DecodeOgg(contents.audioData[1]);
    const std::vector<int16_t> b = audiotest::DecodeOgg(contents.audioData[2]);
    OggSyncThread* player = SyncGroups_Get(group);
    ALsource* source = SourceNamed(player->Source());
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->currentBuffer, nullptr);
    // Reads the block the source holds, before any rendering, so no gain or panning of the mixer
    // is part of the comparison.
    const auto* mixed = reinterpret_cast<const int16_t*>(source->currentBuffer->data);
    // 8192 values are 4096 stereo frames, one block. The odd step of 97 lands on the left and
    // right channels in turn. The sum is limited to the same range on both sides, -32767 to 32767.
    for (size_t i = 0; i < 8192; i += 97)
        EXPECT_EQ(mixed[i], std::clamp(int32_t(a[i]) + int32_t(b[i]), -32767, 32767)) << i;
    // The position counts what has been queued, not what has been heard: nothing has been
    // rendered, yet it stands at 8192 / 48000, about 0.17 seconds.
    EXPECT_NEAR(Audio_GetSyncGroupTrackPos(group), 2 * 4096 / 48000.0, 1e-6) << "two blocks queued";
    Audio_SetSyncGroupDebug(group);
    CapturingCanvas canvas;
    Audio_DrawSyncGroupDebug(canvas);
    // Two lines describe the group and one follows for each of the two tracks. The 8192 at the end
    // of the track's line is the two blocks of 4096 frames again.
    ASSERT_EQ(canvas.lines.size(), 4u);
    EXPECT_EQ(canvas.lines[0].text, "Audio Sync Count 1 Debug 0, 2 channels, 0 fails");
    EXPECT_EQ(canvas.lines[1].text, "2 buffers queued");
    EXPECT_EQ(canvas.lines[2].text,
              "Channel 0 : song_a : 20000 bytes 2 channels 48000 hz synclen 20000 (8192)");
    EXPECT_EQ(canvas.lines[3].colour, 0xff00ff00u);
    // Asks to start a group that is already running. The request is ignored with a message, which
    // is looked for after the player has had a cycle and the audio a tick.
    Audio_StartSyncGroup(group);
    SyncGroups_CycleAll();
    Audio_Tick();
    EXPECT_TRUE(Has("(0): OggSyncThread already playing, ignoring new play request\n"));
}

TEST_F(AudioExtrasTest, TheDebugSwitchesReplaceTheOverlayFlags) {
    Start();
    // Starts from another flag so that replacing can be told from adding: 2 with 16 added would be
    // 18, but the result is 16. A group index of 0 gives 32, and -1 turns the overlay off.
    CommandLine.debugOverlayFlags = 2;
    Audio_SetDebug(true);
    EXPECT_EQ(CommandLine.debugOverlayFlags, 16);
    Audio_SetSyncGroupDebug(0);
    EXPECT_EQ(CommandLine.debugOverlayFlags, 32);
    Audio_SetSyncGroupDebug(-1);
    EXPECT_EQ(CommandLine.debugOverlayFlags, 0);
}

// ---- The media command interpreter and CD audio ----

TEST(MediaCommands, TheCdDriveHasNoDiscAndMp3FilesFailToOpen) {
    ConsoleCapture consoles;
    char answer[256];
    // Zero means the command succeeded. A failed command gives some other value and leaves the
    // answer as an empty string, so a caller never reads the previous answer again.
    EXPECT_EQ(MCI_SendString("status cdaudio media present", answer, sizeof answer), 0u);
    EXPECT_STREQ(answer, "false");
    EXPECT_NE(MCI_SendString("play cdaudio from 1", answer, sizeof answer), 0u);
    EXPECT_STREQ(answer, "");
    EXPECT_NE(MCI_SendString("rm -rf / ; status cdaudio mode", answer, sizeof answer), 0u);
    EXPECT_FALSE(CDAudio_Present());
    EXPECT_EQ(CDAudio_TrackCount(), 0);
    EXPECT_FALSE(CDAudio_IsPaused());
    // The text is track, minutes, seconds and frames: 12 * 60 + 34 = 754 seconds, returned as
    // 754000 milliseconds. A text that is too short gives 0.
    EXPECT_EQ(CDAudio_TrackPositionOf("01:12:34:00"), 754000);
    EXPECT_EQ(CDAudio_TrackPositionOf("01:1"), 0);
    // The media state is global, so it is cleared before the MP3 part and again at the end.
    MCI_Reset();
    MCI_PlayMP3("music.mp3", true, 0.5f);
    EXPECT_NE(consoles.debug.text.find("error opening mp3 file "), std::string::npos);
    EXPECT_EQ(MCI_MediaNumber(), 0) << "a file that did not open leaves nothing open";
    EXPECT_EQ(consoles.debug.text.find("error playing file"), std::string::npos) << "nor plays anything";
    EXPECT_FALSE(MCI_IsMP3Playing());
    MCI_Reset();
}

// ---- The legacy sound system ----

class LegacySoundTest : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        contents = packer::SampleContents();
        // With the flag cleared the package selects the legacy system. Loading is left to the
        // tests, because some change the contents first and the MP3 tests load no package at all.
        contents.options.flags &= ~packer::kOptionNewAudio;
    }
    // The tests here keep their offline device as a local variable, and Mp3MusicTest releases its
    // own first, so the device is already gone when this runs.
    void TearDown() override {
        Sound_End();
        Sound_Reset();
        Audio = AudioState{};
        MCI_Reset();
        SetCurrentRoom(nullptr);
        PackageTest::TearDown();
    }
    packer::PackageContents contents;
};

TEST_F(LegacySoundTest, AFifthPlayRestartsTheFirstSourceAndFadesStepPerFrame) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    audiotest::OfflineAudio audio;
    const std::vector<uint8_t> wav = audiotest::Wav16(1, 48000, std::vector<int16_t>(4800, 1000));
    const int32_t handle = SoundHardware::NewEntry(0, wav.data(), uint32_t(wav.size()), false);
    // An entry owns four sources, so four plays of one sound can overlap.
    const std::vector<uint32_t> sources = SoundHardware::EntrySources(handle);
    ASSERT_EQ(sources.size(), 4u);
    for (int i = 0; i < 4; ++i)
        Sound_Play("boom.wav", handle, false);
    ALsource* first = SourceNamed(sources[0]);
    // Moves the first source off its start. Without this, a position of zero after the fifth play
    // would prove nothing.
    audio.Render(800);
    const uint32_t advanced = first->playPosition;
    EXPECT_GT(advanced, 0u);
    Sound_Play("boom.wav", handle, false);
    EXPECT_EQ(first->playPosition, 0u) << "the fifth play restarts the oldest";
    EXPECT_TRUE(Sound_IsPlaying("boom.wav", handle));

    Sound_SetVolume(handle, 0, 1000);
    // The count comes from milliseconds per frame, not from the frame rate directly. In whole
    // numbers a rate of 60 would give 1000 / 16 = 62 steps, not 60.
    EXPECT_EQ(SoundHardware::EntryStepsLeft(handle), 1000 / (1000 / Audio_FadeFrameRate()));
    const int32_t steps = SoundHardware::EntryStepsLeft(handle);
    // One tick takes one step, so running exactly the remaining steps must end at the target
    // volume, within rounding.
    for (int i = 0; i < steps; ++i)
        SoundHardware::Tick();
    EXPECT_NEAR(SoundHardware::EntryVolume(handle), 0.0f, 1e-5);
    Sound_Stop("boom.wav", handle);
    EXPECT_FALSE(Sound_IsPlaying("boom.wav", handle));

    // A kind-1 (music) entry plays no package samples, but a file added at run time plays as samples.
    EXPECT_TRUE(
        SoundHardware::EntrySources(SoundHardware::NewEntry(1, wav.data(), uint32_t(wav.size()), false))
            .empty());
    EXPECT_EQ(SoundHardware::EntrySources(SoundHardware::NewEntry(1, wav.data(), uint32_t(wav.size()), true))
                  .size(),
              4u);

    // A given-up entry frees its samples and sources, and its slot is reused.
    SoundHardware::FreeEntry(handle);
    EXPECT_EQ(SourceNamed(sources[0]), nullptr);
    EXPECT_EQ(SoundHardware::NewEntry(3, nullptr, 0, false), handle);
}

// The sound actions reach the legacy system: a sound plays, is reported playing and stops; a missing one
// is reported and answers false.
TEST_F(LegacySoundTest, TheSoundActionsPlayQueryAndStopALegacySound) {
    contents.sounds = {packer::SoundRecord{.name = "snd_boom", .kind = 0, .fileName = "boom.wav"}};
    contents.audioData = {audiotest::Wav16(1, 48000, std::vector<int16_t>(4800, 1000))};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    ASSERT_FALSE(Options.newAudio);
    audiotest::OfflineAudio audio;
    // Leaves the action functions as the ones registered. The table is emptied again at the end,
    // and the headless switch, which is global as well, gets its old value back there.
    BuiltinFunction_FreeAll();
    Function_Action_Init();
    const bool headless = CommandLine.headless;
    CommandLine.headless = true;
    auto ifSound = [](int32_t sound) { return CallBuiltin("action_if_sound", {vel::Value(sound)}).Real(); };

    EXPECT_EQ(ifSound(0), 0);
    CallBuiltin("action_sound", {vel::Value(0), vel::Value(0)});
    EXPECT_EQ(ifSound(0), 1);
    // 800 of the sound's 4800 frames have been mixed, so it is still playing and the question must
    // answer 1.
    audio.Render(800);
    EXPECT_EQ(ifSound(0), 1) << "a tenth of a second in, a second to go";
    CallBuiltin("action_end_sound", {vel::Value(0)});
    EXPECT_EQ(ifSound(0), 0);

    const struct {
        const char* action;
        std::vector<vel::Value> arguments;
        const char* report;
    } missing[] = {{"action_sound", {vel::Value(5), vel::Value(0)}, "Trying to play non-existing sound."},
                   {"action_end_sound", {vel::Value(5)}, "Trying to stop non-existing sound."}};
    for (const auto& c : missing) {
        // Cleared before each action so that the text found belongs to this action and not to the
        // one before. Index 5 is past the single sound in the package.
        ErrorLast.clear();
        CallBuiltin(c.action, c.arguments);
        EXPECT_NE(ErrorLast.find(c.report), std::string::npos) << c.action;
    }
    EXPECT_EQ(ifSound(5), 0);
    CommandLine.headless = headless;
    BuiltinFunction_FreeAll();
}

// Zero crossings of the left channel, from frame `from` on.
int32_t ZeroCrossings(const std::vector<int16_t>& stereo, size_t from) {
    int32_t crossings = 0;
    for (size_t frame = from + 1; frame < stereo.size() / 2; ++frame)
        if ((stereo[2 * frame - 2] < 0) != (stereo[2 * frame] < 0)) ++crossings;
    return crossings;
}

class Mp3MusicTest : public LegacySoundTest {
  protected:
    void SetUp() override {
        LegacySoundTest::SetUp();
        savedPackage = GamePackagePath;
        // Music is looked up by name beside the package, so pointing the path at the temporary
        // folder makes the files written there the ones found. The remembered game directory must
        // be dropped after the change, or the old folder would still be used.
        GamePackagePath = folder.Path() + "/game.vmk";
        GameDirectory_Forget();
        std::vector<int16_t> tone(48000 / 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(12000 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0));
        song = audiotest::EncodeMp3(48000, tone);
        ASSERT_GT(song.size(), 1000u);
        audio = std::make_unique<audiotest::OfflineAudio>();
    }
    void TearDown() override {
        MCI_Reset(); // before the audio layer's context goes
        audio.reset();
        GamePackagePath = savedPackage;
        GameDirectory_Forget();
        LegacySoundTest::TearDown();
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test plays it.
    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The mix of `frames` frames, the music fed each tenth of a second as the audio tick feeds it.
    static std::vector<int16_t> Mix(audiotest::OfflineAudio& audio, uint32_t frames) {
        std::vector<int16_t> mixed;
        // Works in steps of 4800 frames, so other lengths are rounded up. The tick comes before
        // the render to give the mixer music for that step. The result is stereo, two values a
        // frame.
        for (uint32_t done = 0; done < frames; done += 4800) {
            MCI_Tick();
            const std::vector<int16_t> block = audio.Render(4800);
            mixed.insert(mixed.end(), block.begin(), block.end());
        }
        return mixed;
    }
    TempFolder folder;
    std::unique_ptr<audiotest::OfflineAudio> audio;
    std::string savedPackage;
    std::vector<uint8_t> song;
};

// Half a second of a 1 kHz tone: a fifth of a second of the mix past the encoder's delay crosses zero
// twice a cycle. The MIDI name plays the MP3 beside it.
TEST_F(Mp3MusicTest, AnMp3AndItsMidiNamePlayTheToneOnTheMix) {
    Write("song.mp3", song);
    for (const char* name : {"song.mp3", "song.mid"}) {
        Sound_Play(name, -1, false);
        EXPECT_STREQ(SoundHardware::MusicName(), "song.mp3") << name;
        EXPECT_TRUE(MCI_IsMP3Playing()) << name << consoles.debug.text;
        const std::vector<int16_t> mixed = Mix(*audio, 4800 * 3);
        // Three tenths of a second are mixed and the first is skipped, leaving 9600 frames and an
        // expected 400 crossings.
        const int32_t crossings = ZeroCrossings(mixed, 4800);
        EXPECT_NEAR(crossings, 2 * 1000 * 9600 / 48000, 4) << name;
        // Stopped by the name it was played under, so the MIDI name must also reach the MP3 that
        // was opened for it.
        Sound_Stop(name, -1);
        EXPECT_EQ(MCI_MediaNumber(), 0) << name << ": stopped and closed";
    }
    EXPECT_EQ(consoles.debug.text.find("error"), std::string::npos) << consoles.debug.text;
}

// Music played once stops at its end and is closed when the next starts; repeated music starts over.
TEST_F(Mp3MusicTest, MusicPlayedOnceEndsAndRepeatedMusicGoesOn) {
    Write("song.mp3", song);
    Sound_Play("song.mp3", -1, false);
    Mix(*audio, 48000);
    EXPECT_FALSE(MCI_IsMP3Active()) << "half a second of music is over after a second";
    // The ended song is no longer active but is still open as medium 1. It stays so until the next
    // change of music.
    EXPECT_EQ(MCI_MediaNumber(), 1);
    Sound_Play("song.mp3", -1, true);
    EXPECT_EQ(MCI_MediaNumber(), 1) << "the ended file was closed, its alias free again";
    const std::vector<int16_t> mixed = Mix(*audio, 48000 * 2);
    EXPECT_TRUE(MCI_IsMP3Playing());
    // The stretch counted is 43200 frames, 0.9 seconds, which would give 1800 crossings without a
    // break. The limit of 1000 leaves room for the gaps where the half-second song starts over.
    EXPECT_GT(ZeroCrossings(mixed, 48000 + 4800), 1000) << "still the tone after a second";
}

// Files that are no MP3, or are cut or damaged part way, stop that music with a message; the game goes on.
TEST_F(Mp3MusicTest, DamagedFilesStopTheirMusicWithAMessage) {
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7919 % 251);
    std::vector<uint8_t> cut(song.begin(), song.begin() + long(song.size() / 3));
    std::vector<uint8_t> scrambled = song;
    // The first quarter is left intact so that the file still opens; from there on every third
    // byte is changed, and the damage is met while playing.
    for (size_t i = song.size() / 4; i < scrambled.size(); i += 3)
        scrambled[i] ^= 0x5A;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message; // empty: plays what there is, then stops
    } cases[] = {{"garbage.mp3", garbage, "error opening mp3 file "},
                 {"empty.mp3", {}, "error opening mp3 file "},
                 {"cut.mp3", cut, ""},
                 {"scrambled.mp3", scrambled, ""}};
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        // Messages of the previous case are removed, so a match belongs to this file. The second
        // of mixing is twice the length of the undamaged song.
        consoles.debug.text.clear();
        Sound_Play(c.name, -1, false);
        Mix(*audio, 48000);
        EXPECT_FALSE(MCI_IsMP3Active()) << c.name;
        if (*c.message) {
            EXPECT_NE(consoles.debug.text.find(c.message), std::string::npos) << c.name;
        }
        Sound_Stop(c.name, -1);
    }
    // The next good file plays as before.
    Write("song.mp3", song);
    Sound_Play("song.mp3", -1, false);
    EXPECT_TRUE(MCI_IsMP3Playing()) << consoles.debug.text;
}

// The files the process has open now.
size_t OpenFileCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A fifth of a second of a tone of that frequency.
std::vector<uint8_t> ToneSong(double frequency) {
    std::vector<int16_t> tone(48000 / 5);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(12000 * std::sin(2 * M_PI * frequency * double(i) / 48000.0));
    return audiotest::EncodeMp3(48000, tone);
}

// Songs that ended are closed as the next starts, and the last on stop: fifty songs played to their end
// leave no file open behind them.
TEST_F(Mp3MusicTest, SongsPlayedToTheirEndLeaveNoFileOpen) {
    Write("short.mp3", ToneSong(1000));
    // Counted after the song is written and before the first play, so it covers just what the
    // process had open anyway.
    const size_t before = OpenFileCount();
    for (int i = 0; i < 50; ++i) {
        Sound_Play("short.mp3", -1, false);
        // 0.4 seconds of mix for a song of 0.2, enough for it to end and be noticed by the tick.
        Mix(*audio, 4800 * 4);
        ASSERT_FALSE(MCI_IsMP3Active()) << "song " << i << " has ended";
        // One file above the start is allowed, because the song that just ended stays open until
        // the next one starts or the music is stopped.
        ASSERT_LE(OpenFileCount(), before + 1) << "song " << i;
    }
    Sound_Stop("short.mp3", -1);
    EXPECT_EQ(OpenFileCount(), before);
    EXPECT_EQ(MCI_MediaNumber(), 0);
}

// A song that broke off part way is closed with the next change of music: after it two more songs play,
// and the one heard is the last, not the broken one again. Songs are told apart by their tone.
TEST_F(Mp3MusicTest, AfterABrokenSongTheLastSongPlayedIsHeard) {
    std::vector<uint8_t> broken = ToneSong(300);
    for (size_t i = broken.size() / 4; i < broken.size(); i += 3)
        broken[i] ^= 0x5A;
    Write("broken.mp3", broken);
    Write("second.mp3", ToneSong(500));
    Write("last.mp3", ToneSong(1000));
    Sound_Play("broken.mp3", -1, false);
    Mix(*audio, 48000);
    ASSERT_FALSE(MCI_IsMP3Active());
    // Both later songs repeat, since at a fifth of a second they would otherwise be over before
    // the mix that is examined has ended.
    Sound_Play("second.mp3", -1, true);
    Mix(*audio, 4800);
    Sound_Play("last.mp3", -1, true);
    EXPECT_STREQ(SoundHardware::MusicName(), "last.mp3");
    const std::vector<int16_t> mixed = Mix(*audio, 4800 * 3);
    // 1 kHz crosses zero twice a millisecond; past the encoder's delay, a fifth of a second.
    EXPECT_NEAR(ZeroCrossings(mixed, 4800), 2 * 1000 * 9600 / 48000, 8) << consoles.debug.text;
}

TEST_F(LegacySoundTest, MidiMusicPlaysItsMp3NamesakeFromTheLastDot) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    ASSERT_TRUE(LoadPackageBytes(bytes).secondPass) << consoles.error.text;
    // Two names are kept: the hardware layer has the MP3 it looks for, and the sound layer has the
    // name the game asked for. Both are set here although no such file was written.
    Sound_Play("theme.midi", -1, true);
    EXPECT_STREQ(SoundHardware::MusicName(), "theme.mp3");
    EXPECT_STREQ(Sound_MusicName(), "theme.midi");
    // Extensions are compared with their case, so this call leaves the current music and its name
    // as they were.
    Sound_Play("THEME.MP3", -1, false);
    EXPECT_STREQ(Sound_MusicName(), "theme.midi") << "an upper-case extension is not music";
    Sound_Stop("theme.midi", -1);
    EXPECT_STREQ(Sound_MusicName(), "");
}

} // namespace

namespace {

TEST(AudioDebugOverlay, ListsPlayedSourcesInTheirStateColours) {
    // Drawn before any device exists, so the overlay has to cope with having no context. The
    // offline device is created after this check.
    CapturingCanvas nothing;
    Audio_DrawDebug(nothing);
    EXPECT_TRUE(nothing.lines.empty()) << "no context, no overlay";

    audiotest::OfflineAudio audio;
    uint32_t sources[3], buffer = 0;
    alGenSources(3, sources);
    alGenBuffers(1, &buffer);
    const std::vector<int16_t> samples(4800, 100);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), 9600, 48000);
    alSetBufferName(buffer, "boom.wav");
    // The two played sources share one buffer but hold it differently: source 1 has it attached
    // directly, source 2 has it queued. Source 2 is then stopped, so the overlay has both a
    // playing and a stopped source to show.
    alSourcei(sources[1], AL_BUFFER, int32_t(buffer));
    alSourcePlay(sources[1]);
    alSourceQueueBuffers(sources[2], 1, &buffer);
    alSourcePlay(sources[2]);
    alSourceStop(sources[2]);
    CapturingCanvas canvas;
    Audio_DrawDebug(canvas);
    // The sizes are asserted, not just expected, since the lines below index into the lists.
    ASSERT_GE(canvas.lines.size(), 2u);
    EXPECT_EQ(canvas.lines[0].text, "Audio Debug!");
    EXPECT_EQ(canvas.lines[0].y, 100.0f);
    EXPECT_EQ(canvas.lines[1].text, "Active Sources");
    // Source 0 never played and takes no line; then one row of 7 columns for each of the others.
    ASSERT_EQ(canvas.lines.size(), 2u + 7u + 7u + 1u);
    EXPECT_EQ(canvas.lines[2].text, std::to_string(sources[1]));
    // Rows are 14 pixels apart from a top of 100, and the two headings use the first two, so this
    // one is at 128 and the next at 142.
    EXPECT_EQ(canvas.lines[2].y, 100.0f + 2 * 14.0f);
    EXPECT_EQ(canvas.lines[2].colour, 0xFFFFFFFFu);
    // The name given to the buffer appears in the sixth column, followed by two spaces.
    EXPECT_EQ(canvas.lines[7].text, "boom.wav  ");
    EXPECT_EQ(canvas.lines[9].text, std::to_string(sources[2]));
    EXPECT_EQ(canvas.lines[9].y, 100.0f + 3 * 14.0f);
    EXPECT_EQ(canvas.lines[9].colour, 0xFF0000FFu) << "a stopped source keeps its row";
    ASSERT_EQ(canvas.rects.size(), 2u) << "the queued buffer's bar and the marker of its position";
    EXPECT_EQ(canvas.rects[0].colour, 0xFF0000FFu);
    EXPECT_EQ(canvas.rects[1].colour, 0xFFFF0000u);
}

} // namespace
