#include "Path/Path_Main.h"

#include "Runner/Runner_Package.h"

namespace {
PackageRecordTable g_pathRecords;
} // namespace

bool PATH_Load(const PackageChunk& chunk) {
    return g_pathRecords.Load(chunk, 4);
}

void Path_Reset() {
    g_pathRecords.Reset();
}

int32_t Path_Number() {
    return g_pathRecords.Count();
}
