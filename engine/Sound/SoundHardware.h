#pragma once
// The legacy sound back end: one object, made when the sounds are prepared.

class SoundHardware {
  public:
    float masterVolume = 1.0f;
    void SetMasterVolume(float volume) { masterVolume = volume; }
    // Stops the legacy sound layer (end of the main loop).
    static void Quit();
};
