// Voices: picking, starting, stopping, pausing, gains, pitches and track positions.
#include "Base/LoadSave.h"
#include "Room/CRoom.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sync.h"
#include "Sound/AudioState.h"
#include "Sound/QQOpenAL/ALInternal.h"
#include "Support/Support_Various.h"

#include <algorithm>
#include <cmath>

using namespace QQOpenAL;

namespace {

// Far below ordinary priorities, so a voice that is fading out is the first one Audio_PickVoice
// takes over.
constexpr float kStoppingPriority = -1000000000.0f;

// Starts from AL_INITIAL, so that is the answer if the query writes nothing.
int32_t SourceState(const CAudioVoice* voice) {
    int32_t state = AL_INITIAL;
    alGetSourcei(Audio_VoiceSource(voice), AL_SOURCE_STATE, &state);
    return state;
}

// A paused voice counts as playing. For compressed sounds the active flag decides and the source
// is not asked.
bool VoicePlaying(const CAudioVoice* voice) {
    if (!voice->active) return false;
    const CAudioSound* sound = Audio_GetSound(voice->soundId);
    if (!sound) return false;
    if (sound->IsCompressed()) return true;
    const int32_t state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool VoicePaused(const CAudioVoice* voice) {
    return voice->active && SourceState(voice) == AL_PAUSED;
}

// Prints the given value, or the error code itself when the value is 0. Reading the error also
// clears it, so a call made before an operation keeps an older error from being blamed on it.
void ReportError(const char* format, int32_t value) {
    if (const uint32_t error = alGetError()) DebugConsole->Output(format, value ? value : int32_t(error));
}

// The source gets the product of three gains: 0.5 for the sound, 0.8 for the voice and 0.5 for the
// emitter give 0.2. Stopping voices are left out, as this would undo the silence set by
// Audio_StopVoice.
void ApplyVoiceGain(CAudioVoice* voice) {
    if (!voice->active || voice->stopCountdown != 0 || voice->sourceIndex < 0) return;
    alSourcef(Audio_VoiceSource(voice), AL_GAIN,
              Audio_GetAssetGain(voice->soundId) * voice->gain * Audio_VoiceEmitterGain(voice));
}

void ApplySoundGain(int32_t soundId) {
    for (auto& voice : Audio.voices)
        if (voice->soundId == soundId) ApplyVoiceGain(voice.get());
}

// Turns a fade time into ticks with whole numbers: at 60 frames a second a frame counts as 16 ms,
// so 500 ms become 31 ticks. The result is at least 1, so SetFadingGain can divide by it.
int32_t FadeFrames(int32_t milliseconds) {
    int32_t msPerFrame = 1000 / std::max(1, Audio_FadeFrameRate());
    // Above 1000 frames a second the division gives 0, which must not reach the one below.
    if (msPerFrame <= 0) msPerFrame = 1;
    return std::max(1, milliseconds / msPerFrame);
}

// The shared fade rule of sounds and voices: a time starts a fade, no time sets the gain at once.
template <typename Target, typename Apply>
void SetFadingGain(Target& target, float gain, int32_t milliseconds, Apply apply) {
    if (milliseconds != 0) {
        const int32_t frames = FadeFrames(milliseconds);
        // The step starts from the present gain, so a new fade takes over smoothly from one still
        // running. Audio_Tick adds the step and counts the frames down; apply is not called on
        // this path.
        target.gainStep = (gain - target.gain) / float(frames);
        target.gainFrames = frames;
        return;
    }
    // A fade that happens to be at the wanted gain still has to be cancelled, so equality alone is
    // not enough to leave.
    if (target.gain == gain && target.gainFrames == 0) return;
    target.gain = gain;
    target.gainFrames = 0;
    apply();
}

// An id from kAudioVoiceBase up names a single voice, found only while it is active and not
// stopping. A lower id names a sound and reaches each voice that carries it, idle ones included,
// so the callback has to check the active flag itself.
template <typename Each> void ForVoicesOf(int32_t id, Each each) {
    if (id >= kAudioVoiceBase) {
        if (CAudioVoice* voice = Audio_FindVoice(id)) each(voice);
        return;
    }
    for (auto& voice : Audio.voices)
        if (voice->soundId == id) each(voice.get());
}

void PauseVoice(CAudioVoice* voice) {
    if (!voice->active) return;
    const CAudioSound* sound = Audio_GetSound(voice->soundId);
    if (!sound) return;
    // The stream player owns the source of a compressed sound, so the request goes to it by source
    // index and not to the source.
    if (sound->IsCompressed()) return OggAudio.PauseSound(voice->sourceIndex);
    if (SourceState(voice) != AL_PLAYING) return;
    alSourcePause(Audio_VoiceSource(voice));
    if (const uint32_t e = alGetError())
        DebugConsole->Output("Error pausing sound %d error code %d\n", voice->soundId, e);
}

void ResumeVoice(CAudioVoice* voice) {
    if (!voice->active) return;
    const CAudioSound* sound = Audio_GetSound(voice->soundId);
    if (!sound) return;
    if (sound->IsCompressed()) return OggAudio.ResumeSound(voice->sourceIndex);
    // OpenAL starts a playing source again from the beginning, so anything but a paused one is
    // left alone.
    if (SourceState(voice) != AL_PAUSED) return;
    // Set ahead of the play call, in the same order as in Audio_StartVoice.
    alSetPlayMask(voice->listenerMask);
    alSourcePlay(Audio_VoiceSource(voice));
    if (const uint32_t e = alGetError())
        DebugConsole->Output("Error resuming sound %d error code %d\n", voice->soundId, e);
}

// Looks the file up once for a streamed sound and keeps the result. If it is not in the bundle the
// path stays empty and the next start tries again.
void ResolveStreamPath(CAudioSound* sound) {
    if (!sound->streamed || !sound->resolvedPath.empty()) return;
    char path[1024];
    if (LoadSave_GetBundleFileName(path, sizeof path, sound->fileName.c_str()) &&
        LoadSave_BundleFileExists(sound->fileName.c_str()))
        sound->resolvedPath = path;
}

} // namespace

std::vector<std::unique_ptr<CAudioVoice>>& Audio_Voices() {
    return Audio.voices;
}

// Returns 0, which names no source in OpenAL, for a null voice and for an index outside the source
// table.
uint32_t Audio_VoiceSource(const CAudioVoice* voice) {
    if (!voice || voice->sourceIndex < 0 || size_t(voice->sourceIndex) >= Audio.sources.size()) return 0;
    return Audio.sources[size_t(voice->sourceIndex)];
}

// The current room's own speed, not the rate the main loop took at the start of the frame: a fade set
// as a room starts, or as its speed changes, counts at the new speed.
int32_t Audio_FadeFrameRate() {
    if (PackageIsVersion2) return static_cast<int32_t>(Timer_GetFPS(&GameTimer));
    // Without a room the rate is 30; a room's speed is raised to at least 1.
    return Run_Room ? std::max(1, Run_Room->speed) : 30;
}

// A voice that has begun to stop is no longer found, so its id stops answering before the sound
// has fully ended.
CAudioVoice* Audio_FindVoice(int32_t voiceId) {
    for (auto& voice : Audio.voices)
        if (voice->active && voice->stopCountdown == 0 && voice->voiceId == voiceId) return voice.get();
    return nullptr;
}

// A queue's voice can be idle while buffers still wait on its source; reusing it then would lose
// them.
static bool HoldsQueuedStretches(const CAudioVoice* voice) {
    if (!Audio_IsQueueId(voice->soundId)) return false;
    int32_t queued = 0;
    alGetSourcei(Audio_VoiceSource(voice), AL_BUFFERS_QUEUED, &queued);
    return queued > 0;
}

// Tries, in this order: the queue's own voice, an idle or finished voice, a new voice if the limit
// allows, and last the voice with the lowest priority below the given one. Returns null if none of
// these is found, and the sound is then not played.
CAudioVoice* Audio_PickVoice(int32_t soundId, float priority) {
    if (Audio_Off()) return nullptr;
    const CAudioSound* sound = Audio_GetSound(soundId);
    const bool ogg = sound && sound->IsCompressed();
    if (sound && sound->isQueue)
        if (CAudioVoice* voice = Audio_FindQueueVoice(soundId)) return voice;
    for (auto& entry : Audio.voices) {
        CAudioVoice* voice = entry.get();
        if (HoldsQueuedStretches(voice)) continue;
        if (!voice->active) return voice;
        if (!voice->oggVoice) {
            const int32_t state = SourceState(voice);
            // The sound has ended by itself but the voice is still marked active, so it is
            // released here before being handed out.
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_ReleaseVoice(voice);
                return voice;
            }
        } else if (voice->stopRequested && voice->stopCountdown == 0 && ogg) {
            // A compressed voice that was told to stop can go straight to another compressed
            // sound, because the stream player handles both.
            Audio_DetachFromEmitter(voice);
            return voice;
        }
    }
    const int32_t count = static_cast<int32_t>(Audio.voices.size());
    if (count < Audio.voiceLimit) {
        Audio.voices.push_back(std::make_unique<CAudioVoice>());
        // The new voice takes the source with its own index; voices and sources are paired this
        // way for good. Voices are held by pointer, so growing the vector leaves pointers to them
        // valid.
        Audio.voices.back()->sourceIndex = count;
        Audio.voices.back()->listenerMask = Audio.defaultListenerMask;
        return Audio.voices.back().get();
    }
    CAudioVoice* lowest = nullptr;
    for (auto& entry : Audio.voices) {
        CAudioVoice* voice = entry.get();
        if (voice->oggVoice && !ogg) continue; // an uncompressed sound never takes a stream player's voice
        // The comparison is strict: a sound of priority 10 does not push out another of priority
        // 10. Among equally low voices the first one found is taken.
        if (voice->priority < priority && (!lowest || voice->priority < lowest->priority)) lowest = voice;
    }
    if (lowest) Audio_StopVoice(lowest, true);
    return lowest;
}

