#include "Background/Background_Main.h"

#include "Runner/Runner_Package.h"

namespace {
PackageRecordTable g_backgroundRecords;
} // namespace

bool BGND_Load(const PackageChunk& chunk) {
    return g_backgroundRecords.Load(chunk, 4);
}

void Background_Reset() {
    g_backgroundRecords.Reset();
}

int32_t Background_Number() {
    return g_backgroundRecords.Count();
}

// The table keeps no images yet, so no index names a background with a texture.
int32_t Background_Width(int32_t) {
    return 0;
}
int32_t Background_Height(int32_t) {
    return 0;
}

// The table holds package backgrounds only, and they draw from the package's texture pages.
void Background_InitTextures() {}
