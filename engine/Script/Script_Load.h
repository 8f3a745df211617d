#pragma once
// The SCPT reader: fills the script table from the package.

class PackageChunk;

// A count and one 8-byte record {name, code index} per script index (0: an empty slot).
bool SCPT_Load(const PackageChunk& chunk);
