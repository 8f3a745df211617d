#include "Sound/Audio_Group.h"

#include "Runner/Runner_Package.h"

namespace {
PackageRecordTable g_groupRecords;
} // namespace

bool AudioGroup_Load(const PackageChunk& chunk) {
    return g_groupRecords.Load(chunk, 4);
}

void AudioGroup_Reset() {
    g_groupRecords.Reset();
}

int32_t AudioGroup_Count() {
    return g_groupRecords.Count();
}
