/*
 * Measures where a frame's time goes, as a tree of nested markers. Between FrameBegin and
 * FrameEnd, Push goes down to a marker's node, adding it when it is new, and Pop adds the elapsed
 * time and goes back up. The tree and the totals grow over many frames until Reset. The time Push
 * itself takes is collected as overhead and subtracted from the measured spans. The result leaves
 * either as a binary reply to the debugger, which also resets the totals, or as a text table
 * written to a file. Init has to run first, since Push starts from the root node it makes.
 */
#include "Debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Buffer/IBuffer.h"
#include "Code/CCode.h"
#include "Code/Code_Function.h"
#include "Debug/DebugWire.h"
#include "Function/Function_File.h"
#include "IO/LoadSave.h"
#include "Runner/Console.h"
#include "Runner/Runner_Form.h"
#include "Runner/VellmarkM.h"
#include "Support/Support_Various.h"

CProfiler Profiler;
// Set by a FrameBegin that starts measuring. It stays set after FrameEnd and is cleared by
// disabling, pausing, Init or Shutdown, or by a FrameBegin that may not measure.
bool profilerActive = false;
// The overhead of the frame before, in microseconds, saved by FrameBegin before it starts again
// from 0.
uint64_t Profiler_LastOverhead = 0;

namespace {

// Indexed by marker id, so the order has to follow the ids. A list that is too short still
// compiles; the missing names are null and appear as "[<?>]".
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

constexpr const char* PlatformNames[] = {"Win32",   "MacOSX", "PSP",          "iOS",        "Android",
                                         "Symbian", "Linux",  "WindowsPhone", "Tizen",      "Windows8Native",
                                         "WiiU",    "3DS",    "PSVita",       "BB10",       "PS4",
                                         "XboxOne", "PS3",    "Xbox360",      "Windows UWP"};
constexpr int32_t PROFILER_PLATFORM_NUMBER = 0;

// A key holds the category in its top 4 bits and the id in the low 28: category 2 with id 5 is
// 0x20000005. An id of 28 bits or more would spill into the category.
constexpr uint32_t KEY_CATEGORY_SHIFT = 28;
constexpr size_t INITIAL_NODES = 128;
constexpr size_t INITIAL_STACK = 10;
constexpr size_t INITIAL_SAMPLES = 32768;
constexpr float SINGLE_THOUSANDTH = 0.001f;

uint64_t ProfilerNow() {
    return uint64_t(Timing_Time());
}

uint32_t MarkerKey(int32_t category, int32_t id) {
    return (uint32_t(category) << KEY_CATEGORY_SHIFT) + uint32_t(id);
}

// The sum of the nodes that share a key; one marker has a node under each parent it was reached
// from.
struct MergedEntry {
    uint32_t key;
    uint64_t calls;
    uint64_t time;
};

void AppendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& text, const char* format, ...) {
    char line[1022];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1021 characters; the line break is added afterwards and so survives
    // the cut.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
    text += '\n';
}

} // namespace

const char* Profile_EngineMarkerName(int32_t id) {
    return id >= 0 && id < PROFILE_ENGINE_MARKER_COUNT ? EngineMarkerNames[id] : nullptr;
}

// Node 0 is the root, the parent of the outermost markers, and Pop adds no time to it. In the
// links, -1 means no sibling or no child.
void CProfiler::AddRoot() {
    nodes.clear();
    nodes.push_back(ProfileNode{0, 0, 0, -1, -1, 0});
    currentNode = 0;
}

// With a file name, profiling is on at once and ends in a text dump. Without one it waits for
// SetEnabled, and frame samples are collected unless PackageIsVersion2 is set.
void CProfiler::Init(const char* dumpFile, int32_t interval) {
    const bool withFile = dumpFile && *dumpFile;
    dumpMode = withFile;
    initialised = true;
    enabled = paused = inFrame = false;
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
    // A bare name goes to the save folder; a name with a slash of either kind is used as given. If
    // no save path can be made, dumpPath stays empty and Dump reports a failure.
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
    profilerActive = false;
    stack.clear();
    nodes.clear();
    samples.clear();
    codeNames.clear();
    codeNamesMade = false;
    dumpPath.clear();
}

// Turning it off works at once, so the frame in progress is not counted. Turning it on takes
// effect at the next FrameBegin.
void CProfiler::SetEnabled(bool flag) {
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
        // Marks a gap, so that the disabled or paused time is not added to totalElapsed on
        // resuming.
        frameStart = 0;
        return;
    }
    profilerActive = true;
    inFrame = true;
    Profiler_LastOverhead = overhead;
    overhead = 0;
    // Markers left open by the last frame are dropped without adding their time.
    stack.clear();
    currentNode = 0;
    const uint64_t t = ProfilerNow();
    // Runs from frame start to frame start and so includes the time between frames, which
    // totalFrameTime leaves out.
    if (frameStart != 0) totalElapsed += t - frameStart;
    frameStart = t;
}