// Starts a voice that Audio_PlaySound has already set up. A queue plays the buffers already on its
// source, a compressed sound goes to the stream player, and any other needs a loaded buffer;
// without one nothing starts.
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice) {
    if (Audio_Off()) return false;
    bool started = false;
    const uint32_t source = Audio_VoiceSource(voice);
    if (sound->isQueue) {
        alSourcePlay(source);
        started = true;
    } else if (sound->IsCompressed()) {
        ResolveStreamPath(sound);
        started = OggAudio.PlaySound(voice->sourceIndex, sound, voice->loop, sound->startOffset,
                                     voice->listenerMask) != -1;
    } else if (sound->alBuffer >= 1) {
        // The buffer has to be attached before the start offset is set, as the offset refers to
        // it.
        alSourcei(source, AL_BUFFER, sound->alBuffer);
        alSetBufferName(static_cast<uint32_t>(sound->alBuffer), sound->fileName.c_str());
        if (alGetError()) DebugConsole->Output("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
        if (sound->startOffset > 0) {
            alSourcef(source, AL_SEC_OFFSET, sound->startOffset);
            Audio_CheckALError("set track position offset failed");
        }
        alSetPlayMask(voice->listenerMask);
        alSourcePlay(source);
        started = true;
    }
    if (started) {
        // A voice may be reused, so the flags left by its last sound are replaced once the new one
        // has started.
        voice->stopRequested = false;
        voice->oggVoice = sound->IsCompressed();
        voice->active = true;
    } else {
        Audio_DetachFromEmitter(voice);
    }
    return started;
}

// Returns the id of the new voice, 0 when the sound does not exist, and -1 when audio is off, the
// sound's group is not loaded or no voice is free.
int32_t Audio_PlaySound(int32_t soundId, double priority, int32_t loop) {
    if (!Audio_Working()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!AudioGroups.IsLoaded(sound->audioGroup)) {
        DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->audioGroup);
        return -1;
    }
    CAudioVoice* voice = Audio_PickVoice(soundId, static_cast<float>(priority));
    if (!voice) return -1;
    // The queue is already sounding, and playing its source again would start it over.
    if (sound->isQueue && SourceState(voice) == AL_PLAYING) return -1;
    ReportError("Error before playing sample %d\n", 0);
    // Each play gets a new number, so an id kept from an earlier sound does not find the voice
    // after it has been reused.
    voice->voiceId = Audio.nextVoiceId++;
    voice->soundId = soundId;
    voice->loop = loop > 0;
    voice->priority = static_cast<float>(priority);
    voice->gain = 1.0f;
    voice->gainFrames = 0;
    voice->stopCountdown = 0;
    voice->listenerMask = Audio.defaultListenerMask;
    const uint32_t source = Audio_VoiceSource(voice);
    alSourcef(source, AL_MAX_DISTANCE, Audio.defaultMaxDistance);
    // The voice's own gain was just set to 1, so the sound's gain is the whole product here.
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    // Placed at the listener's own position and moving with it, so the sound has no direction or
    // distance.
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    Audio_StartVoice(sound, voice);
    ReportError("Error playing simple sound %d\n", 0);
    return voice->voiceId;
}

