/*
 * Gives each texture-page entry a stable number that scripts can hold, and turns such numbers back
 * into entries or device textures. A vector maps handle to entry and a hash map maps entry to
 * handle, and both change together. A script value is tried as a texture id first, then as a
 * handle.
 */
#include "Graphics/Graphics_TextureHandle.h"

#include "Graphics/Graphics_Texture.h"

#include <climits>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {

// Slot i holds the entry of handle TEXTURE_HANDLE_FIRST + i; a forgotten slot holds null and is never
// given again, so a stale handle cannot come to name another entry.
std::vector<const TexturePageEntry*> g_entries;
std::unordered_map<const TexturePageEntry*, int32_t> g_handles;

constexpr size_t kMaxHandles = size_t(INT32_MAX - TEXTURE_HANDLE_FIRST);

} // namespace

int32_t TextureHandle_OfEntry(const TexturePageEntry* entry) {
    if (!entry) return -1;
    if (const auto found = g_handles.find(entry); found != g_handles.end()) return found->second;
    // The cap keeps the sum below within int32_t; the largest handle given is INT32_MAX - 1.
    if (g_entries.size() >= kMaxHandles) return -1;
    const auto handle = static_cast<int32_t>(TEXTURE_HANDLE_FIRST + g_entries.size());
    g_entries.push_back(entry);
    g_handles.emplace(entry, handle);
    return handle;
}

bool TextureHandle_Entry(int64_t handle, TexturePageEntry& entry) {
    if (handle < TEXTURE_HANDLE_FIRST) return false;
    const auto slot = static_cast<uint64_t>(handle - TEXTURE_HANDLE_FIRST);
    if (slot >= g_entries.size() || !g_entries[slot]) return false;
    entry = *g_entries[slot];
    return true;
}

void TextureHandle_Forget(const TexturePageEntry* entry) {
    const auto found = g_handles.find(entry);
    if (found == g_handles.end()) return;
    // The slot is emptied, not removed, because later handles depend on their index.
    g_entries[size_t(found->second - TEXTURE_HANDLE_FIRST)] = nullptr;
    g_handles.erase(found);
}

void TextureHandle_ForgetAll() {
    g_entries.clear();
    g_handles.clear();
}

CNativeTexture* TextureHandle_Texture(int64_t value, bool& named) {
    named = false;
    // The range test comes before the cast, so a wide value is not cut down to some other
    // texture's id.
    if (value >= INT32_MIN && value <= INT32_MAX && Texture_Exists(static_cast<int32_t>(value))) {
        named = true;
        return Texture_GetTexture(static_cast<int32_t>(value));
    }
    TexturePageEntry entry;
    if (!TextureHandle_Entry(value, entry)) return nullptr;
    named = true;
    return Texture_Exists(entry.texture) ? Texture_GetTexture(entry.texture) : nullptr;
}
