#pragma once
// The game's font file: a TrueType face whose em is made larger, so that every glyph, advance and line
// height at a given font size shrinks by the same ratio while the outlines keep their shapes.

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

// Sets the face's units per em (16 to 16384) and recomputes the checksums of its header table and of the
// whole file; false with the reason when the bytes are not a TrueType face with a header table.
bool SetFontUnitsPerEm(std::vector<uint8_t>& font, uint32_t unitsPerEm, std::string& error);

// The face's units per em, or 0 when the bytes are not a TrueType face with a header table.
uint32_t FontUnitsPerEm(const std::vector<uint8_t>& font);

// Whether every table's checksum and the file's checksum adjustment match the bytes.
bool FontChecksumsMatch(const std::vector<uint8_t>& font);

} // namespace packer