void CProfiler::FrameEnd() {
    inFrame = false;
    if (!profilerActive) return;
    frameCount += 1;
    const uint64_t t = ProfilerNow();
    const uint64_t d = t - overhead - frameStart;
    totalFrameTime += d;
    if (sampleMode) AppendSamples(d);
    if (dumpMode && dumpInterval > 0) {
        // The first measured frame starts the clock. An interval of 5 then writes the file once
        // more than 5,000,000 microseconds have passed; 0 or less turns periodic dumps off.
        if (lastDumpTime == 0) lastDumpTime = t;
        // In 64 bits, so every interval a script can give works.
        if (t - lastDumpTime > uint64_t(dumpInterval) * 1000000u) {
            Dump();
            lastDumpTime = t;
        }
    }
}

// Adds one frame: its time, its step time and the node count, then three words for each node, root
// included. A tree of just the root adds no node words.
void CProfiler::AppendSamples(uint64_t frameTime) {
    samples.push_back(uint32_t(frameTime));
    samples.push_back(uint32_t(lastStepTime));
    samples.push_back(uint32_t(nodes.size()));
    if (nodes.size() <= 1) return;
    for (ProfileNode& node : nodes) {
        const uint32_t category = node.key >> KEY_CATEGORY_SHIFT;
        const uint32_t id = node.key & ((1u << KEY_CATEGORY_SHIFT) - 1);
        samples.push_back(category * 100000u + id);
        samples.push_back(node.frameTime);
        // The sample holds this frame's time alone, so the next frame has to start from 0;
        // node.time keeps the running total.
        node.frameTime = 0;
        // Sibling in the high half, child in the low, with -1 becoming 0xFFFF: sibling 3 and no
        // child give 3 * 65536 + 65535 = 262143.
        samples.push_back((uint32_t(node.nextSibling) & 0xFFFFu) * 65536u +
                          (uint32_t(node.firstChild) & 0xFFFFu));
    }
}

void CProfiler::StepBegin() {
    // Taken less the overhead so far, as in StepEnd, so the difference leaves out what Push added
    // in between.
    stepStart = ProfilerNow() - overhead;
    lastStepTime = 0;
    Push(PROFILE_ENGINE, PROFILE_DO_A_STEP);
}

void CProfiler::StepEnd() {
    // Closes the marker on top of the stack, so markers opened during the step have to be closed
    // before this.
    Pop();
    const uint64_t d = ProfilerNow() - overhead - stepStart;
    totalStepTime += d;
    lastStepTime = d;
}

