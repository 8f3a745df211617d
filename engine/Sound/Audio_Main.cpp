// Sound assets (SOND, AUDO), the audio system's start-up and shutdown, and the listener.
#include "Sound/Audio_Main.h"

#include "Option/Option_Main.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sync.h"
#include "Sound/AudioState.h"
#include "Sound/QQOpenAL/AL.h"

#include <cstring>

using namespace QQOpenAL;

// Shared state for the functions below: sounds and names run in parallel by asset id.
AudioState Audio;

namespace {

// Kinds 1 to 100 stream from a file, 102 stays Ogg in memory and 103 is decoded once by Prepare.
// Another value, 101 for example, leaves the three flags false, so Prepare reads the data as a
// WAV.
void DecodeStorageKind(CAudioSound& sound, int32_t kind) {
    sound.decompressOnLoad = false;
    sound.streamed = sound.compressed = false;
    if ((kind >= 1 && kind <= 100)) {
        sound.streamed = sound.compressed = true;
    } else if (kind == 102) {
        sound.compressed = true;
    } else if (kind == 103) {
        sound.decompressOnLoad = true;
    }
}

// Buffers come off the sources first, because OpenAL does not delete a buffer that a source still
// holds, and Audio_Quit drops the sounds with their buffers right after.
void DetachAndDeleteSources() {
    for (uint32_t source : Audio.sources)
        alSourcei(source, AL_BUFFER, 0);
    if (!Audio.sources.empty())
        alDeleteSources(static_cast<int32_t>(Audio.sources.size()), Audio.sources.data());
    Audio.sources.clear();
}

} // namespace

// ---- The sound record ----

CAudioSound::~CAudioSound() {
    FreeBuffer();
}

// An alBuffer of 0 or -1 means there is none. The field goes back to -1, so a second call, such as
// the destructor's after a group unload, deletes nothing.
void CAudioSound::FreeBuffer() {
    if (alBuffer > 0 && alIsBuffer(static_cast<uint32_t>(alBuffer))) {
        const uint32_t name = static_cast<uint32_t>(alBuffer);
        alDeleteBuffers(1, &name);
    }
    alBuffer = -1;
}

// Reads the kind at byte 4, the volume at 20, the group at 28 and the AUDO index at 32. A length
// of -1 means not measured yet, which Audio_GetSoundLength looks for. data is not set here;
// Audio_AssignData does that when AUDO is read.
void CAudioSound::LoadFromChunk(const uint8_t* record, const char* name) {
    fileName = name ? name : "";
    float volume;
    std::memcpy(&volume, record + 20, 4);
    gain = volume;
    pitch = 1.0f;
    audoIndex = static_cast<int32_t>(Package_ReadU32(record + 32));
    audioGroup = static_cast<int32_t>(Package_ReadU32(record + 28));
    alBuffer = 0;
    length = -1.0f;
    startOffset = 0.0f;
    sampleRate = 0;
    channels = 1;
    gainStep = 0.0f;
    gainFrames = 0;
    totalSamples = 0;
    compressedData = nullptr;
    compressedLength = 0;
    resolvedPath.clear();
    DecodeStorageKind(*this, static_cast<int32_t>(Package_ReadU32(record + 4)));
}

// Runs after Audio_AssignData, since a sound without data is skipped. In a package without groups
// the sound is moved to group 0 and prepared whatever group was asked for; otherwise only sounds
// of the asked group go on.
void CAudioSound::Prepare(int32_t group) {
    if (Audio_Off() || !data) return;
    if (AudioGroups.Count() == 0)
        audioGroup = 0;
    else if (audioGroup != group)
        return;
    if (streamed) {
        resolvedPath.clear();
        return;
    }
    const uint32_t size = Package_ReadU32(data);
    const uint8_t* bytes = data + 4;
    if (decompressOnLoad || compressed) {
        // Set before DecompressOgg, whose read callbacks take their bytes from these two fields.
        // They point into the AUDO data, so that memory must outlive playback.
        compressedData = bytes;
        compressedLength = size;
        if (compressed) return;
        if (const uint32_t buffer = DecompressOgg(this)) {
            // On success DecompressOgg leaves its decoded block allocated, so the buffer takes
            // charge of it here.
            alSetBufferOwnsData(buffer);
            alBuffer = static_cast<int32_t>(buffer);
        }
        return;
    }
    const uint32_t buffer = WAV_CreateBufferFromMemory(bytes, size);
    if (buffer != 0 && alGetError() == AL_NO_ERROR) alBuffer = static_cast<int32_t>(buffer);
}

