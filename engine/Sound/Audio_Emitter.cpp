// Emitters, the falloff model, positional plays and the listener's queries.
#include "Base/Console.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/AudioState.h"
#include "Sound/QQOpenAL/AL.h"
#include "Support/Support_Data_Structures.h"

#include <iterator>

using namespace QQOpenAL;

namespace {

// Slots added when no free one is left. The spare ones stay null until Audio_CreateEmitter fills
// them.
constexpr int32_t kEmitterGrowth = 8;
// Indexed by the engine's model number, 0 to 6, so the order must not change. Entry 0 is AL's
// "none", which switches distance attenuation off.
constexpr int32_t kFalloffModels[] = {0,
                                      AL_INVERSE_DISTANCE,
                                      AL_INVERSE_DISTANCE_CLAMPED,
                                      AL_LINEAR_DISTANCE,
                                      AL_LINEAR_DISTANCE_CLAMPED,
                                      AL_EXPONENT_DISTANCE,
                                      AL_EXPONENT_DISTANCE_CLAMPED};

// The emitter in the slot (also a freed one), or null.
CAudioEmitter* Slot(int32_t id) {
    // Negative ids are refused before the cast, which would turn them into huge indices. Callers
    // that need a live emitter must also test its active flag.
    if (!Audio_Working() || id < 0 || size_t(id) >= Audio.emitters.size()) return nullptr;
    return Audio.emitters[size_t(id)].get();
}

// A voice whose stop countdown is running no longer counts as sounding, so freeing its emitter
// does not stop it again and pitch changes pass it by.
bool VoiceSounding(const CAudioVoice* voice) {
    return voice->active && voice->stopCountdown == 0 && voice->sourceIndex >= 0;
}

// alGetError also clears the error, so a report covers the AL calls made since the previous check.
void ReportIfError(const char* message) {
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("%s", message);
}

void ReportCodeIfError(const char* format) {
    if (const uint32_t error = alGetError()) DebugConsole->Output(format, int32_t(error));
}

// The checks and voice set-up the positional plays share; null when the play is refused (`refusal` then
// holds the answer).
CAudioVoice* BeginPlay(int32_t soundId, double priority, int32_t loop, int32_t& refusal) {
    // The answer is -1 when audio is not working or no voice can be had, and 0 when the sound is
    // unknown or its group is not loaded.
    refusal = -1;
    if (!Audio_Working()) return nullptr;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        refusal = 0;
        return nullptr;
    }
    if (!AudioGroups.IsLoaded(sound->audioGroup)) {
        DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->audioGroup);
        refusal = 0;
        return nullptr;
    }
    CAudioVoice* voice = Audio_PickVoice(soundId, static_cast<float>(priority));
    if (!voice) return nullptr;
    // Ids are handed out only once a voice has been found, so a refused play uses none up.
    voice->voiceId = Audio.nextVoiceId++;
    voice->soundId = soundId;
    voice->loop = loop > 0;
    voice->priority = static_cast<float>(priority);
    // Clears any fade or stop countdown the voice still carries, so an earlier play cannot affect
    // this one.
    voice->gain = 1.0f;
    voice->gainFrames = 0;
    voice->stopCountdown = 0;
    return voice;
}

} // namespace

// ---- The emitter record ----

void CAudioEmitter::Reset(uint32_t defaultMask) {
    *this = CAudioEmitter{};
    // Must follow the assignment above, which puts every field back to its default and empties the
    // voice list.
    listenerMask = defaultMask;
}

// Links voice and emitter in both directions. The first entry that is null or holds an inactive
// voice is reused before the list grows.
void CAudioEmitter::AddVoice(CAudioVoice* voice) {
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (CAudioVoice*& entry : voices)
        if (!entry || !entry->active) {
            entry = voice;
            return;
        }
    voices.push_back(voice);
}

// The entry is set to null rather than erased, so indices stay valid for a loop already running
// over the list. Code that walks the list therefore has to test for null.
void CAudioEmitter::RemoveVoice(CAudioVoice* voice) {
    for (CAudioVoice*& entry : voices)
        if (entry == voice) {
            entry = nullptr;
            break;
        }
    voice->emitter = nullptr;
}

// ---- Emitters ----

