#pragma once
// The sound back end both sound systems stand on: it opens and closes the audio layer's device and
// context, ticks the audio system once a frame, and plays the legacy system's sounds: one audio-layer
// buffer and four sources per loaded sound (a fifth play restarts the oldest), and music by file name
// through the media command interpreter.

#include <cstdint>
#include <vector>

class SoundHardware {
  public:
    static void Init();
    // Shuts the audio system down and closes the audio layer (after the main loop).
    static void Quit();
    static void Tick();
    static void SetMasterVolume(float volume);
    static float MasterVolume();

    // A device entry of the kind (3 is kept as 1); with data, the WAV image gets samples and sources
    // unless the kept kind is 1 and the data is the package's (a file added at run time always plays as
    // samples). The entry's handle.
    static int32_t NewEntry(int32_t kind, const uint8_t* data, uint32_t size, bool fromFile);
    // Frees the entry's samples and sources; its slot is reused.
    static void FreeEntry(int32_t handle);
    static void FreeAllEntries();
    static bool ValidHandle(int32_t handle);
    static int32_t EntryKind(int32_t handle);
    static int32_t EntryCount();
    static std::vector<uint32_t> EntrySources(int32_t handle);
    static float EntryVolume(int32_t handle);
    static int32_t EntryStepsLeft(int32_t handle);

    static void Play(int32_t handle, bool loop);
    static void Stop(int32_t handle);
    static bool Playing(int32_t handle);
    // A ramp to `volume` over `milliseconds`; a kind-1 entry ramps the music.
    static void SetVolume(int32_t handle, float volume, int32_t milliseconds);

    static void PlayMP3(const char* name, bool loop);
    static void PlayMIDI(const char* name, bool loop);
    static void StopMusic();
    static bool PlayingMP3();
    static const char* MusicName();
};
