// Buffer sounds (samples played straight from a binary buffer) and play queues (stretches of buffers
// played one after another on one voice, each finished stretch reported to the game).
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Base/LoadSaveFOpen.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Sound/Audio_Main.h"
#include "Sound/AudioState.h"
#include "Sound/QQOpenAL/AL.h"
#include "Support/Support_Data_Structures.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <algorithm>
#include <cstdio>

using namespace QQOpenAL;

namespace {

// Copies stretches of binary buffers into AL buffers and strings them onto the source of a queue's
// voice. Ids are a base plus a slot in a table of the shared audio state, so a freed slot's id
// comes back into use. Creating a sound raises the binary buffer's use count; freeing it gives the
// count back, or parks the samples in Audio.lingering while a source still holds them. The tick
// unqueues what has finished playing, frees those sounds, posts their events and tries the parked
// samples again.
constexpr int32_t kBufferU8 = 1;
constexpr int32_t kBufferS16 = 4;
constexpr int32_t kAudioStereo = 1;
constexpr int32_t kBufferSoundGrowth = 16;
constexpr int32_t kEvAudioPlayback = 74;

int32_t ClampRate(int32_t rate) {
    return std::clamp(rate, 1000, 48000);
}

bool ValidChannels(int32_t channels) {
    return channels >= 0 && channels <= 2;
}

// Only channel value 1 gives a stereo format; 0 and 2 both give mono. Formats other than kBufferU8
// count as 16-bit, so callers check the format first.
int32_t LayerFormat(int32_t format, int32_t channels) {
    const bool stereo = channels == kAudioStereo;
    if (format == kBufferU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

void ReportRunTime(const char* text) {
    ReportError(text, false);
}

// Null for an id outside the table and for a slot whose entry was freed. The subtraction is done
// in 64 bits so that a very negative id cannot overflow.
CAudioSound* InTable(std::vector<std::unique_ptr<CAudioSound>>& table, int32_t id, int32_t base) {
    const int64_t slot = int64_t{id} - base;
    if (slot < 0 || slot >= static_cast<int64_t>(table.size())) return nullptr;
    return table[size_t(slot)].get();
}

// Gives the binary buffer's use count back once the audio layer no longer holds the samples; until
// then the binary buffer cannot be deleted under the mixer.
void LetGoOfSamples(uint32_t alBuffer, int32_t bufferId) {
    if (alBuffer != 0 && alIsBuffer(alBuffer)) alDeleteBuffers(1, &alBuffer);
    // Deleting fails while a source still has the buffer attached, and the name then stays valid.
    // That second test is how a refused delete is noticed; the use count stays raised until a
    // later retry succeeds.
    if (alBuffer != 0 && alIsBuffer(alBuffer)) {
        Audio.lingering.push_back({alBuffer, bufferId});
        return;
    }
    if (IBuffer* buffer = Buffer_GetById(bufferId)) buffer->useCount = std::max(0, buffer->useCount - 1);
}

void RetryLingering() {
    // The list is swapped out first because LetGoOfSamples puts samples that are still held back
    // into Audio.lingering, which must not grow while it is being walked.
    std::vector<LingeringSamples> waiting;
    waiting.swap(Audio.lingering);
    for (const LingeringSamples& samples : waiting)
        LetGoOfSamples(samples.alBuffer, samples.bufferId);
}

// Frees a buffer sound's record: its AL buffer is deleted (or waits), its buffer's count given back.
void DropBufferSound(std::unique_ptr<CAudioSound> sound) {
    const uint32_t alBuffer = sound->alBuffer > 0 ? static_cast<uint32_t>(sound->alBuffer) : 0;
    sound->alBuffer = -1;
    LetGoOfSamples(alBuffer, sound->bufferId);
}

// Returns the first empty slot, or the first of the newly added ones. With 16 full slots and a
// growth of 16, the table becomes 32 long and the result is 16. Existing entries keep their
// positions, since ids are made from them.
int32_t FreeSlotOrGrow(std::vector<std::unique_ptr<CAudioSound>>& table, size_t growth) {
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return static_cast<int32_t>(i);
    const size_t first = table.size();
    table.resize(first + growth);
    return static_cast<int32_t>(first);
}

void PostPlayback(int32_t queueId, int32_t bufferId, bool shutdown) {
    const int32_t map = CreateDsMap(3, "queue_id", double(queueId), nullptr, "buffer_id", double(bufferId),
                                    nullptr, "queue_shutdown", shutdown ? 1.0 : 0.0, nullptr);
    Async_PostMapEvent(map, kEvAudioPlayback);
}

// Takes one finished buffer off the source; the id of the binary buffer it came from, or -1.
int32_t TakeFinishedBuffer(uint32_t source) {
    uint32_t alBuffer = 0;
    // Unqueueing comes before the free below: the delete would be refused while the source still
    // held the buffer.
    alSourceUnqueueBuffers(source, 1, &alBuffer);
    for (size_t i = 0; i < Audio.bufferSounds.size(); ++i) {
        const CAudioSound* sound = Audio.bufferSounds[i].get();
        if (!sound || alBuffer == 0 || sound->alBuffer != static_cast<int32_t>(alBuffer)) continue;
        // Copied out now, because freeing the sound destroys the record this is read from.
        const int32_t bufferId = sound->bufferId;
        Audio_FreeBufferSound(kAudioBufferSoundBase + static_cast<int32_t>(i));
        return bufferId;
    }
    // Reached when no record owns the buffer, for instance when its sound was freed while still
    // queued. Its samples then wait in Audio.lingering.
    return -1;
}

} // namespace

bool Audio_IsQueueId(int32_t id) {
    return id >= kAudioQueueBase && id < kAudioStreamBase;
}

// A voice with a running stop countdown is passed over, so a queue whose voice is stopping gets
// another one for its next stretch.
CAudioVoice* Audio_FindQueueVoice(int32_t queueId) {
    for (auto& voice : Audio.voices)
        if (voice->stopCountdown == 0 && voice->soundId == queueId) return voice.get();
    return nullptr;
}

// ---- Buffer sounds ----

int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels) {
    if (format != kBufferU8 && format != kBufferS16) {
        ReportRunTime("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    IBuffer* buffer = Buffer_GetById(bufferId);
    if (!buffer) {
        DebugConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
        return -1;
    }
    if (buffer->used <= 0) {
        DebugConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
        return -1;
    }
    rate = ClampRate(rate);
    if (!ValidChannels(channels)) {
        ReportRunTime("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    offset = std::max(0, offset);
    // The sum is taken in 64 bits, so a large offset plus a large length cannot wrap round and
    // pass the test.
    if (length < 0 || int64_t{offset} + length > buffer->used) {
        DebugConsole->Output(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
            offset, length);
        return -1;
    }
    // A length of 0 means the rest of the buffer: with 1000 bytes used and an offset of 200, it
    // becomes 800.
    if (length == 0) length = buffer->used - offset;
    const int32_t slot = FreeSlotOrGrow(Audio.bufferSounds, kBufferSoundGrowth);
    auto sound = std::make_unique<CAudioSound>();
    uint32_t alBuffer = 0;
    alGenBuffers(1, &alBuffer);
    Audio_CheckALError("Audio_CreateBufferSound(1)");
    alBufferData(alBuffer, LayerFormat(format, channels), buffer->data + offset, length, rate);
    Audio_CheckALError("Audio_CreateBufferSound(2)");
    const int32_t soundChannels = channels == kAudioStereo ? 2 : 1;
    const int32_t sampleBytes = format == kBufferS16 ? 2 : 1;
    sound->alBuffer = static_cast<int32_t>(alBuffer);
    sound->channels = soundChannels;
    sound->sampleRate = rate;
    // Seconds of sound: 96000 bytes of 16-bit stereo at 48000 is 96000 / (48000 * 2 * 2) = 0.5.
    sound->length = static_cast<float>(double(length) / (double(rate) * soundChannels * sampleBytes));
    sound->bufferId = bufferId;
    // Paired with the decrement in LetGoOfSamples. It is reached only after all the checks have
    // passed, so a refused call leaves the count alone.
    ++buffer->useCount;
    Audio.bufferSounds[size_t(slot)] = std::move(sound);
    return kAudioBufferSoundBase + slot;
}

int32_t Audio_FreeBufferSound(int32_t id) {
    CAudioSound* sound = InTable(Audio.bufferSounds, id, kAudioBufferSoundBase);
    if (!sound) return 0;
    // Voices playing this sound directly are stopped before the samples are deleted. A queue's
    // voice carries the queue's id instead, so it is not matched here and a stretch still queued
    // on it lingers.
    for (auto& voice : Audio.voices)
        if (voice->soundId == id) Audio_StopVoice(voice.get(), true);
    DropBufferSound(std::move(Audio.bufferSounds[size_t(id - kAudioBufferSoundBase)]));
    return 1;
}

// ---- Play queues ----

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
    if (!ValidChannels(channels)) {
        ReportRunTime("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    rate = ClampRate(rate);
    if (format != kBufferU8 && format != kBufferS16) {
        ReportRunTime("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    const int32_t slot = FreeSlotOrGrow(Audio.queues, 1);
    auto queue = std::make_unique<CAudioSound>();
    // A queue has no samples of its own; the record holds the format, rate and channels that each
    // stretch queued on it is created with.
    queue->alBuffer = -1;
    queue->length = 0;
    queue->sampleRate = rate;
    queue->queueFormat = format;
    queue->queueChannels = channels;
    queue->isQueue = true;
    Audio.queues[size_t(slot)] = std::move(queue);
    const int32_t id = kAudioQueueBase + slot;
    DebugConsole->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length) {
    if (!Audio_Working()) return -1;
    CAudioSound* queue = InTable(Audio.queues, queueId, kAudioQueueBase);
    if (!queue) {
        DebugConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    // Range and buffer checks are left to this call. When it returns -1, the test below ends the
    // function before a voice is taken.
    const int32_t soundId = Audio_CreateBufferSound(bufferId, queue->queueFormat, queue->sampleRate, offset,
                                                    length, queue->queueChannels);
    const CAudioSound* stretch = Audio_GetSound(soundId);
    if (!stretch || soundId < kAudioBufferSoundBase) {
        DebugConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    CAudioVoice* voice = Audio_FindQueueVoice(queueId);
    // A voice is picked and set up only when the queue has none; later stretches join the same
    // source and return the same voice id.
    if (!voice) {
        voice = Audio_PickVoice(queueId, 10.0f);
        if (!voice) {
            // No voice can take the queue: the stretch is not kept, so its buffer is not held for nothing.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        voice->voiceId = Audio.nextVoiceId++;
        voice->soundId = queueId;
        voice->gain = 1.0f;
        voice->gainFrames = 0;
        voice->stopCountdown = 0;
        voice->listenerMask = Audio.defaultListenerMask;
        voice->loop = false;
        voice->priority = 10.0f;
        const uint32_t source = Audio_VoiceSource(voice);
        alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
        alSourcef(source, AL_GAIN, queue->gain);
        alSourcef(source, AL_PITCH, queue->pitch);
        // Relative to the listener at position zero, with no distance model, the queue plays
        // unpanned and at the same loudness wherever the listener goes.
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSource3f(source, AL_VELOCITY, 0, 0, 0);
        alSourcei(source, AL_DISTANCE_MODEL, 0);
    }
    const uint32_t source = Audio_VoiceSource(voice);
    if (stretch->alBuffer > 0) {
        const uint32_t alBuffer = static_cast<uint32_t>(stretch->alBuffer);
        alSourceQueueBuffers(source, 1, &alBuffer);
        if (alGetError() != AL_NO_ERROR)
            DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // A looping source does not count its buffers as processed, so finished stretches would
        // not be reported or freed.
        alSourcei(source, AL_LOOPING, 0);
    }
    if (alGetError() != AL_NO_ERROR)
        DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return voice->voiceId;
}

void Audio_PostQueueEvents(CAudioVoice* voice, int32_t queueId, bool shutdown) {
    if (!voice) return;
    const uint32_t source = Audio_VoiceSource(voice);
    // Starts at -1 so that a failed query leaves the loop with nothing to do.
    int32_t finished = -1;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &finished);
    for (int32_t i = 0; i < finished; ++i) {
        const int32_t bufferId = TakeFinishedBuffer(source);
        // Finished buffers are taken off the source in either case, but an event is posted only
        // while the voice still belongs to a queue.
        if (Audio_IsQueueId(voice->soundId)) PostPlayback(queueId, bufferId, shutdown);
    }
    RetryLingering();
}

int32_t Audio_FreePlayQueue(int32_t queueId) {
    if (!InTable(Audio.queues, queueId, kAudioQueueBase)) return 0;
    if (CAudioVoice* voice = Audio_FindQueueVoice(queueId)) {
        const uint32_t source = Audio_VoiceSource(voice);
        // Stopping a source that has not been started does nothing. Playing it first makes the
        // stop take effect, after which all its queued buffers count as processed and can be
        // unqueued.
        alSourcePlay(source);
        alSourceStop(source);
        // Must run before the voice is stopped and the record dropped, while the voice still
        // carries the queue's id; each remaining stretch is then reported with queue_shutdown set
        // to 1.
        Audio_PostQueueEvents(voice, queueId, true);
        Audio_StopVoice(voice, true);
    }
    Audio.queues[size_t(queueId - kAudioQueueBase)].reset();
    return 1;
}

void Audio_TickQueues() {
    for (size_t i = 0; i < Audio.queues.size(); ++i) {
        if (!Audio.queues[i]) continue;
        const int32_t queueId = kAudioQueueBase + static_cast<int32_t>(i);
        Audio_PostQueueEvents(Audio_FindQueueVoice(queueId), queueId, false);
    }
    // Needed as well as the retry in Audio_PostQueueEvents, which returns early for a queue
    // without a voice and is not called at all when there are no queues.
    RetryLingering();
}

// Voices are not stopped here, so samples a source still holds move to Audio.lingering and keep
// their buffer's use count raised.
void Audio_FreeBufferSounds() {
    for (auto& sound : Audio.bufferSounds)
        if (sound) DropBufferSound(std::move(sound));
    Audio.bufferSounds.clear();
    Audio.queues.clear();
    RetryLingering();
}
