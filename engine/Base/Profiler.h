#pragma once
// The hierarchical profiler: marker sites bracket their work with Push and Pop, and the profiler keeps
// a call tree of markers with call counts and microseconds, the frame totals and its own overhead. The
// data goes to the remote debugger in the status reply, or to a text file ("-profiledump").

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// Marker categories.
constexpr int32_t PROFILE_BUILTIN = 0;
constexpr int32_t PROFILE_CODE = 1;
constexpr int32_t PROFILE_ENGINE = 6;

// A node's key: the category above these bits, the marker's id below.
constexpr uint32_t PROFILE_KEY_CATEGORY_SHIFT = 28;

// Engine markers (category 6).
enum ProfileMarker : int32_t {
    PROFILE_HANDLE_COLLISION = 0,
    PROFILE_COLLISION_INSTANCE = 1,
    PROFILE_COMPUTE_BOUNDING_BOX = 2,
    PROFILE_PRECISE_COLLISION = 3,
    PROFILE_HANDLE_STEP = 4,
    PROFILE_HANDLE_INSTANCE_MOVEMENT = 5,
    PROFILE_PHYSICS_WORLD_UPDATE = 6,
    PROFILE_UPDATE_ACTIVE_LISTS = 7,
    PROFILE_HANDLE_ALARM = 8,
    PROFILE_HANDLE_MOUSE = 9,
    PROFILE_HANDLE_OTHER = 10,
    PROFILE_PARTICLE_UPDATE = 11,
    PROFILE_DRAW_ROOM = 12,
    PROFILE_DRAW_THE_ROOM = 13,
    PROFILE_GRAPHICS_FLUSH = 14,
    PROFILE_SPRITE_DRAW = 15,
    PROFILE_SPRITE_DRAW_SIMPLE = 16,
    PROFILE_SOUND_TICK = 17,
    PROFILE_ROOM_SPEED_SYNC = 20,
    PROFILE_DO_A_STEP = 21,
    PROFILE_START_FRAME = 25,
    PROFILE_END_FRAME = 26,
    PROFILE_ENGINE_MARKER_COUNT = 27,
};

// The name the dump prints for an engine marker; null outside the table.
const char* Profile_EngineMarkerName(int32_t id);

struct ProfileNode {
    uint32_t key;
    uint64_t calls;
    uint64_t time;
    int32_t firstChild;
    int32_t nextSibling;
    uint32_t frameTime;
};

struct ProfileMarkerEntry {
    int32_t category;
    int32_t id;
    int32_t node;
    uint64_t start;
};

class CProfiler {
  public:
    void Init(const char* dumpFile, int32_t interval);
    void Shutdown();
    void SetEnabled(bool flag);
    void SetPaused(bool flag);
    void FrameBegin();
    void FrameEnd();
    void StepBegin();
    void StepEnd();
    void Push(int32_t category, int32_t id);
    void Pop();
    // Closes the markers above the first `depth` entries of the stack, innermost first.
    void PopTo(size_t depth);
    void Reset();
    void WriteToBuffer(IBuffer* reply);
    void DumpIfEnabled();
    void Dump();

    uint64_t overhead = 0;
    std::vector<ProfileMarkerEntry> stack;
    std::vector<ProfileNode> nodes;
    bool initialised = false;
    bool enabled = false;
    bool paused = false;
    bool inFrame = false;
    bool sampleMode = false;
    bool dumpMode = false;
    std::string dumpPath;
    uint64_t lastDumpTime = 0;
    std::vector<std::string> codeNames;
    bool codeNamesMade = false;
    int32_t dumpInterval = 0;
    int32_t frameCount = 0;
    uint64_t frameStart = 0;
    uint64_t totalFrameTime = 0;
    uint64_t totalElapsed = 0;
    uint64_t stepStart = 0;
    uint64_t totalStepTime = 0;
    uint64_t lastStepTime = 0;
    int32_t currentNode = 0;
    std::vector<uint32_t> samples;

  private:
    void AddRoot();
    void AppendSamples(uint64_t frameTime);
    std::string DumpText();
};

extern CProfiler Profiler;
// Every marker site tests this before it calls Push or Pop.
extern bool profilerActive;
// The previous active frame's profiler overhead in microseconds, which frame pacing leaves out.
extern uint64_t Profiler_LastOverhead;

// Opens a marker while the profiler is active and answers the marker stack's depth below it, which
// Profile_CloseMarker takes; -1 when nothing was opened.
inline int32_t Profile_OpenMarker(int32_t category, int32_t id) {
    if (!profilerActive) return -1;
    const int32_t depth = int32_t(Profiler.stack.size());
    Profiler.Push(category, id);
    return depth;
}

// Closes the marker that Profile_OpenMarker opened at `depth`, with any still open inside it: an error
// that abandons script frames closes their markers while the built-in that raised it has its own open.
// A marker already closed that way is not closed twice.
inline void Profile_CloseMarker(int32_t depth) {
    if (depth >= 0 && profilerActive) Profiler.PopTo(size_t(depth));
}

// A marker for the length of a scope, pushed only while the profiler is active.
class ProfileScope {
  public:
    ProfileScope(int32_t category, int32_t id) : depth(Profile_OpenMarker(category, id)) {}
    ~ProfileScope() { Profile_CloseMarker(depth); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

  private:
    int32_t depth;
};
