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

// A script-made sound source; voices played on it follow its position.
struct CAudioEmitter {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    bool active = false;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices; // not owned; null entries are free

    void Reset(uint32_t defaultMask);
    void AddVoice(CAudioVoice* voice);
    void RemoveVoice(CAudioVoice* voice);
};

// A buffer sound freed while the audio layer still held its samples: the binary buffer keeps its use
// count until the samples are let go.
struct LingeringSamples {
    uint32_t alBuffer;
    int32_t bufferId;
};

struct AudioRecorder {
    int32_t sampleRate = 16000;
    int32_t format = 0;
    std::string deviceName;
    bool recording = false;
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
    std::vector<std::unique_ptr<CAudioEmitter>> emitters;
    int32_t falloffModel = 0;
    std::vector<std::unique_ptr<CAudioSound>> bufferSounds;
    std::vector<std::unique_ptr<CAudioSound>> queues;
    std::vector<std::unique_ptr<CAudioSound>> streams;
    std::vector<LingeringSamples> lingering;
    std::vector<std::string> recorderDevices;
    std::vector<std::unique_ptr<AudioRecorder>> recorders;
};

extern AudioState Audio;