// An immediate stop halts the source and releases the voice, or asks the stream player to stop a
// compressed one. A soft stop mutes the voice and lets Audio_Tick stop it two ticks later. Queue
// voices are accepted even when inactive, so that their queue is released too.
void Audio_StopVoice(CAudioVoice* voice, bool atOnce) {
    if (Audio_Off() || !voice || (!voice->active && !Audio_IsQueueId(voice->soundId))) return;
    if (atOnce) {
        voice->stopRequested = true;
        const CAudioSound* sound = Audio_GetSound(voice->soundId);
        // The stream player ends the sound in its own time, so the voice is not released here.
        if (sound && sound->IsCompressed()) return OggAudio.StopSound(voice->sourceIndex);
        alSourceStop(Audio_VoiceSource(voice));
        if (const uint32_t e = alGetError())
            DebugConsole->Output("Error stopping sound %d error code %d\n", voice->soundId, e);
        Audio_ReleaseVoice(voice);
        return;
    }
    // A repeated soft stop must not set the countdown back, or the voice could be kept from ever
    // ending.
    if (voice->stopCountdown != 0) return;
    voice->stopCountdown = 1;
    voice->gain = 0.0f;
    voice->priority = kStoppingPriority;
    alSourcef(Audio_VoiceSource(voice), AL_GAIN, 0.0f);
}

