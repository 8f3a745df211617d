#pragma once
// The new audio system's sound table: SOND records and the AUDO sound data.

#include <cstdint>

class PackageChunk;

// SOND: a count and one record offset per sound (0: an empty slot).
bool Audio_Load(const PackageChunk& chunk);
// AUDO: a count and the offsets of {u32 length, bytes} entries; `group` 0 is the package's own data.
bool Audio_WAVs(const PackageChunk& chunk, int32_t group);
// Empties the sound table before a package is read.
void Audio_Reset();
int32_t Audio_SoundCount();
int32_t Audio_DataCount();
// Readies the new audio system's sounds before the game starts; false stops start-up.
bool Audio_Prepare();
