#pragma once
// Ogg Vorbis: whole decodes into AL buffers (decode on load), sound info, and the four stream player
// threads that decode compressed and streamed voices into two queued 16,384-byte buffers each.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CAudioSound;
struct CAudioVoice;
struct Mutex;
struct CThread;

// One track's decoder state; `decoder` is the vorbisfile stream, kept behind a pointer so that this
// header stays free of the library's.
struct SOggChannel {
    SOggChannel();
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Opens the decoder on the current sound; false with the reason in `message`.
    bool Open(std::string& message);
    void Close();
    // Stops the source, unqueues its buffers and closes the decoder.
    void Stop();
    // Decodes into the current half and hands it to `buffer`; the bytes decoded (0: none).
    uint32_t FillBuffer(uint32_t buffer, bool loop, std::string& message);
    // Decodes up to one half block into the current half (rewinding when looping); the bytes decoded.
    uint32_t DecodeHalf(bool loop, std::string& message);
    int64_t PcmTell();
    void PcmSeek(int64_t frame);
    int64_t PcmTotal();

    struct Decoder;
    std::unique_ptr<Decoder> decoder;
    int32_t rate = 0, channelCount = 0;
    uint8_t block[32768] = {};
    int32_t currentHalf = 0;
    uint32_t buffers[2] = {0, 0};
    bool buffersCreated = false;
    uint32_t source = 0;
    int32_t voiceIndex = -1;
    CAudioSound* sound = nullptr;
    CAudioSound* pendingSound = nullptr;
    uint64_t memoryPosition = 0;
    int32_t state = 0; // 0 idle, 1 playing, 2 playing and looping, 3 the decoder ran dry
    bool active = false;
    uint8_t command = 0; // 1 play, 2 loop, 4 start paused, 16 start position given; 8 alone: stop
    uint32_t playMask = 1;
    int32_t buffersDone = 0;
    int32_t startMilliseconds = 0;
    float startSeconds = 0.0f;
    float previousGain = 0.0f; // a sync-group track's gain at the end of its last block
    int64_t totalFrames = 0;
};

// A player: serves voice indices p, p + P, p + 2P ... on those voices' sources.
class OggStreamThread {
  public:
    OggStreamThread(int32_t number, int32_t playerCount, int32_t channelCount);
    ~OggStreamThread();
    OggStreamThread(const OggStreamThread&) = delete;
    OggStreamThread& operator=(const OggStreamThread&) = delete;

    // Makes the channels and starts the thread (unless `withThread` is false: tests call Cycle).
    bool Start(const std::vector<uint32_t>& sources, bool withThread);
    bool Started() const { return started_; }
    // One round of the thread: takes the requests, starts, stops, seeks and refills; false once a stop
    // request has ended the player.
    bool Cycle();
    void StopThread();

    void Play(int32_t channel, CAudioSound* sound, bool loop, float startSeconds, uint32_t playMask);
    void Stop(int32_t channel);
    void Seek(int32_t channel, float seconds);
    void SetPaused(int32_t channel, bool paused);
    bool ChannelActive(int32_t channel);
    // Whether an active channel plays the sound.
    bool Plays(const CAudioSound* sound);
    SOggChannel* Channel(int32_t index);
    int32_t ChannelCount() const { return static_cast<int32_t>(channels_.size()); }
    // Prints and empties the messages the thread left.
    void PrintMessages();

  private:
    void Message(const std::string& text);
    void StartChannel(SOggChannel& channel, bool loop, int32_t startMilliseconds);
    void SeekChannel(SOggChannel& channel);
    void RefillChannel(SOggChannel& channel, bool loop);
    void EndChannel(SOggChannel& channel);
    void QueueFirstBuffers(SOggChannel& channel, bool loop);

    int32_t number_;
    int32_t playerCount_;
    int32_t channelCount_;
    bool started_ = false;
    bool stopRequest_ = false;
    std::string messages_;
    std::vector<std::unique_ptr<SOggChannel>> channels_;
    std::vector<uint8_t> commands_;
    Mutex* lock_ = nullptr;
    CThread* thread_ = nullptr;
};

class COggAudio {
  public:
    void Init(int32_t playerCount, int32_t voiceSources);
    void Shutdown();
    // -1 when a streamed sound has no file; else the channel number.
    int32_t PlaySound(int32_t voiceIndex, CAudioSound* sound, bool loop, float startSeconds,
                      uint32_t playMask);
    void StopSound(int32_t voiceIndex);
    void SetTrackPosition(int32_t voiceIndex, float seconds);
    void PauseSound(int32_t voiceIndex);
    void ResumeSound(int32_t voiceIndex);
    SOggChannel* GetChannel(int32_t voiceIndex);
    void GetSoundInfo(CAudioSound* sound);
    // Prints the players' messages and releases the voices whose channels have finished.
    void Tick(std::vector<std::unique_ptr<CAudioVoice>>& voices);
    // Tests drive the players by hand instead of by threads.
    void SetThreadless(bool threadless) { threadless_ = threadless; }
    bool Threadless() const { return threadless_; }
    // Whether an active channel of a stream player plays the sound.
    bool Plays(const CAudioSound* sound);
    int32_t ChannelTotal() const { return channelTotal_; }
    int32_t PlayerCount() const { return playerCount_; }
    void CycleAll();

  private:
    OggStreamThread* GetStreamThread(int32_t voiceIndex);
    std::vector<std::unique_ptr<OggStreamThread>> players_;
    int32_t playerCount_ = 0;
    int32_t channelTotal_ = 0;
    bool threadless_ = false;
};

extern COggAudio OggAudio;

// Decodes the sound's whole Ogg image into a new AL buffer (the caller makes it own the samples); 0 on
// failure.
uint32_t DecompressOgg(CAudioSound* sound);
// A streamed sound's file at its read location, kept in its resolved path when the file exists.
void Ogg_ResolvePath(CAudioSound* sound);
// Fills the sound's rate, channels, total frames and length; leaves it unchanged on failure.
void Ogg_ReadSoundInfo(CAudioSound* sound);