// Looks for the marker among the current node's children and appends a new child at the end when
// there is none. Calling the same marker twice from one parent therefore gives one node with 2
// calls.
void CProfiler::Push(int32_t category, int32_t id) {
    const uint64_t t0 = ProfilerNow();
    const uint32_t key = MarkerKey(category, id);
    int32_t found = -1;
    int32_t last = -1;
    for (int32_t at = nodes[size_t(currentNode)].firstChild; at >= 0; at = nodes[size_t(at)].nextSibling) {
        if (nodes[size_t(at)].key == key) {
            found = at;
            break;
        }
        last = at;
    }
    if (found < 0) {
        found = int32_t(nodes.size());
        // May move the whole array, which is why nodes are linked by index and not by pointer.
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
    // Set after the overhead has grown, so this call's own cost is left out. With t1 100 and
    // overhead 10, start is 90; if a nested Push adds 5 and the Pop comes at 150, the result is
    // 150 - 15 - 90 = 45.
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
    node.time += uint32_t(elapsed);
    node.frameTime += uint32_t(elapsed);
    currentNode = stack.empty() ? 0 : stack.back().node;
}

// Closes the markers above the given depth, innermost first, each with its time. A depth at or
// above the current one changes nothing.
void CProfiler::PopTo(size_t depth) {
    while (stack.size() > depth)
        Pop();
}

// Starts the totals and the tree afresh but keeps the samples, the settings and the code names.
// Open markers are lost, so it belongs between frames.
void CProfiler::Reset() {
    frameCount = 0;
    totalFrameTime = totalStepTime = totalElapsed = 0;
    stack.clear();
    AddRoot();
}

void CProfiler::WriteToBuffer(IBuffer* reply) {
    // The tree is incomplete during a frame, so the reply is then a single 0, the same as when no
    // frame was counted.
    if (inFrame || frameCount == 0) {
        Wire_S32(reply, 0);
        return;
    }
    Wire_S32(reply, frameCount);
    Wire_F32(reply, float(double(int64_t(totalFrameTime)) / 1000.0));
    Wire_F32(reply, float(double(int64_t(totalStepTime)) / 1000.0));
    Wire_F32(reply, float(double(int64_t(totalElapsed)) / 1000.0));
    Wire_S32(reply, int32_t(nodes.size()));
    if (nodes.size() > 1)
        for (const ProfileNode& node : nodes) {
            const uint32_t category = node.key >> KEY_CATEGORY_SHIFT;
            const uint32_t id = node.key & ((1u << KEY_CATEGORY_SHIFT) - 1);
            Wire_U32(reply, category * 100000u + id);
            Wire_U32(reply, uint32_t(node.calls));
            Wire_U32(reply, uint32_t(node.time));
            Wire_S32(reply, node.firstChild);
            Wire_S32(reply, node.nextSibling);
        }
    if (sampleMode) {
        Wire_U32(reply, 1);
        if (!samples.empty()) reply->WriteBlock(samples.data(), int32_t(samples.size() * 4), 1);
        samples.clear();
    } else {
        Wire_U32(reply, 0);
    }
    Reset();
}

void CProfiler::DumpIfEnabled() {
    if (initialised && dumpMode && !dumpPath.empty()) Dump();
}

namespace {

std::string MarkerName(uint32_t key, const std::vector<std::string>& codeNames) {
    const int32_t category = int32_t(key >> KEY_CATEGORY_SHIFT);
    const int32_t id = int32_t(key & ((1u << KEY_CATEGORY_SHIFT) - 1));
    if (category == PROFILE_ENGINE) {
        const char* name = Profile_EngineMarkerName(id);
        return std::string("[") + (name ? name : "<?>") + "]";
    }
    if (category == PROFILE_CODE && id < int32_t(codeNames.size()) && !codeNames[size_t(id)].empty())
        return codeNames[size_t(id)];
    if (category == PROFILE_BUILTIN && id < BuiltinFunctionCount && BuiltinFunctions)
        return BuiltinFunctions[id].name;
    return "<?>";
}

} // namespace

std::string CProfiler::DumpText() {
    // Built once and kept until Init or Shutdown, so an entry with a later, higher index is
    // printed as "<?>".
    if (!codeNamesMade) {
        codeNames.assign(size_t(std::max(CodeListCount, 0)), std::string());
        for (CCode* record = CodeList; record; record = record->next)
            if (record->index >= 0 && record->index < CodeListCount && record->name)
                codeNames[size_t(record->index)] = record->name;
        codeNamesMade = true;
    }
    const float frameMs = float(double(int64_t(totalFrameTime)) / 1000.0);
    const float stepMs = float(double(int64_t(totalStepTime)) / 1000.0);
    // No frame counted yet: the averages are 0 rather than a division by zero.
    const float averageFrame = frameCount ? float(double(frameMs) / frameCount) : 0.0f;
    const float averageStep = frameCount ? stepMs / float(frameCount) : 0.0f;
    std::vector<MergedEntry> merged;
    for (size_t i = 1; i < nodes.size(); ++i) {
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const MergedEntry& entry) { return entry.key == nodes[i].key; });
        if (same != merged.end()) {
            same->calls += nodes[i].calls;
            same->time += nodes[i].time;
        } else {
            merged.push_back(MergedEntry{nodes[i].key, nodes[i].calls, nodes[i].time});
        }
    }
    // Most expensive first; equal times keep the order in which the markers were first met.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MergedEntry& a, const MergedEntry& b) { return a.time > b.time; });
    std::string text;
    AppendLine(text, "%s (%s)\n", GamePackagePath.c_str(), PlatformNames[PROFILER_PLATFORM_NUMBER]);
    AppendLine(text, "%-30s %d", "Frame Count:", frameCount);
    AppendLine(text, "%-30s %d", "Frame total ms:", int32_t(frameMs));
    AppendLine(text, "%-30s %.2f", "Average frame time(ms):", double(averageFrame));
    AppendLine(text, "%-30s %.2f", "Average step time(ms):", double(averageStep));
    AppendLine(text, "%s", "");
    AppendLine(text, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    const double frames = double(frameCount);
    for (const MergedEntry& entry : merged) {
        const float perFrame = frameCount ? float(double(entry.time) / frames * SINGLE_THOUSANDTH) : 0.0f;
        const float perCall =
            entry.calls ? float(double(entry.time) / double(entry.calls) * SINGLE_THOUSANDTH) : 0.0f;
        const float callsPerFrame = frameCount ? float(double(entry.calls) / frames) : 0.0f;
        AppendLine(text, "%-50s %-12.3f %-12.3f %.3f", MarkerName(entry.key, codeNames).c_str(),
                   double(perFrame), double(perCall), double(callsPerFrame));
    }
    return text;
}

// Leaves the totals alone, so a later dump covers the same frames and the new ones, replacing the
// file's former contents.
void CProfiler::Dump() {
    DebugConsole->Output("Dumping profile data to %s\n", dumpPath.c_str());
    const std::string text = DumpText();
    if (!dumpPath.empty()) File_CreateParentDirectory(dumpPath.c_str());
    if (dumpPath.empty() || !LoadSave_WriteFileAtomic(dumpPath.c_str(), text.data(), text.size()))
        DebugConsole->Output("...FAILED to open file\n");
}
