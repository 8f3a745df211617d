/*
 * Measures where a frame's time goes by building a tree of nested markers. FrameBegin switches
 * measuring on, Push and Pop walk down and up the tree between the frame and step calls, and
 * FrameEnd adds up the totals, then appends samples or writes a dump when one is due. The time
 * spent in Push is gathered in `overhead` and taken off the clock readings. Init has to run first,
 * since it makes the root node that Push starts from.
 */
#include "Base/Profiler.h"

#include <algorithm>
#include <cstring>
#include "Base/Console.h"
#include "Base/LoadSave.h"
#include "Support/Support_Various.h"

CProfiler Profiler;
bool profilerActive = false;
uint64_t Profiler_LastOverhead = 0;

namespace {

// Indexed by ProfileMarker, so the order has to follow that enum. Slots 18, 19 and 22 to 24 have
// names here but no constant there.
constexpr const char* EngineMarkerNames[PROFILE_ENGINE_MARKER_COUNT] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

constexpr size_t INITIAL_NODES = 128;
constexpr size_t INITIAL_STACK = 10;
constexpr size_t INITIAL_SAMPLES = 32768;

uint64_t ProfilerNow() {
    return uint64_t(Timing_Time());
}

uint32_t MarkerKey(int32_t category, int32_t id) {
    // Engine marker 21 gives 0x60000015. An id has to stay below 1 << 28, or it would run into the
    // category.
    return (uint32_t(category) << PROFILE_KEY_CATEGORY_SHIFT) + uint32_t(id);
}

} // namespace

const char* Profile_EngineMarkerName(int32_t id) {
    return id >= 0 && id < PROFILE_ENGINE_MARKER_COUNT ? EngineMarkerNames[id] : nullptr;
}

void CProfiler::AddRoot() {
    nodes.clear();
    // The root's key equals that of built-in 0, which does no harm: Push compares the keys of
    // children, and the root is nobody's child.
    nodes.push_back(ProfileNode{0, 0, 0, -1, -1, 0});
    currentNode = 0;
}

void CProfiler::Init(const char* dumpFile, int32_t interval) {
    const bool withFile = dumpFile && *dumpFile;
    dumpMode = withFile;
    initialised = true;
    enabled = paused = inFrame = false;
    // Samples and the dump file exclude each other.
    sampleMode = !withFile && !PackageIsVersion2;
    lastDumpTime = 0;
    codeNames.clear();
    codeNamesMade = false;
    frameCount = 0;
    frameStart = totalFrameTime = totalElapsed = stepStart = totalStepTime = lastStepTime = 0;
    dumpInterval = interval;
    overhead = 0;
    stack.clear();
    stack.reserve(INITIAL_STACK);
    nodes.reserve(INITIAL_NODES);
    profilerActive = false;
    AddRoot();
    samples.clear();
    if (sampleMode) samples.reserve(INITIAL_SAMPLES);
    dumpPath.clear();
    if (!withFile) return;
    enabled = true;
    // A bare name goes to the save area and a name with a separator is used as it is. When the
    // mapping refuses the name, the path stays empty.
    if (!strchr(dumpFile, '/') && !strchr(dumpFile, '\\')) {
        char path[1025] = {};
        if (LoadSave_GetSaveFileName(path, sizeof path, dumpFile)) dumpPath = path;
    } else {
        dumpPath = dumpFile;
    }
}

void CProfiler::Shutdown() {
    if (!initialised) return;
    initialised = enabled = false;
    // Has to be off once the nodes are gone, because Push would index an empty vector.
    profilerActive = false;
    stack.clear();
    nodes.clear();
    samples.clear();
    codeNames.clear();
    codeNamesMade = false;
    dumpPath.clear();
}

void CProfiler::SetEnabled(bool flag) {
    // Switching off works at once, but switching on waits for the next FrameBegin, so no frame is
    // measured from its middle. Pausing works the same way.
    enabled = flag;
    if (!flag) profilerActive = false;
}

void CProfiler::SetPaused(bool flag) {
    paused = flag;
    if (flag) profilerActive = false;
}

void CProfiler::FrameBegin() {
    if (!initialised || !enabled || paused) {
        profilerActive = false;
        // Zero marks a gap, so the next active frame does not add the idle time to totalElapsed.
        frameStart = 0;
        return;
    }
    profilerActive = true;
    inFrame = true;
    Profiler_LastOverhead = overhead;
    overhead = 0;
    // Markers left open by the last frame are dropped without being timed.
    stack.clear();
    currentNode = 0;
    const uint64_t t = ProfilerNow();
    if (frameStart != 0) totalElapsed += t - frameStart;
    frameStart = t;
}

