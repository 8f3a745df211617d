#include "Sound/Audio_Main.h"

#include "Runner/Runner_Package.h"
#include "Sound/Sound_Main.h"

namespace {
PackageRecordTable g_soundRecords;
PackageRecordTable g_soundData;
} // namespace

bool Audio_Load(const PackageChunk& chunk) {
    return g_soundRecords.Load(chunk, 4);
}

bool Audio_WAVs(const PackageChunk& chunk, int32_t) {
    return Sound_LoadDataEntries(chunk, g_soundData);
}

void Audio_Reset() {
    g_soundRecords.Reset();
    g_soundData.Reset();
}

int32_t Audio_SoundCount() {
    return g_soundRecords.Count();
}
int32_t Audio_DataCount() {
    return g_soundData.Count();
}

// No audio device is opened yet, so there is nothing that can fail.
bool Audio_Prepare() {
    return true;
}
