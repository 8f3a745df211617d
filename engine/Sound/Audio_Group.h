#pragma once
// Audio groups: the AGRP chunk names them; group 0's sounds live in the package, every other group's
// in "audiogroup<n>.dat" beside the program, loaded on a thread of its own when the game asks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PackageChunk;
struct CAudioSound;
struct CThread;

struct CAudioGroup {
    CAudioGroup() = default;
    ~CAudioGroup();
    CAudioGroup(const CAudioGroup&) = delete;
    CAudioGroup& operator=(const CAudioGroup&) = delete;

    enum State : int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Unloading = 3 };
    void SetState(int32_t newState);
    void CountLoadedSound();
    double GetProgress();
    // Waits for a running loader and frees what the group holds.
    void Free();

    int32_t state = Unloaded;
    int32_t index = 0;
    int32_t soundCount = 0;
    int32_t prepared = 0;
    int32_t progress = 0;
    uint8_t* fileData = nullptr; // the whole group file while loaded (memory-manager block)
    std::string name;
    CThread* loader = nullptr;
    std::vector<CAudioSound*> sounds;
};

class CAudioGroupManager {
  public:
    void Create(int32_t count);
    int32_t Count() const { return static_cast<int32_t>(groups_.size()); }
    CAudioGroup* GetGroup(int32_t index);
    void AssignSounds(std::vector<std::unique_ptr<CAudioSound>>& sounds);
    bool Load(int32_t index);
    bool Unload(int32_t index);
    bool IsLoaded(int32_t index);
    double GetProgress(int32_t index);
    const char* GetName(int32_t index);
    // Finishes unloads whose voices have ended and reports finished loads.
    void Tick();
    // Waits for running loaders and frees every group.
    void Free();

  private:
    std::vector<std::unique_ptr<CAudioGroup>> groups_;
};

extern CAudioGroupManager AudioGroups;

// AGRP: a count and one record offset per group; a record is the offset of the group's name.
bool AudioGroup_Load(const PackageChunk& chunk);
void AudioGroup_Reset();
int32_t AudioGroup_Count();
// Reads a group file: "FORM", length, then an AUDO chunk (length not 0) whose offsets count from the
// file's start; false when it is not one or an entry runs past its end.
bool AudioGroup_ReadFile(uint8_t* file, uint32_t size, std::vector<const uint8_t*>& entries);
void AudioGroup_StopAll(int32_t index);
void AudioGroup_SetGain(int32_t index, float gain, int32_t milliseconds);
bool AudioGroup_IsIdle(int32_t index);
