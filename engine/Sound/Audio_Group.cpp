/*
 * Loads and unloads sounds by group. Loading reads the group's file, points its sounds at the data
 * and lets a thread prepare them; unloading first stops the voices. Both are only begun on request
 * and are completed by Tick, which therefore has to be called regularly. Groups must be created
 * and given their sounds before a load, since a group without sounds is refused. Group 0 has no
 * file of its own and always counts as loaded.
 */
#include "Sound/Audio_Group.h"

#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Sound/Audio_Main.h"
#include "Support/Support_Data_Structures.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <cstdio>

CAudioGroupManager AudioGroups;

namespace {

// The other-event subtype of save and load results.
constexpr int32_t kEvSaveLoad = 72;

// Indexed by the group's state number, so the order must match the state values.
const char* const kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

// Carries the group to the thread function, which receives nothing but the CThread pointer.
struct LoaderThread : CThread {
    CAudioGroup* group = nullptr;
};

// Prepares the group's sounds one by one and counts each for the progress display. It leaves the
// group's state alone; Tick changes that once the thread has ended.
uint32_t AudioGroup_LoadThreadProc(CThread* thread) {
    CAudioGroup* group = static_cast<LoaderThread*>(thread)->group;
    for (auto& sound : Audio_Sounds()) {
        if (!sound || sound->audioGroup != group->index) continue;
        sound->Prepare(group->index);
        group->CountLoadedSound();
    }
    return 0;
}

bool LoaderRunning(const CAudioGroup& group) {
    return group.loader && group.loader->running.load();
}

} // namespace

CAudioGroup::~CAudioGroup() {
    Free();
}

void CAudioGroup::SetState(int32_t newState) {
    if (newState == state) return;
    state = newState;
    DebugConsole->Output("Audio group %d -> %s\n", index, kStateNames[state & 3]);
}

void CAudioGroup::CountLoadedSound() {
    // Pairs with the lock in GetProgress, which can read the value while the loader thread is
    // still counting.
    MutexGuard guard(loader ? loader->termMutex : nullptr);
    ++prepared;
    // Whole percent, rounded down: 3 of 8 sounds give 300 / 8 = 37. A group without sounds gives
    // 100 instead of dividing by zero.
    progress = soundCount > 0 ? prepared * 100 / soundCount : 100;
}

// Can reach 100 while the group is still Loading, because the state changes only at the next Tick.
// Use IsLoaded to decide whether sounds can play.
double CAudioGroup::GetProgress() {
    if (state == Loaded) return 100;
    if (state != Loading || !loader) return 0;
    MutexGuard guard(loader->termMutex);
    return progress;
}

void CAudioGroup::Free() {
    // The loader has to end first, since it works on this group and on the file data released
    // below.
    if (loader) {
        Thread_WaitForEnd(loader);
        delete static_cast<LoaderThread*>(loader);
        loader = nullptr;
    }
    MemoryManager_Free(fileData);
    fileData = nullptr;
    sounds.clear();
    soundCount = prepared = progress = 0;
}

void CAudioGroupManager::Create(int32_t count) {
    Free();
    for (int32_t i = 0; i < count; ++i) {
        groups_.push_back(std::make_unique<CAudioGroup>());
        groups_.back()->index = i;
    }
}

CAudioGroup* CAudioGroupManager::GetGroup(int32_t index) {
    return index >= 0 && index < Count() ? groups_[size_t(index)].get() : nullptr;
}

void CAudioGroupManager::AssignSounds(std::vector<std::unique_ptr<CAudioSound>>& sounds) {
    if (groups_.empty()) return;
    for (auto& group : groups_) {
        group->soundCount = 0;
        group->sounds.clear();
    }
    // The first pass counts each group's sounds and the second collects them. The groups hold
    // plain pointers, so the sound list must outlive their use.
    for (auto& sound : sounds)
        if (sound)
            if (CAudioGroup* group = GetGroup(sound->audioGroup)) ++group->soundCount;
    for (auto& sound : sounds)
        if (sound)
            if (CAudioGroup* group = GetGroup(sound->audioGroup))
                if (int32_t(group->sounds.size()) < group->soundCount) group->sounds.push_back(sound.get());
}

bool CAudioGroupManager::Load(int32_t index) {
    // Group 0 is turned away here because it has no file to load.
    CAudioGroup* group = index > 0 ? GetGroup(index) : nullptr;
    if (!group || group->soundCount == 0 || group->state != CAudioGroup::Unloaded) return false;
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    int size = 0;
    uint8_t* file = static_cast<uint8_t*>(LoadSave_ReadBundleFile(fileName, &size));
    if (!file) {
        DebugConsole->Output("Failed to load %s\n", fileName);
        return false;
    }
    std::vector<const uint8_t*> entries;
    // The entries point into the file buffer, so on success the buffer is kept in the group until
    // unloading. On a format error it is freed at once.
    if (!AudioGroup_ReadFile(file, static_cast<uint32_t>(size), entries)) {
        DebugConsole->Output("Format error loading %s\n", fileName);
        MemoryManager_Free(file);
        return false;
    }
    // A thread from an earlier load must be over before the old data is freed and the same loader
    // object is started again.
    if (group->loader) Thread_WaitForEnd(group->loader);
    MemoryManager_Free(group->fileData);
    group->fileData = file;
    group->SetState(CAudioGroup::Loading);
    group->prepared = group->progress = 0;
    // Must come before the thread starts, because the loader prepares the sounds from the data
    // assigned here.
    Audio_AssignData(entries, index);
    if (!group->loader) {
        LoaderThread* loader = new LoaderThread;
        loader->group = group;
        group->loader = loader;
    }
    // If no thread can be started, the same work runs here and the caller waits for it.
    if (!Thread_Start(group->loader, AudioGroup_LoadThreadProc, 0, 1))
        AudioGroup_LoadThreadProc(group->loader);
    return true;
}

