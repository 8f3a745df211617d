#include "Background/Background_Main.h"

#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Runner/Runner_Package.h"

#include <vector>

namespace {
PackageRecordTable g_backgroundRecords;
std::vector<TexturePageEntry*> g_pageEntries;
constexpr uint32_t PageEntryWord = 4;

// Word 4 of each record: the offset of its page entry (0: none), which must lie in the package.
bool ReadPageEntries(const PackageChunk& chunk) {
    g_pageEntries.assign(static_cast<size_t>(g_backgroundRecords.Count()), nullptr);
    for (int32_t i = 0; i < g_backgroundRecords.Count(); ++i) {
        const uint8_t* record = g_backgroundRecords.Record(i);
        if (!record) continue;
        const auto at = static_cast<uint32_t>(record - chunk.File()) + 4 * PageEntryWord;
        uint32_t offset = 0;
        if (!chunk.FileWord(at, offset))
            return Package_ReportDamage(chunk, "background record outside the package");
        if (offset == 0) continue;
        uint8_t* entry = chunk.Record(offset, TEXTURE_PAGE_ENTRY_BYTES);
        if (!entry) return Package_ReportDamage(chunk, "background page entry outside the package");
        g_pageEntries[static_cast<size_t>(i)] = reinterpret_cast<TexturePageEntry*>(entry);
    }
    return true;
}
} // namespace

bool BGND_Load(const PackageChunk& chunk) {
    g_pageEntries.clear();
    return g_backgroundRecords.Load(chunk, 4) && ReadPageEntries(chunk);
}

void Background_Reset() {
    g_backgroundRecords.Reset();
    g_pageEntries.clear();
}

int32_t Background_Number() {
    return g_backgroundRecords.Count();
}

bool Background_Exists(int32_t index) {
    return g_backgroundRecords.Record(index) != nullptr;
}

TexturePageEntry* Background_PageEntry(int32_t index) {
    return Background_Exists(index) ? g_pageEntries[static_cast<size_t>(index)] : nullptr;
}

int32_t Background_Width(int32_t index) {
    const TexturePageEntry* entry = Background_PageEntry(index);
    return entry ? entry->frameWidth : 0;
}
int32_t Background_Height(int32_t index) {
    const TexturePageEntry* entry = Background_PageEntry(index);
    return entry ? entry->frameHeight : 0;
}

// The table holds package backgrounds only, and they draw from the package's texture pages.
void Background_InitTextures() {}

bool Background_GetTexture(int32_t index, int32_t& texture) {
    if (!Background_Exists(index)) return false;
    TexturePageEntry* entry = Background_PageEntry(index);
    texture = entry ? TextureHandle_OfEntry(reinterpret_cast<const uint8_t*>(entry)) : -1;
    return true;
}
