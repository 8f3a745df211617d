#pragma once
// Audio groups: the AGRP chunk names them.

#include <cstdint>

class PackageChunk;

// AGRP: a count and one record offset per group; a record is the offset of the group's name.
bool AudioGroup_Load(const PackageChunk& chunk);
void AudioGroup_Reset();
int32_t AudioGroup_Count();
