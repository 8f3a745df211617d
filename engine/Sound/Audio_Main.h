#pragma once
// The audio system of the audio_ built-ins: sound assets (SOND, AUDO), voices and the audio tick.
// Ids: sound assets 0..n-1, buffer sounds 100000+i, play queues 200000+i, streams 300000+i,
// voices from 400001 up, never reused during a run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PackageChunk;

constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr int32_t kAudioVoiceBase = 400000;
// The SOND chunk's record, read by both sound systems.
constexpr uint32_t kSoundRecordBytes = 36;

// A playable sound: an asset, a buffer sound, a play queue or a stream.
struct CAudioSound {
    CAudioSound() = default;
    ~CAudioSound();
    CAudioSound(const CAudioSound&) = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;

    // Fills the record from a 36-byte SOND record whose texts are already resolved.
    void LoadFromChunk(const uint8_t* record, const char* fileName);
    // Makes what the sound plays from (an AL buffer, or points at its Ogg bytes) for group `group`.
    void Prepare(int32_t group);
    // Deletes the AL buffer only (a group unload).
    void FreeBuffer();
    // Played by the Ogg player rather than from an AL buffer.
    bool IsCompressed() const { return streamed || compressed; }

    std::string fileName;
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* data = nullptr; // the AUDO entry: u32 length, then the bytes
    int32_t audoIndex = 0;
    int32_t alBuffer = -1;
    float gainStep = 0.0f;
    int32_t gainFrames = 0;
    bool streamed = false;
    bool compressed = false;
    bool decompressOnLoad = false;
    bool destroyed = false;
    const uint8_t* compressedData = nullptr;
    uint32_t compressedLength = 0;
    std::string resolvedPath;
    float length = 0.0f;
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startOffset = 0.0f;
    int32_t audioGroup = 0;
    bool isQueue = false;
    int32_t bufferId = -1;   // a buffer sound's binary buffer
    int32_t queueFormat = 0; // a play queue's buffer_u8 or buffer_s16
    int32_t queueChannels = 0;
};

struct CAudioEmitter;

struct CAudioVoice {
    bool loop = false;
    bool active = false;
    int32_t stopCountdown = 0;
    bool oggVoice = false;
    bool stopRequested = false;
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int32_t gainFrames = 0;
    uint32_t listenerMask = 1;
    CAudioEmitter* emitter = nullptr;
};

// ---- Sound assets ----
// SOND: fills the sound and name tables; false (damage reported) when a record does not fit.
bool Audio_Load(const PackageChunk& chunk);
// AUDO: points each sound of `group` at its entry. `base` is where the chunk's offsets count from.
bool Audio_WAVs(const PackageChunk& chunk, int32_t group);
// The entries of an AUDO body, each {u32 length, bytes} checked to lie inside the file; false when
// the list or an entry does not fit. Empty slots are null.
bool Audio_ReadEntries(const PackageChunk& chunk, std::vector<const uint8_t*>& entries);
// Points the sounds of `group` at the entries.
void Audio_AssignData(const std::vector<const uint8_t*>& entries, int32_t group);
// Frees every table (before a package is read, and at the end).
void Audio_Reset();
int32_t Audio_SoundCount();
// Entries of the package's AUDO chunk.
int32_t Audio_DataCount();
CAudioSound* Audio_GetSound(int32_t id);
int32_t Audio_Find(const char* name);
const char* Audio_GetName(int32_t id);
int32_t Audio_GetSoundNameCount();
const char* Audio_GetSoundNameAt(int32_t index);
void Audio_PrepareSounds();
// The prepare step of the game: false stops start-up (never, the sounds that fail just stay silent).
bool Audio_Prepare();
float Audio_GetSoundLength(int32_t id);
// The sound table, for the groups and the tick.
std::vector<std::unique_ptr<CAudioSound>>& Audio_Sounds();

// ---- Start-up and shutdown ----
void Audio_Init();
void Audio_CreateSources(int32_t count);
void Audio_SetChannelCount(int32_t count);
void Audio_Quit();
bool Audio_IsActive();
// The switches: "-noaudio" and the package's choice of audio system.
bool Audio_Off();
// Whether audio calls do anything: audio is on and its device open.
bool Audio_Working();
void Audio_CheckALError(const char* label);

