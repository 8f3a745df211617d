// The profiler's output for the debugger: the reply to the remote debugger and the "-profiledump" file.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include "Base/Console.h"
#include "Base/LoadSave.h"
#include "Base/Profiler.h"
#include "Buffer/IBuffer.h"
#include "Code/CCode.h"
#include "Code/Code_Function.h"
#include "Debug/DebugWire.h"
#include "Function/Function_File.h"
#include "Runner/VellmarkM.h"

namespace {

// PROFILER_PLATFORM_NUMBER indexes this list for the title line of the dump; 0 gives "Win32".
constexpr const char* PlatformNames[] = {"Win32",   "MacOSX", "PSP",          "iOS",        "Android",
                                         "Symbian", "Linux",  "WindowsPhone", "Tizen",      "Windows8Native",
                                         "WiiU",    "3DS",    "PSVita",       "BB10",       "PS4",
                                         "XboxOne", "PS3",    "Xbox360",      "Windows UWP"};
constexpr int32_t PROFILER_PLATFORM_NUMBER = 0;

// Turns the microseconds of the totals into the milliseconds of the table.
constexpr float SINGLE_THOUSANDTH = 0.001f;

// One row of the table, before it is divided by frames and calls. The sums are 64 bits wide
// because they cover many nodes.
struct MergedEntry {
    uint32_t key;
    uint64_t calls;
    uint64_t time;
};

// The attribute lets the compiler check the arguments against the format: text is argument 2, the
// values start at 3.
void AppendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& text, const char* format, ...) {
    char line[1022];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
    text += '\n';
}

} // namespace

// Sends the frame count, three times in milliseconds, the node count, the nodes and then the
// samples. The reader has to take them in exactly this order, as no field carries a name.
void CProfiler::WriteToBuffer(IBuffer* reply) {
    if (inFrame || frameCount == 0) {
        Wire_S32(reply, 0);
        return;
    }
    Wire_S32(reply, frameCount);
    Wire_F32(reply, float(double(int64_t(totalFrameTime)) / 1000.0));
    Wire_F32(reply, float(double(int64_t(totalStepTime)) / 1000.0));
    Wire_F32(reply, float(double(int64_t(totalElapsed)) / 1000.0));
    Wire_S32(reply, int32_t(nodes.size()));
    // A tree of just the root is announced with the count 1 but sends no nodes.
    if (nodes.size() > 1)
        for (const ProfileNode& node : nodes) {
            const uint32_t category = node.key >> PROFILE_KEY_CATEGORY_SHIFT;
            const uint32_t id = node.key & ((1u << PROFILE_KEY_CATEGORY_SHIFT) - 1);
            // Category and id as one decimal number: category 2 with id 5 is sent as 200005.
            Wire_U32(reply, category * 100000u + id);
            Wire_U32(reply, uint32_t(node.calls));
            Wire_U32(reply, uint32_t(node.time));
            // Links are indexes into this same list, -1 for none, so the nodes have to be sent in
            // array order with the root first.
            Wire_S32(reply, node.firstChild);
            Wire_S32(reply, node.nextSibling);
        }
    if (sampleMode) {
        Wire_U32(reply, 1);
        // The length is in bytes, 4 for each sample word; 10 words are written as 40 bytes.
        if (!samples.empty()) reply->WriteBlock(samples.data(), int32_t(samples.size() * 4), 1);
        samples.clear();
    } else {
        Wire_U32(reply, 0);
    }
    // The next reply thus covers the frames after this one. The samples are cleared separately
    // above, because Reset keeps them.
    Reset();
}

namespace {

// Engine markers are put in brackets to set them apart from script code and built-in functions. An
// id without a name gives "<?>" rather than a read past a table.
std::string MarkerName(uint32_t key, const std::vector<std::string>& codeNames) {
    const int32_t category = int32_t(key >> PROFILE_KEY_CATEGORY_SHIFT);
    const int32_t id = int32_t(key & ((1u << PROFILE_KEY_CATEGORY_SHIFT) - 1));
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
    if (!codeNamesMade) {
        codeNames.assign(size_t(std::max(CodeListCount, 0)), std::string());
        // Puts each name at its code index, so MarkerName can look it up directly; entries with an
        // index outside the list or without a name stay empty.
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
    // Skips the root, which is no marker. A marker called from two parents has two nodes, and
    // these become one row: 3 calls and 5 calls print as 8.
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
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MergedEntry& a, const MergedEntry& b) { return a.time > b.time; });
    std::string text;
    // The line break in the format, besides the one AppendLine adds, leaves an empty line under
    // the title.
    AppendLine(text, "%s (%s)\n", GamePackagePath.c_str(), PlatformNames[PROFILER_PLATFORM_NUMBER]);
    AppendLine(text, "%-30s %d", "Frame Count:", frameCount);
    AppendLine(text, "%-30s %d", "Frame total ms:", int32_t(frameMs));
    AppendLine(text, "%-30s %.2f", "Average frame time(ms):", double(averageFrame));
    AppendLine(text, "%-30s %.2f", "Average step time(ms):", double(averageStep));
    AppendLine(text, "%s", "");
    AppendLine(text, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    const double frames = double(frameCount);
    for (const MergedEntry& entry : merged) {
        // For 30000 microseconds and 20 calls in 10 frames the row shows 3.000 ms per frame, 1.500
        // ms per call and 2.000 calls per frame. A marker's time includes the markers nested in
        // it, so the rows do not add up to the frame time.
        const float perFrame = frameCount ? float(double(entry.time) / frames * SINGLE_THOUSANDTH) : 0.0f;
        const float perCall =
            entry.calls ? float(double(entry.time) / double(entry.calls) * SINGLE_THOUSANDTH) : 0.0f;
        const float callsPerFrame = frameCount ? float(double(entry.calls) / frames) : 0.0f;
        AppendLine(text, "%-50s %-12.3f %-12.3f %.3f", MarkerName(entry.key, codeNames).c_str(),
                   double(perFrame), double(perCall), double(callsPerFrame));
    }
    return text;
}

void CProfiler::Dump() {
    DebugConsole->Output("Dumping profile data to %s\n", dumpPath.c_str());
    const std::string text = DumpText();
    // The folder has to exist before the file can be written. An empty path skips this and ends in
    // the failure message below.
    if (!dumpPath.empty()) File_CreateParentDirectory(dumpPath.c_str());
    if (dumpPath.empty() || !LoadSave_WriteFileAtomic(dumpPath.c_str(), text.data(), text.size()))
        DebugConsole->Output("...FAILED to open file\n");
}
