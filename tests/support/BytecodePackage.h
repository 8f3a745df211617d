#pragma once
// Packages that carry bytecode by name: assembled programs ($name uses) become code entries whose VARI and
// FUNC chunks the runner binds, in the newer or the older code layout.

#include "tests/support/VMAssembler.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"

#include <string>
#include <vector>

inline packer::CodeRecord BytecodeEntry(const std::string& name, const AssembledCode& code) {
    packer::CodeRecord entry;
    entry.name = name;
    entry.bytecode = code.bytes;
    for (const AssembledNameUse& use : code.variableUses)
        entry.variableUses.push_back({use.name, use.offset});
    for (const AssembledNameUse& use : code.functionUses)
        entry.functionUses.push_back({use.name, use.offset});
    return entry;
}

// The format version that picks the layout: 16 the newer, 14 the older.
constexpr uint8_t kNewerCodeFormat = 16;
constexpr uint8_t kOlderCodeFormat = 14;

// The chunk order of the sample game with the bytecode chunks where a maker's packages hold them: after
// the rooms, so that code records made while the rooms are read meet unbound code.
inline std::vector<std::string> BytecodeChunkOrder() {
    std::vector<std::string> order = packer::GameChunkOrder();
    for (auto at = order.begin(); at != order.end(); ++at) {
        if (*at == "ROOM") {
            order.insert(at + 1, {"CODE", "VARI", "FUNC"});
            break;
        }
    }
    return order;
}
