#pragma once
// SCPT: the script table of the package, one record per script index (name and code index).

#include "tools/packer/PackageWriter.h"
#include <cstdint>
#include <string>
#include <vector>

namespace packer {

struct ScriptRecord {
    std::string name; // empty: the index has no script
    uint32_t codeIndex = 0;
};

// A count, one record reference per index (0 for an empty one), then the 8-byte records.
void WriteScripts(PackageWriter& writer, const std::vector<ScriptRecord>& scripts);

} // namespace packer