// Makes the voice free for Audio_PickVoice. The source must be stopped or not yet started, because
// OpenAL rejects a buffer change on a playing one.
void Audio_ReleaseVoice(CAudioVoice* voice) {
    voice->active = false;
    voice->stopCountdown = 0;
    voice->stopRequested = false;
    Audio_DetachFromEmitter(voice);
    // Posted before the last line takes the remaining buffers off the source.
    if (Audio_IsQueueId(voice->soundId)) Audio_PostQueueEvents(voice, voice->soundId, true);
    alSourcei(Audio_VoiceSource(voice), AL_BUFFER, 0);
}

void Audio_StopSound(int32_t id) {
    if (!Audio_Working()) return;
    // A voice id that is no longer found gives null, which Audio_StopVoice ignores.
    if (id >= kAudioVoiceBase) return Audio_StopVoice(Audio_FindVoice(id), false);
    for (auto& voice : Audio.voices)
        if (voice->soundId == id && !voice->stopRequested) Audio_StopVoice(voice.get(), false);
}

void Audio_StopAll(bool atOnce) {
    for (auto& voice : Audio.voices)
        Audio_StopVoice(voice.get(), atOnce);
}

void Audio_PauseSound(int32_t id) {
    if (Audio_Working()) ForVoicesOf(id, PauseVoice);
}

void Audio_ResumeSound(int32_t id) {
    if (Audio_Working()) ForVoicesOf(id, ResumeVoice);
}

void Audio_PauseAll() {
    if (!Audio_Working()) return;
    for (auto& voice : Audio.voices)
        PauseVoice(voice.get());
}

void Audio_ResumeAll() {
    if (!Audio_Working()) return;
    for (auto& voice : Audio.voices)
        ResumeVoice(voice.get());
}

bool Audio_IsPlaying(int32_t id) {
    if (!Audio_Working()) return false;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice && VoicePlaying(voice);
    }
    // Voices that are fading out are passed over, so a sound stops reporting itself as playing as
    // soon as its stop is asked for.
    for (auto& voice : Audio.voices)
        if (voice->soundId == id && voice->stopCountdown == 0 && VoicePlaying(voice.get())) return true;
    return false;
}

bool Audio_IsPaused(int32_t id) {
    if (!Audio_Working()) return false;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice && VoicePaused(voice);
    }
    for (auto& voice : Audio.voices)
        if (voice->soundId == id && VoicePaused(voice.get())) return true;
    return false;
}

bool Audio_Exists(int32_t id) {
    if (Audio_Off()) return false;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice && VoicePlaying(voice);
    }
    if (id >= kAudioQueueBase) return true; // play queues and streams answer by their ranges
    return id >= 0 && id < Audio_SoundCount() && Audio_GetSound(id);
}

int32_t Audio_GetType(int32_t id) {
    if (Audio_Off()) return -1;
    const CAudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1;
    return sound->streamed ? 1 : 0;
}

