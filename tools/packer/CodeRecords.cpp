/*
 * Writes the bytecode and name tables of the package as the CODE, VARI and FUNC chunks, in a newer
 * or an older layout. PlanNameChains comes first: it gathers where each name is used and gives
 * each a label. WriteCode then links the uses by distance, re-spells opcodes for the older layout
 * and marks each label at the name's first use. WriteVariables and WriteFunctions refer to those
 * same labels, so all of them must share one PackageWriter and one NameChains. The distances rest
 * on BytecodeStarts predicting exactly the layout WriteCode produces.
 */
#include "tools/packer/CodeRecords.h"

#include <algorithm>
#include <cstring>

namespace packer {

namespace {

// Bit 30 of an instruction word, which lies in the opcode byte: set when operand bytes follow the
// word.
constexpr uint32_t kOperandFlag = 0x40000000u;

// Copies with memcpy because the offset into a byte vector need not suit a uint32_t pointer. The
// caller makes sure that four bytes remain at the offset.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t word;
    memcpy(&word, &bytes[at], 4);
    return word;
}
void WriteWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
    memcpy(&bytes[at], &word, 4);
}

// Bytes that follow an instruction word, chosen by the type in bits 16 to 19. For 0x40020000 the
// flag is set and the type is 2, so 4 bytes follow and the next instruction is 8 bytes on.
uint32_t OperandSize(uint32_t word) {
    if (!(word & kOperandFlag)) return 0;
    switch ((word >> 16) & 0xF) {
    case 0:
    case 3:
        return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        return 4;
    default:
        return 0;
    }
}

// An index with neither name nor bytecode still keeps its place in the offset table, but gets no
// record there.
bool HasEntry(const CodeRecord& entry) {
    return !entry.name.empty() || !entry.bytecode.empty();
}

// The runner's opcode in the older numbering: the low five bits move past the six comparisons, which the
// older code spells as opcodes of their own. False for an opcode the older code does not have.
bool OlderWord(uint32_t word, uint32_t& older) {
    const uint8_t opcode = uint8_t(word >> 24);
    // 0xFF passes unchanged; its low five bits, 0x1F, would otherwise be refused below.
    if (opcode == 0xFF) {
        older = word;
        return true;
    }
    const uint8_t low = opcode & 0x1F;
    uint8_t olderLow;
    if (low == 0x00)
        olderLow = 0x00;
    else if (low >= 0x05 && low <= 0x14)
        olderLow = uint8_t(low - 4);
    else if (low == 0x15) {
        // The single comparison opcode carries its kind, 1 to 6, in bits 8 to 15. The kind moves
        // into the opcode and its old place is cleared: 0x15000300 has kind 3 and becomes
        // 0x13000000.
        const uint32_t kind = (word >> 8) & 0xFF;
        if (kind < 1 || kind > 6) return false;
        olderLow = uint8_t(0x10 + kind);
        word &= ~0xFF00u;
    } else if (low >= 0x16 && low <= 0x1E)
        olderLow = uint8_t(low + 1);
    else
        return false;
    // Only the low five opcode bits are replaced. The top three, the operand flag among them, and
    // the type bits stay, so OperandSize gives the same answer before and after.
    older = (word & ~(0x1Fu << 24)) | uint32_t(olderLow) << 24;
    return true;
}

