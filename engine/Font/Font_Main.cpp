#include "Font/Font_Main.h"

#include "Runner/Runner_Package.h"

int32_t FontTexturePageSize = 1024;

namespace {
PackageRecordTable g_fontRecords;
} // namespace

bool FONT_Load(const PackageChunk& chunk) {
    return g_fontRecords.Load(chunk, 4);
}

void Font_Reset() {
    g_fontRecords.Reset();
}

int32_t Font_Number() {
    return g_fontRecords.Count();
}

// The table holds package fonts only, and they draw from the package's texture pages.
void Font_InitTextures() {}
