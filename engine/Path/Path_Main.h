#pragma once
// The path table: one path per index, filled from the PATH chunk.

#include <cstdint>

class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool PATH_Load(const PackageChunk& chunk);
// Empties the table before a package is read.
void Path_Reset();
int32_t Path_Number();