// ---- The chunks ----

bool Audio_Load(const PackageChunk& chunk) {
    StartupLog->Output("Audio_Load()\n");
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, kSoundRecordBytes, records)) return false;
    Audio.sounds.clear();
    Audio.names.clear();
    // Sized to the record count up front, so a record's position is the sound's id; an empty
    // record leaves a null sound instead of shifting later ids.
    Audio.sounds.resize(records.size());
    Audio.names.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i]) continue;
        const char* name = nullptr;
        const char* fileName = nullptr;
        if (!chunk.Text(Package_ReadU32(records[i]), name) ||
            !chunk.Text(Package_ReadU32(records[i] + 12), fileName)) {
            Audio_Reset();
            return Package_ReportDamage(chunk, "a sound's name lies outside the package");
        }
        auto sound = std::make_unique<CAudioSound>();
        sound->LoadFromChunk(records[i], fileName);
        Audio.sounds[i] = std::move(sound);
        Audio.names[i] = name ? name : "";
    }
    return true;
}

// Gives one entry per listed offset, so audoIndex can be used as a position. On false the list may
// be partly filled and must not be used.
bool Audio_ReadEntries(const PackageChunk& chunk, std::vector<const uint8_t*>& entries) {
    uint32_t count = 0;
    std::vector<uint32_t> offsets;
    entries.clear();
    if (!chunk.OffsetList(0, count, offsets)) return false;
    for (uint32_t offset : offsets) {
        if (offset == 0) {
            entries.push_back(nullptr);
            continue;
        }
        const uint8_t* entry = chunk.Record(offset, 4);
        if (!entry) return false;
        const uint32_t length = Package_ReadU32(entry);
        // The first test keeps 4 + length from wrapping: a length of 0xFFFFFFFE would give 2 and
        // could pass the second test. The four-byte check above comes first, so the subtraction
        // does not go below zero.
        if (length > chunk.FileSize() - 4 || !chunk.Record(offset, 4 + length)) return false;
        entries.push_back(entry);
    }
    return true;
}

void Audio_AssignData(const std::vector<const uint8_t*>& entries, int32_t group) {
    for (auto& sound : Audio.sounds) {
        if (!sound) continue;
        if (AudioGroups.Count() == 0) sound->audioGroup = 0;
        if (sound->audioGroup != group) continue;
        // An index outside the list, such as 5 with five entries, gives null, which Prepare skips.
        const bool listed = sound->audoIndex >= 0 && size_t(sound->audoIndex) < entries.size();
        sound->data = listed ? entries[size_t(sound->audoIndex)] : nullptr;
    }
}

bool Audio_WAVs(const PackageChunk& chunk, int32_t group) {
    StartupLog->Output("Audio_WAVs()\n");
    std::vector<const uint8_t*> entries;
    if (!Audio_ReadEntries(chunk, entries))
        return Package_ReportDamage(chunk, "sound data runs past the end");
    if (group == 0) Audio.packageEntries = static_cast<int32_t>(entries.size());
    Audio_AssignData(entries, group);
    return true;
}

void Audio_Reset() {
    Audio.sounds.clear();
    Audio.names.clear();
    Audio.packageEntries = 0;
}

int32_t Audio_DataCount() {
    return Audio.packageEntries;
}

int32_t Audio_SoundCount() {
    return static_cast<int32_t>(Audio.sounds.size());
}

std::vector<std::unique_ptr<CAudioSound>>& Audio_Sounds() {
    return Audio.sounds;
}

// Assets come first, then the id's range picks the table: 100003 is slot 3 of the buffer sounds,
// 300003 slot 3 of the streams. A voice id gives null, so callers turn it into its soundId
// beforehand, as Audio_GetSoundLength does.
CAudioSound* Audio_GetSound(int32_t id) {
    if (id >= 0 && id < Audio_SoundCount()) return Audio.sounds[size_t(id)].get();
    const auto inTable = [id](std::vector<std::unique_ptr<CAudioSound>>& table,
                              int32_t base) -> CAudioSound* {
        const int64_t slot = int64_t{id} - base;
        return slot >= 0 && slot < int64_t(table.size()) ? table[size_t(slot)].get() : nullptr;
    };
    if (id >= kAudioBufferSoundBase && id < kAudioQueueBase)
        return inTable(Audio.bufferSounds, kAudioBufferSoundBase);
    if (id >= kAudioQueueBase && id < kAudioStreamBase) return inTable(Audio.queues, kAudioQueueBase);
    if (id >= kAudioStreamBase && id < kAudioVoiceBase) {
        CAudioSound* stream = inTable(Audio.streams, kAudioStreamBase);
        return stream && !stream->destroyed ? stream : nullptr;
    }
    return nullptr;
}