// Only begins the unload. The data stays until Tick finds no active voice using the group, as a
// stopping voice may still need it.
bool CAudioGroupManager::Unload(int32_t index) {
    CAudioGroup* group = index > 0 ? GetGroup(index) : nullptr;
    if (!group || group->state != CAudioGroup::Loaded) return false;
    group->SetState(CAudioGroup::Unloading);
    AudioGroup_StopAll(index);
    return true;
}

bool CAudioGroupManager::IsLoaded(int32_t index) {
    if (index == 0) return true;
    const CAudioGroup* group = GetGroup(index);
    return group && group->state == CAudioGroup::Loaded;
}

double CAudioGroupManager::GetProgress(int32_t index) {
    if (index == 0) return 100;
    CAudioGroup* group = GetGroup(index);
    return group ? group->GetProgress() : 0;
}

const char* CAudioGroupManager::GetName(int32_t index) {
    const CAudioGroup* group = GetGroup(index);
    return group ? group->name.c_str() : "<undefined>";
}

void CAudioGroupManager::Tick() {
    if (Count() < 2) return;
    for (int32_t i = 1; i < Count(); ++i) {
        CAudioGroup& group = *groups_[size_t(i)];
        if (group.state == CAudioGroup::Unloading && AudioGroup_IsIdle(i)) {
            // The sounds' pointers lead into the file data, so they are cleared before it is
            // freed.
            for (CAudioSound* sound : group.sounds) {
                sound->FreeBuffer();
                sound->data = sound->compressedData = nullptr;
            }
            MemoryManager_Free(group.fileData);
            group.fileData = nullptr;
            group.SetState(CAudioGroup::Unloaded);
        } else if (group.state == CAudioGroup::Loading && group.loader && !LoaderRunning(group)) {
            Thread_WaitForEnd(group.loader);
            group.SetState(CAudioGroup::Loaded);
            // Posted after the state change, so whoever handles the event finds the group loaded.
            const int32_t map =
                CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", double(i), nullptr);
            Async_PostMapEvent(map, kEvSaveLoad);
        }
    }
}

void CAudioGroupManager::Free() {
    groups_.clear();
}

bool AudioGroup_ReadFile(uint8_t* file, uint32_t size, std::vector<const uint8_t*>& entries) {
    // The header takes 16 bytes, with the tag at 8 and the length at 12. Testing the size first
    // keeps `size - 16` from wrapping: a file of 100 bytes allows a length of up to 84.
    if (size < 16 || Package_ReadU32(file + 8) != Package_Tag("AUDO")) return false;
    const uint32_t length = Package_ReadU32(file + 12);
    if (length == 0 || length > size - 16) return false;
    return Audio_ReadEntries(PackageChunk(file, size, 16, length, Package_Tag("AUDO")), entries);
}

bool AudioGroup_Load(const PackageChunk& chunk) {
    StartupLog->Output("AudioGroup_Load()\n");
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, 4, records)) return false;
    AudioGroups.Create(static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const char* name = nullptr;
        // A null record is accepted and gets an empty name, which keeps later groups at their
        // index. A bad name offset discards all groups.
        if (records[i] && !chunk.Text(Package_ReadU32(records[i]), name)) {
            AudioGroups.Free();
            return Package_ReportDamage(chunk, "a group's name lies outside the package");
        }
        AudioGroups.GetGroup(static_cast<int32_t>(i))->name = name ? name : "";
    }
    return true;
}

void AudioGroup_Reset() {
    AudioGroups.Free();
}

int32_t AudioGroup_Count() {
    return AudioGroups.Count();
}

void AudioGroup_StopAll(int32_t index) {
    if (!Audio_IsActive() || Audio_Off()) return;
    for (auto& voice : Audio_Voices()) {
        if (!voice->active) continue;
        const CAudioSound* sound = Audio_GetSound(voice->soundId);
        if (sound && sound->audioGroup == index) Audio_StopVoice(voice.get(), false);
    }
}

// Sets the gain on each sound now in the group; nothing is stored in the group itself.
void AudioGroup_SetGain(int32_t index, float gain, int32_t milliseconds) {
    const auto& sounds = Audio_Sounds();
    for (size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i] && sounds[i]->audioGroup == index)
            Audio_SetGain(static_cast<int32_t>(i), gain, milliseconds);
}

// A voice still in its stop countdown is active and keeps the group busy, which holds back the
// freeing in Tick.
bool AudioGroup_IsIdle(int32_t index) {
    for (auto& voice : Audio_Voices()) {
        if (!voice->active) continue;
        const CAudioSound* sound = Audio_GetSound(voice->soundId);
        if (sound && sound->audioGroup == index) return false;
    }
    return true;
}
