/*
 * Keeps a table of device entries whose indices serve as handles, plays their samples through
 * rotating audio-layer sources, and sends a single music track to the MCI functions. NewEntry
 * fills a slot, Play and SetVolume act on it, and Tick moves each volume ramp forward by one step.
 * Init has to open the context before samples are loaded, and Quit gives up entries and music
 * before closing it, because their sources live in that context.
 */
#include "Sound/SoundHardware.h"

#include "Base/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/Mci.h"
#include "Sound/QQOpenAL/ALInternal.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace QQOpenAL;

namespace {

constexpr int32_t kSourcesPerSound = 4;

// Holds bare ids with no destructor, so FreeSamples has to run before the struct is dropped. The
// nextSource index runs 0, 1, 2, 3 and back to 0.
struct HardwareSound {
    uint32_t buffer = 0;
    uint32_t sources[kSourcesPerSound] = {};
    int32_t nextSource = 0;
    float volume = 1.0f;
    float step = 0.0f;
    int32_t stepsLeft = 0;
};

struct HardwareEntry {
    bool inUse = false;
    int32_t kind = 0;
    std::unique_ptr<HardwareSound> sound;
};

struct MusicState {
    std::string fileName;
    float volume = 1.0f;
    float step = 0.0f;
    int32_t stepsLeft = 0;
};

bool g_initialised = false;
float g_masterVolume = 1.0f;
ALCcontext_struct* g_context = nullptr;
// A handle is an index here. Freed slots stay in place, so the other handles keep their meaning
// until FreeAllEntries empties the table.
std::vector<HardwareEntry> g_entries;
MusicState g_music;

// Reading the OpenAL error also clears it, so checking right after a call keeps its error from
// being blamed on a later one.
void CheckLayer() {
    if (const uint32_t error = alGetError()) DebugConsole->Output("AL Error : %08x(%d)\n", error, error);
}

void Sound_OpenDevice() {
    if (g_context) return;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ALCcontext_struct* context = device ? alcCreateContext(device, nullptr) : nullptr;
    // A failure leaves g_context null, so a later call can try again and Sound_CloseDevice does
    // nothing.
    if (!context) {
        if (device) alcCloseDevice(device);
        return;
    }
    alcMakeContextCurrent(context);
    g_context = context;
}

// The device's thread is stopped before the context it mixes goes away.
void Sound_CloseDevice() {
    if (!g_context) return;
    ALCdevice_struct* device = alcGetContextsDevice(g_context);
    alcMakeContextCurrent(nullptr);
    if (device) alcCloseDevice(device);
    alcDestroyContext(g_context);
    g_context = nullptr;
    ALu_Free();
}

// Gives null for three cases the callers treat alike: audio off, a handle not in use, and an entry
// without samples, such as package music.
HardwareSound* SoundOf(int32_t handle) {
    if (Audio_Off() || !SoundHardware::ValidHandle(handle)) return nullptr;
    return g_entries[size_t(handle)].sound.get();
}

std::unique_ptr<HardwareSound> LoadSamples(const uint8_t* data, uint32_t size) {
    if (Audio_Off()) return nullptr;
    const uint32_t buffer = WAV_CreateBufferFromMemory(data, size);
    if (buffer == 0) {
        DebugConsole->Output("error on loading sfx\n");
        return nullptr;
    }
    if (const uint32_t error = alGetError()) {
        DebugConsole->Output("AL error on load %08x(%d)\n", error, error);
        return nullptr;
    }
    auto sound = std::make_unique<HardwareSound>();
    sound->buffer = buffer;
    alGenSources(kSourcesPerSound, sound->sources);
    CheckLayer();
    for (uint32_t source : sound->sources) {
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
        CheckLayer();
    }
    return sound;
}

void FreeSamples(HardwareSound& sound) {
    for (uint32_t source : sound.sources) {
        alSourceStop(source);
        // OpenAL refuses to delete a buffer still attached to a source, so each source is stopped
        // and detached first.
        alSourcei(source, AL_BUFFER, 0);
    }
    alDeleteSources(kSourcesPerSound, sound.sources);
    alDeleteBuffers(1, &sound.buffer);
    CheckLayer();
}

// Frames a ramp of `milliseconds` takes at the frame rate fades count in.
int32_t RampSteps(int32_t milliseconds) {
    const int32_t rate = std::max(1, Audio_FadeFrameRate());
    // At 60 frames a second this is 16 ms in whole numbers, so 500 ms gives 31 steps. The lower
    // limits prevent a division by zero when the rate is 0 or above 1000, and make even a 0 ms
    // ramp last one step.
    const int32_t msPerFrame = std::max(1, 1000 / rate);
    return std::max(1, milliseconds / msPerFrame);
}

} // namespace

