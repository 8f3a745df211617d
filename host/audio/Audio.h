#pragma once
// Sound output: one SDL2 device fed 48,000 Hz 16-bit stereo (SDL converts for the hardware).

#include <cstdint>

namespace host {

// VEL_AUDIO=none in the environment (test runs): the runner uses its silent device.
bool Audio_OutputSwitchedOff();

class AudioOutput {
  public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default output; false (with SDL's reason in `error`) when there is none.
    bool Open(uint32_t frequency, int32_t channels, char* error, int errorSize);
    void Start();
    // Bytes queued and not yet played.
    uint32_t QueuedBytes() const;
    bool Queue(const void* data, uint32_t bytes);
    // The device went away (unplugged, server gone).
    bool Lost() const;
    void Close();

  private:
    uint32_t device_ = 0;
    bool subsystem_ = false;
};

} // namespace host
