#pragma once
// The test process's peak resident memory, for tests that bound what a load or a request may cost.

#include <cstdint>
#include <fstream>
#include <string>

// The process's peak resident memory in bytes since the last ResetPeakMemory(); -1 when unknown.
inline int64_t PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// Starts the peak over from what the process holds now; false when the system does not allow it.
inline bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    return bool(clear << "5");
}
