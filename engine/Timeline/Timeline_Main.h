#pragma once
// The time-line table: one time line per index, filled from the TMLN chunk.

#include <cstdint>

class PackageChunk;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool TMLN_Load(const PackageChunk& chunk);
// Empties the table before a package is read.
void TimeLine_Reset();
int32_t TimeLine_Number();
// Readies every time line's moments before the game starts; false stops start-up.
bool TimeLine_Prepare();