// ---- Voices ----
CAudioVoice* Audio_FindVoice(int32_t voiceId);
CAudioVoice* Audio_PickVoice(int32_t soundId, float priority);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice);
int32_t Audio_PlaySound(int32_t soundId, double priority, int32_t loop);
void Audio_StopVoice(CAudioVoice* voice, bool atOnce);
void Audio_ReleaseVoice(CAudioVoice* voice);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool atOnce);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
float Audio_GetTrackPos(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
void Audio_SetGain(int32_t id, float gain, int32_t milliseconds);
float Audio_GetGain(int32_t id);
float Audio_GetAssetGain(int32_t soundId);
void Audio_SetPitch(int32_t id, float pitch);
float Audio_GetPitch(int32_t id);
void Audio_SetMasterGain(int32_t listener, double gain);
float Audio_GetMasterGain(int32_t listener);
uint32_t Audio_GetVoiceListenerMask(int32_t id);
void Audio_SetVoiceListenerMask(int32_t id, uint32_t mask);
// Frames per second that fades count in: the game-speed timer in version-2 packages, else the room's.
int32_t Audio_FadeFrameRate();
std::vector<std::unique_ptr<CAudioVoice>>& Audio_Voices();
// The audio-layer source of a voice (0 when it has none).
uint32_t Audio_VoiceSource(const CAudioVoice* voice);
int32_t Audio_SourceCount();
// The source name of each voice index.
const std::vector<uint32_t>& Audio_SourceTable();

// ---- Listener ----
void Audio_SetListenerPosition(int32_t listener, float x, float y, float z);
void Audio_SetListenerVelocity(int32_t listener, float x, float y, float z);
void Audio_SetListenerOrientation(int32_t listener, float atX, float atY, float atZ, float upX, float upY,
                                  float upZ);
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
int32_t Audio_GetListenerCount();

// ---- Emitters and falloff ----
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t id);
bool Audio_EmitterExists(int32_t id);
void Audio_SetEmitterPosition(int32_t id, float x, float y, float z);
void Audio_SetEmitterVelocity(int32_t id, float x, float y, float z);
// Three values; (0,0,0) for an id without an emitter.
void Audio_GetEmitterPosition(int32_t id, float out[3]);
void Audio_GetEmitterVelocity(int32_t id, float out[3]);
void Audio_SetEmitterFalloff(int32_t id, float referenceDistance, float maxDistance, float factor);
void Audio_SetEmitterGain(int32_t id, float gain);
float Audio_GetEmitterGain(int32_t id);
void Audio_SetEmitterPitch(int32_t id, float pitch);
float Audio_GetEmitterPitch(int32_t id);
uint32_t Audio_GetEmitterListenerMask(int32_t id);
void Audio_SetEmitterListenerMask(int32_t id, uint32_t mask);
// The slots of the emitter table (grown 8 at a time).
int32_t Audio_EmitterSlotCount();
void Audio_SetFalloffModel(int32_t model);
// The audio-layer distance model of the stored number; -1 (reported) for an unknown one.
int32_t Audio_GetFalloffModelAL();
int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double referenceDistance,
                          double maxDistance, double factor, int32_t loop, double priority);
int32_t Audio_PlaySoundOn(int32_t emitter, int32_t soundId, int32_t loop, double priority);
// A new ds_map of the listener's values; -1 for another index.
int32_t Audio_GetListenerData(int32_t listener);
int32_t Audio_GetListenerInfo(int32_t listener);
// The emitter gain a voice plays with (1 off an emitter).
float Audio_VoiceEmitterGain(const CAudioVoice* voice);
// Unlinks a voice from its emitter's list.
void Audio_DetachFromEmitter(CAudioVoice* voice);
// The tick's emitter step: moves linked voices, unlinks ended ones.
void Audio_UpdateEmitters();
void Audio_FreeEmitters();

// ---- Buffer sounds and play queues ----
int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels);
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
int32_t Audio_QueueSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t queueId);
void Audio_PostQueueEvents(CAudioVoice* voice, int32_t queueId, bool shutdown);
// The tick's queue step: one event per finished stretch of every queue.
void Audio_TickQueues();
bool Audio_IsQueueId(int32_t id);
CAudioVoice* Audio_FindQueueVoice(int32_t queueId);
// Frees every buffer sound and queue (their buffers' use counts given back).
void Audio_FreeBufferSounds();

// ---- Streams and recorders ----
int32_t Audio_CreateStream(const char* fileName);
int32_t Audio_DestroyStream(int32_t id);
bool Audio_IsStreamId(int32_t id);
// Frees the streams marked destroyed that no stream player uses any more.
void Audio_CollectStreams();
void Audio_FreeStreams();
int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t device);
int32_t Audio_StartRecording(int32_t device);
int32_t Audio_StopRecording(int32_t recorder);
void Audio_StopRecorders();

// ---- Sync groups ----
int32_t Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int32_t group);
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
float Audio_GetSyncGroupTrackPos(int32_t group);
bool Audio_IsSyncGroupPlaying(int32_t group);
void Audio_SetSyncGroupDebug(int32_t group);

// ---- Debug overlay ----
void Audio_SetDebug(bool on);

// ---- Tick ----
void Audio_Tick();
