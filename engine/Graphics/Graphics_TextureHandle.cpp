#include "Graphics/Graphics_TextureHandle.h"

#include <algorithm>
#include <vector>

namespace {
// Slot i holds the entry of handle TEXTURE_HANDLE_BASE + i; freed slots stay empty so that a stale
// handle never names a newer entry.
std::vector<TexturePageEntry*> g_entries;
} // namespace

int32_t TextureHandle_Of(TexturePageEntry* entry) {
    if (!entry) return -1;
    auto found = std::find(g_entries.begin(), g_entries.end(), entry);
    if (found == g_entries.end()) found = g_entries.insert(g_entries.end(), entry);
    return TEXTURE_HANDLE_BASE + static_cast<int32_t>(found - g_entries.begin());
}

TexturePageEntry* TextureHandle_Entry(int32_t handle) {
    if (handle < TEXTURE_HANDLE_BASE) return nullptr;
    const auto slot = static_cast<size_t>(handle - TEXTURE_HANDLE_BASE);
    return slot < g_entries.size() ? g_entries[slot] : nullptr;
}

void TextureHandle_Forget(const TexturePageEntry* entry) {
    for (TexturePageEntry*& slot : g_entries)
        if (slot == entry) slot = nullptr;
}

void TextureHandle_Reset() {
    g_entries.clear();
}
