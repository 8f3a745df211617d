// The achievement cache and the achievement built-ins.
#include "Function/Function_Quoll_Achievement.h"

#include "Function/Function_Builtin.h"
#include "Function/Function_Quoll.h"
#include "Function/Function_Quoll_Rows.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/Bytes.h"
#include "host/compiler/FalseReports.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// StartSend goes from Idle to Sending. Sent returns to Idle, while Failed passes through Waiting
// first, so only a failure or an unknown kind costs a delay.
enum class SendState { Idle, Sending, Sent, Failed, Waiting };

struct AchievementCacheState {
    std::deque<AchievementCacheEntry> entries;
    // The list has changed since the last save. AchievementCache_Save clears it, and
    // AchievementCache_Load uses it to decide whether to write.
    bool dirty = false;
    bool available = false;
    SendState state = SendState::Idle;
    bool sending = false; // the head entry is the one being sent
    // Counts calls of AchievementCache_Process, not time.
    int32_t waitFrames = 0;
};

AchievementCacheState g_Cache;
// "comsachievementcache": the send step runs under it.
std::recursive_mutex g_CacheLock;

// Lowest byte first, whatever the machine's own order: 0x00000102 is stored as 02 01 00 00.
void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

// Does not save; that is left to the caller, so a load can add many entries with a single write. A
// null name is stored as an empty one, and a full list refuses the entry and stays unchanged.
bool Append(uint32_t kind, const char* name, uint32_t value) {
    // The count may reach one past 2048 before adds stop.
    if (static_cast<int32_t>(g_Cache.entries.size()) > ACHIEVEMENT_CACHE_LIMIT - 1) return false;
    g_Cache.entries.push_back({kind, name ? name : "", value});
    g_Cache.dirty = true;
    return true;
}

// The queue must not be empty here, since pop_front on an empty deque is undefined. The callers
// check this or have just used the head.
void RemoveHead() {
    g_Cache.entries.pop_front();
    g_Cache.sending = false;
    g_Cache.dirty = true;
    AchievementCache_Save();
}

void Wait() {
    g_Cache.waitFrames = ACHIEVEMENT_CACHE_WAIT_FRAMES;
    g_Cache.state = SendState::Waiting;
}

// The platform's two send operations: this platform has no achievement service to send to.
bool Platform_AchievementSendInteger(uint32_t, const char*, int32_t) {
    return false;
}
bool Platform_AchievementSendFloat(uint32_t, const char*, float) {
    return false;
}

void StartSend() {
    const AchievementCacheEntry& entry = g_Cache.entries.front();
    g_Cache.sending = true;
    g_Cache.state = SendState::Sending;
    if (entry.kind == 1) {
        Platform_AchievementSendInteger(entry.kind, entry.name.c_str(), static_cast<int32_t>(entry.value));
    } else if (entry.kind == 2 || entry.kind == 3) {
        float value;
        // The stored word holds the bits of a float, so they are copied and not converted:
        // 0x3F800000 becomes 1.0, where a cast would give 1065353216.
        std::memcpy(&value, &entry.value, sizeof value);
        Platform_AchievementSendFloat(entry.kind, entry.name.c_str(), value);
    } else {
        // An unknown kind can never be sent, so it is dropped to keep it from blocking the queue.
        // The reference entry is dead after this call and must not be used.
        RemoveHead();
        Wait();
    }
}

// A failed entry goes to the back of the queue.
void RequeueFailed() {
    Wait();
    if (g_Cache.sending && !g_Cache.entries.empty()) {
        // Adding at the back of a deque keeps references to its elements valid, so the head can be
        // moved there before it is popped. With a single entry the same one ends up at the head
        // again.
        g_Cache.entries.push_back(std::move(g_Cache.entries.front()));
        g_Cache.entries.pop_front();
        g_Cache.dirty = true;
        AchievementCache_Save();
    }
    g_Cache.sending = false;
}

// ---- built-ins ----

VEL_BUILTIN(F_AchievementAvailable) {
    ResultBool(result, g_Cache.available);
}

// The posting built-ins' checks: two arguments, a name and a real.
bool PostArgumentsFit(int32_t argc, ScriptValue* args) {
    // The count is tested first, so args[1] is read only when it exists. Note that the parameters
    // come in the opposite order to GivenString and its kin.
    if (argc != 2) {
        ReportScriptError("Illegal argument count", false);
        return false;
    }
    if (ValueKind(&args[0]) != VALUE_STRING || ValueKind(&args[1]) != VALUE_REAL) {
        ReportScriptError("Illegal argument type", false);
        return false;
    }
    return true;
}

// Posting, incrementing and scores reach the platform only while the service is available, which it
// never is here.
VEL_BUILTIN(F_AchievementPost) {
    // The answer is 0 whether or not the arguments fit; the check only adds the error report.
    ValueSetReal(result, 0);
    PostArgumentsFit(argc, args);
}

VEL_BUILTIN(F_AchievementEvent) {
    ErrorConsole->Output("Calling F_Quoll_AchievementEvent\n");
    GivenString(args, argc, 0);
    ValueSetReal(result, 0);
}

