#pragma once
// The sync-group players: one per group, each mixing its tracks into blocks on a source of its own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioDebugCanvas;
struct CAudioSound;
struct SOggChannel;
struct Mutex;
struct CThread;

class OggSyncThread {
  public:
    OggSyncThread(int32_t id, bool loop, int32_t capacity);
    ~OggSyncThread();
    OggSyncThread(const OggSyncThread&) = delete;
    OggSyncThread& operator=(const OggSyncThread&) = delete;

    // Makes the source and buffers; starts the thread unless tests cycle the player by hand.
    bool Start(bool withThread);
    // Ends the player (thread joined) and frees its source and buffers.
    void StopThread();
    // One round: takes the requests, starts, stops, refills; false once the player has ended.
    bool Cycle();
    // The track slot the sound took (the capacity when the group is full).
    int32_t AddSound(CAudioSound* sound);
    enum class Request { Start, Stop, Pause, Resume };
    void Ask(Request request);
    bool Playing();
    bool Failed();
    float TrackPosition();
    void PrintMessages();
    uint32_t Source() const { return source_; }
    int32_t Added() const { return added_; }
    int32_t Capacity() const { return static_cast<int32_t>(tracks_.size()); }
    int32_t Restarts() const { return restarts_; }
    // The group's debug view: its queued buffers with the play position, then a line per track.
    void DrawDebug(AudioDebugCanvas& canvas, int32_t usedSlots);

  private:
    void Message(const std::string& text);
    void ClearTracks();
    void UnqueueAll();
    int16_t* Half(int32_t half);
    void MixInto(SOggChannel& track, uint32_t bytes);
    bool DecodeTrack(SOggChannel& track);
    void CloseTrack(SOggChannel& track);
    bool OpenTracks();
    void MixTracks();
    void FillAndQueue(uint32_t buffer);

    int32_t id_;
    bool loop_;
    std::vector<std::unique_ptr<SOggChannel>> tracks_;
    int32_t added_ = 0;
    int32_t trackCount_ = 0;
    // Written by the player, read by the main thread (track position, debug view).
    std::atomic<int64_t> played_{0};
    std::atomic<int64_t> position_{0};
    int32_t restarts_ = 0;
    bool startRequest_ = false, stopRequest_ = false, pauseRequest_ = false, resumeRequest_ = false;
    bool exitRequest_ = false, failed_ = false, playing_ = false;
    std::string messages_;
    std::vector<int16_t> mix_; // two halves of one block each
    int32_t currentHalf_ = 0;
    int32_t format_ = 0, rate_ = 44100;
    int64_t framesPerBlock_ = 0;
    uint32_t source_ = 0;
    uint32_t buffers_[2] = {0, 0};
    Mutex* lock_ = nullptr;
    CThread* thread_ = nullptr;
};

// Prints the groups' messages and frees the groups whose tracks could not be opened (the audio tick).
void SyncGroups_Tick();
// Tests run every group's cycle by hand.
void SyncGroups_CycleAll();
void SyncGroups_Free();
OggSyncThread* SyncGroups_Get(int32_t id);
int32_t SyncGroups_DebugGroup();
// The debug view of the group chosen by audio_sync_group_debug (nothing for -1).
void Audio_DrawSyncGroupDebug(AudioDebugCanvas& canvas);
int32_t SyncGroups_UsedSlots();