void CProfiler::FrameEnd() {
    inFrame = false;
    if (!profilerActive) return;
    frameCount += 1;
    const uint64_t t = ProfilerNow();
    // A frame begun at 1000 and ended at 17000 with 400 of overhead counts as 15600.
    const uint64_t d = t - overhead - frameStart;
    totalFrameTime += d;
    if (sampleMode) AppendSamples(d);
    if (dumpMode && dumpInterval > 0) {
        // The first active frame only starts the interval; it dumps nothing.
        if (lastDumpTime == 0) lastDumpTime = t;
        // In 64 bits, so every interval a script can give works.
        if (t - lastDumpTime > uint64_t(dumpInterval) * 1000000u) {
            Dump();
            lastDumpTime = t;
        }
    }
}

void CProfiler::AppendSamples(uint64_t frameTime) {
    samples.push_back(uint32_t(frameTime));
    samples.push_back(uint32_t(lastStepTime));
    samples.push_back(uint32_t(nodes.size()));
    // With the root alone, the sample is just the three words above.
    if (nodes.size() <= 1) return;
    for (ProfileNode& node : nodes) {
        const uint32_t category = node.key >> PROFILE_KEY_CATEGORY_SHIFT;
        const uint32_t id = node.key & ((1u << PROFILE_KEY_CATEGORY_SHIFT) - 1);
        // Category 6 with id 21 becomes 600021.
        samples.push_back(category * 100000u + id);
        samples.push_back(node.frameTime);
        node.frameTime = 0;
        // The sibling goes in the upper 16 bits and the child in the lower. A missing link, -1,
        // shows as 0xFFFF, so a node whose first child is 1 and which has no sibling gives
        // 0xFFFF0001.
        samples.push_back((uint32_t(node.nextSibling) & 0xFFFFu) * 65536u +
                          (uint32_t(node.firstChild) & 0xFFFFu));
    }
}

void CProfiler::StepBegin() {
    // Overhead from before the step cancels out. Begun at 5000 with 100 of overhead, this is 4900;
    // ended at 9000 with 300, the step took 3800, which is 4000 less the 200 added meanwhile.
    stepStart = ProfilerNow() - overhead;
    lastStepTime = 0;
    Push(PROFILE_ENGINE, PROFILE_DO_A_STEP);
}

void CProfiler::StepEnd() {
    Pop();
    const uint64_t d = ProfilerNow() - overhead - stepStart;
    totalStepTime += d;
    lastStepTime = d;
}

void CProfiler::Push(int32_t category, int32_t id) {
    const uint64_t t0 = ProfilerNow();
    const uint32_t key = MarkerKey(category, id);
    int32_t found = -1;
    int32_t last = -1;
    // A marker has a node for each parent it runs under. `last` ends on the final sibling, so new
    // children line up in order of first use.
    for (int32_t at = nodes[size_t(currentNode)].firstChild; at >= 0; at = nodes[size_t(at)].nextSibling) {
        if (nodes[size_t(at)].key == key) {
            found = at;
            break;
        }
        last = at;
    }
    if (found < 0) {
        found = int32_t(nodes.size());
        // Nodes link by index because this may move the vector.
        nodes.push_back(ProfileNode{key, 0, 0, -1, -1, 0});
        if (last < 0)
            nodes[size_t(currentNode)].firstChild = found;
        else
            nodes[size_t(last)].nextSibling = found;
    }
    currentNode = found;
    stack.push_back(ProfileMarkerEntry{category, id, found, 0});
    const uint64_t t1 = ProfilerNow();
    overhead += t1 - t0;
    // Taken after this call's own cost went into `overhead`, so neither this marker nor those
    // around it are charged for it.
    stack.back().start = t1 - overhead;
}

void CProfiler::Pop() {
    // More pops than pushes in a frame: nothing to close.
    if (stack.empty()) return;
    const uint64_t t = ProfilerNow() - overhead;
    const ProfileMarkerEntry entry = stack.back();
    stack.pop_back();
    const uint64_t elapsed = t - entry.start;
    ProfileNode& node = nodes[size_t(entry.node)];
    node.calls += 1;
    // Includes the time of the markers nested inside.
    node.time += uint32_t(elapsed);
    node.frameTime += uint32_t(elapsed);
    currentNode = stack.empty() ? 0 : stack.back().node;
}

void CProfiler::PopTo(size_t depth) {
    while (stack.size() > depth)
        Pop();
}

void CProfiler::Reset() {
    frameCount = 0;
    totalFrameTime = totalStepTime = totalElapsed = 0;
    // Stack entries hold node indices, which mean nothing once the tree is rebuilt. A later Pop of
    // a dropped marker finds the stack empty and does nothing.
    stack.clear();
    AddRoot();
}

void CProfiler::DumpIfEnabled() {
    // Goes by the dump mode and not by `enabled`, so a paused or disabled profiler still writes
    // what it has.
    if (initialised && dumpMode && !dumpPath.empty()) Dump();
}
