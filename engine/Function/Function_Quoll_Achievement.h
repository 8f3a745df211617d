#pragma once
// The achievement cache: results waiting for an online achievement service, kept in order in memory
// and mirrored in a save-area file, sent one at a time with a pause after a failed send. This platform
// has no such service, so the queue is loaded, kept and written back but never sent.

#include <cstdint>
#include <string>

struct AchievementCacheEntry {
    uint32_t kind; // 1 an integer value, 2 and 3 a float value; other kinds are dropped when their turn comes
    std::string name;
    uint32_t value; // the integer, or the float's bit pattern
};

// The list holds at most this many entries.
constexpr int32_t ACHIEVEMENT_CACHE_LIMIT = 2049;
// Frames to wait after a failed send before the next one.
constexpr int32_t ACHIEVEMENT_CACHE_WAIT_FRAMES = 600;

// Appends an entry and saves the file; dropped without a message when the list is full.
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value);
void AchievementCache_Save();
// Reads the previous run's file into an empty list. A record that runs past the end of the file ends the
// load.
void AchievementCache_Load();
// One step of the send state machine, once a frame; nothing while the service is unavailable.
void AchievementCache_Process();
void AchievementCache_SetAvailable(bool available);
bool AchievementCache_IsAvailable();
// Empties the list (nothing written) and puts the machine back to idle.
void AchievementCache_Reset();
int32_t AchievementCache_Count();
const AchievementCacheEntry* AchievementCache_Entry(int32_t index);
// The file's name in the save area: the player id followed by "achievementcache.dat".
std::string AchievementCache_FileName();