const BuiltinRow AchievementBuiltins[] = {
    {"Quoll_LoginAchievements", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"Quoll_LogoutAchievements", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"Quoll_PostAchievement", F_AchievementPost, 2, 0},
    {"Quoll_PostScore", F_AchievementPost, 2, 0},
    {"Quoll_AchievementsAvailable", F_AchievementAvailable, 0, 0},
    {"achievement_available", F_AchievementAvailable, 0, 0},
    {"achievement_post_score", F_AchievementPost, 2, 0},
    {"achievement_post", F_AchievementPost, 2, 0},
    {"achievement_increment", F_AchievementPost, 2, 0},
    {"achievement_event", F_AchievementEvent, 1, 0},
    {"achievement_login", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_logout", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_reset", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_show_achievements", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_show", QuollStub<QuollAnswer::Undefined, 'n', 's', 'n'>, 2, 0},
    {"achievement_show_leaderboards", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_load_friends", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_load_leaderboard", QuollStub<QuollAnswer::Zero, 's', 'n', 'n', 'n'>, 4, 0},
    {"achievement_get_pic", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"achievement_get_info", QuollStub<QuollAnswer::Zero, 's'>, 1, 0},
    {"achievement_load_progress", QuollStub<QuollAnswer::Zero>, 0, 0},
    {"achievement_send_challenge", QuollStub<QuollAnswer::Zero, 's', 's', 'n', 'n', 's'>, 5, 0},
    {"achievement_get_challenges", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_show_challenge_notifications", QuollStub<QuollAnswer::Undefined, 'n', 'n', 'n'>, 3, 0},
};

} // namespace

// With the present player id this gives "playerachievementcache.dat".
std::string AchievementCache_FileName() {
    VEL_FALSE_STRING_SUM_REPORT_BEGIN
    return std::string(Platform_GetPlayerId()) + "achievementcache.dat";
    VEL_FALSE_REPORT_END
}

// A refused entry leaves the file untouched, while an accepted one is written at once, so it
// survives a crash before shutdown.
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value) {
    if (Append(kind, name, value)) AchievementCache_Save();
}

// Rewrites the whole list as records of a four-byte kind, the name with a closing zero, and a
// four-byte value. Kind 1, name "abc" and value 5 take 12 bytes. AchievementCache_Load depends on
// this layout.
void AchievementCache_Save() {
    std::vector<uint8_t> bytes;
    for (const AchievementCacheEntry& entry : g_Cache.entries) {
        PutLittleEndian(bytes, entry.kind);
        bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
        bytes.push_back(0);
        PutLittleEndian(bytes, entry.value);
    }
    // An empty list leaves the file as it was.
    if (!bytes.empty())
        LoadSave_WriteSaveFile(AchievementCache_FileName().c_str(), bytes.data(),
                               static_cast<int>(bytes.size()));
    g_Cache.dirty = false;
}

void AchievementCache_Load() {
    // Loading onto a filled list would queue the same entries twice.
    if (!g_Cache.entries.empty()) return;
    int size = 0;
    auto* bytes = static_cast<uint8_t*>(LoadSave_ReadSaveFile(AchievementCache_FileName().c_str(), &size));
    if (!bytes) return;
    const auto end = static_cast<size_t>(size > 0 ? size : 0);
    size_t at = 0;
    while (at + 4 <= end) {
        const uint32_t kind = Bytes_ReadU32(bytes + at);
        const auto* name = reinterpret_cast<const char*>(bytes + at + 4);
        // The search stops at the end of the buffer, so a name cut off without its zero ends the
        // load and is never read past. For "abc" at offset 4 the zero is at 7 and the value starts
        // at 8.
        const void* terminator = std::memchr(name, 0, end - at - 4);
        if (!terminator) break;
        const size_t valueAt = static_cast<size_t>(static_cast<const uint8_t*>(terminator) - bytes) + 1;
        // A record whose value is incomplete is dropped, and the ones before it are kept.
        if (valueAt + 4 > end) break;
        if (!Append(kind, name, Bytes_ReadU32(bytes + valueAt))) break;
        at = valueAt + 4;
    }
    // Freed only after the loop, because name points into this buffer.
    MemoryManager_Free(bytes);
    // One write for the whole load, not one per record.
    if (g_Cache.dirty) AchievementCache_Save();
}

// Takes at most one step per call, and none while the service is unavailable or the queue is
// empty, so a wait also stands still then.
void AchievementCache_Process() {
    std::lock_guard<std::recursive_mutex> hold(g_CacheLock);
    if (!g_Cache.available || g_Cache.entries.empty()) return;
    switch (g_Cache.state) {
    case SendState::Idle:
        StartSend();
        break;
    case SendState::Sending:
        break;
    case SendState::Sent:
        if (g_Cache.sending) RemoveHead();
        g_Cache.state = SendState::Idle;
        break;
    case SendState::Failed:
        RequeueFailed();
        break;
    case SendState::Waiting:
        // With waitFrames at 3, three calls count down to 0, the fourth returns to Idle and the
        // fifth starts the next send.
        if (g_Cache.waitFrames > 0)
            --g_Cache.waitFrames;
        else
            g_Cache.state = SendState::Idle;
        break;
    }
}

void AchievementCache_SetAvailable(bool available) {
    g_Cache.available = available;
}

bool AchievementCache_IsAvailable() {
    return g_Cache.available;
}

// Replaces the whole state, so availability goes back to false and any send or wait in progress is
// forgotten. The file is not touched.
void AchievementCache_Reset() {
    std::lock_guard<std::recursive_mutex> hold(g_CacheLock);
    g_Cache = AchievementCacheState{};
}

int32_t AchievementCache_Count() {
    return static_cast<int32_t>(g_Cache.entries.size());
}

// Gives null outside the list. The pointer refers to the queue's own entry and is valid only until
// that entry is removed, requeued or reset.
const AchievementCacheEntry* AchievementCache_Entry(int32_t index) {
    if (index < 0 || index >= AchievementCache_Count()) return nullptr;
    return &g_Cache.entries[static_cast<size_t>(index)];
}

void Quoll_AddAchievementBuiltins() {
    BuiltinRows_Add(AchievementBuiltins);
}