// The bytecode as written: each name use's reference word holding the distance to the name's next use
// (top bits kept for variables), and in the older layout the older opcodes.
bool EncodeBytecode(const CodeRecord& entry, size_t index, const std::vector<uint64_t>& starts,
                    bool newerLayout, const NameChains& chains, std::vector<uint8_t>& bytes,
                    std::string& error) {
    bytes = entry.bytecode;
    auto encodeUses = [&](const std::map<std::string, NameChain>& names, bool variable) {
        for (const auto& [name, chain] : names) {
            for (size_t u = 0; u < chain.uses.size(); ++u) {
                // A chain runs through all entries; only the uses inside this one are written now.
                if (chain.uses[u].first != index) continue;
                const uint32_t at = chain.uses[u].second;
                // The reference word sits right after the instruction word, so both must fit and
                // the instruction must have an operand.
                if (at + 8 > bytes.size() || OperandSize(ReadWord(bytes, at)) < 4) {
                    error =
                        "the use of " + name + " in " + entry.name + " is no instruction with a reference";
                    return false;
                }
                // Measured from instruction to instruction across the chunk, headers in between
                // included. Uses at offsets 4 and 20 of one entry give 16; the last use of a chain
                // holds 0.
                int64_t distance = 0;
                if (u + 1 < chain.uses.size())
                    distance = int64_t(starts[chain.uses[u + 1].first] + chain.uses[u + 1].second) -
                               int64_t(starts[index] + at);
                uint32_t word = uint32_t(distance);
                if (variable) {
                    // The newer layout keeps the top four bits of a variable's reference word and
                    // the older one the top three; the distance fills the rest. A function's word
                    // is replaced whole.
                    const uint32_t keep = newerLayout ? 0xF0000000u : 0xE0000000u;
                    word = (ReadWord(bytes, at + 4) & keep) | (uint32_t(distance) & ~keep);
                }
                WriteWord(bytes, at + 4, word);
            }
        }
        return true;
    };
    if (!encodeUses(chains.variables, true) || !encodeUses(chains.functions, false)) return false;
    if (newerLayout) return true;
    // Steps over operands so that their bytes are never taken for opcodes. The step is computed
    // after the word has been rewritten, which works because OlderWord leaves the flag and type
    // bits alone.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4 + OperandSize(ReadWord(bytes, at))) {
        uint32_t older;
        if (!OlderWord(ReadWord(bytes, at), older)) {
            error = entry.name + " holds an opcode that the older layout does not have";
            return false;
        }
        WriteWord(bytes, at, older);
    }
    return true;
}

// Where each entry's bytecode begins, counted from the start of the CODE chunk's data.
std::vector<uint64_t> BytecodeStarts(const std::vector<CodeRecord>& code, bool newerLayout) {
    std::vector<uint64_t> starts(code.size(), 0);
    // The entry count and one offset word per index come first, empty indices included.
    uint64_t at = 4 + 4 * uint64_t(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        if (!HasEntry(code[i])) continue;
        // Must equal the header WriteCode puts before the bytecode: 20 bytes in the newer layout,
        // 8 in the older. With two newer entries, the first holding 12 bytes, the starts are 4 + 8
        // + 20 = 32 and 32 + 12 + 20 = 64.
        at += newerLayout ? 20 : 8;
        starts[i] = at;
        at += code[i].bytecode.size();
    }
    return starts;
}

// A null chain means the name is declared but unused, and gives a count and a first use of 0.
void WriteChainRecord(ChunkData& data, const std::string& name, const NameChain* chain) {
    data.String(name);
    data.U32(chain ? uint32_t(chain->uses.size()) : 0);
    if (chain)
        data.Ref(chain->first);
    else
        data.U32(0);
}

} // namespace

// Entries are visited by index and their uses by offset, so each chain runs forward through the
// chunk. The labels made here are still unplaced until WriteCode marks them.
NameChains PlanNameChains(PackageWriter& writer, const std::vector<CodeRecord>& code) {
    NameChains chains;
    for (size_t i = 0; i < code.size(); ++i) {
        // Sorted copies, so the records may list their uses in any order and stay untouched.
        std::vector<NameUse> variables = code[i].variableUses, functions = code[i].functionUses;
        auto byOffset = [](const NameUse& a, const NameUse& b) { return a.offset < b.offset; };
        std::sort(variables.begin(), variables.end(), byOffset);
        std::sort(functions.begin(), functions.end(), byOffset);
        for (const NameUse& use : variables)
            chains.variables[use.name].uses.emplace_back(i, use.offset);
        for (const NameUse& use : functions) {
            // Must be tested before the next line, whose operator[] creates the name and would
            // hide a first use.
            if (!chains.functions.count(use.name)) chains.functionOrder.push_back(use.name);
            chains.functions[use.name].uses.emplace_back(i, use.offset);
        }
    }
    for (auto* names : {&chains.variables, &chains.functions})
        for (auto& [name, chain] : *names)
            chain.first = writer.NewLabel();
    return chains;
}