void SoundHardware::Init() {
    if (Audio_Off()) return;
    g_initialised = true;
    g_music = MusicState{};
    Sound_OpenDevice();
    CheckLayer();
}

void SoundHardware::Quit() {
    if (Audio_Off() || !g_initialised) return;
    Audio_Quit();
    FreeAllEntries();
    // The music's source lives in the audio layer's context: it goes before the context does.
    MCI_StopMP3();
    MCI_Reset();
    Sound_CloseDevice();
    g_initialised = false;
}

void SoundHardware::Tick() {
    if (Audio_Off()) return;
    alcMixDueOnGameClock();
    Audio_CheckALError("SoundHardware::Tick");
    for (HardwareEntry& entry : g_entries) {
        HardwareSound* sound = entry.inUse ? entry.sound.get() : nullptr;
        if (!sound || sound->stepsLeft <= 0) continue;
        // Repeated float additions can drift past 0 or 1, and the requested target may lie
        // outside; the clamp keeps the volume in range.
        sound->volume = std::clamp(sound->volume + sound->step, 0.0f, 1.0f);
        --sound->stepsLeft;
        for (uint32_t source : sound->sources) {
            int32_t state = AL_INITIAL;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Sources that are not playing are skipped, because Play sets the gain again when it
            // starts one.
            if (state == AL_PLAYING) alSourcef(source, AL_GAIN, sound->volume * g_masterVolume);
        }
    }
    if (g_music.stepsLeft > 0) {
        --g_music.stepsLeft;
        g_music.volume += g_music.step;
        MCI_SetMP3Volume(g_music.volume);
    }
    MCI_Tick();
}

// Sounds already playing keep their gain until a ramp step or a new Play multiplies this in.
void SoundHardware::SetMasterVolume(float volume) {
    g_masterVolume = volume;
}

float SoundHardware::MasterVolume() {
    return g_masterVolume;
}

int32_t SoundHardware::NewEntry(int32_t kind, const uint8_t* data, uint32_t size, bool fromFile) {
    size_t slot = 0;
    while (slot < g_entries.size() && g_entries[slot].inUse)
        ++slot;
    if (slot == g_entries.size()) g_entries.emplace_back();
    HardwareEntry& entry = g_entries[slot];
    entry.inUse = true;
    entry.kind = kind == 3 ? 1 : kind;
    entry.sound.reset();
    // If loading fails, the entry stays in use without samples: its handle is valid, but Play and
    // Stop pass over it.
    if (data && (fromFile || entry.kind != 1)) entry.sound = LoadSamples(data, size);
    return static_cast<int32_t>(slot);
}

// A handle of -1 or one already freed is ignored, so owners may call this without checking.
void SoundHardware::FreeEntry(int32_t handle) {
    if (!ValidHandle(handle)) return;
    HardwareEntry& entry = g_entries[size_t(handle)];
    if (entry.sound) FreeSamples(*entry.sound);
    entry.sound.reset();
    entry.inUse = false;
}

void SoundHardware::FreeAllEntries() {
    for (size_t i = 0; i < g_entries.size(); ++i)
        FreeEntry(static_cast<int32_t>(i));
    g_entries.clear();
}

bool SoundHardware::ValidHandle(int32_t handle) {
    return handle >= 0 && size_t(handle) < g_entries.size() && g_entries[size_t(handle)].inUse;
}

