#include "Sound/Sound_Main.h"

#include "Runner/Runner_Package.h"
#include "Sound/Audio_Main.h"
#include "Sound/SoundHardware.h"

namespace {
PackageRecordTable g_legacySounds;
PackageRecordTable g_legacyWaves;
} // namespace

bool Sound_LoadDataEntries(const PackageChunk& chunk, PackageRecordTable& table) {
    if (!table.Load(chunk, 4)) return false;
    for (int32_t i = 0; i < table.Count(); ++i) {
        uint8_t* entry = table.Record(i);
        if (!entry) continue;
        uint32_t length = Package_ReadU32(entry);
        uint32_t offset = static_cast<uint32_t>(entry - chunk.File());
        if (length > chunk.FileSize() - 4 || !chunk.Record(offset, 4 + length)) {
            table.Reset();
            return Package_ReportDamage(chunk, "sound data runs past the end");
        }
    }
    return true;
}

bool Sound_Init(const PackageChunk& chunk) {
    return g_legacySounds.Load(chunk, 4);
}

bool Wave_Init(const PackageChunk& chunk) {
    return Sound_LoadDataEntries(chunk, g_legacyWaves);
}

void Sound_Reset() {
    g_legacySounds.Reset();
    g_legacyWaves.Reset();
}

int32_t Sound_Number() {
    return g_legacySounds.Count();
}

void Sound_Prepare() {
    SoundHardware::SetMasterVolume(1.0f);
    SoundHardware::Init();
    Audio_Init();
}

void Sound_Tick() {
    if (Audio_Off()) return;
    SoundHardware::Tick();
    Audio_Tick();
}

void Sound_End() {
    SoundHardware::Quit();
}
