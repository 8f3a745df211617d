#pragma once
// The sound back end both sound systems stand on: it opens and closes the audio layer's device and
// context and ticks the audio system once a frame.

class SoundHardware {
  public:
    static void Init();
    // Shuts the audio system down and closes the audio layer (after the main loop).
    static void Quit();
    static void Tick();
    static void SetMasterVolume(float volume);
    static float MasterVolume();
};
