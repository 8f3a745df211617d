#pragma once
// The EXTN reader: the extension packages the game package lists.

#include <cstdint>

class PackageChunk;

// A count and one record offset per extension package.
bool EXTN_Load(const PackageChunk& chunk);
void Extension_Reset();
int32_t Extension_PackageCount();
