#pragma once
// PNG encoding of texture pages, with fixed settings so the same pixels give the same bytes.

#include <cstdint>
#include <vector>

namespace packer {

// rgba holds width * height pixels of four bytes (red, green, blue, alpha). Empty on failure.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

} // namespace packer
