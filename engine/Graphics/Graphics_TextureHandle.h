#pragma once
// Script-visible handles of texture-page entries: small ids above every texture id, never addresses, so
// a number from a script can only name an entry that is still alive.

#include <cstdint>

struct TexturePageEntry;

// The first handle; texture ids stay below it.
constexpr int32_t TEXTURE_HANDLE_BASE = 0x100000;

// The entry's handle, given out on first need.
int32_t TextureHandle_Of(TexturePageEntry* entry);
// The live entry of a handle; null for any other value.
TexturePageEntry* TextureHandle_Entry(int32_t handle);
// The entry is freed: its handle names nothing from now on.
void TextureHandle_Forget(const TexturePageEntry* entry);
// Every handle names nothing (the package's entries go with the package).
void TextureHandle_Reset();
