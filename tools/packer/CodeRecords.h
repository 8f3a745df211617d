#pragma once
// CODE: the package's bytecode, one entry per code index, in the newer layout (format version 15 on):
// name, length in bytes, locals count (u16), argument count (u16), the bytecode's offset from the fourth
// word, and a word that is 0 for an entry with bytecode of its own.

#include "tools/packer/PackageWriter.h"
#include <cstdint>
#include <string>
#include <vector>

namespace packer {

struct CodeRecord {
    std::string name; // empty with no bytecode: the index has no entry
    std::vector<uint8_t> bytecode;
    uint16_t locals = 0;
    uint16_t arguments = 0;
};

void WriteCode(PackageWriter& writer, const std::vector<CodeRecord>& code);

} // namespace packer