// For a sound the answer is the offset its next play starts from; for a voice it is the current
// position. Play queues themselves have no position and give 0.
float Audio_GetTrackPos(int32_t id) {
    if (!Audio_Working()) return 0.0f;
    if (id >= 0 && id < kAudioVoiceBase && !(id >= kAudioQueueBase && id < kAudioStreamBase)) {
        const CAudioSound* sound = Audio_GetSound(id);
        return sound ? sound->startOffset : 0.0f;
    }
    const CAudioVoice* voice = id >= kAudioVoiceBase ? Audio_FindVoice(id) : nullptr;
    CAudioSound* sound = voice ? Audio_GetSound(voice->soundId) : nullptr;
    if (!sound) return 0.0f;
    const uint32_t source = Audio_VoiceSource(voice);
    // The source holds the whole sound here, so its own offset is the answer. A stream's source
    // knows just the blocks queued on it.
    if (!voice->oggVoice) {
        float seconds = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    if (voice->stopRequested) return 0.0f;
    if (sound->sampleRate < 1) OggAudio.GetSoundInfo(sound);
    float offset = 0.0f;
    alGetSourcef(source, AL_SAMPLE_OFFSET, &offset);
    Audio_CheckALError("Audio_GetTrackPos");
    const SOggChannel* channel = OggAudio.GetChannel(voice->sourceIndex);
    if (!channel || sound->sampleRate < 1 || sound->channels < 1) return 0.0f;
    int32_t processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Counts whole blocks and adds the offset inside the queue. A stereo block has 4096 frames, so
    // 10 blocks done, 1 processed and an offset of 1000 make 46056 frames, about 1.04 seconds at
    // 44100 Hz, to which the start position is added.
    const double samples =
        double(16384 / (sound->channels * 2)) * double(channel->buffersDone + processed) + double(offset);
    double position = samples / sound->sampleRate + channel->startSeconds;
    // With a length of 10 seconds, a computed 12.5 becomes 2.5 for a looping voice and 10 for any
    // other.
    if (sound->length > 0 && position > sound->length)
        position = voice->loop ? std::fmod(position, double(sound->length)) : double(sound->length);
    return static_cast<float>(position);
}

void Audio_SetTrackPos(int32_t id, float seconds) {
    if (!Audio_Working()) return;
    // Written this way round so that NaN, which fails every comparison, becomes 0 along with
    // negative values.
    if (!(seconds > 0)) seconds = 0;
    if (id >= kAudioVoiceBase) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        if (voice->oggVoice) return OggAudio.SetTrackPosition(voice->sourceIndex, seconds);
        if (!VoicePlaying(voice)) return;
        alSourcef(Audio_VoiceSource(voice), AL_SEC_OFFSET, seconds);
        Audio_CheckALError("Set track position failed");
        return;
    }
    if (id >= kAudioQueueBase && id < kAudioStreamBase) {
        DebugConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    CAudioSound* sound = id >= 0 ? Audio_GetSound(id) : nullptr;
    // Sets where later plays begin and does not move voices that are already sounding. An offset
    // at or past the end is ignored.
    if (sound && seconds < Audio_GetSoundLength(id)) sound->startOffset = seconds;
}

// NaN and negative gains become 0. There is no upper limit at this point, while the fade steps in
// Audio_Tick are held between 0 and 1.
void Audio_SetGain(int32_t id, float gain, int32_t milliseconds) {
    if (!Audio_Working()) return;
    if (!(gain > 0)) gain = 0;
    if (id >= kAudioVoiceBase) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (voice) SetFadingGain(*voice, gain, milliseconds, [&] { ApplyVoiceGain(voice); });
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    // Without a fade time the voices of the sound are updated at once; with one, they follow as
    // Audio_Tick moves the sound's gain.
    if (sound) SetFadingGain(*sound, gain, milliseconds, [&] { ApplySoundGain(id); });
}

float Audio_GetGain(int32_t id) {
    if (!Audio_Working()) return 0.0f;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->gain : 0.0f;
    }
    const CAudioSound* sound = Audio_GetSound(id);
    return sound ? sound->gain : 0.0f;
}

// An unknown sound gives 1, which leaves the product in ApplyVoiceGain unchanged.
float Audio_GetAssetGain(int32_t soundId) {
    if (Audio_Off()) return 1.0f;
    const CAudioSound* sound = Audio_GetSound(soundId);
    return sound ? sound->gain : 1.0f;
}

