#pragma once
// The font table: one font per index, filled from the FONT chunk.

#include <cstdint>

class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool FONT_Load(const PackageChunk& chunk);
// Empties the table before a package is read.
void Font_Reset();
int32_t Font_Number();
// The texture page size of fonts made at run time (font_texture_page_size).
extern int32_t FontTexturePageSize;
// Once the display exists: the textures of fonts rasterised from font files.
void Font_InitTextures();
