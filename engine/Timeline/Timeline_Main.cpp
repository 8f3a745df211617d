#include "Timeline/Timeline_Main.h"

#include "Runner/Runner_Package.h"

namespace {
PackageRecordTable g_timelineRecords;
} // namespace

bool TMLN_Load(const PackageChunk& chunk) {
    return g_timelineRecords.Load(chunk, 4);
}

void TimeLine_Reset() {
    g_timelineRecords.Reset();
}

int32_t TimeLine_Number() {
    return g_timelineRecords.Count();
}

// The table keeps no moments until the TMLN reader reads them, so there is nothing to ready.
bool TimeLine_Prepare() {
    return true;
}