int32_t SoundHardware::EntryKind(int32_t handle) {
    return ValidHandle(handle) ? g_entries[size_t(handle)].kind : -1;
}

int32_t SoundHardware::EntryCount() {
    return static_cast<int32_t>(g_entries.size());
}

std::vector<uint32_t> SoundHardware::EntrySources(int32_t handle) {
    const HardwareSound* sound = ValidHandle(handle) ? g_entries[size_t(handle)].sound.get() : nullptr;
    if (!sound) return {};
    return {sound->sources, sound->sources + kSourcesPerSound};
}

float SoundHardware::EntryVolume(int32_t handle) {
    // Kind 1 stands for the music track, so its entry reports the shared music volume and not one
    // of its own.
    if (EntryKind(handle) == 1) return g_music.volume;
    const HardwareSound* sound = ValidHandle(handle) ? g_entries[size_t(handle)].sound.get() : nullptr;
    return sound ? sound->volume : 0.0f;
}

int32_t SoundHardware::EntryStepsLeft(int32_t handle) {
    if (EntryKind(handle) == 1) return g_music.stepsLeft;
    const HardwareSound* sound = ValidHandle(handle) ? g_entries[size_t(handle)].sound.get() : nullptr;
    return sound ? sound->stepsLeft : 0;
}

void SoundHardware::Play(int32_t handle, bool loop) {
    HardwareSound* sound = SoundOf(handle);
    if (!sound) return;
    const uint32_t source = sound->sources[sound->nextSource];
    sound->nextSource = (sound->nextSource + 1) % kSourcesPerSound;
    alSourcef(source, AL_GAIN, sound->volume * g_masterVolume);
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    alSourcePlay(source);
    CheckLayer();
}

void SoundHardware::Stop(int32_t handle) {
    if (HardwareSound* sound = SoundOf(handle))
        for (uint32_t source : sound->sources)
            alSourceStop(source);
}

bool SoundHardware::Playing(int32_t handle) {
    const HardwareSound* sound = SoundOf(handle);
    if (!sound) return false;
    for (uint32_t source : sound->sources) {
        int32_t state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void SoundHardware::SetVolume(int32_t handle, float volume, int32_t milliseconds) {
    if (Audio_Off() || !ValidHandle(handle)) return;
    const int32_t steps = RampSteps(milliseconds);
    if (EntryKind(handle) == 1) {
        g_music.step = (volume - g_music.volume) / float(steps);
        g_music.stepsLeft = steps;
        return;
    }
    if (HardwareSound* sound = SoundOf(handle)) {
        // The ramp starts from the current volume, so a new call in mid-ramp takes over without a
        // jump. From 1.0 to 0.5 in 25 steps is -0.02 a step, and the next Tick applies the first
        // one.
        sound->step = (volume - sound->volume) / float(steps);
        sound->stepsLeft = steps;
    }
}

void SoundHardware::PlayMP3(const char* name, bool loop) {
    // StopMusic clears the stored name, so it has to run before the new one is kept.
    if (!g_music.fileName.empty()) StopMusic();
    g_music.fileName = name ? name : "";
    MCI_PlayMP3(g_music.fileName.c_str(), loop, g_music.volume);
}

// MIDI music is the MP3 file of the same name: the extension from the last dot is replaced.
void SoundHardware::PlayMIDI(const char* name, bool loop) {
    std::string file = name ? name : "";
    const size_t dot = file.rfind('.');
    // For example, theme.mid becomes theme.mp3, and a name without a dot just gains the extension.
    file = (dot == std::string::npos ? file : file.substr(0, dot)) + ".mp3";
    PlayMP3(file.c_str(), loop);
}

void SoundHardware::StopMusic() {
    g_music.fileName.clear();
    MCI_StopMP3();
}

bool SoundHardware::PlayingMP3() {
    return MCI_IsMP3Playing();
}

const char* SoundHardware::MusicName() {
    return g_music.fileName.c_str();
}
