/*
 * Plays sound by pushing bytes into the queue of one SDL device, with no callback. SDL opens the
 * device paused, so sound can be queued before Start lets it play. Without an open device Queue
 * fails, QueuedBytes is 0 and Lost is true.
 */
#include "host/audio/Audio.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

bool Audio_OutputSwitchedOff() {
    const char* value = std::getenv("VEL_AUDIO");
    return value && std::strcmp(value, "none") == 0;
}

AudioOutput::~AudioOutput() {
    Close();
}

bool AudioOutput::Open(uint32_t frequency, int32_t channels, char* error, int errorSize) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", SDL_GetError());
        return false;
    }
    // Set before the device is opened, so that Close gives the subsystem back when opening fails.
    subsystem_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(frequency);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        // Copied out before Close, whose SDL calls could replace the reason.
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", SDL_GetError());
        Close();
        return false;
    }
    return true;
}

void AudioOutput::Start() {
    if (device_) SDL_PauseAudioDevice(device_, 0);
}

uint32_t AudioOutput::QueuedBytes() const {
    return device_ ? SDL_GetQueuedAudioSize(device_) : 0;
}

bool AudioOutput::Queue(const void* data, uint32_t bytes) {
    return device_ && SDL_QueueAudio(device_, data, bytes) == 0;
}

bool AudioOutput::Lost() const {
    return !device_ || SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

// Both members are cleared, so a second call, such as the destructor's after an explicit Close,
// does nothing.
void AudioOutput::Close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

} // namespace host
