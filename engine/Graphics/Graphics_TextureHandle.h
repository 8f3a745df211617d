#pragma once
// Script-visible handles of texture-page entries: ids from TEXTURE_HANDLE_FIRST up, far above any
// texture id, that name a live entry through this registry, never an address. A value that names no
// live entry resolves to nothing. An entry is read as it is when resolved (the texture loader writes
// the texture id into the package's entries).

#include <cstdint>

struct TexturePageEntry;
class CNativeTexture;

constexpr int32_t TEXTURE_HANDLE_FIRST = 0x100000;

// The entry's handle, registered on first use; -1 for no entry.
int32_t TextureHandle_OfEntry(const TexturePageEntry* entry);
// The entry a live handle names, as it is now; false for any other value.
bool TextureHandle_Entry(int64_t handle, TexturePageEntry& entry);
// The entry is about to go: its handle names nothing from now on.
void TextureHandle_Forget(const TexturePageEntry* entry);
// Every handle names nothing (the package's entries are gone).
void TextureHandle_ForgetAll();

// The texture a script's texture value names: a texture id, or a handle whose page's texture exists.
// `named` is set for both and for a handle whose texture is gone, so callers can tell "no texture"
// (-1 or any other value) from "a texture that is not there".
CNativeTexture* TextureHandle_Texture(int64_t value, bool& named);