int32_t Audio_CreateEmitter() {
    if (!Audio_Working()) return -1;
    // Freed and empty slots are reused before the array grows, so an old id can later name a new
    // emitter.
    for (size_t i = 0; i < Audio.emitters.size(); ++i) {
        auto& slot = Audio.emitters[i];
        if (slot && slot->active) continue;
        if (!slot) slot = std::make_unique<CAudioEmitter>();
        slot->Reset(Audio.defaultListenerMask);
        slot->active = true;
        return static_cast<int32_t>(i);
    }
    const size_t first = Audio.emitters.size();
    // With 8 slots all active, the new emitter gets id 8 and the array grows to 16.
    Audio.emitters.resize(first + kEmitterGrowth);
    Audio.emitters[first] = std::make_unique<CAudioEmitter>();
    Audio.emitters[first]->Reset(Audio.defaultListenerMask);
    Audio.emitters[first]->active = true;
    return static_cast<int32_t>(first);
}

void Audio_FreeEmitter(int32_t id) {
    CAudioEmitter* emitter = Slot(id);
    if (!emitter) return;
    // Walks a copy, so the loop stays valid even if stopping a voice changes the emitter's own
    // list.
    for (CAudioVoice* voice : std::vector<CAudioVoice*>(emitter->voices))
        if (voice && VoiceSounding(voice)) Audio_StopSound(voice->voiceId);
    // The record stays allocated for reuse, so a voice that still points to it does not hold a
    // dangling pointer.
    emitter->active = false;
}

bool Audio_EmitterExists(int32_t id) {
    const CAudioEmitter* emitter = Slot(id);
    return emitter && emitter->active;
}

// Counts null and freed slots too. Use it as the upper bound for ids and ask Audio_EmitterExists
// about each one.
int32_t Audio_EmitterSlotCount() {
    return static_cast<int32_t>(Audio.emitters.size());
}

// Only stores the values. Sources receive them from the next Audio_UpdateEmitters, or when a sound
// is started on the emitter.
void Audio_SetEmitterPosition(int32_t id, float x, float y, float z) {
    if (CAudioEmitter* emitter = Slot(id)) {
        emitter->position[0] = x;
        emitter->position[1] = y;
        emitter->position[2] = z;
    }
}

void Audio_SetEmitterVelocity(int32_t id, float x, float y, float z) {
    if (CAudioEmitter* emitter = Slot(id)) {
        emitter->velocity[0] = x;
        emitter->velocity[1] = y;
        emitter->velocity[2] = z;
    }
}

// Gives zeros for an id without a record, while a freed emitter still reports its last position.
void Audio_GetEmitterPosition(int32_t id, float out[3]) {
    const CAudioEmitter* emitter = Slot(id);
    for (int i = 0; i < 3; ++i)
        out[i] = emitter ? emitter->position[i] : 0.0f;
}

void Audio_GetEmitterVelocity(int32_t id, float out[3]) {
    const CAudioEmitter* emitter = Slot(id);
    for (int i = 0; i < 3; ++i)
        out[i] = emitter ? emitter->velocity[i] : 0.0f;
}

