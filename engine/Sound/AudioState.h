#pragma once
// The audio system's module state, shared by its files (assets, voices, tick).

#include "Sound/Audio_Main.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AudioListener {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float lookAt[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    float gain = 1.0f;
    // Sends position, velocity and orientation to the audio layer.
    void Apply() const;
};

struct AudioState {
    bool active = false;
    std::vector<std::unique_ptr<CAudioSound>> sounds;
    std::vector<std::string> names;
    int32_t packageEntries = 0;
    std::vector<std::unique_ptr<CAudioVoice>> voices; // the voice at position i uses source i
    std::vector<uint32_t> sources;
    int32_t voiceLimit = 128;
    int32_t nextVoiceId = kAudioVoiceBase + 1;
    float defaultMaxDistance = 100000.0f;
    uint32_t defaultListenerMask = 1;
    AudioListener listener;
};

extern AudioState Audio;
