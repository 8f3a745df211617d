#include "Path/Path_Main.h"

#include <memory>
#include <vector>
#include "Path/Path_Class.h"
#include "Runner/Runner_Package.h"

namespace {
PackageRecordTable g_pathRecords;
// Paths made at run time, at the indices after the package's records.
std::vector<std::unique_ptr<CPath>> g_addedPaths;
} // namespace

bool PATH_Load(const PackageChunk& chunk) {
    return g_pathRecords.Load(chunk, 4);
}

void Path_Reset() {
    g_pathRecords.Reset();
    g_addedPaths.clear();
}

int32_t Path_Number() {
    return g_pathRecords.Count() + static_cast<int32_t>(g_addedPaths.size());
}

int32_t Path_Add() {
    g_addedPaths.push_back(std::make_unique<CPath>());
    return Path_Number() - 1;
}

// This game's package holds no paths, so only paths made at run time have data.
CPath* Path_Data(int32_t index) {
    const int32_t added = index - g_pathRecords.Count();
    if (index < 0 || added < 0 || added >= static_cast<int32_t>(g_addedPaths.size())) return nullptr;
    return g_addedPaths[static_cast<size_t>(added)].get();
}
