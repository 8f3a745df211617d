/*
 * Turns the sound records of the game package, and files added at run time, into an indexed table
 * of sounds, and routes play, stop and volume calls to SoundHardware. Sound_Init builds the table,
 * Wave_Init links each sound to its data, and Sound_Prepare opens the device and loads the sounds
 * marked for preloading, so the three have to run in that order. Other sounds get their device
 * entry on the first GetHandle. Music is followed by file name in g_musicSound, samples by handle.
 */
#include "Sound/Sound_Main.h"

#include "Base/Profiler.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Sound/Audio_Main.h"
#include "Sound/SoundHardware.h"

#include <cstring>

namespace {

// An empty slot keeps its place, since a sound is addressed by its index in the table.
struct SoundSlot {
    std::unique_ptr<CSound> sound;
    std::string name;
};

std::vector<SoundSlot> g_legacySounds;
PackageRecordTable g_legacyWaves;
// The file name of the sound whose music plays (empty: none).
std::string g_musicSound;

bool InTable(int32_t index) {
    return index >= 0 && size_t(index) < g_legacySounds.size();
}

// The package text at the offset (0: none) into the field; false when it leaves the package.
bool ReadText(const PackageChunk& chunk, uint32_t offset, std::string& field) {
    const char* text = nullptr;
    if (!chunk.Text(offset, text)) return false;
    field = text ? text : "";
    return true;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    // The length test comes first, as a text shorter than the suffix would make the unsigned
    // subtraction wrap.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

std::unique_ptr<CSound> SoundFromFile(const char* path, int32_t kind, bool preload) {
    auto sound = std::make_unique<CSound>();
    if (!sound->LoadFromFile(path, kind, preload)) return nullptr;
    return sound;
}

} // namespace

CSound::~CSound() {
    SoundHardware::FreeEntry(handle);
}

void CSound::Clear() {
    kind = -1;
    type.clear();
    fileName.clear();
    volume = 1.0;
    effects = 0;
    pan = 0.0;
    preload = true;
    stream.clear();
    // The entry is freed before the handle is overwritten, or its slot would stay in use with
    // nobody left to free it.
    SoundHardware::FreeEntry(handle);
    handle = -1;
    data = nullptr;
    audoIndex = 0;
}

bool CSound::LoadFromChunk(const PackageChunk& chunk, const uint8_t* record) {
    Clear();
    if (!ReadText(chunk, Package_ReadU32(record + 8), type) ||
        !ReadText(chunk, Package_ReadU32(record + 12), fileName))
        return Package_ReportDamage(chunk, "sound name out of bounds");
    float volumeBits, panBits;
    const uint32_t volumeWord = Package_ReadU32(record + 20), panWord = Package_ReadU32(record + 24);
    // The words hold the bits of a float, so they are copied, not converted: 0x3F800000 becomes
    // 1.0.
    memcpy(&volumeBits, &volumeWord, 4);
    memcpy(&panBits, &panWord, 4);
    kind = static_cast<int32_t>(Package_ReadU32(record + 4));
    effects = static_cast<int32_t>(Package_ReadU32(record + 16));
    volume = volumeBits;
    pan = panBits;
    preload = Package_ReadU32(record + 28) != 0;
    audoIndex = static_cast<int32_t>(Package_ReadU32(record + 32));
    return true;
}

bool CSound::LoadFromFile(const char* path, int32_t soundKind, bool soundPreload) {
    Clear();
    int size = 0;
    void* bytes = path ? LoadSave_ReadSaveOrBundleFile(path, &size) : nullptr;
    if (!bytes) return false;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    stream.assign(begin, begin + size);
    MemoryManager_Free(bytes);
    const std::string whole = path;
    const size_t slash = whole.find_last_of("/\\");
    // For sounds/boom.wav the file name becomes boom.wav and the type .wav; a name without a dot
    // has an empty type.
    fileName = slash == std::string::npos ? whole : whole.substr(slash + 1);
    const size_t dot = fileName.rfind('.');
    type = dot == std::string::npos ? "" : fileName.substr(dot);
    kind = soundKind;
    preload = soundPreload;
    if (preload) Load();
    return true;
}

// Replaces the device entry with a new one. Package data is preferred to a run-time stream; with
// neither, a sample sound keeps the handle -1 and a later GetHandle tries again.
void CSound::Load() {
    SoundHardware::FreeEntry(handle);
    handle = -1;
    // This prefix test catches music: the entry gets no samples, since Sound_Play starts the track
    // by file name.
    if (kind != 0 && type.rfind(".mp3", 0) == 0) {
        handle = SoundHardware::NewEntry(kind, nullptr, 0, false);
        return;
    }
    if (kind >= 0 && kind != 3) {
        // Package data starts with its length in four bytes, so the WAV image begins at data + 4.
        if (data)
            handle = SoundHardware::NewEntry(kind, data + 4, Package_ReadU32(data), false);
        else if (!stream.empty())
            handle = SoundHardware::NewEntry(kind, stream.data(), uint32_t(stream.size()), true);
        else
            return;
    }
    // NewEntry keeps kind 3 as 1, so the volume set below goes to the shared music volume.
    if (kind == 3 && handle < 0) handle = SoundHardware::NewEntry(kind, nullptr, 0, false);
    Sound_SetVolume(handle, volume, 0);
}

// The entry's samples and sources are freed with it, so a sound given up holds nothing.
int32_t CSound::ReleaseHandle() {
    // The old number no longer names an entry, and NewEntry may hand it out again.
    const int32_t old = handle;
    SoundHardware::FreeEntry(handle);
    handle = -1;
    return old;
}

int32_t CSound::GetHandle() {
    if (handle == -1) Load();
    return handle;
}

void CSound::Prepare() {
    if (preload) Load();
}

bool Sound_Exists(int32_t index) {
    return InTable(index) && g_legacySounds[size_t(index)].sound != nullptr;
}

const char* Sound_GetName(int32_t index) {
    return Sound_Exists(index) ? g_legacySounds[size_t(index)].name.c_str() : "<undefined>";
}

int32_t Sound_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_legacySounds.size(); ++i)
        if (g_legacySounds[i].sound && g_legacySounds[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

CSound* Sound_Data(int32_t index) {
    return InTable(index) ? g_legacySounds[size_t(index)].sound.get() : nullptr;
}

int32_t Sound_Add(const char* path, int32_t kind, bool preload) {
    // A failed load still appends an empty slot, so the count grows although -1 is returned.
    g_legacySounds.push_back(SoundSlot{SoundFromFile(path, kind, preload), path ? path : ""});
    return g_legacySounds.back().sound ? static_cast<int32_t>(g_legacySounds.size()) - 1 : -1;
}

bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload) {
    if (!InTable(index)) return false;
    // The new sound is loaded before the old one is destroyed. If loading fails the slot ends up
    // empty, and its name is kept in both cases.
    g_legacySounds[size_t(index)].sound = SoundFromFile(path, kind, preload);
    return g_legacySounds[size_t(index)].sound != nullptr;
}

bool Sound_Delete(int32_t index) {
    if (!Sound_Exists(index)) return false;
    // Clearing the slot instead of erasing it keeps the indices of later sounds unchanged.
    g_legacySounds[size_t(index)] = SoundSlot{};
    return true;
}

bool Sound_LoadDataEntries(const PackageChunk& chunk, PackageRecordTable& table) {
    if (!table.Load(chunk, 4)) return false;
    for (int32_t i = 0; i < table.Count(); ++i) {
        uint8_t* entry = table.Record(i);
        if (!entry) continue;
        uint32_t length = Package_ReadU32(entry);
        uint32_t offset = static_cast<uint32_t>(entry - chunk.File());
        // The first test guards the sum in the second: a length of 0xFFFFFFFF plus 4 would wrap to
        // 3 and look short enough.
        if (length > chunk.FileSize() - 4 || !chunk.Record(offset, 4 + length)) {
            table.Reset();
            return Package_ReportDamage(chunk, "sound data runs past the end");
        }
    }
    return true;
}

bool Sound_Init(const PackageChunk& chunk) {
    StartupLog->Output("Sound_Init()\n");
    PackageRecordTable records;
    if (!records.Load(chunk, kSoundRecordBytes)) return false;
    g_legacySounds.clear();
    g_legacySounds.resize(size_t(records.Count()));
    for (int32_t i = 0; i < records.Count(); ++i) {
        const uint8_t* record = records.Record(i);
        if (!record) continue;
        auto sound = std::make_unique<CSound>();
        SoundSlot& slot = g_legacySounds[size_t(i)];
        if (!sound->LoadFromChunk(chunk, record) || !ReadText(chunk, Package_ReadU32(record), slot.name))
            return Package_ReportDamage(chunk, "sound record out of bounds");
        slot.sound = std::move(sound);
    }
    return true;
}

bool Wave_Init(const PackageChunk& chunk) {
    StartupLog->Output("Wave_Init()\n");
    if (!Sound_LoadDataEntries(chunk, g_legacyWaves)) return false;
    for (SoundSlot& slot : g_legacySounds)
        if (slot.sound) slot.sound->data = g_legacyWaves.Record(slot.sound->audoIndex);
    return true;
}

void Sound_Reset() {
    // The sounds go first: their destructors free their own entries, and their data pointers are
    // gone before the wave table is reset.
    g_legacySounds.clear();
    SoundHardware::FreeAllEntries();
    g_legacyWaves.Reset();
    g_musicSound.clear();
}

int32_t Sound_Number() {
    return static_cast<int32_t>(g_legacySounds.size());
}

void Sound_Prepare() {
    SoundHardware::SetMasterVolume(1.0f);
    // Init clears the music state, so it has to precede Prepare, whose Load may set the music
    // volume.
    SoundHardware::Init();
    Audio_Init();
    for (SoundSlot& slot : g_legacySounds)
        if (slot.sound) slot.sound->Prepare();
}

// ---- Workers of the sound_ built-ins ----

void Sound_Play(const char* fileName, int32_t handle, bool loop) {
    if (Audio_Off()) return;
    const std::string name = fileName ? fileName : "";
    if (EndsWith(name, ".mp3")) {
        SoundHardware::PlayMP3(name.c_str(), loop);
        g_musicSound = name;
    } else if (EndsWith(name, ".mid") || EndsWith(name, ".midi")) {
        SoundHardware::PlayMIDI(name.c_str(), loop);
        // The name is kept as given, .mid included, though an .mp3 file is played, so that a later
        // Sound_Stop with the same name matches.
        g_musicSound = name;
    } else {
        SoundHardware::Play(handle, loop);
    }
}

void Sound_Stop(const char* fileName, int32_t handle) {
    if (Audio_Off()) return;
    // Only the name of the current music stops it; any other name falls through to the handle.
    if (!g_musicSound.empty() && fileName && g_musicSound == fileName) {
        SoundHardware::StopMusic();
        g_musicSound.clear();
        return;
    }
    SoundHardware::Stop(handle);
}

bool Sound_IsPlaying(const char* fileName, int32_t handle) {
    if (Audio_Off()) return false;
    if (!g_musicSound.empty() && fileName && g_musicSound == fileName) return SoundHardware::PlayingMP3();
    return SoundHardware::Playing(handle);
}

void Sound_StopAll() {
    if (Audio_Off()) return;
    for (int32_t handle = 0; handle < SoundHardware::EntryCount(); ++handle)
        SoundHardware::Stop(handle);
    SoundHardware::StopMusic();
    g_musicSound.clear();
}

void Sound_SetVolume(int32_t handle, double volume, int32_t milliseconds) {
    SoundHardware::SetVolume(handle, static_cast<float>(volume), milliseconds);
}

const char* Sound_MusicName() {
    return g_musicSound.c_str();
}

void Sound_Tick() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_SOUND_TICK);
    if (Audio_Off()) return;
    SoundHardware::Tick();
    Audio_Tick();
}

void Sound_End() {
    // Once Quit has emptied the entry table, sounds destroyed later hold handles that FreeEntry
    // ignores.
    SoundHardware::Quit();
}