// Runs through the whole table instead of stopping at a hit, so among sounds of the same name the
// highest id wins.
int32_t Audio_Find(const char* name) {
    int32_t found = -1;
    if (!name) return found;
    for (size_t i = 0; i < Audio.names.size(); ++i)
        if (Audio.sounds[i] && Audio.names[i] == name) found = static_cast<int32_t>(i);
    return found;
}

// A voice is named after its sound. Only assets have names, so a voice on a buffer sound, queue or
// stream gives "<undefined>". The pointer lasts until the name table changes.
const char* Audio_GetName(int32_t id) {
    if (!Audio.active) return "<undefined>";
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return "<undefined>";
        id = voice->soundId;
    }
    if (id < 0 || id >= Audio_SoundCount() || !Audio.sounds[size_t(id)]) return "<undefined>";
    return Audio.names[size_t(id)].c_str();
}

int32_t Audio_GetSoundNameCount() {
    return static_cast<int32_t>(Audio.names.size());
}

const char* Audio_GetSoundNameAt(int32_t index) {
    if (index < 0 || index >= Audio_GetSoundNameCount() || !Audio.sounds[size_t(index)]) return nullptr;
    return Audio.names[size_t(index)].c_str();
}

void Audio_PrepareSounds() {
    // Needs Audio_Init first, since nothing happens while inactive. Sounds of groups other than 0
    // return early from Prepare.
    if (Audio_Off() || !Audio.active) return;
    AudioGroups.AssignSounds(Audio.sounds);
    for (auto& sound : Audio.sounds)
        if (sound) sound->Prepare(0);
}

bool Audio_Prepare() {
    Audio_PrepareSounds();
    return true;
}

// Gives seconds, measured once and then kept in the sound. -1 stands for audio off, an unknown id
// or a sound that could not be measured, and is not kept as final: the next call tries again.
float Audio_GetSoundLength(int32_t id) {
    if (Audio_Off() || !Audio.active) return -1.0f;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return -1.0f;
        id = voice->soundId;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1.0f;
    if (sound->length >= 0) return sound->length;
    if (sound->IsCompressed()) {
        OggAudio.GetSoundInfo(sound);
        return sound->length;
    }
    if (sound->alBuffer <= 0) return sound->length;
    int32_t size = 0, bits = 0, channels = 0, frequency = 0;
    const uint32_t buffer = static_cast<uint32_t>(sound->alBuffer);
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
    // 176400 bytes of 16-bit stereo make 176400 / 2 / 2 = 44100 frames, one second at 44100 Hz.
    // The test above rules out a zero divisor.
    const uint32_t frames = uint32_t(size) / uint32_t(channels) / uint32_t(bits / 8);
    sound->length = static_cast<float>(double(frames) / frequency);
    return sound->length;
}

// ---- Start-up and shutdown ----

bool Audio_Off() {
    return CommandLine.audioOff;
}

bool Audio_IsActive() {
    return Audio.active;
}

bool Audio_Working() {
    return !Audio_Off() && Audio.active;
}

// alGetError also clears the error, so a call here uses it up and later checks start fresh.
void Audio_CheckALError(const char* label) {
    const uint32_t error = alGetError();
    if (error == AL_NO_ERROR) return;
    if (label)
        DebugConsole->Output("OpenAL error: %d (%s)\n", error, label);
    else
        DebugConsole->Output("OpenAL error: %d\n", error);
}

void Audio_Init() {
    Audio.active = Options.newAudio && !Audio_Off();
    if (!Audio.active) return;
    Audio.listener = AudioListener{};
    Audio_CreateSources(Audio.voiceLimit);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio.listener.Apply();
    Audio_CheckALError("Audio_Init");
}

void Audio_CreateSources(int32_t count) {
    Audio.sources.assign(size_t(count), 0);
    alGenSources(count, Audio.sources.data());
    if (const uint32_t error = alGetError()) DebugConsole->Output("Error creating audio sources %d\n", error);
    // Comes after the sources exist: four players share them, and each copies its own names from
    // Audio.sources when it starts.
    OggAudio.Init(4, count);
    Audio.voiceLimit = count;
    Audio_CheckALError("Audio_CreateSources");
}