bool WriteCode(PackageWriter& writer, const std::vector<CodeRecord>& code, bool newerLayout,
               const NameChains& chains, std::string& error) {
    ChunkData& data = writer.AddChunk("CODE");
    data.U32(static_cast<uint32_t>(code.size()));
    std::vector<Label> entries;
    for (const CodeRecord& entry : code) {
        // A label is made for empty indices too, so that entries[i] matches code[i] below.
        entries.push_back(writer.NewLabel());
        if (HasEntry(entry))
            data.Ref(entries.back());
        else
            data.U32(0);
    }
    const std::vector<uint64_t> starts = BytecodeStarts(code, newerLayout);
    for (size_t i = 0; i < code.size(); ++i) {
        const CodeRecord& entry = code[i];
        if (!HasEntry(entry)) continue;
        std::vector<uint8_t> bytes;
        if (!EncodeBytecode(entry, i, starts, newerLayout, chains, bytes, error)) return false;
        data.Mark(entries[i]);
        data.String(entry.name);
        data.U32(static_cast<uint32_t>(bytes.size()));
        if (newerLayout) {
            data.U16(entry.locals);
            data.U16(entry.arguments);
            // The offset counts from this word itself: its own 4 bytes plus the 4 of the zero word
            // after it.
            data.I32(8); // the bytecode follows the entry
            data.U32(0);
        }
        // The first use of each name is marked where it stands, for the name's record to point at.
        std::vector<std::pair<uint32_t, Label>> firsts;
        for (const auto* names : {&chains.variables, &chains.functions})
            for (const auto& [name, chain] : *names)
                if (chain.uses.front().first == i)
                    firsts.emplace_back(chain.uses.front().second, chain.first);
        // The maps yield names alphabetically, but the bytes go out front to back, so the marks
        // must rise; otherwise offset - written would wrap around.
        std::sort(firsts.begin(), firsts.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Bytes are written in pieces cut at each mark. First uses at 4 and 20 in 28 bytes give
        // the pieces 0 to 4, 4 to 20 and 20 to 28.
        uint32_t written = 0;
        for (const auto& [offset, label] : firsts) {
            data.Bytes(bytes.data() + written, offset - written);
            data.Mark(label);
            written = offset;
        }
        data.Bytes(bytes.data() + written, bytes.size() - written);
    }
    return true;
}

bool WriteVariables(PackageWriter& writer, const BytecodeNames& names, const NameChains& chains,
                    bool newerLayout, std::string& error) {
    // Checked before the chunk is added, so a failure here leaves no VARI chunk behind.
    for (const auto& used : chains.variables) {
        const std::string& name = used.first;
        const bool declared = std::any_of(names.variables.begin(), names.variables.end(),
                                          [&](const VariableRecord& v) { return v.name == name; });
        if (!declared) {
            error = "the code uses the variable " + name + ", which is not declared";
            return false;
        }
    }
    ChunkData& data = writer.AddChunk("VARI");
    if (newerLayout) {
        data.U32(names.globalCount);
        data.U32(names.instanceCount);
        data.U32(names.localCount);
    }
    for (const VariableRecord& variable : names.variables) {
        // Declared variables without a use are still written, with a null chain.
        auto found = chains.variables.find(variable.name);
        const NameChain* chain = found == chains.variables.end() ? nullptr : &found->second;
        if (newerLayout) {
            data.String(variable.name);
            data.I32(variable.scope);
            data.I32(variable.id);
            data.U32(chain ? uint32_t(chain->uses.size()) : 0);
            if (chain)
                data.Ref(chain->first);
            else
                data.U32(0);
        } else {
            WriteChainRecord(data, variable.name, chain);
        }
    }
    // The runner reads no variable chunk shorter than 32 bytes; a zero name ends the records.
    while (data.Size() < 32)
        data.U32(0);
    return true;
}

// Names come from functionOrder rather than the map, whose order is alphabetical. PlanNameChains
// fills both together, so at() finds every name.
void WriteFunctions(PackageWriter& writer, const NameChains& chains, bool newerLayout) {
    ChunkData& data = writer.AddChunk("FUNC");
    if (newerLayout) data.U32(uint32_t(chains.functionOrder.size()));
    for (const std::string& name : chains.functionOrder)
        WriteChainRecord(data, name, &chains.functions.at(name));
    if (newerLayout) data.U32(0); // no code entry lists its locals
}

} // namespace packer
