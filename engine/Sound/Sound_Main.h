#pragma once
// The legacy sound system's table, used when the package's options leave the new audio system off.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PackageChunk;
class PackageRecordTable;

// A sound of the legacy system.
class CSound {
  public:
    CSound() = default;
    // Gives its device entry up with it.
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;
    void Clear();
    // A 36-byte SOND record; false (damage reported) when its texts leave the package.
    bool LoadFromChunk(const PackageChunk& chunk, const uint8_t* record);
    // Keeps the whole file (read from the save area, else the game's folder); false when it is missing.
    bool LoadFromFile(const char* path, int32_t kind, bool preload);
    // Gives the sound a device entry: its data (else its file), or for music its name only.
    void Load();
    // Gives the device entry up (its samples and sources are freed); the old handle.
    int32_t ReleaseHandle();
    // The device entry, loading the sound first when it has none.
    int32_t GetHandle();
    // Loads the sound when it asks to be preloaded.
    void Prepare();

    int32_t kind = -1; // 1 and 3 music, else an effect
    std::string type;  // the file type with its dot
    std::string fileName;
    std::vector<uint8_t> stream; // the file of a sound added at run time
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0, pan = 0.0;
    int32_t handle = -1;           // the device entry, -1 until loaded
    const uint8_t* data = nullptr; // the AUDO entry: u32 length, then the bytes
    int32_t audoIndex = 0;
};

bool Sound_Exists(int32_t index);
// "<undefined>" for an index that names no sound.
const char* Sound_GetName(int32_t index);
CSound* Sound_Data(int32_t index);
// The first index whose sound has the name; -1 when none.
int32_t Sound_Find(const char* name);
// Grows the table by one, named by the path; -1 when the file cannot be read (the slot stays).
int32_t Sound_Add(const char* path, int32_t kind, bool preload);
// A new sound from the file in the slot, keeping the name; false for an index outside the table or a
// file that cannot be read.
bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);

// SOND for the legacy system.
bool Sound_Init(const PackageChunk& chunk);
// AUDO for the legacy system.
bool Wave_Init(const PackageChunk& chunk);
void Sound_Reset();
int32_t Sound_Number();
// Opens the audio layer and starts the audio system (game preparation).
void Sound_Prepare();
// Once per main-loop iteration, after the frame wait and before the frame step (also while the
// debugger holds the game): the sound back end's tick, then the audio system's.
void Sound_Tick();
// After the main loop: shuts the audio down and closes the audio layer.
void Sound_End();

// ---- Workers of the sound_ built-ins (each does nothing with "-noaudio") ----
// Music files (".mp3", ".mid", ".midi") play by name; anything else on the handle's samples.
void Sound_Play(const char* fileName, int32_t handle, bool loop);
void Sound_Stop(const char* fileName, int32_t handle);
bool Sound_IsPlaying(const char* fileName, int32_t handle);
void Sound_StopAll();
// A volume ramp over `milliseconds` (0: reached on the next tick); music entries ramp the music.
void Sound_SetVolume(int32_t handle, double volume, int32_t milliseconds);
// The name of the music playing (empty when none).
const char* Sound_MusicName();

// Reads AUDO's {u32 length, bytes} entries, each checked against the package's end.
bool Sound_LoadDataEntries(const PackageChunk& chunk, PackageRecordTable& table);