void Audio_SetChannelCount(int32_t count) {
    if (!Audio.active || Audio_Off()) return;
    count = count < 2 ? 2 : count;
    // Rounds up to a multiple of four so the four Ogg players get equal shares: 2 becomes 4, 5
    // becomes 8. The cap is there because adding 3 near the top of int32_t would overflow.
    count = count > 0x7FFFFFF0 ? 0x7FFFFFF0 : (count + 3) / 4 * 4;
    if (count == static_cast<int32_t>(Audio.sources.size())) return;
    DebugConsole->Output("Audio setting channel count to %d\n", count);
    // Voices stop and the player threads end before the sources go, because both still use them.
    // The voice records are dropped too, since their source indexes belong to the old table.
    Audio_StopAll(true);
    OggAudio.Shutdown();
    SyncGroups_Free();
    DetachAndDeleteSources();
    Audio.voices.clear();
    Audio_CreateSources(count);
}

// The Ogg threads must end before the groups and sounds are freed, as they read Ogg bytes from
// there. Sources let go of their buffers before Audio.sounds is cleared, because each sound
// deletes its AL buffer in its destructor.
void Audio_Quit() {
    if (!Audio.active) return;
    Audio_StopRecorders();
    Audio_StopAll(true);
    OggAudio.Shutdown();
    SyncGroups_Free();
    AudioGroups.Free();
    Audio_FreeEmitters();
    DetachAndDeleteSources();
    Audio.sounds.clear();
    Audio.names.clear();
    Audio.voices.clear();
    Audio_FreeBufferSounds();
    Audio_FreeStreams();
    Audio.active = false;
}

int32_t Audio_SourceCount() {
    return static_cast<int32_t>(Audio.sources.size());
}

const std::vector<uint32_t>& Audio_SourceTable() {
    return Audio.sources;
}

// ---- Listener ----

void AudioListener::Apply() const {
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    if (const uint32_t e = alGetError()) DebugConsole->Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    if (const uint32_t e = alGetError()) DebugConsole->Output("Error setting listener velocity %d\n", e);
    const float orientation[6] = {lookAt[0], lookAt[1], lookAt[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (const uint32_t e = alGetError()) DebugConsole->Output("Error setting listener orientation %d\n", e);
}

// Only stored; AL hears of it when AudioListener::Apply runs. Index 0 is the one listener, and
// others are ignored.
void Audio_SetListenerPosition(int32_t listener, float x, float y, float z) {
    if (listener != 0) return;
    Audio.listener.position[0] = x;
    Audio.listener.position[1] = y;
    Audio.listener.position[2] = z;
}

void Audio_SetListenerVelocity(int32_t listener, float x, float y, float z) {
    if (listener != 0) return;
    Audio.listener.velocity[0] = x;
    Audio.listener.velocity[1] = y;
    Audio.listener.velocity[2] = z;
}

void Audio_SetListenerOrientation(int32_t listener, float atX, float atY, float atZ, float upX, float upY,
                                  float upZ) {
    if (listener != 0) return;
    Audio.listener.lookAt[0] = atX;
    Audio.listener.lookAt[1] = atY;
    Audio.listener.lookAt[2] = atZ;
    Audio.listener.up[0] = upX;
    Audio.listener.up[1] = upY;
    Audio.listener.up[2] = upZ;
}

// Unlike the position, velocity and orientation, this goes to AL at once. Negative gains become 0,
// and there is no upper limit.
void Audio_SetMasterGain(int32_t listener, double gain) {
    if (Audio_Off() || !Audio.active || listener != 0) return;
    Audio.listener.gain = static_cast<float>(gain < 0 ? 0 : gain);
    alListenerf(AL_GAIN, Audio.listener.gain);
}

float Audio_GetMasterGain(int32_t listener) {
    return listener == 0 ? Audio.listener.gain : 0.0f;
}

uint32_t Audio_GetListenerMask() {
    return Audio.defaultListenerMask;
}

void Audio_SetListenerMask(uint32_t mask) {
    Audio.defaultListenerMask = mask;
}

int32_t Audio_GetListenerCount() {
    return 1;
}

// ---- Debug overlay ----

// The audio overlay replaces every other debug overlay (the frame-rate line included).
void Audio_SetDebug(bool on) {
    CommandLine.debugOverlayFlags = on ? 16 : 0;
}
