#pragma once
// The path table: one path per index, filled from the PATH chunk and by path_add.

#include <cstdint>

class CPath;
class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool PATH_Load(const PackageChunk& chunk);
// Empties the table before a package is read.
void Path_Reset();
int32_t Path_Number();
// Appends a new empty path and answers its index.
int32_t Path_Add();
// Null when the index is out of range or the slot holds no path.
CPath* Path_Data(int32_t index);
