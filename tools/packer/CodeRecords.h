#pragma once
// The package's bytecode: CODE, one entry per code index, and the names it uses. The newer layout (format
// version 15 on) gives an entry its name, length in bytes, locals count (u16), argument count (u16), the
// bytecode's offset from the fourth word and a word that is 0 for an entry with bytecode of its own; the
// older layout gives the name and the length, and the bytecode follows, with the older opcode numbers.
// VARI and FUNC list every name the bytecode uses with the chain of instructions that use it: the first
// instruction's offset, and in each instruction's reference word the distance to the next.

#include "tools/packer/PackageWriter.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace packer {

// An instruction that names a variable or a function, by its byte offset in the entry's bytecode.
struct NameUse {
    std::string name;
    uint32_t offset = 0;
};

struct CodeRecord {
    std::string name; // empty with no bytecode: the index has no entry
    std::vector<uint8_t> bytecode;
    uint16_t locals = 0;
    uint16_t arguments = 0;
    std::vector<NameUse> variableUses;
    std::vector<NameUse> functionUses;
};

// A variable of the newer VARI layout: its scope (-1 instance, -5 global, -7 local) and slot, or the id -6
// for a name the runner resolves itself (a built-in variable, "arguments").
struct VariableRecord {
    std::string name;
    int32_t scope = -6;
    int32_t id = -6;
};

// The variable counts and declarations of VARI. Every variable the bytecode uses is declared (the older
// layout reads only the names); functions are listed in order of first use.
struct BytecodeNames {
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;
    uint32_t localCount = 0;
    std::vector<VariableRecord> variables;
};

// The uses of one name across the code, in package order, and where the chain starts.
struct NameChain {
    Label first;
    std::vector<std::pair<size_t, uint32_t>> uses; // code index, offset in its bytecode
};
struct NameChains {
    std::map<std::string, NameChain> variables;
    std::map<std::string, NameChain> functions;
    std::vector<std::string> functionOrder;
};

NameChains PlanNameChains(PackageWriter& writer, const std::vector<CodeRecord>& code);
// False with a message when an older-layout instruction has no older opcode or a use is no instruction
// that takes a reference.
bool WriteCode(PackageWriter& writer, const std::vector<CodeRecord>& code, bool newerLayout,
               const NameChains& chains, std::string& error);
// False with a message when the code uses a variable that is not declared.
bool WriteVariables(PackageWriter& writer, const BytecodeNames& names, const NameChains& chains,
                    bool newerLayout, std::string& error);
void WriteFunctions(PackageWriter& writer, const NameChains& chains, bool newerLayout);

} // namespace packer