// Stores the values for later plays and also sends them to the voices now playing, because
// Audio_UpdateEmitters resends only position and velocity.
void Audio_SetEmitterFalloff(int32_t id, float referenceDistance, float maxDistance, float factor) {
    CAudioEmitter* emitter = Slot(id);
    if (!emitter) return;
    emitter->referenceDistance = referenceDistance;
    emitter->maxDistance = maxDistance;
    emitter->falloffFactor = factor;
    for (CAudioVoice* voice : emitter->voices) {
        if (!voice || !voice->active || !Audio_IsPlaying(voice->voiceId)) continue;
        const uint32_t source = Audio_VoiceSource(voice);
        alSourcef(source, AL_MAX_DISTANCE, maxDistance);
        alSourcef(source, AL_REFERENCE_DISTANCE, referenceDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        ReportIfError("Error updating emitter\n");
    }
}

// Leaves the sources alone: the gain is read when a sound starts on the emitter and through
// Audio_VoiceEmitterGain. Negative values are ignored.
void Audio_SetEmitterGain(int32_t id, float gain) {
    CAudioEmitter* emitter = Slot(id);
    if (emitter && gain >= 0) emitter->gain = gain;
}

float Audio_GetEmitterGain(int32_t id) {
    const CAudioEmitter* emitter = Slot(id);
    return emitter ? emitter->gain : 0.0f;
}

void Audio_SetEmitterPitch(int32_t id, float pitch) {
    CAudioEmitter* emitter = Slot(id);
    // Written as a negated comparison so that NaN is refused as well; `pitch < 0` would let it
    // through.
    if (!emitter || !(pitch >= 0)) return;
    emitter->pitch = pitch;
    for (CAudioVoice* voice : emitter->voices) {
        if (!voice || !VoiceSounding(voice)) continue;
        // The emitter's pitch scales the sound's own: 2.0 on a sound with pitch 0.5 plays at 1.0.
        if (const CAudioSound* sound = Audio_GetSound(voice->soundId))
            alSourcef(Audio_VoiceSource(voice), AL_PITCH, pitch * sound->pitch);
    }
}

float Audio_GetEmitterPitch(int32_t id) {
    const CAudioEmitter* emitter = Slot(id);
    return emitter ? emitter->pitch : 1.0f;
}

uint32_t Audio_GetEmitterListenerMask(int32_t id) {
    const CAudioEmitter* emitter = Slot(id);
    return emitter ? emitter->listenerMask : 1;
}

// Each voice copies the mask in AddVoice, so a change here does not reach voices already added.
void Audio_SetEmitterListenerMask(int32_t id, uint32_t mask) {
    if (CAudioEmitter* emitter = Slot(id)) emitter->listenerMask = mask;
}

// Without an emitter the result is the neutral factor 1, so callers can multiply by it without a
// test.
float Audio_VoiceEmitterGain(const CAudioVoice* voice) {
    return voice && voice->emitter ? voice->emitter->gain : 1.0f;
}

void Audio_DetachFromEmitter(CAudioVoice* voice) {
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
}

// Moves the sources along with their emitters and drops the voices that have finished. Inactive
// emitters are skipped, so their voices are neither moved nor dropped here.
void Audio_UpdateEmitters() {
    for (auto& emitter : Audio.emitters) {
        if (!emitter || !emitter->active) continue;
        const size_t count = emitter->voices.size();
        for (size_t i = 0; i < count; ++i) {
            CAudioVoice* voice = emitter->voices[i];
            if (!voice) continue;
            const CAudioSound* sound = voice->active ? Audio_GetSound(voice->soundId) : nullptr;
            bool linked = false;
            if (sound) {
                int32_t state = AL_INITIAL;
                // Only uncompressed sounds are judged by their source, which must be playing or
                // paused. A compressed sound stays linked for as long as its voice is active.
                if (!sound->IsCompressed()) alGetSourcei(Audio_VoiceSource(voice), AL_SOURCE_STATE, &state);
                linked = sound->IsCompressed() || state == AL_PLAYING || state == AL_PAUSED;
            }
            if (linked) {
                const uint32_t source = Audio_VoiceSource(voice);
                alSource3f(source, AL_POSITION, emitter->position[0], emitter->position[1],
                           emitter->position[2]);
                alSource3f(source, AL_VELOCITY, emitter->velocity[0], emitter->velocity[1],
                           emitter->velocity[2]);
                ReportIfError("Error updating emitter\n");
                continue;
            }
            // Reached when the voice is inactive, its sound is gone or its source has ended. Both
            // ends of the link are cleared, so neither side keeps a stale pointer.
            voice->active = false;
            voice->stopCountdown = 0;
            voice->stopRequested = false;
            voice->emitter = nullptr;
            emitter->voices[i] = nullptr;
        }
    }
}

// Breaks the links between voices and emitters in both directions. The emitter records, their
// slots and their active flags stay as they are.
void Audio_FreeEmitters() {
    for (auto& emitter : Audio.emitters)
        if (emitter) {
            for (CAudioVoice* voice : emitter->voices)
                if (voice) voice->emitter = nullptr;
            emitter->voices.clear();
        }
}

// ---- Falloff ----

void Audio_SetFalloffModel(int32_t model) {
    if (Audio_Off()) return;
    Audio.falloffModel = model;
    // The upper bound comes from the table, so a new entry extends the valid range by itself.
    // Model 2, for example, selects AL_INVERSE_DISTANCE_CLAMPED.
    if (model < 0 || model >= int32_t(std::size(kFalloffModels))) {
        DebugConsole->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(kFalloffModels[model]);
}

// Gives the AL constant for the current model, which the positional plays set on their own source.
int32_t Audio_GetFalloffModelAL() {
    const int32_t model = Audio.falloffModel;
    if (model < 0 || model >= int32_t(std::size(kFalloffModels))) {
        DebugConsole->Output("Audio falloff is an unknown model\n");
        return -1;
    }
    return kFalloffModels[model];
}

// ---- Positional plays ----

int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double referenceDistance,
                          double maxDistance, double factor, int32_t loop, double priority) {
    int32_t refusal = -1;
    CAudioVoice* voice = BeginPlay(soundId, priority, loop, refusal);
    if (!voice) return refusal;
    // Clears an error left by earlier calls, so that the later reports concern this play.
    ReportIfError("Error prior to playing sample\n");
    CAudioSound* sound = Audio_GetSound(soundId);
    const uint32_t source = Audio_VoiceSource(voice);
    // Makes the position count in world space rather than as an offset from the listener, whatever
    // the source was used for before.
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    ReportIfError("Error setting sample buffer\n");
    alSourcef(source, AL_MAX_DISTANCE, static_cast<float>(maxDistance));
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFalloffModelAL());
    ReportIfError("Error playing sample\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, static_cast<float>(referenceDistance));
    alSourcef(source, AL_ROLLOFF_FACTOR, static_cast<float>(factor));
    alSource3f(source, AL_POSITION, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    // The sound stands still, so its own movement adds no Doppler shift.
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    ReportIfError("Error updating sample position\n");
    // Comes last, so that the sound is already placed and scaled when it begins.
    Audio_StartVoice(sound, voice);
    return voice->voiceId;
}

int32_t Audio_PlaySoundOn(int32_t emitterId, int32_t soundId, int32_t loop, double priority) {
    if (!Audio_Working()) return -1;
    ReportCodeIfError("Error prior to playing sample 2 %d\n");
    CAudioEmitter* emitter = Slot(emitterId);
    // Tested before BeginPlay, so a play on a freed emitter takes no voice and no id.
    if (!emitter || !emitter->active) {
        DebugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
        return -1;
    }
    int32_t refusal = -1;
    CAudioVoice* voice = BeginPlay(soundId, priority, loop, refusal);
    if (!voice) return refusal;
    // Done only after BeginPlay succeeds. From here on Audio_UpdateEmitters moves the voice with
    // the emitter.
    emitter->AddVoice(voice);
    ReportCodeIfError("Error prior to playing sample %d\n");
    CAudioSound* sound = Audio_GetSound(soundId);
    const uint32_t source = Audio_VoiceSource(voice);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_MAX_DISTANCE, emitter->maxDistance);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFalloffModelAL());
    // Both gains multiply: a sound at 0.5 on an emitter at 0.8 starts at 0.4.
    alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
    alSourcef(source, AL_PITCH, emitter->pitch * sound->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->referenceDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSource3f(source, AL_POSITION, emitter->position[0], emitter->position[1], emitter->position[2]);
    alSource3f(source, AL_VELOCITY, emitter->velocity[0], emitter->velocity[1], emitter->velocity[2]);
    Audio_StartVoice(sound, voice);
    ReportCodeIfError("Error playing sample %d\n");
    return voice->voiceId;
}

// ---- The listener's queries ----

int32_t Audio_GetListenerData(int32_t listener) {
    // Listener 0 is the only one. Each map entry below is a key, a number and a text, with a null
    // text for numeric values.
    if (listener != 0 || !Audio.active) return -1;
    const AudioListener& l = Audio.listener;
    return CreateDsMap(12, "x", double(l.position[0]), nullptr, "y", double(l.position[1]), nullptr, "z",
                       double(l.position[2]), nullptr, "vx", double(l.velocity[0]), nullptr, "vy",
                       double(l.velocity[1]), nullptr, "vz", double(l.velocity[2]), nullptr, "lookat_x",
                       double(l.lookAt[0]), nullptr, "lookat_y", double(l.lookAt[1]), nullptr, "lookat_z",
                       double(l.lookAt[2]), nullptr, "up_x", double(l.up[0]), nullptr, "up_y",
                       double(l.up[1]), nullptr, "up_z", double(l.up[2]), nullptr);
}

// Needs no active audio, unlike Audio_GetListenerData. The mask has one bit per listener, so
// listener 0 gives 1u << 0 = 1.
int32_t Audio_GetListenerInfo(int32_t listener) {
    if (listener != 0) return -1;
    return CreateDsMap(3, "name", 0.0, "default", "mask", double(1u << listener), nullptr, "index",
                       double(listener), nullptr);
}
