#pragma once
// Small packages for tests and for the package reader's fuzz corpus.

#include "tools/packer/Records.h"

namespace packer {

// The game's header and options with small contents: three rooms and no room order, two texture pages
// (4x4 and 100x2) and three page entries (texture indices 0, 1 and -1), one global script.
PackageContents SampleContents();
// SampleContents written in the game's chunk order; empty when writing failed.
std::vector<uint8_t> SamplePackage();

} // namespace packer
