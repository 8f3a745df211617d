#pragma once
// The sprite table: one sprite per index, filled from the SPRT chunk.

#include <cstdint>

class CSprite;
class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool SPRT_Load(const PackageChunk& chunk);
// Deletes every sprite and name; the table is empty.
void Sprite_Reset();
int32_t Sprite_Number();
bool Sprite_Exists(int32_t index);
// "<undefined>" when the index names no sprite.
const char* Sprite_Name(int32_t index);
// Null when the index is out of range or the slot is empty.
CSprite* Sprite_Data(int32_t index);
// Once the display exists: the textures of sprites made from bitmaps (package ones use the texture pages).
void Sprite_InitTextures();
