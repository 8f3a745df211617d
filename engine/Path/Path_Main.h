#pragma once
// The path table: one path per index, filled from the PATH chunk and changed by the path built-ins.

#include <cstdint>

class CPath;
class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool PATH_Load(const PackageChunk& chunk);
// Empties the table before a package is read and when the game data is freed.
void Path_Reset();
int32_t Path_Number();
bool Path_Exists(int32_t index);
// "<undefined>" for an index out of range or an empty slot.
const char* Path_Name(int32_t index);
// The lowest index holding a path of that name, or -1.
int32_t Path_Find(const char* name);
// Null when the index is out of range or the slot holds no path.
CPath* Path_Data(int32_t index);

// Appends a new empty path named "__newpath<index>" and answers its index.
int32_t Path_Add();
// Appends a copy of the path; -1 when the index holds none.
int32_t Path_Duplicate(int32_t index);
// Copies the source path over the destination slot; false unless the source exists and the destination
// is in the table, or when both are the same (reported).
bool Path_Assign(int32_t destination, int32_t source);
// False when the slot holds no path.
bool Path_Delete(int32_t index);
