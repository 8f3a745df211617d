#include "Graphics/Graphics_TextureHandle.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {
// Slot i holds the entry of handle TEXTURE_HANDLE_BASE + i; freed slots stay empty so that a stale
// handle never names a newer entry.
std::vector<TexturePageEntry*> g_entries;
std::unordered_map<const TexturePageEntry*, int32_t> g_handles;
} // namespace

int32_t TextureHandle_Of(TexturePageEntry* entry) {
    if (!entry) return -1;
    const auto [found, added] = g_handles.try_emplace(entry, TEXTURE_HANDLE_BASE + int32_t(g_entries.size()));
    if (added) g_entries.push_back(entry);
    return found->second;
}

TexturePageEntry* TextureHandle_Entry(int32_t handle) {
    if (handle < TEXTURE_HANDLE_BASE) return nullptr;
    const auto slot = static_cast<size_t>(handle - TEXTURE_HANDLE_BASE);
    return slot < g_entries.size() ? g_entries[slot] : nullptr;
}

void TextureHandle_Forget(const TexturePageEntry* entry) {
    const auto found = g_handles.find(entry);
    if (found == g_handles.end()) return;
    g_entries[size_t(found->second - TEXTURE_HANDLE_BASE)] = nullptr;
    g_handles.erase(found);
}

void TextureHandle_Reset() {
    g_entries.clear();
    g_handles.clear();
}