void Audio_SetPitch(int32_t id, float pitch) {
    if (!Audio_Working()) return;
    // NaN is replaced first, because clamp would let it through. The limits are about 1/256 and
    // 256, eight octaves down and up.
    pitch = std::clamp(std::isnan(pitch) ? 1.0f : pitch, 0.0039f, 256.0f);
    if (id >= kAudioVoiceBase) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        voice->pitch = pitch;
        alSourcef(Audio_VoiceSource(voice), AL_PITCH, pitch);
        return;
    }
    // Stored for later plays, then applied to the voices now sounding, each scaled by the pitch of
    // its emitter if it has one.
    if (CAudioSound* sound = Audio_GetSound(id)) sound->pitch = pitch;
    for (auto& voice : Audio.voices)
        if (voice->soundId == id && voice->active && voice->stopCountdown == 0)
            alSourcef(Audio_VoiceSource(voice.get()), AL_PITCH,
                      pitch * (voice->emitter ? voice->emitter->pitch : 1.0f));
}

float Audio_GetPitch(int32_t id) {
    if (!Audio_Working()) return 1.0f;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->pitch : 1.0f;
    }
    const CAudioSound* sound = Audio_GetSound(id);
    return sound ? sound->pitch : 1.0f;
}

uint32_t Audio_GetVoiceListenerMask(int32_t id) {
    if (!Audio_Working() || id < kAudioVoiceBase) return 1;
    const CAudioVoice* voice = Audio_FindVoice(id);
    return voice ? voice->listenerMask : 1;
}

void Audio_SetVoiceListenerMask(int32_t id, uint32_t mask) {
    if (!Audio_Working() || id < kAudioVoiceBase) return;
    CAudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    // Kept in the voice as well as set on the source, because ResumeVoice passes the stored mask
    // on again.
    voice->listenerMask = mask;
    alSetSourceMask(Audio_VoiceSource(voice), mask);
}

// ---- The tick ----

void Audio_Tick() {
    // Runs once per tick. Streams and sync groups come first, then the fades of the sounds, then
    // the voices, so each voice is given the sound gain of this same tick.
    if (!Audio.active) return;
    const int64_t now = Timing_Time();
    // The first tick sets the starting time, so the mixer does not measure from 0.
    if (ALu_LastMixTime() == 0) ALu_SetLastMixTime(now);
    ALu_SetTickTime(now);
    AudioGroups.Tick();
    Audio.listener.Apply();
    Audio_CheckALError("Audio_Tick Start");
    OggAudio.Tick(Audio.voices);
    SyncGroups_Tick();
    Audio_CollectStreams();
    for (auto* table : {&Audio.sounds, &Audio.bufferSounds, &Audio.queues})
        for (auto& sound : *table) {
            // Tables may hold empty slots, and sounds without a running fade are left as they are.
            if (!sound || sound->gainFrames <= 0) continue;
            sound->gain = std::clamp(static_cast<float>(double(sound->gain) + sound->gainStep), 0.0f, 1.0f);
            --sound->gainFrames;
        }
    // The count is taken beforehand and voices are reached by index, so the loop stays valid even
    // if the vector grows meanwhile.
    const size_t count = Audio.voices.size();
    for (size_t i = 0; i < count; ++i) {
        CAudioVoice* voice = Audio.voices[i].get();
        if (!voice->active) continue;
        if (voice->stopCountdown != 0) {
            // A soft stop sets 1, the next tick makes it 2 and the one after it 3, which stops the
            // voice. A compressed voice keeps the 3, as it is not released at once, and the
            // following tick clears it.
            if (++voice->stopCountdown > 3)
                voice->stopCountdown = 0;
            else if (voice->stopCountdown == 3)
                Audio_StopVoice(voice, true);
            // Skips the gain update below, which would make a muted voice audible again.
            continue;
        }
        if (voice->gainFrames > 0) {
            voice->gain = std::clamp(static_cast<float>(double(voice->gain) + voice->gainStep), 0.0f, 1.0f);
            --voice->gainFrames;
        }
        if (voice->sourceIndex >= 0) {
            const CAudioSound* sound = Audio_GetSound(voice->soundId);
            // Computed afresh each tick from the sound, voice and emitter gains, so a change to
            // any of them reaches the source here.
            float gain = static_cast<float>(double(sound ? sound->gain : 1.0f) * voice->gain);
            if (voice->emitter) gain = static_cast<float>(double(gain) * voice->emitter->gain);
            alSourcef(Audio_VoiceSource(voice), AL_GAIN, gain);
        }
    }
    Audio_UpdateEmitters();
    Audio_TickQueues();
    Audio_CheckALError("Audio_Tick End");
}
