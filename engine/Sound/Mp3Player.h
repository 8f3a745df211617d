#pragma once
// One MP3 file opened by the media command interpreter's "mpegvideo" device: decoded a block at a time
// into a few buffers queued on an audio-layer source of its own, refilled once per audio tick, so memory
// stays bounded whatever the file's length.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CMp3Player {
  public:
    // Opens the file and reads its first frame; null, with the reason, when it is no MP3 file.
    static std::unique_ptr<CMp3Player> Open(const std::string& path, std::string& error);
    ~CMp3Player();
    CMp3Player(const CMp3Player&) = delete;
    CMp3Player& operator=(const CMp3Player&) = delete;

    // From the current place; with `repeat` the file starts over at its end. False, with the reason,
    // when the file could not be decoded.
    bool Play(bool repeat, std::string& error);
    void Pause();
    void Resume();
    void Stop();
    // Back to the start; a playing file keeps playing from there.
    void SeekToStart();
    // 0 (silent) to 1000 (full).
    void SetVolume(int32_t level);
    // "playing", "paused" or "stopped".
    const char* Mode() const;
    int64_t PositionMilliseconds() const;
    // Keeps the source fed; a file found damaged stops, and the reason is returned once.
    void Cycle(std::string& failure);

  private:
    CMp3Player() = default;
    struct Decoder;
    // Decodes into the buffer; 0 bytes at the end of a file played once or on damage.
    uint32_t Fill(uint32_t buffer, std::string& failure);
    // Takes the finished buffers off the source; their names.
    void TakeFinished(uint32_t* names, int32_t& count);
    void UnqueueAll();

    std::unique_ptr<Decoder> decoder;
    uint32_t source = 0;
    static constexpr int kBuffers = 6;
    uint32_t buffers[kBuffers] = {};
    // Each buffer's samples: the audio layer plays them where they lie, so each has its own block.
    std::vector<uint8_t> storage;
    int32_t rate = 0, channels = 0;
    bool repeat = false, paused = false, playing = false, ended = false;
    struct Queued {
        uint32_t buffer;
        int64_t firstFrame; // where in the file its samples begin
    };
    std::deque<Queued> queued; // the source's queue, oldest first
};
