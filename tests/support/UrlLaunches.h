#pragma once
// What the host was asked to open, recorded in place of opening it: install Record with
// host::SetUrlLauncher, and put the opener back with host::SetUrlLauncher(nullptr).

#include <string>
#include <vector>

namespace url_launches {

// Each launch: the program and its arguments.
inline std::vector<std::vector<std::string>> launched;

inline bool Record(const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
}

} // namespace url_launches
