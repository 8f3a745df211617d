#pragma once
// Small packages for tests and for the package reader's fuzz corpus.

#include "tools/packer/Records.h"

namespace packer {

// The game's header and options with small contents: three rooms and no room order, two texture pages
// (4x4 and 100x2) and three page entries (texture indices 0, 1 and -1), one global script.
PackageContents SampleContents();
// SampleContents written in the game's chunk order; empty when writing failed.
std::vector<uint8_t> SamplePackage();
// SampleContents with records in every chunk the runner reads (two languages' texts, an embedded image,
// a font, a masked sprite, a background, an object, a time line, an extension, a shader, and in the
// first room an instance, a tile, a background and a view) and a room order.
PackageContents EveryKindContents();
// The chunk order for EveryKindContents: the game's, then EMBI.
std::vector<std::string> EveryKindChunkOrder();

} // namespace packer
