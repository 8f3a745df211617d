#include "Graphics/Graphics_TextureHandle.h"

#include "Graphics/Graphics_Texture.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {

// Slot i holds the record of handle TEXTURE_HANDLE_FIRST + i; a forgotten slot holds null and is never
// given again, so a stale handle cannot come to name another entry.
std::vector<const uint8_t*> g_records;
std::unordered_map<const uint8_t*, int32_t> g_handles;

constexpr size_t kMaxHandles = size_t(INT32_MAX - TEXTURE_HANDLE_FIRST);

} // namespace

int32_t TextureHandle_OfEntry(const uint8_t* record) {
    if (!record) return -1;
    if (const auto found = g_handles.find(record); found != g_handles.end()) return found->second;
    if (g_records.size() >= kMaxHandles) return -1;
    const auto handle = static_cast<int32_t>(TEXTURE_HANDLE_FIRST + g_records.size());
    g_records.push_back(record);
    g_handles.emplace(record, handle);
    return handle;
}

bool TextureHandle_Entry(int64_t handle, TexturePageEntry& entry) {
    if (handle < TEXTURE_HANDLE_FIRST) return false;
    const auto slot = static_cast<uint64_t>(handle - TEXTURE_HANDLE_FIRST);
    if (slot >= g_records.size() || !g_records[slot]) return false;
    entry = Texture_ReadPageEntry(g_records[slot]);
    return true;
}

void TextureHandle_Forget(const uint8_t* record) {
    const auto found = g_handles.find(record);
    if (found == g_handles.end()) return;
    g_records[size_t(found->second - TEXTURE_HANDLE_FIRST)] = nullptr;
    g_handles.erase(found);
}

void TextureHandle_ForgetAll() {
    g_records.clear();
    g_handles.clear();
}
