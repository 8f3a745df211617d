#pragma once
// The shader table: one shader per index, filled from the SHDR chunk.

#include <cstdint>

class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool SHDR_Load(const PackageChunk& chunk);
// Empties the table before a package is read.
void Shader_Reset();
int32_t Shader_Number();
