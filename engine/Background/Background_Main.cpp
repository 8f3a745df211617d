#include "Background/Background_Main.h"

#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Runner/Runner_Form.h"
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

bool Background_GetTexture(int32_t index, int32_t& texture) {
    const uint8_t* record = g_backgroundRecords.Record(index);
    if (!record) return false;
    texture = -1;
    // Word 4 of the record: the offset of its page entry.
    const PackageChunk whole(PackageStart, PackageSize, 0, PackageSize, 0);
    uint32_t entryOffset = 0;
    if (PackageStart && record >= PackageStart &&
        whole.FileWord(uint32_t(record - PackageStart) + 16, entryOffset) && entryOffset != 0)
        texture = TextureHandle_OfEntry(whole.Record(entryOffset, TEXTURE_PAGE_ENTRY_BYTES));
    return true;
}
