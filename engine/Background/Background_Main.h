#pragma once
// The background table: one background per index, filled from the BGND chunk.

#include <cstdint>

class PackageChunk;
struct TexturePageEntry;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool BGND_Load(const PackageChunk& chunk);
// Empties the table before a package is read.
void Background_Reset();
int32_t Background_Number();
bool Background_Exists(int32_t index);
// The page entry the background's image lies on; null when it has none.
TexturePageEntry* Background_PageEntry(int32_t index);
// The size of the background's texture; 0 when the index names no background.
int32_t Background_Width(int32_t index);
int32_t Background_Height(int32_t index);
// Once the display exists: the textures of run-time backgrounds (package ones use the texture pages).
void Background_InitTextures();
// The background's texture handle (its page entry's handle; -1 without one); false when the index
// names no background.
bool Background_GetTexture(int32_t index, int32_t& texture);
